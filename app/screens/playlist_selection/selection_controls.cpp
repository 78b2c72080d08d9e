/*
 * Lays out and paints the controls of the playlist selection screen, and turns focus, hover and
 * clicks on them into highlight animations and signals. The saved-playlist tile places a kind
 * icon, a block with the name, badge, active mark and second line, then its buttons in one row.
 * setData adds or removes the Open button, and applyMetrics then resizes every child from one
 * scale factor. Focus or hover on the tile's buttons drives a highlight animation that feeds a
 * graphics effect. Cards and tile buttons blend their colours by their own highlight progress,
 * CardRow centres the card wrappers by hand, and DeviceBadge measures exactly the pieces it
 * paints.
 */
#include "app/screens/playlist_selection/selection_controls.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

#include "kit/ui/icons.h"
#include "kit/ui/spinner.h"
#include "kit/ui/theme.h"

namespace playlist_selection {

using kit::ui::lerp;
using kit::ui::lerpColor;
using kit::ui::withOpacity;
namespace theme = kit::ui::theme;

namespace {

// Built once from the theme's packed colour; only the Delete button's highlight uses it.
const QColor redAccent = QColor::fromRgba(theme::redAccent);

// The gradient runs corner to corner, so `from` sits at the top-left and `to` at the bottom-right.
QLinearGradient diagonal(const QRectF& box, const QColor& from, const QColor& to) {
    QLinearGradient g(box.topLeft(), box.bottomRight());
    g.setColorAt(0, from);
    g.setColorAt(1, to);
    return g;
}

// The kind mark in front of the tile's texts.
class TypeIcon : public QWidget {
public:
    explicit TypeIcon(QWidget* parent) : QWidget(parent) {
        // Mouse events pass through the icon to whatever lies beneath it in the tile.
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }
    void set(kit::ui::Icon icon, bool active, qreal scale) {
        _icon = icon;
        _active = active;
        _scale = scale;
        // The side is 42·scale kept within 36..48 and rounded, for example scale 1.2 gives 50.4,
        // clamped to 48. A fixed square lets the row layout reserve it exactly.
        const int side = int(std::round(scaled(42, scale, 36, 48)));
        setFixedSize(side, side);
        update();
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        kit::ui::paintBox(p, QRectF(rect()), 12,
                          withOpacity(theme::focusCyanColour, _active ? 0.22 : 0.10),
                          withOpacity(theme::focusCyanColour, _active ? 0.65 : 0.28), 1);
        // Icon pixel size follows the same scale, 22·scale kept within 18..24.
        const qreal px = scaled(22, _scale, 18, 24);
        kit::ui::paintIcon(p, QRectF(rect()), _icon, px,
                           _active ? theme::focusCyanColour : withOpacity(theme::whiteColour, 0.7));
    }

private:
    kit::ui::Icon _icon = kit::ui::Icon::Dns;
    bool _active = false;
    qreal _scale = 1;
};

// A short bold text on a small bordered box: the type badge and the active mark.
class BoxedText : public QWidget {
public:
    BoxedText(bool withDot, QWidget* parent) : QWidget(parent), _withDot(withDot) {
        setAttribute(Qt::WA_TransparentForMouseEvents);
        // With a fixed policy the layout gives the box exactly its sizeHint, so the hint alone
        // decides its size.
        setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    }
    void set(const QString& text, qreal px, const QColor& border) {
        _text = text;
        _px = px;
        _border = border;
        // The size hint depends on the text and font size, so the layout must be told to ask for
        // it again.
        updateGeometry();
        update();
    }
    QString text() const { return _text; }
    QSize sizeHint() const override {
        const QFontMetricsF m(theme::textFont(_px, QFont::Bold));
        // The dot width (6) plus its gap (5) and the 14 of padding (7 each side) must match the x
        // advances in paintEvent, or the text gets clipped or padded. Example: a 30 px text with
        // the dot gives 30 + 11 + 14 = 55.
        const qreal dot = _withDot ? 6 + 5 : 0;
        return {int(std::ceil(m.horizontalAdvance(_text) + dot + 14)),
                int(std::ceil(m.height() + 4))};
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        // The plain badge has a fully transparent fill, so only its border shows. The mark with
        // the dot gets a faint cyan fill.
        kit::ui::paintBox(p, QRectF(rect()), 6,
                          withOpacity(theme::focusCyanColour, _withDot ? 0.10 : 0.0), _border, 1);
        qreal x = 7;
        if (_withDot) {
            p.setPen(Qt::NoPen);
            p.setBrush(theme::focusCyanColour);
            // The 6 px dot is centred vertically at the left padding.
            p.drawEllipse(QRectF(x, (height() - 6) / 2.0, 6, 6));
            x += 6 + 5;
        }
        p.setPen(theme::focusCyanColour);
        p.setFont(theme::textFont(_px, QFont::Bold));
        p.drawText(QRectF(x, 0, width() - x, height()), Qt::AlignVCenter | Qt::AlignLeft, _text);
    }

private:
    bool _withDot;
    QString _text;
    qreal _px = 10;
    QColor _border;
};

// Link kinds show a link icon and local files a folder. Xtream, and any value the switch does not
// list, fall through to the Dns icon.
kit::ui::Icon iconForType(PlaylistKind kind) {
    switch (kind) {
        case PlaylistKind::M3uUrl:
            return kit::ui::Icon::Link;
        case PlaylistKind::LocalFile:
            return kit::ui::Icon::FolderOpen;
        case PlaylistKind::Xtream:
            break;
    }
    return kit::ui::Icon::Dns;
}

}  // namespace

// The factor is sometimes the screen's scale and sometimes a card dimension, as in scaled(0.065,
// w, 10, 16). Example: scaled(16, 1.3, 14, 18) gives 20.8, clamped to 18. std::clamp needs lo ≤
// hi, which holds for every call here.
qreal scaled(qreal base, qreal factor, qreal lo, qreal hi) {
    return std::clamp(base * factor, lo, hi);
}

// ---- pill button ------------------------------------------------------------

FocusableActionButton::FocusableActionButton(const QString& debugLabel, bool isPrimary,
                                             QWidget* parent)
    : PillButton(debugLabel, parent), _isPrimary(isPrimary) {
    // Focus grows the pill by 5% over 180 ms and adds a cyan glow that follows its 22 px corners.
    kit::ui::FocusLook look;
    look.scale = 1.05;
    look.durationMs = 180;
    look.cornerRadius = 22;
    look.highlightShadows = {{withOpacity(theme::focusCyanColour, 0.40), 12, 1, {}}};
    setFocusLook(look);
    // Primary pills use a cyan tint with a white label in the first look, and solid cyan with a
    // black label in the second.
    if (isPrimary) {
        setLooks(
            {withOpacity(theme::focusCyanColour, 0.18), withOpacity(theme::focusCyanColour, 0.60),
             1.2, theme::focusCyanColour, theme::whiteColour},
            {theme::focusCyanColour, theme::focusCyanColour, 2, Qt::black, Qt::black});
    } else {
        setLooks(
            {withOpacity(QColor::fromRgba(0xFF151B24), 0.85), withOpacity(theme::whiteColour, 0.24),
             1.2, theme::whiteColour, theme::whiteColour},
            {withOpacity(theme::whiteColour, 0.14), theme::focusCyanColour, 2, theme::whiteColour,
             theme::whiteColour});
    }
    // Metrics are set only in setScale, so this call gives the pill its first sizes.
    setScale(1);
}

void FocusableActionButton::setScale(qreal scale) {
    _scale = scale;
    kit::ui::PillMetrics m;
    // Each metric is clamped on its own. Example: at scale 0.8 the label would be 9.6 and is
    // raised to 10.5, while the 16 px icon becomes 14 (12.8 clamped).
    m.iconPx = scaled(16, scale, 14, 18);
    m.gap = 6;
    m.labelPx = scaled(12, scale, 10.5, 13.5);
    m.paddingX = scaled(14, scale, 11, 18);
    m.paddingY = scaled(7.5, scale, 6, 10);
    m.cornerRadius = 22;
    setMetrics(m);
}

// ---- add card ---------------------------------------------------------------

SelectionCard::SelectionCard(const QString& debugLabel, kit::ui::Icon icon, QWidget* parent)
    : FocusableControl(debugLabel, parent), _icon(icon) {
    // Cards grow 4% with an eased curve. At rest they keep a soft drop shadow, and the highlight
    // adds a cyan glow above a deeper shadow.
    kit::ui::FocusLook look;
    look.scale = 1.04;
    look.durationMs = 200;
    look.curve = QEasingCurve::OutCubic;
    look.cornerRadius = 16;
    look.highlightShadows = {{withOpacity(theme::focusCyanColour, 0.32), 18, 1.5, {}},
                             {withOpacity(Qt::black, 0.45), 12, 0, {0, 6}}};
    look.restShadows = {{withOpacity(Qt::black, 0.35), 10, 0, {0, 4}}};
    setFocusLook(look);
}

void SelectionCard::setTexts(const QString& title, const QString& subtitle) {
    _title = title;
    _subtitle = subtitle;
    update();
}

void SelectionCard::setCardSize(qreal width, qreal height) {
    // Sizes arrive fractional, so they are rounded to whole pixels before the size is fixed.
    setFixedSize(int(std::round(width)), int(std::round(height)));
}

void SelectionCard::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // Each colour, opacity and border width below blends from its resting value to its highlighted
    // one by this progress.
    const qreal t = highlightProgress();
    const QRectF box(rect());
    const qreal h = box.height();
    const qreal w = box.width();

