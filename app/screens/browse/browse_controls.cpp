/*
 * Builds and paints the browser's controls with QPainter over the shared theme: the search frame,
 * the pane ground, the stacked pane that switches between content, spinner and message, the
 * category rows and the grid cards. Rows, hearts and cards are FocusableControl subclasses whose
 * painted look comes from highlightProgress() and hasFocusWithin(), so their paint events read
 * those values instead of keeping an animation of their own. A bind call puts a new entry's text
 * and image into a recycled widget and then places the name again, because the name's height
 * follows its text. Resize events place the children. The poster card paints its gradient, badge
 * and border on a mouse-transparent Overlay that sits above the image.
 */
#include "app/screens/browse/browse_controls.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>
#include <functional>

#include "kit/ui/elided_label.h"
#include "kit/ui/focus_look.h"
#include "kit/ui/network_image.h"
#include "kit/ui/spinner.h"
#include "kit/ui/text_field.h"
#include "kit/ui/theme.h"
#include "kit/ui/virtual_view.h"

namespace browse {

using namespace kit::ui;

namespace {

// Width of the selected row's accent bar. The row's name starts 14 pixels past it.
constexpr int rowBarWidth = 4;
// Corner radius shared by the card clip paths, the poster image, the focus border and the badge's
// two curved corners.
constexpr qreal cardRadius = 8;
// Side of the heart's square. It sets the heart's fixed size and places it 6 pixels in from a
// card's top-right corner.
constexpr int heartSize = 30;

// Hex text with alpha first, so colours made with withOpacity keep their transparency when written
// into the style sheets below.
QString colorName(const QColor& c) {
    return c.name(QColor::HexArgb);
}

// Paints over the card's children (the poster) and lets the pointer through.
class Overlay : public QWidget {
public:
    // The callback is stored and called on every paint, so the owner's current state, such as the
    // badge and the highlight, is read at paint time.
    Overlay(std::function<void(QPainter&)> paint, QWidget* parent)
        : QWidget(parent), _paint(std::move(paint)) {
        // The pointer passes through to the card below, so the overlay never takes hover or clicks
        // from it.
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        _paint(painter);
    }

private:
    std::function<void(QPainter&)> _paint;
};

}  // namespace

// ---- search box, pane ---------------------------------------------

SearchBox::SearchBox(TextField* field, QWidget* parent) : QWidget(parent), _field(field) {
    setFixedHeight(44);
    // The icon rests at 60% white. The focus lambda below turns it cyan and back.
    auto* icon = new IconLabel(Icon::Search, 20, withOpacity(theme::whiteColour, 0.6), this);
    // update() repaints the frame as well, because paintEvent reads _field->hasFocus() to choose
    // its border.
    connect(field, &TextField::focusChanged, this, [this, icon](bool focused) {
        icon->setColor(focused ? theme::focusCyanColour : withOpacity(theme::whiteColour, 0.6));
        update();
    });
    field->setFont(theme::textFont(15));
    field->setFrame(false);
    // The field draws no background or border of its own and leaves the frame to paintEvent. Only
    // the selection colour is tinted.
    field->setStyleSheet(QStringLiteral("QLineEdit { background: transparent; border: none; "
                                        "color: #FFFFFF; selection-background-color: %1; }")
                             .arg(colorName(withOpacity(theme::focusCyanColour, 0.4))));
    QPalette palette = field->palette();
    palette.setColor(QPalette::PlaceholderText, withOpacity(theme::whiteColour, 0.38));
    field->setPalette(palette);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(12, 0, 12, 0);
    row->setSpacing(10);
    row->addWidget(icon);
    // Stretch 1 gives the field all the width the icon leaves.
    row->addWidget(field, 1);
}

void SearchBox::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const bool focused = _field->hasFocus();
    // The one-pixel inset keeps a border up to 2 wide inside the widget. The radius 22 is half the
    // fixed height of 44, so the ends come out round.
    paintBox(p, QRectF(rect()).adjusted(1, 1, -1, -1), 22,
             withOpacity(theme::whiteColour, focused ? 0.08 : 0.05),
             focused ? theme::focusCyanColour : withOpacity(theme::whiteColour, 0.16),
             focused ? 2 : 1);
}

