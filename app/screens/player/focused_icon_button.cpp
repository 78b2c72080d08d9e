/*
 * Paints a round icon button whose ring, fill and glyph tint all follow the focus look's
 * highlightProgress, from 0 at rest to 1 when focused. Its size comes from the style's icon box,
 * the fixed inner padding and the outer padding. The setters change the style in place and repaint
 * only on a real change.
 */
#include "app/screens/player/focused_icon_button.h"

#include <QPainter>
#include <cmath>

#include "kit/ui/theme.h"

namespace player {

namespace {}

FocusedIconButton::FocusedIconButton(const QString& debugLabel, const Style& style, QWidget* parent)
    : FocusableControl(debugLabel, parent), _style(style) {
    kit::ui::FocusLook look;
    look.scale = 1.12;
    look.durationMs = 140;
    look.round = true;
    // The base class animates highlightProgress over 140 ms. paintEvent and currentGlyphColor read
    // that progress, so the ring and tint fade in step with the 1.12 scale.
    look.highlightShadows = {
        {kit::ui::withOpacity(kit::ui::theme::focusCyanColour, 0.55), 10, 1, {}}};
    setFocusLook(look);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void FocusedIconButton::setIcon(kit::ui::Icon icon) {
    if (_style.icon == icon) return;
    _style.icon = icon;
    update();
}

void FocusedIconButton::setColor(const QColor& color) {
    if (_style.color == color) return;
    _style.color = color;
    update();
}

qreal FocusedIconButton::iconBoxSize() const {
    // iconSize wins, then size, then 24. A style with only size 30 gets a 30 px box.
    return _style.iconSize.value_or(_style.size.value_or(kDefaultIconSize));
}

qreal FocusedIconButton::glyphSize() const {
    // Here the order is reversed and size wins. A style with size 20 and iconSize 48 draws a 20 px
    // glyph centred in a 48 px box.
    return _style.size.value_or(iconBoxSize());
}

QColor FocusedIconButton::currentGlyphColor() const {
    return kit::ui::lerpColor(_style.color, kit::ui::theme::focusCyanColour, highlightProgress());
}

QSize FocusedIconButton::sizeHint() const {
    // With the defaults: 24 + 2*8 = 40, plus 4 + 4 padding on each axis gives 48x48.
    const qreal inner = iconBoxSize() + 2 * kInnerPadding;
    return {int(std::ceil(inner + _style.padding.left() + _style.padding.right())),
            int(std::ceil(inner + _style.padding.top() + _style.padding.bottom()))};
}

void FocusedIconButton::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const qreal t = highlightProgress();
    const QRectF circle = QRectF(rect());
    if (t > 0) {
        // The pen grows to 2 px as t reaches 1. The ellipse is inset by half the pen width so the
        // stroke stays inside the widget.
        const qreal border = 2 * t;
        p.setPen(QPen(kit::ui::withOpacity(kit::ui::theme::focusCyanColour, t), border));
        p.setBrush(kit::ui::withOpacity(kit::ui::theme::focusCyanColour, 0.16 * t));
        p.drawEllipse(circle.adjusted(border / 2, border / 2, -border / 2, -border / 2));
    }
    const QRectF inner = circle.marginsRemoved(QMarginsF(_style.padding));
    kit::ui::paintIcon(p, inner, _style.icon, glyphSize(), currentGlyphColor());
}

}  // namespace player
