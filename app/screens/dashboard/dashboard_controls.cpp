/*
 * Sizes and paints the dashboard's focusable controls and holds the fixed arrow-key map between
 * its ten controls. Each size comes from scaled(), which multiplies a base size by a layout factor
 * and clamps it, so every control keeps its bounds at any window size. The highlight progress t,
 * from 0 to 1, blends each control's colours, border width and, for the label, font weight between
 * the rest look and the focused look. setScale and setTexts call updateGeometry where the size
 * hint depends on them, so the layout asks for the new size.
 */
#include "app/screens/dashboard/dashboard_controls.h"

#include <QPainter>
#include <algorithm>
#include <array>
#include <cmath>

#include "kit/ui/focus_look.h"
#include "kit/ui/theme.h"

namespace theme = kit::ui::theme;
using kit::ui::lerp;
using kit::ui::lerpColor;
using kit::ui::withOpacity;

namespace dashboard {

namespace {

// Opaque surface colour, shared by the pill's first look and the round buttons' fill.
const QColor surface = QColor::fromRgba(theme::surface);

struct Row {
    std::optional<Control> left, right, up, down;
};

// Only valid for Control values below ten, the table's size.
constexpr std::size_t indexOf(Control c) {
    return static_cast<std::size_t>(c);
}

// By control, in the enum's order; none: stay.
const std::array<Row, 10>& table() {
    using C = Control;
    // Built once, on the first call. The top row runs PlaylistLabel to Profile and the bottom row
    // LiveTv to History. The links need not be symmetric: Sync and Settings both lead down to
    // Series, but Up from Series returns only to Settings.
    static const std::array<Row, 10> rows{{
        /* PlaylistLabel  */ {std::nullopt, C::SwitchPlaylist, std::nullopt, C::LiveTv},
        /* SwitchPlaylist */ {C::PlaylistLabel, C::Search, std::nullopt, C::LiveTv},
        /* Search         */ {C::SwitchPlaylist, C::Sync, std::nullopt, C::Movies},
        /* Sync           */ {C::Search, C::Settings, std::nullopt, C::Series},
        /* Settings       */ {C::Sync, C::Profile, std::nullopt, C::Series},
        /* Profile        */ {C::Settings, std::nullopt, std::nullopt, C::History},
        /* LiveTv         */ {std::nullopt, C::Movies, C::SwitchPlaylist, std::nullopt},
        /* Movies         */ {C::LiveTv, C::Series, C::Search, std::nullopt},
        /* Series         */ {C::Movies, C::History, C::Settings, std::nullopt},
        /* History        */ {C::Series, std::nullopt, C::Profile, std::nullopt},
    }};
    return rows;
}

}  // namespace

// The final return covers a Direction value outside the four cases.
std::optional<Control> neighbour(Control from, kit::ui::Direction direction) {
    const Row& row = table()[indexOf(from)];
    switch (direction) {
        case kit::ui::Direction::Left:
            return row.left;
        case kit::ui::Direction::Right:
            return row.right;
        case kit::ui::Direction::Up:
            return row.up;
        case kit::ui::Direction::Down:
            return row.down;
    }
    return std::nullopt;
}

// For example, scaled(10, 1.5, 8, 12) gives 15, clamped down to 12, and scaled(10, 0.7, 8, 12)
// gives 7, raised to 8. lo must not exceed hi.
qreal scaled(qreal base, qreal factor, qreal lo, qreal hi) {
    return std::clamp(base * factor, lo, hi);
}

// ---- playlist label ---------------------------------------------------------

PlaylistHeaderLabel::PlaylistHeaderLabel(QWidget* parent)
    : FocusableControl(QStringLiteral("playlist_label"), parent) {
    setHighlightSource(kit::ui::HighlightSource::FocusOnly);
    kit::ui::FocusLook look;
    look.durationMs = 180;
    // The radius matches the box paintEvent draws.
    look.cornerRadius = 10;
    look.highlightShadows = {{withOpacity(theme::focusCyanColour, 0.35), 12, 0, {}}};
    setFocusLook(look);
    // A fixed height keeps the sizeHint height; the width may shrink down to minimumSizeHint.
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

void PlaylistHeaderLabel::setTexts(const QString& text, const std::optional<QString>& badge) {
    // An unchanged pair returns early, so repeating the same texts causes no relayout.
    if (text == _text && badge == _badge) return;
    _text = text;
    _badge = badge;
    updateGeometry();
    update();
}

void PlaylistHeaderLabel::setScale(qreal scale) {
    _scale = scale;
    updateGeometry();
    update();
}

// The text turns bold once the highlight passes halfway: t = 0.6 gives Bold, t = 0.5 gives
// DemiBold.
QFont PlaylistHeaderLabel::textFont(qreal t) const {
    return theme::textFont(scaled(12.5, _scale, 11, 14), t > 0.5 ? QFont::Bold : QFont::DemiBold);
}

QFont PlaylistHeaderLabel::badgeFont() const {
    return theme::textFont(scaled(9.5, _scale, 8.5, 11), QFont::Bold);
}

qreal PlaylistHeaderLabel::badgeWidth() const {
    if (!_badge) return 0;
    // The text's advance plus 6 (scaled, held to 5–7) on each side.
    return QFontMetricsF(badgeFont()).horizontalAdvance(*_badge) + 2 * scaled(6, _scale, 5, 7);
}

QSize PlaylistHeaderLabel::sizeHint() const {
    const qreal pad = scaled(10, _scale, 8, 12);
    const qreal icon = scaled(16, _scale, 14, 18);
    const qreal gap = 6;
    // The 1-pixel inset of the painted box on both sides.
    const qreal w = pad * 2 + QFontMetricsF(textFont(1)).horizontalAdvance(_text) +
                    (_badge ? gap + badgeWidth() : 0) + gap + icon + 2;
    const qreal h =
        std::max(icon, QFontMetricsF(textFont(1)).height()) + 2 * scaled(5, _scale, 4, 7);
    return {int(std::ceil(w)), int(std::ceil(h))};
}

QSize PlaylistHeaderLabel::minimumSizeHint() const {
    // The name gives way first: room for a few letters, the badge and the mark.
    const QSize full = sizeHint();
    // The same parts as sizeHint without the name, plus 48 pixels for a few letters of it.
    const qreal fixed = 2 * scaled(10, _scale, 8, 12) + (_badge ? 6 + badgeWidth() : 0) + 6 +
                        scaled(16, _scale, 14, 18);
    return {int(std::ceil(fixed + 48)), full.height()};
}

void PlaylistHeaderLabel::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const qreal t = highlightProgress();
    // The inset keeps the antialiased border, up to 1.8 wide, inside the widget.
    const QRectF box = QRectF(rect()).adjusted(1, 1, -1, -1);
    kit::ui::paintBox(
        p, box, 10,
        lerpColor(withOpacity(theme::whiteColour, 0.04), withOpacity(theme::focusCyanColour, 0.16),
                  t),
        lerpColor(withOpacity(theme::focusCyanColour, 0.25), theme::focusCyanColour, t),
        lerp(1, 1.8, t));

    const qreal pad = scaled(10, _scale, 8, 12);
    const qreal icon = scaled(16, _scale, 14, 18);
    const qreal gap = 6;
    // Lays out right to left: the icon at the right edge, then the badge chip, and the name takes
    // what is left.
    qreal right = box.right() - pad;
    kit::ui::paintIcon(p, QRectF(right - icon, box.center().y() - icon / 2, icon, icon),
                       kit::ui::Icon::UnfoldMore, icon, theme::focusCyanColour);
    right -= icon + gap;
    if (_badge) {
        const qreal bw = badgeWidth();
        const QFontMetricsF metrics(badgeFont());
        const qreal bh = metrics.height() + 4;
        const QRectF chip(right - bw, box.center().y() - bh / 2, bw, bh);
        kit::ui::paintBox(p, chip, 6, withOpacity(theme::focusCyanColour, 0.18), Qt::transparent,
                          0);
        p.setFont(badgeFont());
        p.setPen(theme::focusCyanColour);
        p.drawText(chip, Qt::AlignCenter, *_badge);
        right -= bw + gap;
    }
    const QFont font = textFont(t);
    const QFontMetricsF metrics(font);
    // The width is held at zero when the icon and badge fill the box; elidedText then shortens the
    // name.
    const QRectF textBox(box.left() + pad, box.top(), std::max(0.0, right - box.left() - pad),
                         box.height());
    p.setFont(font);
    p.setPen(lerpColor(withOpacity(theme::whiteColour, 0.7), theme::whiteColour, t));
    p.drawText(textBox, Qt::AlignVCenter | Qt::AlignLeft,
               metrics.elidedText(_text, Qt::ElideRight, textBox.width()));
}

// ---- switch pill ------------------------------------------------------------

SwitchPlaylistButton::SwitchPlaylistButton(QWidget* parent)
    : PillButton(QStringLiteral("switch_playlist_button"), parent) {
    setHighlightSource(kit::ui::HighlightSource::FocusOnly);
    setIcon(kit::ui::Icon::PlaylistPlay);
    setLabel(QStringLiteral("Switch Playlist"));
    kit::ui::FocusLook look;
    look.scale = 1.08;
    look.durationMs = 200;
    look.cornerRadius = 22;
    look.highlightShadows = {{withOpacity(theme::focusCyanColour, 0.45), 14, 1, {}}};
    setFocusLook(look);
    // The two looks differ in fill and border: a surface fill with a faint 1.2 border, against a
    // cyan-tinted fill with a full-cyan border of 2.
    setLooks({surface, withOpacity(theme::focusCyanColour, 0.40), 1.2, theme::focusCyanColour,
              theme::whiteColour},
             {withOpacity(theme::focusCyanColour, 0.20), theme::focusCyanColour, 2,
              theme::whiteColour, theme::whiteColour});
    // Applies the scale-1 metrics, so the pill has a size before any layout calls setScale.
    setScale(1, 1);
}

// Only the side padding follows the horizontal factor; for example, horizontal 0.5 gives 7, raised
// to 11.
void SwitchPlaylistButton::setScale(qreal vertical, qreal horizontal) {
    kit::ui::PillMetrics m;
    m.iconPx = scaled(16, vertical, 14, 18);
    m.gap = 6;
    m.labelPx = scaled(12, vertical, 10.5, 13.5);
    m.paddingX = scaled(14, horizontal, 11, 16);
    m.paddingY = scaled(8, vertical, 6, 9);
    m.cornerRadius = 22;
    setMetrics(m);
}

// ---- top button -------------------------------------------------------------

TopButton::TopButton(const QString& debugLabel, kit::ui::Icon icon, QWidget* parent)
    : FocusableControl(debugLabel, parent), _icon(icon) {
    setActivationSet(kit::ui::ActivationSet::Short);
    setHighlightSource(kit::ui::HighlightSource::FocusOnly);
    kit::ui::FocusLook look;
    look.scale = 1.15;
    look.durationMs = 200;
    // A round look, matching the circle paintEvent draws.
    look.round = true;
    look.highlightShadows = {{withOpacity(theme::focusCyanColour, 0.5), 12, 1, {}}};
    setFocusLook(look);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void TopButton::setScale(qreal scale) {
    _scale = scale;
    updateGeometry();
    update();
}

qreal TopButton::diameter() const {
    return scaled(38, _scale, 34, 42);
}

QSize TopButton::sizeHint() const {
    // Rounded: scale 1.05 gives 39.9, so the button is 40 pixels square.
    const int d = int(std::round(diameter()));
    return {d, d};
}

void TopButton::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const qreal t = highlightProgress();
    const QRectF box(rect());
    p.setPen(Qt::NoPen);
    // The fill thins towards 90% opacity as t grows; the ring fades in with t and is skipped at
    // rest.
    p.setBrush(lerpColor(surface, withOpacity(surface, 0.9), t));
    p.drawEllipse(box.adjusted(1, 1, -1, -1));
    if (t > 0) {
        QPen ring(withOpacity(theme::focusCyanColour, t), 2);
        p.setPen(ring);
        p.setBrush(Qt::NoBrush);
        p.drawEllipse(box.adjusted(1, 1, -1, -1));
    }
    const qreal icon = scaled(19, _scale, 17, 21);
    kit::ui::paintIcon(p, box, _icon, icon,
                       lerpColor(withOpacity(theme::whiteColour, 0.7), theme::whiteColour, t));
}

// ---- category card ----------------------------------------------------------

CategoryCard::CategoryCard(const QString& debugLabel, kit::ui::Icon icon, int index, bool liveBadge,
                           QWidget* parent)
    : FocusableControl(debugLabel, parent), _icon(icon), _index(index), _liveBadge(liveBadge) {
    setActivationSet(kit::ui::ActivationSet::Short);
    setHighlightSource(kit::ui::HighlightSource::Manual);
    kit::ui::FocusLook look;
    look.scale = 1.04;
    look.durationMs = 200;
    look.cornerRadius = 24;
    look.highlightShadows = {{withOpacity(theme::focusCyanColour, 0.30), 28, 2, {}}};
    // Unlike the other controls, cards also carry a rest shadow, offset 6 pixels down.
    look.restShadows = {{withOpacity(Qt::black, 0.45), 14, 0, {0, 6}}};
    setFocusLook(look);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
}

void CategoryCard::setLabel(const QString& label) {
    _label = label;
    update();
}

// Only repaints: the card's size comes from its expanding layout, not from _scale.
void CategoryCard::setScale(qreal scale) {
    _scale = scale;
    update();
}

void CategoryCard::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const qreal t = highlightProgress();
    const QRectF box(rect());
    QLinearGradient fill(box.topLeft(), box.bottomRight());
    fill.setColorAt(0, QColor::fromRgba(0xFF1C212B));
    fill.setColorAt(1, QColor::fromRgba(0xFF12161D));
    kit::ui::paintBox(p, box, 24, fill, withOpacity(theme::focusCyanColour, t), 3);