void PaneGround::paintEvent(QPaintEvent*) {
    QPainter p(this);
    // A faint wash over the whole pane, then a brighter one-pixel line down its rightmost column.
    p.fillRect(rect(), withOpacity(theme::whiteColour, 0.04));
    p.fillRect(QRect(width() - 1, 0, 1, height()), withOpacity(theme::whiteColour, 0.08));
}

BrowserPane::BrowserPane(VirtualView* content, QWidget* parent)
    : QStackedWidget(parent), _content(content) {
    // The spinner sits centred in a holder of its own, so the stack page fills the pane while the
    // spinner keeps its 36-pixel size.
    auto* spinnerHolder = new QWidget(this);
    auto* spinner = new Spinner(spinnerHolder);
    spinner->setDiameter(36);
    spinner->setStrokeWidth(3);
    (new QVBoxLayout(spinnerHolder))->addWidget(spinner, 0, Qt::AlignCenter);
    _message = new QLabel(this);
    _message->setAlignment(Qt::AlignCenter);
    _message->setWordWrap(true);
    _message->setFont(theme::textFont(16));
    _message->setContentsMargins(24, 24, 24, 24);
    // In the order of Page.
    addWidget(_content);
    // page() and showPage() cast Page straight to a stack index, so adding or reordering pages
    // here shifts every Page value.
    addWidget(spinnerHolder);
    addWidget(_message);
}

void BrowserPane::showMessage(const QString& text, bool failure, int lineLimit) {
    _message->setText(text);
    // The colour is set on every call, so a plain message shown after a failure goes back to grey.
    _message->setStyleSheet(QStringLiteral("color: %1;")
                                .arg(colorName(failure ? QColor::fromRgba(theme::redAccent)
                                                       : withOpacity(theme::whiteColour, 0.6))));
    // Each allowed line counts 24 pixels, plus 48 for the 24-pixel margins above and below. For
    // example, lineLimit 5 caps the height at 168. Zero or less lifts the cap.
    _message->setMaximumHeight(lineLimit > 0 ? lineLimit * 24 + 48 : QWIDGETSIZE_MAX);
    showPage(Page::Message);
}

QString BrowserPane::messageText() const {
    return page() == Page::Message ? _message->text() : QString();
}

bool BrowserPane::showsItems() const {
    // False on the spinner and message pages, and also for an empty list even while the content
    // page shows.
    return page() == Page::Content && _content->count() > 0;
}

// ---- category row ------------------------------------------------------------

CategoryListTile::CategoryListTile(QWidget* parent)
    : FocusableControl(QStringLiteral("category_row"), parent) {
    // The highlight is set only by updateLook(), so the hover mark passed to bind can stand in for
    // the pointer.
    setHighlightSource(HighlightSource::Manual);
    FocusLook look;
    look.durationMs = 120;
    setFocusLook(look);
    _name = new ElidedLabel(QString(), withOpacity(theme::whiteColour, 0.7), this);
    _name->setMaxLines(2);
    // A focus change inside the row works out the highlight and the name's style again.
    connect(this, &FocusableControl::focusWithinChanged, this, [this] { updateLook(); });
}

void CategoryListTile::bind(const BrowserCategory& category, std::optional<int> number,
                            bool selected, bool hoverMark) {
    // A recycled row takes every field from the new entry, so nothing of the previous category
    // stays behind.
    _category = category;
    _number = number;
    _selected = selected;
    _hoverMark = hoverMark;
    _name->setText(category.name);
    updateLook();
    update();
}

QString CategoryListTile::nameText() const {
    return _name->text();
}

QString CategoryListTile::numberText() const {
    return _number ? QString::number(*_number) : QString();
}

void CategoryListTile::updateLook() {
    // The hover mark highlights only rows that are not selected. Focus highlights any row.
    const bool highlighted = hasFocusWithin() || (_hoverMark && !_selected);
    setHighlighted(highlighted);
    // Selection shows as bold, full-white text. A highlight alone brightens the text without
    // making it bold.
    _name->setFont(theme::textFont(15, _selected ? QFont::Bold : QFont::Normal));
    _name->setColor(_selected || highlighted ? theme::whiteColour
                                             : withOpacity(theme::whiteColour, 0.7));
    update();
}

