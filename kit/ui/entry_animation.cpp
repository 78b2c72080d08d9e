/*
 * Drives a staggered entry: a single QVariantAnimation runs from 0 to 1, and each wrapped widget
 * maps its own slice of that run, through an ease-out curve, onto the progress of an EntryEffect
 * that fades the widget in and slides it up. The controller's values are forwarded as
 * valueChanged, and a slot on each wrapper recomputes that wrapper's progress and removes its
 * effect once it arrives. _ended records that the run has finished, so value reads 1 afterwards
 * and wrappers made later get no effect.
 */
#include "kit/ui/entry_animation.h"

#include <QPainter>
#include <QVBoxLayout>
#include <QWidget>
#include <algorithm>

namespace kit::ui {

EntryAnimation::EntryAnimation(int durationMs, QObject* parent) : QObject(parent) {
    _controller.setStartValue(0.0);
    _controller.setEndValue(1.0);
    _controller.setDuration(durationMs);
    connect(&_controller, &QVariantAnimation::valueChanged, this,
            [this](const QVariant& v) { emit valueChanged(v.toReal()); });
    // On finish a final 1.0 is emitted, so every wrapper sees the end value and removes its
    // effect.
    connect(&_controller, &QVariantAnimation::finished, this, [this] {
        _ended = true;
        emit valueChanged(1.0);
    });
}

void EntryAnimation::start() {
    _ended = false;
    _controller.start();
}

qreal EntryAnimation::value() const {
    if (_ended) return 1.0;
    // Before start, or when stopped without finishing, the value counts as 0, which keeps the
    // wrapped elements hidden.
    return _controller.state() == QAbstractAnimation::Running ? _controller.currentValue().toReal()
                                                              : 0.0;
}

qreal EntryAnimation::progressOf(qreal begin, qreal end) const {
    const qreal v = value();
    // Outside the interval the progress is clamped without applying the curve, and an empty
    // interval never divides because one of these checks always holds. Example: for the interval
    // 0.45..1.0 at value 0.725 the raw progress is 0.5, which OutCubic eases to 1 − 0.5³ = 0.875.
    if (v >= end) return 1.0;
    if (v <= begin) return 0.0;
    return _curve.valueForProgress((v - begin) / (end - begin));
}

QWidget* EntryAnimation::wrap(QWidget* child, qreal begin, qreal end, qreal slidePx) {
    auto* wrapper = new QWidget;
    auto* layout = new QVBoxLayout(wrapper);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(child);
    // The wrapper takes the child's size policy, so the layout sizes it as it would the child.
    wrapper->setSizePolicy(child->sizePolicy());
    // After the run has ended, the element is shown plainly, with no effect and no connection.
    if (_ended) return wrapper;

    auto* effect = new EntryEffect(slidePx, wrapper);
    // Starts at the current progress, so an element wrapped mid-run is not first drawn fully
    // visible.
    effect->setProgress(progressOf(begin, end));
    wrapper->setGraphicsEffect(effect);
    QPointer<QWidget> guard(wrapper);
    connect(this, &EntryAnimation::valueChanged, wrapper, [this, guard, begin, end] {
        if (!guard) return;
        const qreal p = progressOf(begin, end);
        if (p >= 1.0) {
            guard->setGraphicsEffect(nullptr);  // arrived: drawn plainly from now on
            return;
        }
        // Removing the effect deletes it, so later signals find no EntryEffect and do nothing.
        if (auto* e = qobject_cast<EntryEffect*>(guard->graphicsEffect())) e->setProgress(p);
    });
    return wrapper;
}

EntryEffect::EntryEffect(qreal slidePx, QObject* parent)
    : QGraphicsEffect(parent), _slidePx(slidePx) {}

void EntryEffect::setProgress(qreal progress) {
    progress = std::clamp<qreal>(progress, 0, 1);
    // Clamped first, so repeated values at either end cause no repaint.
    if (progress == _progress) return;
    _progress = progress;
    updateBoundingRect();
    update();
}

QRectF EntryEffect::boundingRectFor(const QRectF& sourceRect) const {
    // The area grows downward by the slide distance, because the pixmap may be drawn up to that
    // far below the widget.
    return sourceRect.adjusted(0, 0, 0, _slidePx);
}

void EntryEffect::draw(QPainter* painter) {
    // At zero progress nothing is drawn, so the element starts wholly invisible.
    if (_progress <= 0) return;
    QPoint offset;
    const QPixmap pixmap = sourcePixmap(Qt::DeviceCoordinates, &offset, NoPad);
    if (pixmap.isNull()) return;
    painter->save();
    // An identity transform places the device-coordinate pixmap at its device offset, unscaled.
    painter->setWorldTransform(QTransform());
    painter->setOpacity(painter->opacity() * _progress);
    // Example: with slidePx 18 at progress 0.5, the widget is drawn 9 pixels below its place at
    // half opacity.
    painter->drawPixmap(offset + QPointF(0, (1 - _progress) * _slidePx), pixmap);
    painter->restore();
}

}  // namespace kit::ui