    const QLinearGradient fill =
        diagonal(box, lerpColor(QColor::fromRgba(0xFF1B202B), QColor::fromRgba(0xFF1E2938), t),
                 lerpColor(QColor::fromRgba(0xFF131720), QColor::fromRgba(0xFF151C27), t));
    kit::ui::paintBox(p, box, 16, fill,
                      lerpColor(withOpacity(theme::whiteColour, 0.11), theme::focusCyanColour, t),
                      lerp(1, 2, t));

    // Paddings follow the card's size. Example: a 200 × 140 card gets padX 13 and padY 11.2.
    const qreal padX = scaled(0.065, w, 10, 16);
    const qreal padY = scaled(0.08, h, 8, 14);
    // Icon square side: 0.34·h within 38..56, so 47.6 for a 140 px card.
    const qreal a = scaled(0.34, h, 38, 56);
    const QFont titleFont = [&] {
        QFont f = theme::textFont(scaled(0.105, h, 12.5, 16.5), QFont::Bold);
        f.setLetterSpacing(QFont::AbsoluteSpacing, 0.2);
        return f;
    }();
    const QFont subtitleFont = theme::textFont(scaled(0.075, h, 9.5, 12));
    const QFontMetricsF titleMetrics(titleFont);
    const QFontMetricsF subtitleMetrics(subtitleFont);
    const qreal gapIcon = 0.09 * h;
    const qreal gapText = 0.035 * h;
    // Total height of the icon, the two gaps and both text lines. The column is centred vertically
    // but never starts above padY, so a column taller than the card overflows at the bottom.
    const qreal column = a + gapIcon + titleMetrics.height() + gapText + subtitleMetrics.height();
    qreal y = std::max(padY, (h - column) / 2);