void CategoryListTile::resizeEvent(QResizeEvent*) {
    const int numberWidth = 56;
    const int left = rowBarWidth + 14;
    // The name takes the width between the bar plus 14 and the number column of 56 plus 8. For a
    // 300-pixel row that is 300 - 18 - 56 - 8 = 218, and it never goes below 0.
    const int width = std::max(0, this->width() - left - numberWidth - 8);
    const int height = std::min(this->height(), _name->heightForWidth(width));
    // The name is as high as its text needs at that width, at most the row's height, and it is
    // centred vertically.
    _name->setGeometry(left, (this->height() - height) / 2, width, height);
}

void CategoryListTile::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // t fades the cyan border in and out with the highlight.
    const qreal t = highlightProgress();
    // The inset is half the 1.5 stroke width, so the border stays inside the widget.
    const QRectF box = QRectF(rect()).adjusted(0.75, 0.75, -0.75, -0.75);
    paintBox(p, box, 6,
             _selected ? withOpacity(theme::focusCyanColour, 0.15) : QColor(Qt::transparent),
             withOpacity(theme::focusCyanColour, t), 1.5);
    if (_selected)
        p.fillRect(QRectF(0, (height() - 56) / 2.0, rowBarWidth, 56), theme::focusCyanColour);
    if (_number) {
        // Uses the same highlight rule as updateLook. Selection also brightens the number.
        const bool bright = _selected || hasFocusWithin() || (_hoverMark && !_selected);
        p.setPen(withOpacity(theme::whiteColour, bright ? 0.9 : 0.45));
        p.setFont(theme::textFont(13, QFont::Medium));
        // Right-aligned in a 50-wide box that ends 14 pixels from the edge, inside the space
        // resizeEvent keeps clear of the name.
        p.drawText(QRectF(width() - 64, 0, 50, height()), Qt::AlignRight | Qt::AlignVCenter,
                   numberText());
    }
    // The geometry of the name follows the height its text needs.
    if (_name->height() != std::min(height(), _name->heightForWidth(_name->width())))
        resizeEvent(nullptr);
}

// ---- heart ---------------------------------------------------------------------

FavoriteHeart::FavoriteHeart(QWidget* parent)
    : FocusableControl(QStringLiteral("favorite_heart"), parent) {
    setFixedSize(heartSize, heartSize);
    // Select, Enter and game button A belong to the card, which opens the
    // item; the heart takes the two keys of the full set that the card leaves.
    setActivationSet(std::nullopt);
    // Only a key press in its down phase toggles the heart. Every other event is left unhandled.
    setKeyHandler([this](QKeyEvent* e) {
        if (e->type() != QEvent::KeyPress || keyPhase(e) != KeyPhase::Down) return false;
        // Space or the keypad Enter key. Any other key returns false and travels on.
        if (e->key() != Qt::Key_Space && !isNumpadEnterKey(e)) return false;
        emit activated();
        return true;
    });
}

void FavoriteHeart::setFavorite(bool favorite) {
    // An unchanged value returns early, so binding a card again with the same state does not
    // repaint the heart.
    if (favorite == _favorite) return;
    _favorite = favorite;
    update();
}

void FavoriteHeart::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    const qreal t = highlightProgress();
    // The disc darkens from 55% to 75% black as the highlight grows.
    p.setBrush(withOpacity(Qt::black, 0.55 + 0.2 * t));
    p.drawEllipse(QRectF(rect()));
    // The ring follows real focus rather than the animated highlight.
    if (hasFocusWithin()) {
        p.setPen(QPen(theme::focusCyanColour, 2));
        p.setBrush(Qt::NoBrush);
        p.drawEllipse(QRectF(rect()).adjusted(1, 1, -1, -1));
    }
    paintIcon(p, QRectF(rect()), _favorite ? Icon::Favorite : Icon::FavoriteBorder, 18,
              _favorite ? theme::focusCyanColour : withOpacity(theme::whiteColour, 0.7));
}

// ---- cards -------------------------------------------------------------------------

