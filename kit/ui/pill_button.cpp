/*
 * Draws a pill button whose colours are mixed between the rest and highlighted looks by the
 * control's highlight progress. sizeHint and paintEvent lay out the same icon, gap and label row
 * from PillMetrics, so setLabel and setMetrics also call updateGeometry, while icon and look
 * changes only repaint.
 */
#include "kit/ui/pill_button.h"

#include <QPainter>
#include <cmath>

#include "kit/ui/focus_look.h"
#include "kit/ui/theme.h"

namespace kit::ui {

namespace {
QFont labelFont(const PillMetrics& m) {
    return theme::textFont(m.labelPx, QFont::Bold);
}
}  // namespace

PillButton::PillButton(const QString& debugLabel, QWidget* parent)
    : FocusableControl(debugLabel, parent) {
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void PillButton::setIcon(Icon icon) {
    if (icon == _icon) return;
    _icon = icon;
    update();
}

void PillButton::setLabel(const QString& label) {
    if (label == _label) return;
    _label = label;
    updateGeometry();
    update();
}

void PillButton::setLooks(const PillLook& rest, const PillLook& highlighted) {
    _rest = rest;
    _highlighted = highlighted;
    update();
}

void PillButton::setMetrics(const PillMetrics& metrics) {
    _metrics = metrics;
    updateGeometry();
    update();
}

PillLook PillButton::currentLook() const {
    // Each field is mixed by t: at 0 the rest look, at 1 the highlighted one.
    const qreal t = highlightProgress();
    return {lerpColor(_rest.fill, _highlighted.fill, t),
            lerpColor(_rest.border, _highlighted.border, t),
            lerp(_rest.borderWidth, _highlighted.borderWidth, t),
            lerpColor(_rest.icon, _highlighted.icon, t),
            lerpColor(_rest.label, _highlighted.label, t)};
}

QSize PillButton::sizeHint() const {
    const QFontMetricsF label(labelFont(_metrics));
    // The height fits the taller of the icon and the label line; a 16 px icon over a shorter line
    // gives 16 + 2 × 7.5 = 31.
    const qreal content = std::max<qreal>(_metrics.iconPx, label.height());
    // The gap is counted even for an empty label. Both sizes are rounded up so the text is not
    // clipped.
    const qreal width =
        2 * _metrics.paddingX + _metrics.iconPx + _metrics.gap + label.horizontalAdvance(_label);
    return {int(std::ceil(width)), int(std::ceil(content + 2 * _metrics.paddingY))};
}

void PillButton::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const PillLook look = currentLook();
    const QRectF box(rect());
    // The radius is capped at half the height, so the default 22 on a 31 px box becomes 15.5 and
    // each end is a full semicircle.
    paintBox(p, box, std::min(_metrics.cornerRadius, box.height() / 2), look.fill, look.border,
             look.borderWidth);

    const QFont font = labelFont(_metrics);
    const QFontMetricsF metrics(font);
    const qreal labelWidth = metrics.horizontalAdvance(_label);
    const qreal contentWidth = _metrics.iconPx + _metrics.gap + labelWidth;
    // Icon and label are centred as one block; in a box narrower than the row, x goes negative and
    // the row overflows both sides equally.
    qreal x = (box.width() - contentWidth) / 2;
    const QRectF iconBox(x, (box.height() - _metrics.iconPx) / 2, _metrics.iconPx, _metrics.iconPx);
    paintIcon(p, iconBox, _icon, _metrics.iconPx, look.icon);
    x += _metrics.iconPx + _metrics.gap;
    p.setFont(font);
    p.setPen(look.label);
    // The text rect runs from just past the gap to the right edge, left aligned and vertically
    // centred.
    p.drawText(QRectF(x, 0, box.width() - x, box.height()), Qt::AlignLeft | Qt::AlignVCenter,
               _label);
}

}  // namespace kit::ui
