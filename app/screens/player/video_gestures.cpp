/*
 * Turns one layer widget's left-button press, move and release events into taps and step-by-step
 * vertical drags. The constructor installs this object as the layer's event filter. eventFilter
 * keeps the press point, the last reported point and two flags between events. A move or release
 * is acted on only after a left press on that same layer, and every event it handles is consumed.
 */
#include "app/screens/player/video_gestures.h"

#include <QMouseEvent>
#include <QWidget>
#include <cmath>

namespace player {

VideoGestures::VideoGestures(QWidget* layer) : QObject(layer), _layer(layer) {
    layer->installEventFilter(this);
}

bool VideoGestures::eventFilter(QObject* watched, QEvent* event) {
    if (watched != _layer) return false;
    switch (event->type()) {
        case QEvent::MouseButtonPress: {
            auto* e = static_cast<QMouseEvent*>(event);
            if (e->button() != Qt::LeftButton) return false;
            _pressed = true;
            _dragging = false;
            _pressAt = _last = e->position();
            return true;
        }
        case QEvent::MouseMove: {
            if (!_pressed) return false;
            auto* e = static_cast<QMouseEvent*>(event);
            const QPointF at = e->position();
            if (!_dragging) {
                // Moves stay swallowed until the pointer leaves the kSlop band vertically.
                // Horizontal movement alone never starts a drag, and the release still counts as a
                // tap.
                if (std::abs(at.y() - _pressAt.y()) <= kSlop) return true;
                _dragging = true;
                // Resetting to the press point makes the first report carry the whole movement so
                // far, slop included. A press at y 100 and a move to y 110 report dy 10, not 2.
                _last = _pressAt;
            }
            const qreal dy = at.y() - _last.y();
            _last = at;
            if (dy != 0) {
                const QSizeF size(_layer->width() > 0 ? _layer->width() : 1,
                                  _layer->height() > 0 ? _layer->height() : 1);
                emit verticalDragged(dy, at, size);
            }
            return true;
        }
        case QEvent::MouseButtonRelease: {
            auto* e = static_cast<QMouseEvent*>(event);
            if (!_pressed || e->button() != Qt::LeftButton) return false;
            _pressed = false;
            if (!_dragging) emit tapped();
            _dragging = false;
            return true;
        }
        default:
            return false;
    }
}

}  // namespace player