BrowserCard::BrowserCard(QWidget* parent) : FocusableControl(QStringLiteral("grid_card"), parent) {
    setActivationSet(ActivationSet::Short);
    setHighlightSource(HighlightSource::LatestEvent);
    FocusLook look;
    look.scale = 1.05;
    look.durationMs = 150;
    look.cornerRadius = cardRadius;
    // A cyan glow while highlighted and a soft drop shadow at rest. The border itself is painted
    // by paintBorder.
    look.highlightShadows = {{withOpacity(theme::focusCyanColour, 0.6), 15, 2, QPointF()}};
    look.restShadows = {{withOpacity(Qt::black, 0.2), 4, 0, QPointF(0, 2)}};
    setFocusLook(look);
    _image = new NetworkImage(this);
    _name = new ElidedLabel(QString(), theme::whiteColour, this);
    _name->setMaxLines(2);
    _name->setAlignment(Qt::AlignHCenter);
    _name->setFont(theme::textFont(13, QFont::Bold));
    // Created after the image and the name, so it stacks above them.
    _heart = new FavoriteHeart(this);
    // Arrow Right leads from the card to its heart, Arrow Left back; other
    // arrows travel on to the grid.
    setKeyHandler([this](QKeyEvent* e) {
        if (e->type() != QEvent::KeyPress || keyPhase(e) != KeyPhase::Down) return false;
        // hasFocus() is true only for the card itself. Arrow Right while the heart has focus falls
        // through.
        if (e->key() == Qt::Key_Right && hasFocus()) {
            _heart->setFocus(Qt::TabFocusReason);
            return true;
        }
        if (e->key() == Qt::Key_Left && _heart->hasFocus()) {
            setFocus(Qt::TabFocusReason);
            return true;
        }
        return false;
    });
}

QString BrowserCard::nameText() const {
    return _name->text();
}

void BrowserCard::paintBorder(QPainter& p) const {
    const qreal t = highlightProgress();
    // No stroke at rest. Otherwise the border is 3 wide at opacity t and inset by half its width,
    // so the whole stroke stays inside the widget.
    if (t <= 0) return;
    p.setPen(QPen(withOpacity(theme::focusCyanColour, t), 3));
    p.setBrush(Qt::NoBrush);
    p.drawRoundedRect(QRectF(rect()).adjusted(1.5, 1.5, -1.5, -1.5), cardRadius, cardRadius);
}

GridItem::GridItem(QWidget* parent) : BrowserCard(parent) {
    // Contain keeps the whole logo visible inside its panel.
    _image->setFit(ImageFit::Contain);
    _image->setDiskCacheEnabled(false);
    _image->setFallbackIcon(Icon::Tv, 40, withOpacity(Qt::black, 0.3));
    // The name brightens with the highlight. The line after this sets the resting colour, because
    // the signal fires only on a change.
    connect(this, &FocusableControl::highlightChanged, this, [this](bool highlighted) {
        _name->setColor(highlighted ? theme::whiteColour : withOpacity(theme::whiteColour, 0.7));
    });
    _name->setColor(withOpacity(theme::whiteColour, 0.7));
}

void GridItem::bind(const Channel& channel, bool favorite) {
    // A missing logo gives an empty URL. A missing name shows as "Unknown".
    _image->setUrl(channel.logo.value_or(QString()));
    _name->setText(channel.name.value_or(QStringLiteral("Unknown")));
    // A recycled card keeps its size: the new name needs its own height.
    placeName();
    _heart->setFavorite(favorite);
}

void GridItem::placeName() {
    const QRect panel = panelRect();
    const QRect bar(0, panel.bottom() + 1, width(), height() - panel.height());
    // The bar is the strip under the panel. The name gets the bar's width less 6 on each side, and
    // its text height up to the bar's height less 4.
    const int nameHeight = std::min(bar.height() - 4, _name->heightForWidth(bar.width() - 12));
    // Centred vertically in the bar.
    _name->setGeometry(6, bar.top() + (bar.height() - nameHeight) / 2, bar.width() - 12,
                       nameHeight);
}

QRect GridItem::panelRect() const {
    // The bar is a third of the card's height, at most 46. A 200-high card gets a 46 bar and a 154
    // panel; a 120-high card gets 40 and 80.
    const int bar = std::min(height() / 3, 46);
    return QRect(0, 0, width(), height() - bar);
}

void GridItem::resizeEvent(QResizeEvent*) {
    const QRect panel = panelRect();
    // The logo is inset 14 pixels at the top and sides and 10 at the bottom of the white panel.
    _image->setGeometry(panel.adjusted(14, 14, -14, -10));
    placeName();
    _heart->move(width() - heartSize - 6, 6);
}

void GridItem::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath clip;
    clip.addRoundedRect(QRectF(rect()), cardRadius, cardRadius);
    // The rounded clip gives the white panel's top corners the card's radius. The clip is lifted
    // before the border, which draws its own rounded rect.
    p.setClipPath(clip);
    p.fillRect(rect(), QColor::fromRgba(theme::surface));
    p.fillRect(panelRect(), theme::whiteColour);
    p.setClipping(false);
    paintBorder(p);
}