    const QRectF iconBox((w - a) / 2, y, a, a);
    // The corner radius is a third of the icon box, so the rounding grows with the card.
    kit::ui::paintBox(p, iconBox, 0.34 * a,
                      withOpacity(theme::focusCyanColour, lerp(0.10, 0.20, t)),
                      withOpacity(theme::focusCyanColour, lerp(0.28, 0.65, t)), 1.2);
    // Glyph size is 0.54 of the box side, kept within 20..30.
    kit::ui::paintIcon(p, iconBox, _icon, scaled(0.54, a, 20, 30),
                       lerpColor(theme::whiteColour, theme::focusCyanColour, t));
    y += a + gapIcon;

    const qreal textWidth = w - 2 * padX;
    p.setFont(titleFont);
    p.setPen(lerpColor(withOpacity(theme::whiteColour, 0.92), theme::whiteColour, t));
    // Long titles are cut with an ellipsis to the width left between the side paddings.
    p.drawText(QRectF(padX, y, textWidth, titleMetrics.height()), Qt::AlignCenter,
               titleMetrics.elidedText(_title, Qt::ElideRight, textWidth));
    y += titleMetrics.height() + gapText;

    p.setFont(subtitleFont);
    p.setPen(withOpacity(theme::whiteColour, lerp(0.54, 0.70, t)));
    p.drawText(QRectF(padX, y, textWidth, subtitleMetrics.height()), Qt::AlignCenter,
               subtitleMetrics.elidedText(_subtitle, Qt::ElideRight, textWidth));
}

