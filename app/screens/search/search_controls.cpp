/*
 * Builds the search screen's custom-painted controls: a round Back button, a framed row around a
 * caller-supplied TextField with a clear cross, and the hit card that the result list recycles.
 * Each control draws itself in paintEvent from highlightProgress(), blending its rest and focus
 * colours by that value, while FocusLook sets the animated shadow. SearchBox reparents the field
 * into its row, shows the cross only while the field holds text, forwards the cross's activation
 * as clearRequested, and repaints on the field's focus changes so its border follows. HitCard
 * places the thumbnail, badge and labels in resizeEvent and fills them in bind through hitKind.
 */
#include "app/screens/search/search_controls.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <algorithm>

#include "kit/ui/elided_label.h"
#include "kit/ui/focus_look.h"
#include "kit/ui/network_image.h"
#include "kit/ui/text_field.h"
#include "kit/ui/theme.h"

using namespace kit::ui;

namespace search {

namespace {

// Inset of the thumbnail from the card's left edge and of the play symbol from its right edge;
// resizeEvent also takes it twice out of the text width.
constexpr int kPadding = 12;
// At HitCard::kHeight of 94 the thumbnail is centred with (94 - 70) / 2 = 12 pixels above and
// below.
constexpr QSize kThumbnail(120, 70);
// Side of the play symbol's square, which is also reserved out of the text width.
constexpr int kPlaySize = 40;

}  // namespace

// ---- Back button ----------------------------------------------------------------

BackButton::BackButton(QWidget* parent) : FocusableControl(QStringLiteral("search_back"), parent) {
    setActivationSet(ActivationSet::Short);
    setHighlightSource(HighlightSource::FocusOnly);
    setFixedSize(48, 48);
    FocusLook look;
    look.durationMs = 200;
    look.round = true;
    // The half-opacity cyan glow shown while focused.
    look.highlightShadows = {{withOpacity(theme::focusCyanColour, 0.5), 10, 0, QPointF()}};
    setFocusLook(look);
}

void BackButton::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // t is used both as the ring's opacity and as the arrow's blend factor, so both fade in
    // together; at 0 no ring is drawn at all.
    const qreal t = highlightProgress();
    p.setBrush(Qt::NoBrush);
    p.setPen(t > 0 ? QPen(withOpacity(theme::focusCyanColour, t), 2) : Qt::NoPen);
    // The 1-pixel inset keeps the 2-pixel pen, which is centred on the path, inside the 48×48
    // bounds.
    p.drawEllipse(QRectF(rect()).adjusted(1, 1, -1, -1));
    paintIcon(p, QRectF(rect()), Icon::ArrowBack, 24,
              lerpColor(Qt::white, theme::focusCyanColour, t));
}

// ---- search box -----------------------------------------------------------------

namespace {

// The clear cross: the pointer's way to empty the field.
class ClearButton : public FocusableControl {
public:
    explicit ClearButton(QWidget* parent)
        : FocusableControl(QStringLiteral("search_clear"), parent) {
        // The keys erase in the field; a stop here would only sit in the way
        // of Arrow Down to the hits.
        setFocusPolicy(Qt::NoFocus);
        setFixedSize(32, 32);
        setCursor(Qt::PointingHandCursor);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        // The cross sits at 60% white at rest and brightens to full white as the highlight rises.
        paintIcon(p, QRectF(rect()), Icon::Close, 20,
                  lerpColor(withOpacity(Qt::white, 0.6), Qt::white, highlightProgress()));
    }
};

}  // namespace

