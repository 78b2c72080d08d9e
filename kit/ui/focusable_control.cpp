/*
 * Implements the shared behaviour of actionable controls. Application focus changes, pointer
 * enter/leave and clicks update the _focusWithin and _hovered flags, and the highlight source
 * picks which of them feeds applyHighlight. applyHighlight stores the state, raises the control
 * when its look draws outside it, and retargets the HighlightAnimation, whose progress is
 * forwarded to the FocusLookEffect (when installed) before each repaint. Key events reach the key
 * handler first in event(); keyPressEvent then runs the action for an activation key-down and
 * ignores every other key so it travels on to the parent.
 */
#include "kit/ui/focusable_control.h"

#include <QApplication>
#include <QEnterEvent>
#include <QKeyEvent>
#include <QMouseEvent>

#include "kit/ui/focus.h"

namespace kit::ui {

FocusableControl::FocusableControl(const QString& debugLabel, QWidget* parent) : QWidget(parent) {
    makeFocusStop(this, debugLabel);
    setCursor(Qt::PointingHandCursor);
    // Application-wide focus is watched instead of focusIn/focusOut so that focus moving to a
    // child widget also counts as focus within; the handle is kept so the destructor can cut the
    // connection.
    _focusWatch = connect(qApp, &QApplication::focusChanged, this,
                          [this](QWidget*, QWidget* now) { onFocusChanged(now); });
    connect(&_animation, &HighlightAnimation::progressChanged, this, [this](qreal progress) {
        if (_effect) _effect->setProgress(progress);
        update();
    });
}

FocusableControl::~FocusableControl() {
    // ~QWidget gives up the focus and reports it after this part is gone.
    disconnect(_focusWatch);
}

void FocusableControl::setHighlightSource(HighlightSource source) {
    _source = source;
    // Re-evaluates at once from the flags already tracked; LatestEvent and Manual keep the current
    // highlight until the next event or setHighlighted call.
    switch (_source) {
        case HighlightSource::FocusOrHover:
            applyHighlight(_focusWithin || _hovered);
            break;
        case HighlightSource::FocusOnly:
            applyHighlight(_focusWithin);
            break;
        case HighlightSource::LatestEvent:
        case HighlightSource::Manual:
            break;
    }
}

void FocusableControl::setHighlighted(bool highlighted) {
    if (_source == HighlightSource::Manual) applyHighlight(highlighted);
}

void FocusableControl::setFocusLook(const FocusLook& look) {
    _look = look;
    _animation.setDuration(look.durationMs, look.curve);
    // A look with no scale and no shadows needs no effect, so the control paints directly.
    if (!look.overflows()) {
        setGraphicsEffect(nullptr);  // deletes the effect
        _effect = nullptr;
        update();
        return;
    }
    if (!_effect) {
        _effect = new FocusLookEffect(this);
        setGraphicsEffect(_effect);
    }
    _effect->setLook(look);
    // Syncs the effect with the progress already reached, so a look changed mid-animation does not
    // jump back to rest.
    _effect->setProgress(_animation.progress());
}

qreal FocusableControl::currentScale() const {
    return _effect ? _effect->currentScale() : 1.0;
}

bool FocusableControl::event(QEvent* event) {
    if ((event->type() == QEvent::KeyPress || event->type() == QEvent::KeyRelease) && _keyHandler) {
        auto* key = static_cast<QKeyEvent*>(event);
        // A handled key stops here: keyPressEvent and the activation never see it.
        if (_keyHandler(key)) {
            key->accept();
            return true;
        }
    }
    return QWidget::event(event);
}

void FocusableControl::keyPressEvent(QKeyEvent* event) {
    if (_activationSet && isActivation(event, *_activationSet)) {
        event->accept();
        emit activated();
        return;
    }
    event->ignore();
}

void FocusableControl::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) {
        event->ignore();
        return;
    }
    _pressed = true;
    event->accept();
}

void FocusableControl::mouseReleaseEvent(QMouseEvent* event) {
    // A release without a matching left press is passed on; activation also needs the release
    // inside rect(), so dragging off the control before releasing cancels it.
    if (event->button() != Qt::LeftButton || !_pressed) {
        event->ignore();
        return;
    }
    _pressed = false;
    event->accept();
    if (rect().contains(event->position().toPoint())) emit activated();
}

void FocusableControl::enterEvent(QEnterEvent* event) {
    setHovered(true);
    QWidget::enterEvent(event);
}

void FocusableControl::leaveEvent(QEvent* event) {
    setHovered(false);
    QWidget::leaveEvent(event);
}

void FocusableControl::onFocusChanged(QWidget* now) {
    // Example: focus moving from this control to a line edit inside it keeps within true, so
    // nothing is emitted.
    const bool within = now && (now == this || isAncestorOf(now));
    if (within == _focusWithin) return;
    _focusWithin = within;
    emit focusWithinChanged(within);
    switch (_source) {
        case HighlightSource::FocusOrHover:
            applyHighlight(_focusWithin || _hovered);
            break;
        case HighlightSource::FocusOnly:
        case HighlightSource::LatestEvent:
            applyHighlight(_focusWithin);
            break;
        case HighlightSource::Manual:
            break;
    }
}

void FocusableControl::setHovered(bool hovered) {
    if (hovered == _hovered) return;
    _hovered = hovered;
    emit hoveredChanged(hovered);
    switch (_source) {
        case HighlightSource::FocusOrHover:
            applyHighlight(_focusWithin || _hovered);
            break;
        case HighlightSource::LatestEvent:
            applyHighlight(_hovered);
            break;
        case HighlightSource::FocusOnly:
        case HighlightSource::Manual:
            break;
    }
}

void FocusableControl::applyHighlight(bool highlighted) {
    // Repeated calls with the same state do nothing, so the raise, the animation retarget and the
    // signal happen only on real changes.
    if (highlighted == _highlighted) return;
    _highlighted = highlighted;
    // Drawn over the siblings, so the enlarged control and its glow are not
    // covered by a neighbour painted later.
    if (highlighted && _look.overflows()) raise();
    _animation.setTarget(highlighted);
    emit highlightChanged(highlighted);
    update();
}

}  // namespace kit::ui