// ---- tile buttons -----------------------------------------------------------

TileButton::TileButton(Kind kind, QWidget* parent)
    : FocusableControl(kind == Kind::Open      ? QStringLiteral("open_button")
                       : kind == Kind::Refresh ? QStringLiteral("refresh_button")
                                               : QStringLiteral("delete_button"),
                       parent),
      _kind(kind) {
    kit::ui::FocusLook look;
    // Tile buttons keep the default focus scale and shadows and only shorten the animation to 150
    // ms.
    look.durationMs = 150;
    setFocusLook(look);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    // Only Refresh owns a spinner. setSpinning on Open or Delete returns at once.
    if (kind == Kind::Refresh) {
        _spinner = new kit::ui::Spinner(this);
        _spinner->setColor(theme::focusCyanColour);
        _spinner->setDiameter(18);
        _spinner->setStrokeWidth(2);
        // The spinner stays hidden until setSpinning(true).
        _spinner->hide();
    }
}

void TileButton::setText(const QString& text) {
    _text = text;
    updateGeometry();
    update();
}

void TileButton::setSpinning(bool spinning) {
    if (!_spinner) return;
    _spinner->setVisible(spinning);
    update();
}

bool TileButton::isSpinning() const {
    // Uses isHidden, which reflects setVisible even while the tile itself is not shown.
    return _spinner && !_spinner->isHidden();
}

void TileButton::setScale(qreal scale) {
    _scale = scale;
    updateGeometry();
    update();
}

QSize TileButton::sizeHint() const {
    // Height is 34·scale within 30..40. Refresh and Delete are squares of that side.
    const int h = int(std::round(scaled(34, _scale, 30, 40)));
    if (_kind != Kind::Open) return {h, h};
    const QFontMetricsF m(theme::textFont(scaled(12.5, _scale, 11, 14), QFont::DemiBold));
    // Open's width is 13 px padding on each side, the 16 px icon, a 6 px gap and the text.
    // Example: a 40 px text gives 26 + 22 + 40 = 88. This must agree with the centring in
    // paintEvent.
    return {int(std::ceil(2 * 13 + 16 + 6 + m.horizontalAdvance(_text))), h};
}

void TileButton::resizeEvent(QResizeEvent*) {
    // The spinner is a manually placed child, so it is re-centred on every resize.
    if (_spinner)
        _spinner->move((width() - _spinner->width()) / 2, (height() - _spinner->height()) / 2);
}

void TileButton::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const qreal t = highlightProgress();
    const QRectF box(rect());
    const qreal radius = 10;
    switch (_kind) {
        case Kind::Open: {
            kit::ui::paintBox(
                p, box, radius,
                lerpColor(withOpacity(theme::whiteColour, 0.08), theme::focusCyanColour, t),
                lerpColor(withOpacity(theme::whiteColour, 0.24), theme::focusCyanColour, t),
                lerp(1, 2, t));
            const QColor ink = lerpColor(theme::whiteColour, Qt::black, t);
            const QFont font = theme::textFont(scaled(12.5, _scale, 11, 14), QFont::DemiBold);
            const qreal textWidth = QFontMetricsF(font).horizontalAdvance(_text);
            // x centres the icon, gap and text as one group; the text starts 22 px (icon plus gap)
            // after x.
            const qreal x = (box.width() - (16 + 6 + textWidth)) / 2;
            kit::ui::paintIcon(p, QRectF(x, (box.height() - 16) / 2, 16, 16),
                               kit::ui::Icon::SwapHoriz, 16, ink);
            p.setFont(font);
            p.setPen(ink);
            // The text box is 2 px wider than the measured advance, so the last glyph is not cut
            // by the clip.
            p.drawText(QRectF(x + 22, 0, textWidth + 2, box.height()),
                       Qt::AlignVCenter | Qt::AlignLeft, _text);
            break;
        }
        case Kind::Refresh:
            kit::ui::paintBox(
                p, box, radius,
                lerpColor(withOpacity(theme::whiteColour, 0.06),
                          withOpacity(theme::focusCyanColour, 0.22), t),
                lerpColor(withOpacity(theme::whiteColour, 0.24), theme::focusCyanColour, t),
                lerp(1, 2, t));
            // While spinning, the spinner child draws in the icon's place above the box.
            if (!isSpinning()) {
                kit::ui::paintIcon(
                    p, box, kit::ui::Icon::Refresh, 18,
                    lerpColor(withOpacity(theme::whiteColour, 0.7), theme::focusCyanColour, t));
            }
            break;
        case Kind::Delete:
            kit::ui::paintBox(
                p, box, radius,
                lerpColor(withOpacity(theme::whiteColour, 0.06), withOpacity(redAccent, 0.22), t),
                lerpColor(withOpacity(theme::whiteColour, 0.24), redAccent, t), lerp(1, 2, t));
            kit::ui::paintIcon(p, box, kit::ui::Icon::Delete, 18,
                               lerpColor(withOpacity(theme::whiteColour, 0.7), redAccent, t));
            break;
    }
}

