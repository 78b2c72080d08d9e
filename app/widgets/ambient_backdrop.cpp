/*
 * Paints a page backdrop whose glow breathes: a looping animation drives the phase, phaseChanged
 * repaints only the glow's area when its size or brightness visibly changes, and paintEvent draws
 * the gradient and the glow from that same phase.
 */
#include "app/widgets/ambient_backdrop.h"

#include <QEasingCurve>
#include <QLinearGradient>
#include <QPainter>
#include <QRadialGradient>
#include <algorithm>
#include <cmath>

#include "kit/ui/focus_look.h"
#include "kit/ui/theme.h"

namespace theme = kit::ui::theme;

AmbientBackdrop::AmbientBackdrop(QWidget* parent) : QWidget(parent) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
    _breathing.setStartValue(0.0);
    _breathing.setKeyValueAt(0.5, 1.0);
    _breathing.setEndValue(0.0);
    // One cycle of 7200 ms rises from 0 to 1 at its middle and falls back to 0; a loop count of -1
    // repeats it without end.
    _breathing.setDuration(2 * 3600);
    _breathing.setLoopCount(-1);
    connect(&_breathing, &QVariantAnimation::valueChanged, this, &AmbientBackdrop::phaseChanged);
    _breathing.start();
}

qreal AmbientBackdrop::phase() const {
    static const QEasingCurve sine(QEasingCurve::InOutSine);
    return sine.valueForProgress(_breathing.currentValue().toReal());
}

// Repaints only when the glow visibly changes.
void AmbientBackdrop::phaseChanged() {
    const QRectF r = glowRect();
    // The rounded width and a 0..255 brightness step form one key: width 500.4 at phase 0.5 gives
    // 500 * 1000 + 128 = 500128.
    const int key = int(std::round(r.width())) * 1000 + int(std::round(phase() * 255));
    if (key == _glowKey) return;
    _glowKey = key;
    const QRect now = r.toAlignedRect();
    // The previously painted rectangle is included, so a shrinking glow leaves nothing behind
    // outside the new one.
    update(now.united(_paintedGlow));
    _paintedGlow = now;
}

QRectF AmbientBackdrop::glowRect() const {
    const qreal t = phase();
    // The glow's base size is clamped to 240..560: a page 1000 pixels wide at phase 0 gives 420,
    // so a rectangle of 609 by 357.
    const qreal s = std::clamp(width() * kit::ui::lerp(0.42, 0.50, t), 240.0, 560.0);
    const qreal w = 1.45 * s;
    const qreal h = 0.85 * s;
    return {(width() - w) / 2, (height() - h) / 2, w, h};
}

void AmbientBackdrop::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), QColor::fromRgba(theme::pageBackground));
    QLinearGradient backdrop(QPointF(0, 0), QPointF(width(), height()));
    backdrop.setColorAt(0, QColor::fromRgba(theme::backdropStart));
    backdrop.setColorAt(0.5, QColor::fromRgba(theme::backdropMiddle));
    backdrop.setColorAt(1, QColor::fromRgba(theme::backdropEnd));
    p.fillRect(rect(), backdrop);

    const QColor cyan = QColor::fromRgba(theme::focusCyan);
    const QRectF glow = glowRect();
    const qreal opacity = kit::ui::lerp(0.075, 0.12, phase());
    p.setRenderHint(QPainter::Antialiasing);
    p.translate(glow.center());
    // The unit circle becomes an ellipse filling the glow rectangle, and the radial gradient of
    // radius 1 stretches with it.
    p.scale(glow.width() / 2, glow.height() / 2);
    QRadialGradient radial(QPointF(0, 0), 1);
    radial.setColorAt(0, kit::ui::withOpacity(cyan, opacity));
    radial.setColorAt(1, kit::ui::withOpacity(cyan, 0));
    p.setPen(Qt::NoPen);
    p.setBrush(radial);
    p.drawEllipse(QPointF(0, 0), 1, 1);
}
