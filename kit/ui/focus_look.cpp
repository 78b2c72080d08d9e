/*
 * Animates and paints a focus highlight. HighlightAnimation turns a boolean target into a progress
 * value between 0 and 1, always running from wherever the progress currently stands.
 * FocusLookEffect takes that progress, scales its widget about the centre, and cross-fades blurred
 * shadow images from the rest set to the highlight set. The free helpers interpolate values and
 * colours and paint a rounded box whose border stays inside its rectangle.
 */
#include "kit/ui/focus_look.h"

#include <QPainter>
#include <QPixmap>
#include <QSignalBlocker>
#include <algorithm>
#include <cmath>

#include "kit/ui/shadow_cache.h"

namespace kit::ui {

namespace {

// How far a shadow can reach beyond the box: its spread, three times blurSigma of its blur, and
// the larger offset component. Example: spread 2, a sigma of 4 and offset (0, 6) give 2 + 12 + 6 =
// 20.
qreal reachOf(const Shadow& s) {
    return s.spread + 3 * blurSigma(s.blur) +
           std::max(std::abs(s.offset.x()), std::abs(s.offset.y()));
}

}  // namespace

HighlightAnimation::HighlightAnimation(QObject* parent) : QObject(parent) {
    connect(&_animation, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
        _progress = value.toReal();
        emit progressChanged(_progress);
    });
    // Defaults to 150 ms, linear.
    setDuration(150, QEasingCurve::Linear);
}

void HighlightAnimation::setDuration(int ms, const QEasingCurve& curve) {
    // Negative durations become 0, which setTarget treats as a jump straight to the end value.
    _animation.setDuration(std::max(ms, 0));
    _animation.setEasingCurve(curve);
}

void HighlightAnimation::setTarget(bool highlighted) {
    // A repeated target is ignored, so a running animation is not restarted.
    if (highlighted == _target) return;
    _target = highlighted;
    const qreal end = highlighted ? 1.0 : 0.0;
    // Stopped and restarted from the current progress, so a reversal mid-run continues from where
    // the look is instead of jumping; the full duration still applies.
    _animation.stop();
    if (_animation.duration() == 0) {
        _progress = end;
        emit progressChanged(_progress);
        return;
    }
    {
        // Setting the values of a stopped animation reports a value already.
        const QSignalBlocker quiet(&_animation);
        _animation.setStartValue(_progress);
        _animation.setEndValue(end);
    }
    _animation.start();
}

FocusLookEffect::FocusLookEffect(QObject* parent) : QGraphicsEffect(parent) {}

void FocusLookEffect::setLook(const FocusLook& look) {
    _look = look;
    updateBoundingRect();
    update();
}

void FocusLookEffect::setProgress(qreal progress) {
    // Only a repaint is needed, because the bounding rect already covers the largest look.
    if (progress == _progress) return;
    _progress = progress;
    update();
}

qreal FocusLookEffect::currentScale() const {
    // Example: scale 1.1 at progress 0.5 gives 1.05.
    return 1.0 + (_look.scale - 1.0) * _progress;
}

QRectF FocusLookEffect::boundingRectFor(const QRectF& sourceRect) const {
    // The largest the look ever draws, so the area to repaint never changes
    // while the progress runs.
    qreal reach = 0;
    for (const Shadow& s : _look.highlightShadows) reach = std::max(reach, reachOf(s));
    for (const Shadow& s : _look.restShadows) reach = std::max(reach, reachOf(s));
    QRectF r = sourceRect.adjusted(-reach, -reach, reach, reach);
    // A scale below 1 draws inside the source, so the bound is never shrunk.
    const qreal scale = std::max(_look.scale, 1.0);
    const QPointF c = sourceRect.center();
    // The grown rect is scaled about the source centre, then rounded outward to whole pixels.
    return QRectF(c + (r.topLeft() - c) * scale, c + (r.bottomRight() - c) * scale).toAlignedRect();
}