// ---- saved-playlist tile ----------------------------------------------------

SavedPlaylistTile::SavedPlaylistTile(QWidget* parent)
    : QWidget(parent),
      _typeIcon(new TypeIcon(this)),
      _textBlock(new QWidget(this)),
      _name(new kit::ui::ElidedLabel(QString(), theme::whiteColour)),
      _badgeBox(nullptr),
      _activeMark(nullptr),
      _second(new kit::ui::ElidedLabel(QString(), withOpacity(theme::whiteColour, 0.55))),
      _refresh(new TileButton(TileButton::Kind::Refresh)),
      _delete(new TileButton(TileButton::Kind::Delete)),
      _effect(new kit::ui::FocusLookEffect(this)) {
    // The tile stretches across the list but keeps the height its layout asks for.
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);

    auto* row = new QHBoxLayout(this);
    row->addWidget(_typeIcon, 0, Qt::AlignVCenter);
    row->addWidget(_textBlock, 1);

    // Created without a parent; adding their layout under _textBlock gives them that widget as
    // parent.
    auto* badge = new BoxedText(false, nullptr);
    auto* activeMark = new BoxedText(true, nullptr);
    // Kept as plain QWidget pointers. applyMetrics and badgeText cast them back to BoxedText.
    _activeMark = activeMark;
    _badgeBox = badge;
    auto* texts = new QVBoxLayout(_textBlock);
    texts->setContentsMargins(0, 0, 0, 0);
    texts->setSpacing(4);
    auto* first = new QHBoxLayout;
    first->setSpacing(8);
    first->addWidget(_name, 0);
    first->addWidget(badge, 0, Qt::AlignVCenter);
    first->addWidget(activeMark, 0, Qt::AlignVCenter);
    first->addStretch(1);
    // The stretches above and below centre the two text lines vertically in the block.
    texts->addStretch(1);
    texts->addLayout(first);
    texts->addWidget(_second);
    texts->addStretch(1);
    // A click on the texts opens the playlist.
    _textBlock->setCursor(Qt::PointingHandCursor);
    // The filter turns a left press and release on the text block into openRequested.
    _textBlock->installEventFilter(this);

    row->addWidget(_refresh, 0, Qt::AlignVCenter);
    row->addWidget(_delete, 0, Qt::AlignVCenter);
    row->setSpacing(8);
    // Focus moving into or out of Refresh or Delete updates the tile's highlight.
    connectButton(_refresh);
    connectButton(_delete);
    connect(_refresh, &kit::ui::FocusableControl::activated, this,
            &SavedPlaylistTile::refreshRequested);
    connect(_delete, &kit::ui::FocusableControl::activated, this,
            &SavedPlaylistTile::deleteRequested);

    kit::ui::FocusLook look;
    look.cornerRadius = 14;
    look.highlightShadows = {{withOpacity(theme::focusCyanColour, 0.28), 14, 1, {}}};
    _effect->setLook(look);
    setGraphicsEffect(_effect);
    _animation.setDuration(180, QEasingCurve::Linear);
    // Each animation step moves the glow of the graphics effect and repaints the border.
    connect(&_animation, &kit::ui::HighlightAnimation::progressChanged, this, [this](qreal v) {
        _effect->setProgress(v);
        update();
    });
}