// The field is created by the caller; here it is reparented, styled and placed by the layout
// between the icon and the cross.
SearchBox::SearchBox(TextField* field, QWidget* parent) : QWidget(parent), _field(field) {
    setFixedHeight(52);
    auto* icon = new IconLabel(Icon::Search, 22, theme::focusCyanColour, this);
    _clear = new ClearButton(this);
    // Hidden at first; the textChanged handler below shows it only while the text is non-empty.
    _clear->hide();
    connect(_clear, &FocusableControl::activated, this, &SearchBox::clearRequested);
    connect(field, &QLineEdit::textChanged, this,
            [this](const QString& text) { _clear->setVisible(!text.isEmpty()); });
    // Repaints so paintEvent can switch the frame between the 2-pixel cyan focus border and the
    // faint 1-pixel one.
    connect(field, &TextField::focusChanged, this, [this] { update(); });

    field->setParent(this);
    field->setFont(theme::textFont(17));
    field->setFrame(false);
    // This widget paints the frame, so the line edit is made transparent and borderless; the
    // selection colour is 40% cyan, written as #AARRGGBB by HexArgb.
    field->setStyleSheet(QStringLiteral("QLineEdit { background: transparent; border: none; "
                                        "color: #FFFFFF; selection-background-color: %1; }")
                             .arg(withOpacity(theme::focusCyanColour, 0.4).name(QColor::HexArgb)));
    QPalette palette = field->palette();
    palette.setColor(QPalette::PlaceholderText, withOpacity(Qt::white, 0.45));
    field->setPalette(palette);

    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(16, 0, 10, 0);
    row->setSpacing(12);
    row->addWidget(icon);
    // Stretch 1 gives the field all the width that the icon and the cross don't take.
    row->addWidget(field, 1);
    row->addWidget(_clear);
}

void SearchBox::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // Focus is read from the field rather than from this widget, because the field is what takes
    // the keyboard focus.
    const bool focused = _field->hasFocus();
    paintBox(p, QRectF(rect()).adjusted(1, 1, -1, -1), 12, QColor::fromRgb(0x21, 0x21, 0x21),
             focused ? theme::focusCyanColour : withOpacity(Qt::white, 0.16), focused ? 2 : 1);
}

// ---- hit card -------------------------------------------------------------------

HitKind hitKind(const QString& type) {
    // The match is exact and case-sensitive; any other string, the empty one included, falls
    // through to MOVIE.
    if (type == QLatin1String("live"))
        return {QStringLiteral("LIVE"), QColor::fromRgba(theme::redAccent), Icon::Tv};
    if (type == QLatin1String("series"))
        return {QStringLiteral("SERIES"), QColor::fromRgba(theme::purpleAccent),
                Icon::VideoLibrary};
    return {QStringLiteral("MOVIE"), theme::focusCyanColour, Icon::Movie};
}

namespace {

// The kind's label over the thumbnail's corner.
class KindBadge : public QWidget {
public:
    explicit KindBadge(QWidget* parent) : QWidget(parent) {
        // Clicks pass through to the card beneath, so the whole card stays the target.
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }
    void setKind(const HitKind& kind) {
        // The bullet is part of the text, so the width measured below includes it.
        _text = QStringLiteral("• ") + kind.label;
        _color = kind.color;
        const QFontMetrics metrics(theme::textFont(10, QFont::Bold));
        // Sized with the same bold 10-point font that paintEvent draws with: the text plus 6
        // pixels on each side and 2 above and below.
        setFixedSize(metrics.horizontalAdvance(_text) + 12, metrics.height() + 4);
        update();
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        QPainterPath box;
        // Rounded where it meets the thumbnail's corner and at the opposite one.
        box.addRoundedRect(QRectF(rect()), 6, 6);
        p.fillPath(box, _color);
        p.setPen(Qt::white);
        p.setFont(theme::textFont(10, QFont::Bold));
        p.drawText(rect(), Qt::AlignCenter, _text);
    }

private:
    QString _text;
    QColor _color;
};

}  // namespace