    // 28% of the card height, held to 40–68: a 200-pixel card gets 56, a 100-pixel card gets 40.
    const qreal icon = std::clamp(0.28 * box.height(), 40.0, 68.0);
    QFont font = theme::textFont(scaled(16, _scale, 13, 19), QFont::DemiBold);
    font.setLetterSpacing(QFont::AbsoluteSpacing, 1.1);
    const QFontMetricsF metrics(font);
    const qreal gap = scaled(12, _scale, 8, 14);
    // Icon, gap and one text line form a column centred vertically; icon 56, gap 12 and a 20-pixel
    // line make 88, so the column starts 44 above the centre.
    const qreal column = icon + gap + metrics.height();
    const qreal top = box.center().y() - column / 2;
    kit::ui::paintIcon(p, QRectF(box.center().x() - icon / 2, top, icon, icon), _icon, icon,
                       lerpColor(theme::whiteColour, theme::focusCyanColour, t));
    const qreal pad = 12;
    const QRectF labelBox(pad, top + icon + gap, box.width() - 2 * pad, metrics.height());
    p.setFont(font);
    p.setPen(lerpColor(withOpacity(theme::whiteColour, 0.7), theme::whiteColour, t));
    p.drawText(labelBox, Qt::AlignCenter,
               metrics.elidedText(_label, Qt::ElideRight, labelBox.width()));

    if (_liveBadge) {
        const QFont badge = theme::textFont(scaled(10, _scale, 9, 12), QFont::Bold);
        const QFontMetricsF bm(badge);
        const qreal bw = bm.horizontalAdvance(QStringLiteral("LIVE")) + 16;
        const qreal bh = bm.height() + 6;
        // The chip sits 16 pixels in from the top-right corner, with 8 pixels of padding on each
        // side of the text.
        const QRectF chip(box.right() - 16 - bw, box.top() + 16, bw, bh);
        kit::ui::paintBox(p, chip, 6, QColor::fromRgba(theme::liveBadgeRed), Qt::transparent, 0);
        p.setFont(badge);
        p.setPen(theme::whiteColour);
        p.drawText(chip, Qt::AlignCenter, QStringLiteral("LIVE"));
    }
}

}  // namespace dashboard