SavedPlaylistTile::~SavedPlaylistTile() = default;

void SavedPlaylistTile::connectButton(TileButton* button) {
    connect(button, &kit::ui::FocusableControl::focusWithinChanged, this,
            [this] { updateHighlight(); });
    // Only Open's hover counts. Refresh and Delete highlight the tile through focus alone.
    if (button->kind() == TileButton::Kind::Open) {
        connect(button, &kit::ui::FocusableControl::hoveredChanged, this,
                [this] { updateHighlight(); });
    }
}

bool SavedPlaylistTile::eventFilter(QObject* watched, QEvent* event) {
    // A press and a release on the text block are both consumed. An open needs a left press on the
    // block, then a left release inside its rect. Other buttons and events pass on.
    if (watched != _textBlock) return false;
    if (event->type() == QEvent::MouseButtonPress) {
        auto* e = static_cast<QMouseEvent*>(event);
        if (e->button() != Qt::LeftButton) return false;
        _textPressed = true;
        return true;
    }
    if (event->type() == QEvent::MouseButtonRelease) {
        auto* e = static_cast<QMouseEvent*>(event);
        if (e->button() != Qt::LeftButton) return false;
        const bool click = _textPressed && _textBlock->rect().contains(e->position().toPoint());
        _textPressed = false;
        if (click) emit openRequested();
        return true;
    }
    return false;
}

void SavedPlaylistTile::setData(const TileData& data) {
    _data = data;
    auto* row = static_cast<QHBoxLayout*>(layout());

    // Only inactive tiles carry an Open button. The focus check runs before deleting, because
    // afterwards the QPointer reads null.
    if (data.isActive && _open) {
        // The Open button goes; a focus it held moves on to Refresh.
        const bool hadFocus = _open->hasFocusWithin();
        delete _open.data();
        if (hadFocus) _refresh->setFocus(Qt::OtherFocusReason);
    } else if (!data.isActive && !_open) {
        _open = new TileButton(TileButton::Kind::Open);
        // Inserted just before Refresh, so the row reads Open, Refresh, Delete.
        row->insertWidget(row->indexOf(_refresh), _open, 0, Qt::AlignVCenter);
        connectButton(_open);
        connect(_open, &kit::ui::FocusableControl::activated, this,
                &SavedPlaylistTile::openRequested);
        // Keyboard traversal then reaches Open before Refresh.
        setTabOrder(_open, _refresh);
    }
    if (_open) _open->setText(data.openText);
    _refresh->setSpinning(data.isRefreshing);

    // An account without a name shows the fixed fallback.
    _name->setText(data.account.name.value_or(QStringLiteral("Playlist 1")));
    // The separator is always added, even when updatedText is empty.
    _second->setText(data.subtitle + QStringLiteral("  •  ") + data.updatedText);
    _activeMark->setVisible(data.isActive);
    // Metrics run after any new Open button exists, so it gets the current scale. The highlight is
    // rechecked because removing Open can change it.
    applyMetrics();
    updateHighlight();
    update();
}

void SavedPlaylistTile::setScale(qreal scale) {
    // The scale lives in _data, so the next setData replaces it with data.scale.
    if (scale == _data.scale) return;
    _data.scale = scale;
    applyMetrics();
}