HitCard::HitCard(QWidget* parent) : FocusableControl(QStringLiteral("search_hit"), parent) {
    setHighlightSource(HighlightSource::FocusOnly);
    FocusLook look;
    look.durationMs = 200;
    look.cornerRadius = 12;
    look.highlightShadows = {{withOpacity(theme::focusCyanColour, 0.3), 12, 0, QPointF(0, 4)}};
    look.restShadows = {{withOpacity(Qt::black, 0.5), 8, 0, QPointF(0, 4)}};
    setFocusLook(look);

    _image = new NetworkImage(this);
    _image->setFit(ImageFit::Cover);
    _image->setCornerRadius(8);
    _image->setLoadingSpinner(true);
    _image->setAttribute(Qt::WA_TransparentForMouseEvents);
    _badge = new KindBadge(this);
    _title = new ElidedLabel(QString(), Qt::white, this);
    _title->setFont(theme::textFont(16, QFont::Bold));
    _title->setMaxLines(2);
    // The subtitle is fixed; bind never changes it.
    _subtitle = new ElidedLabel(QStringLiteral("Playing Now"), withOpacity(Qt::white, 0.55), this);
    _subtitle->setFont(theme::textFont(13));
    // Like the image and the badge, the labels let clicks through to the card.
    for (QWidget* w : {static_cast<QWidget*>(_title), static_cast<QWidget*>(_subtitle)})
        w->setAttribute(Qt::WA_TransparentForMouseEvents);
}

void HitCard::bind(const SearchResultItem& hit) {
    // A rebind of the hit it shows (a keystroke that keeps the hits) paints nothing.
    if (_hit && *_hit == hit) return;
    // The hit is stored only for the equality check above, which also keeps setUrl from being
    // called again for an unchanged hit.
    _hit = hit;
    _kind = hitKind(hit.type);
    _title->setText(hit.title);
    _image->setFallbackIcon(_kind.icon, 32, QColor::fromRgb(0x9E, 0x9E, 0x9E));
    // A missing imageUrl is passed as an empty string; the fallback icon is set before it.
    _image->setUrl(hit.imageUrl.value_or(QString()));
    // The cast holds because the constructor creates _badge as a KindBadge.
    static_cast<KindBadge*>(_badge)->setKind(_kind);
    update();
}

QString HitCard::titleText() const {
    return _title->text();
}

QRect HitCard::thumbnailRect() const {
    // Both resizeEvent and paintEvent recompute this from the current height, so the image widget
    // and the painted white ground stay aligned.
    return QRect(QPoint(kPadding, (height() - kThumbnail.height()) / 2), kThumbnail);
}

void HitCard::resizeEvent(QResizeEvent*) {
    const QRect thumb = thumbnailRect();
    _image->setGeometry(thumb);
    _badge->move(thumb.topLeft());
    // QRect::right() is left + width - 1, hence the + 1: 12 + 120 - 1 + 1 + 16 = 148.
    const int textLeft = thumb.right() + 1 + 16;
    // For example, a 600-pixel card leaves 600 - 148 - 40 - 24 = 388 pixels; very narrow cards
    // clamp to 0.
    const int textWidth = std::max(0, width() - textLeft - kPlaySize - 2 * kPadding);
    const int titleHeight = _title->heightForWidth(textWidth);
    const int subtitleHeight = _subtitle->sizeHint().height();
    // The title, a 4-pixel gap and the subtitle are centred as one block; a title that wraps to
    // two lines is taller, so it pushes the block up.
    const int top = (height() - titleHeight - 4 - subtitleHeight) / 2;
    _title->setGeometry(textLeft, top, textWidth, titleHeight);
    _subtitle->setGeometry(textLeft, top + titleHeight + 4, textWidth, subtitleHeight);
}

void HitCard::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const qreal t = highlightProgress();
    const QColor fill =
        lerpColor(QColor::fromRgb(0x21, 0x21, 0x21), QColor::fromRgb(0x42, 0x42, 0x42), t);
    const QColor border = lerpColor(withOpacity(Qt::white, 0.12), theme::focusCyanColour, t);
    // Fill and border blend by the same t, and the border grows from 1 to 2 pixels wide.
    paintBox(p, QRectF(rect()), 12, fill, border, 1 + t);
    // The thumbnail's white ground shows around a contained or missing image.
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::white);
    p.drawRoundedRect(QRectF(thumbnailRect()), 8, 8);
    // On a 600×94 card the symbol's square sits at (600 - 12 - 40, (94 - 40) / 2) = (548, 27).
    const QRectF play(width() - kPadding - kPlaySize, (height() - kPlaySize) / 2.0, kPlaySize,
                      kPlaySize);
    paintIcon(p, play, Icon::PlayCircleFilled, kPlaySize, theme::focusCyanColour);
}

}  // namespace search
