/*
 * Draws an arc that turns and grows and shrinks as an indeterminate progress mark. Spinner feeds
 * paintSpinnerArc the value of a looping 0-to-1 animation that starts on show and stops on hide,
 * so a hidden spinner repaints nothing.
 */
#include "kit/ui/spinner.h"

#include <QPainter>
#include <cmath>

#include "kit/ui/theme.h"

namespace kit::ui {

void paintSpinnerArc(QPainter& p, const QRectF& box, qreal t, const QColor& color,
                     qreal strokeWidth) {
    // Sweep eases from 20° at t = 0 to 270° at t = 0.5 and back to 20° at t = 1.
    const qreal sweep = 20 + 250 * (0.5 - 0.5 * std::cos(2 * M_PI * t));
    // Two full turns per period plus an eased lead of 0 to 250°: t = 0 gives 0°, t = 0.5 gives
    // 485°, t = 1 gives 970°.
    const qreal start = 360 * t * 2 + 125 * (1 - std::cos(M_PI * t));
    QPen pen(color, strokeWidth);
    pen.setCapStyle(Qt::SquareCap);
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(pen);
    p.setBrush(Qt::NoBrush);
    // Inset by half the stroke so the stroke stays inside box.
    const qreal inset = strokeWidth / 2;
    // Qt takes angles in sixteenths of a degree; the negative values run the arc clockwise.
    p.drawArc(box.adjusted(inset, inset, -inset, -inset), int(-start * 16), int(-sweep * 16));
    p.restore();
}

Spinner::Spinner(QWidget* parent) : QWidget(parent), _color(QColor::fromRgba(theme::accentCyan)) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setFocusPolicy(Qt::NoFocus);
    setDiameter(18);
    _turn.setStartValue(0.0);
    _turn.setEndValue(1.0);
    _turn.setDuration(spinnerPeriodMs);
    // A loop count of -1 repeats until hideEvent stops it.
    _turn.setLoopCount(-1);
    connect(&_turn, &QVariantAnimation::valueChanged, this, [this] { update(); });
}

void Spinner::setColor(const QColor& color) {
    _color = color;
    update();
}

void Spinner::setDiameter(int px) {
    setFixedSize(px, px);
}

void Spinner::setStrokeWidth(qreal width) {
    _strokeWidth = width;
    update();
}

void Spinner::paintEvent(QPaintEvent*) {
    QPainter p(this);
    paintSpinnerArc(p, QRectF(rect()), _turn.currentValue().toReal(), _color, _strokeWidth);
}

void Spinner::showEvent(QShowEvent*) {
    _turn.start();
}

void Spinner::hideEvent(QHideEvent*) {
    _turn.stop();
}

}  // namespace kit::ui