void SavedPlaylistTile::applyMetrics() {
    const qreal s = _data.scale;
    // The casts hold because the constructor created these children as TypeIcon and BoxedText.
    static_cast<TypeIcon*>(_typeIcon)->set(iconForType(_data.account.loginType), _data.isActive, s);
    static_cast<BoxedText*>(_badgeBox)->set(_data.account.typeBadgeLabel(), scaled(9.5, s, 8.5, 11),
                                            withOpacity(theme::whiteColour, 0.16));
    static_cast<BoxedText*>(_activeMark)
        ->set(_data.activeText, scaled(9.5, s, 8.5, 11), withOpacity(theme::focusCyanColour, 0.6));
    // Margins follow the scale, for example padX = 16·s within 12..20, so 12 at s = 0.7.
    const int padX = int(std::round(scaled(16, s, 12, 20)));
    const int padY = int(std::round(scaled(11, s, 9, 14)));
    layout()->setContentsMargins(padX, padY, padX, padY);
    static_cast<QHBoxLayout*>(layout())->setSpacing(8);
    _name->setFont(theme::textFont(scaled(15, s, 13, 17), QFont::Bold));
    _second->setFont(theme::textFont(scaled(11.5, s, 10, 13)));
    // _open is null on an active tile, hence the check.
    for (TileButton* b : {_open.data(), _refresh, _delete}) {
        if (b) b->setScale(s);
    }
    // The icon and the text block keep a gap wider than the buttons'.
    _textBlock->setContentsMargins(int(std::round(scaled(6, s, 4, 8))), 0, 8, 0);
}

QWidget* SavedPlaylistTile::autofocusTarget() const {
    // An active tile has no Open button, so focus goes to Refresh.
    if (_data.isActive || !_open) return _refresh;
    return _open;
}

QString SavedPlaylistTile::nameText() const {
    return _name->text();
}

QString SavedPlaylistTile::badgeText() const {
    return static_cast<BoxedText*>(_badgeBox)->text();
}

QString SavedPlaylistTile::secondLine() const {
    return _second->text();
}

bool SavedPlaylistTile::showsActiveMark() const {
    return !_activeMark->isHidden();
}

void SavedPlaylistTile::updateHighlight() {
    // The tile counts as highlighted while any button holds focus, or while the Open button is
    // hovered.
    const bool highlighted = (_open && (_open->hasFocusWithin() || _open->isHovered())) ||
                             _refresh->hasFocusWithin() || _delete->hasFocusWithin();
    // Only a change restarts the animation, so repeated focus signals do not restart it.
    if (highlighted == _highlighted) return;
    _highlighted = highlighted;
    // Raising keeps this tile's glow drawn above its neighbours.
    if (highlighted) raise();
    _animation.setTarget(highlighted);
    update();
}

void SavedPlaylistTile::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const qreal t = _animation.progress();
    const QRectF box(rect());
    const QLinearGradient fill =
        _data.isActive ? diagonal(box, QColor::fromRgba(0xFF1A2838), QColor::fromRgba(0xFF131D2B))
                       : diagonal(box, QColor::fromRgba(0xFF181D27), QColor::fromRgba(0xFF12161E));
    // An active tile rests with a cyan border 1.5 px wide. All borders blend to full cyan at 2 px
    // when highlighted.
    const QColor restBorder = _data.isActive ? withOpacity(theme::focusCyanColour, 0.55)
                                             : withOpacity(theme::whiteColour, 0.10);
    const qreal restWidth = _data.isActive ? 1.5 : 1.0;
    kit::ui::paintBox(p, box, 14, fill, lerpColor(restBorder, theme::focusCyanColour, t),
                      lerp(restWidth, 2, t));
}

// ---- card row ---------------------------------------------------------------