void FocusLookEffect::drawShadows(QPainter* painter, const QList<Shadow>& shadows,
                                  const QRectF& box, qreal opacity) {
    // A set shown at no opacity is not even blurred: a grid's cards open at
    // rest and never make their highlight images until highlighted.
    if (opacity <= 0) return;
    for (const Shadow& shadow : shadows) {
        // Each image is made for the box size, corner shape, blur, spread and colour, and is
        // placed at its own origin plus the shadow's offset.
        const ShadowImage blurred =
            shadowImage({box.size(), _look.cornerRadius, _look.round, shadow.blur, shadow.spread,
                         shadow.color.rgba64()});
        painter->setOpacity(opacity);
        painter->drawImage(box.topLeft() + blurred.origin + shadow.offset, blurred.image);
    }
    // Opacity is reset so the source drawn afterwards is not faded.
    painter->setOpacity(1.0);
}

void FocusLookEffect::draw(QPainter* painter) {
    const QRectF box = sourceBoundingRect(Qt::LogicalCoordinates);
    const qreal scale = currentScale();
    painter->save();
    // Scaling happens about the box centre: translate there, scale, then translate back.
    if (scale != 1.0) {
        const QPointF c = box.center();
        painter->translate(c);
        painter->scale(scale, scale);
        painter->translate(-c);
    }
    // The two sets cross-fade; at progress 0.3 the rest shadows draw at opacity 0.7 and the
    // highlight shadows at 0.3.
    drawShadows(painter, _look.restShadows, box, 1.0 - _progress);
    drawShadows(painter, _look.highlightShadows, box, _progress);
    // Unscaled, the transform is dropped and the source draws itself in the usual way.
    if (scale == 1.0) {
        painter->restore();
        drawSource(painter);
        return;
    }
    // Scaled: draw the control's own rendering through the transform.
    QPoint offset;
    // Scaled, the control is rendered to a pixmap in logical coordinates and drawn through the
    // transform with smooth filtering.
    const QPixmap pixmap = sourcePixmap(Qt::LogicalCoordinates, &offset, QGraphicsEffect::NoPad);
    painter->setRenderHint(QPainter::SmoothPixmapTransform);
    painter->drawPixmap(offset, pixmap);
    painter->restore();
}

QColor lerpColor(const QColor& from, const QColor& to, qreal t) {
    // Both colours are converted to RGB first, so colours given in other specs interpolate per
    // channel, alpha included.
    const QColor a = from.toRgb();
    const QColor b = to.toRgb();
    return QColor::fromRgbF(static_cast<float>(lerp(a.redF(), b.redF(), t)),
                            static_cast<float>(lerp(a.greenF(), b.greenF(), t)),
                            static_cast<float>(lerp(a.blueF(), b.blueF(), t)),
                            static_cast<float>(lerp(a.alphaF(), b.alphaF(), t)));
}

qreal lerp(qreal from, qreal to, qreal t) {
    return from + (to - from) * t;
}

QColor withOpacity(const QColor& color, qreal opacity) {
    QColor c = color;
    // Opacity outside 0..1 is clamped, and the colour's own alpha is replaced rather than
    // multiplied.
    c.setAlphaF(static_cast<float>(std::clamp(opacity, 0.0, 1.0)));
    return c;
}

void paintBox(QPainter& painter, const QRectF& rect, qreal cornerRadius, const QBrush& fill,
              const QColor& border, qreal borderWidth) {
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(fill);
    painter.drawRoundedRect(rect, cornerRadius, cornerRadius);
    // The border is skipped when it has no width or is fully transparent.
    if (borderWidth > 0 && border.alpha() > 0) {
        // The stroke's centre line runs half a width inside, so the border
        // stays within the box like a decoration's border.
        const qreal half = borderWidth / 2;
        const QRectF inner = rect.adjusted(half, half, -half, -half);
        // The radius shrinks by the same half width so the stroke's curve follows the fill's, and
        // it never goes negative.
        const qreal radius = std::max(cornerRadius - half, 0.0);
        QPen pen(border, borderWidth);
        painter.setPen(pen);
        painter.setBrush(Qt::NoBrush);
        painter.drawRoundedRect(inner, radius, radius);
    }
    painter.restore();
}

}  // namespace kit::ui
