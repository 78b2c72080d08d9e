/*
 * Classifies Qt key events for the controls: keyPhase turns the event type and auto-repeat flag
 * into one phase, the predicates test key codes and the keypad modifier, and isActivation combines
 * both so only the first press of an activation key counts.
 */
#include "kit/ui/keys.h"

#include <QMouseEvent>

namespace kit::ui {

KeyPhase keyPhase(const QKeyEvent* event) {
    if (event->type() == QEvent::KeyPress)
        return event->isAutoRepeat() ? KeyPhase::Repeat : KeyPhase::Down;
    if (event->type() == QEvent::KeyRelease)
        return event->isAutoRepeat() ? KeyPhase::None : KeyPhase::Up;
    return KeyPhase::None;
}

bool isGameButtonA(const QKeyEvent* event) {
    return event->key() == Qt::Key_unknown && event->nativeVirtualKey() == gameButtonANativeKey;
}

bool isEnterKey(const QKeyEvent* event) {
    if (event->key() == Qt::Key_Return) return true;
    // Key_Enter without the keypad modifier counts as the main key; with it, isNumpadEnterKey
    // applies instead, so the two never both match.
    return event->key() == Qt::Key_Enter && !event->modifiers().testFlag(Qt::KeypadModifier);
}

bool isNumpadEnterKey(const QKeyEvent* event) {
    return event->key() == Qt::Key_Enter && event->modifiers().testFlag(Qt::KeypadModifier);
}

bool isActivationKey(const QKeyEvent* event, ActivationSet set) {
    // Select, Enter and game button A belong to both sets; Short stops here.
    if (event->key() == Qt::Key_Select || isEnterKey(event) || isGameButtonA(event)) return true;
    if (set == ActivationSet::Short) return false;
    return isNumpadEnterKey(event) || event->key() == Qt::Key_Space;
}

bool isActivation(const QKeyEvent* event, ActivationSet set) {
    return keyPhase(event) == KeyPhase::Down && isActivationKey(event, set);
}

bool isBackKey(const QKeyEvent* event) {
    return event->key() == Qt::Key_Back || event->key() == Qt::Key_Escape;
}

bool isBackRequest(const QEvent* event) {
    if (event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<const QKeyEvent*>(event);
        // Auto-repeats are excluded, so holding Back sends one back request.
        return key->key() == Qt::Key_Back && keyPhase(key) == KeyPhase::Down;
    }
    if (event->type() == QEvent::MouseButtonPress)
        return static_cast<const QMouseEvent*>(event)->button() == Qt::BackButton;
    return false;
}

std::optional<Direction> arrowDirection(const QKeyEvent* event) {
    switch (event->key()) {
        case Qt::Key_Left:
            return Direction::Left;
        case Qt::Key_Right:
            return Direction::Right;
        case Qt::Key_Up:
            return Direction::Up;
        case Qt::Key_Down:
            return Direction::Down;
        default:
            return std::nullopt;
    }
}

}  // namespace kit::ui