CardRow::CardRow(QWidget* parent) : QWidget(parent) {
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void CardRow::addWrapper(QWidget* wrapper) {
    // Wrappers are placed by place(), not by a layout.
    wrapper->setParent(this);
    _wrappers.append(wrapper);
}

void CardRow::setMetrics(qreal cardWidth, qreal cardHeight, qreal gap) {
    _w = cardWidth;
    _h = cardHeight;
    _gap = gap;
    updateGeometry();
    place();
}

QSize CardRow::sizeHint() const {
    const qsizetype n = _wrappers.size();
    // n cards, n − 1 gaps and the glow margin on both sides. Example: three 200 px cards with 18
    // px gaps give 636 + 44 = 680.
    return {int(std::ceil(n * _w + (n - 1) * _gap)) + 2 * kCardGlowMargin,
            int(std::ceil(_h)) + 2 * kCardGlowMargin};
}

void CardRow::resizeEvent(QResizeEvent*) {
    place();
}

void CardRow::place() {
    const qsizetype n = _wrappers.size();
    const qreal total = n * _w + (n - 1) * _gap;
    // The cards are centred. When the row is narrower than they need, x goes negative and the
    // outer wrappers reach past both edges.
    qreal x = (width() - total) / 2;
    for (QWidget* w : _wrappers) {
        // Each wrapper starts kCardGlowMargin left of its card and is that much wider on both
        // sides, so the card itself sits at x. Wrappers overlap whenever the gap is below 44.
        w->setGeometry(int(std::round(x)) - kCardGlowMargin, 0,
                       int(std::round(_w)) + 2 * kCardGlowMargin,
                       int(std::round(_h)) + 2 * kCardGlowMargin);
        x += _w + _gap;
    }
}

// ---- device badge -------------------------------------------------------------

DeviceBadge::DeviceBadge(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("deviceBadge"));
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void DeviceBadge::setIdentity(const QString& mac, const QString& key) {
    // An unchanged identity skips the relayout and repaint.
    if (mac == _mac && key == _key) return;
    _mac = mac;
    _key = key;
    updateGeometry();
    update();
}

void DeviceBadge::setScale(qreal scale) {
    if (scale == _scale) return;
    _scale = scale;
    updateGeometry();
    update();
}

DeviceBadge::Fonts DeviceBadge::fonts() const {
    // Label and value share one pixel size and differ only in weight.
    const qreal px = scaled(11.5, _scale, 10, 13);
    return {theme::textFont(px, QFont::Medium), theme::textFont(px, QFont::Bold)};
}

QSize DeviceBadge::sizeHint() const {
    const Fonts f = fonts();
    const QFontMetricsF label(f.label);
    const QFontMetricsF value(f.value);
    // The sum must match the advances in paintEvent: the left pad, icon, 8 gap, label, identifier,
    // 12, the 1 px divider, 12, label and key, plus the right pad that paint never advances
    // through.
    const qreal w = padX() * 2 + iconPx() + 8 + label.horizontalAdvance(QStringLiteral("MAC: ")) +
                    value.horizontalAdvance(_mac) + 2 * 12 + 1 +
                    label.horizontalAdvance(QStringLiteral("KEY: ")) +
                    value.horizontalAdvance(_key);
    // Height fits the taller of the icon and the value text, plus the vertical padding.
    const qreal h = std::max(iconPx(), value.height()) + 2 * padY();
    return {int(std::ceil(w)), int(std::ceil(h))};
}

void DeviceBadge::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF box(rect());
    // A radius of half the height gives fully rounded ends.
    kit::ui::paintBox(p, box, box.height() / 2,
                      withOpacity(QColor::fromRgba(theme::badgeBackground), 0.9),
                      withOpacity(theme::focusCyanColour, 0.22), 1);
    const Fonts f = fonts();
    qreal x = padX();
    kit::ui::paintIcon(p, QRectF(x, (box.height() - iconPx()) / 2, iconPx(), iconPx()),
                       kit::ui::Icon::Shield, iconPx(), withOpacity(theme::focusCyanColour, 0.85));
    x += iconPx() + 8;
    // Draws each piece at the running x and moves x on by its measured width. The 1 px of extra
    // box width keeps the glyph edges from being clipped.
    const auto text = [&](const QString& s, const QFont& font, const QColor& c) {
        p.setFont(font);
        p.setPen(c);
        const qreal w = QFontMetricsF(font).horizontalAdvance(s);
        p.drawText(QRectF(x, 0, w + 1, box.height()), Qt::AlignVCenter | Qt::AlignLeft, s);
        x += w;
    };
    text(QStringLiteral("MAC: "), f.label, withOpacity(theme::whiteColour, 0.6));
    text(_mac, f.value, theme::whiteColour);
    x += 12;
    // The divider is 1 px wide and covers the middle 44% of the height, starting at 28%.
    p.fillRect(QRectF(x, box.height() * 0.28, 1, box.height() * 0.44),
               withOpacity(theme::whiteColour, 0.2));
    x += 1 + 12;
    text(QStringLiteral("KEY: "), f.label, withOpacity(theme::whiteColour, 0.6));
    text(_key, f.value, theme::focusCyanColour);
}

}  // namespace playlist_selection