PosterGridItem::PosterGridItem(Icon fallback, QWidget* parent) : BrowserCard(parent) {
    _image->setFit(ImageFit::Cover);
    // The image rounds its own corners because it fills the whole card.
    _image->setCornerRadius(cardRadius);
    _image->setLoadingSpinner(true);
    _image->setFallbackIcon(fallback, 40, withOpacity(theme::whiteColour, 0.24));
    // The overlay is created after the image, so it lies over the poster. The name and heart are
    // then raised above the overlay.
    _overlay = new Overlay([this](QPainter& p) { paintOverlay(p); }, this);
    _name->raise();
    _heart->raise();
}

void PosterGridItem::bind(const QString& name, const QString& poster, const QString& rating,
                          bool favorite) {
    _image->setUrl(poster);
    _name->setText(name);
    placeName();
    // The badge stays empty when ratingBadgeText gives nothing, and then paintOverlay skips it.
    _badge = ratingBadgeText(rating);
    _heart->setFavorite(favorite);
    // The badge is painted on the overlay, so the overlay is the widget that needs the repaint.
    _overlay->update();
}

void PosterGridItem::resizeEvent(QResizeEvent*) {
    // Poster and overlay both cover the whole card.
    _image->setGeometry(rect());
    _overlay->setGeometry(rect());
    placeName();
    _heart->move(width() - heartSize - 6, 6);
}

void PosterGridItem::placeName() {
    const int nameWidth = width() - 16;
    const int nameHeight = _name->heightForWidth(nameWidth);
    // The name is anchored 10 pixels above the bottom with 8-pixel sides, so a second line grows
    // it upward.
    _name->setGeometry(8, height() - nameHeight - 10, nameWidth, nameHeight);
}

void PosterGridItem::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    // This rounded ground shows wherever the poster does not cover it.
    p.setBrush(QColor::fromRgba(theme::surface));
    p.drawRoundedRect(QRectF(rect()), cardRadius, cardRadius);
}

void PosterGridItem::paintOverlay(QPainter& p) {
    QPainterPath clip;
    clip.addRoundedRect(QRectF(rect()), cardRadius, cardRadius);
    p.setClipPath(clip);
    // The fade is half the card's height, at most 80. A 240-high card gets 80, a 120-high one 60.
    const int band = std::min(height() / 2, 80);
    QLinearGradient fade(0, height() - band, 0, height());
    fade.setColorAt(0, Qt::transparent);
    fade.setColorAt(1, withOpacity(Qt::black, 0.87));
    p.fillRect(QRect(0, height() - band, width(), band), fade);
    if (_badge) {
        const QFont font = theme::textFont(12, QFont::Bold);
        const int textWidth = QFontMetrics(font).horizontalAdvance(*_badge);
        // The badge is its text width plus 16 wide and 24 high, at the card's top-left corner.
        const QRectF badge(0, 0, textWidth + 16, 24);
        // Curved top-left and bottom-right corners.
        QPainterPath shape;
        shape.moveTo(badge.left(), badge.top() + cardRadius);
        // The arc from 180 to 90 degrees rounds the top-left corner with the card's radius. The
        // bottom-right corner gets the same radius, and the other two corners stay square.
        shape.arcTo(QRectF(badge.topLeft(), QSizeF(2 * cardRadius, 2 * cardRadius)), 180, -90);
        shape.lineTo(badge.topRight());
        shape.lineTo(badge.right(), badge.bottom() - cardRadius);
        shape.arcTo(QRectF(badge.right() - 2 * cardRadius, badge.bottom() - 2 * cardRadius,
                           2 * cardRadius, 2 * cardRadius),
                    0, -90);
        shape.lineTo(badge.bottomLeft());
        shape.closeSubpath();
        p.fillPath(shape, QColor(0x1E, 0x64, 0xD8));
        p.setPen(theme::whiteColour);
        p.setFont(font);
        p.drawText(badge, Qt::AlignCenter, *_badge);
    }
    // The clip is lifted so the border's stroke shows in full. The border is drawn after the
    // gradient and badge.
    p.setClipping(false);
    paintBorder(p);
}

}  // namespace browse
