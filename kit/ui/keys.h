#pragma once

// Remote-control key vocabulary shared by every control: the phase of a key
// event, the activation sets, the Back keys and the arrow directions.

#include <QEvent>
#include <QKeyEvent>
#include <functional>
#include <optional>

namespace kit::ui {

// A press that is not an auto-repeat is Down, an auto-repeated press is
// Repeat, a release is Up. X11 reports auto-repeat as release/press pairs;
// those synthetic releases are None: the key is still held.
enum class KeyPhase { Down, Repeat, Up, None };

KeyPhase keyPhase(const QKeyEvent* event);

// Full: Select, Enter, Numpad Enter, Space and game button A.
// Short: Select, Enter and game button A.
enum class ActivationSet { Full, Short };

// Qt names no gamepad buttons. On Windows the controller's A button arrives
// as the virtual key VK_GAMEPAD_A (0xC3), which Qt leaves unnamed; X11 and
// Wayland do not deliver gamepad buttons as keys at all. An unnamed key with
// that native key is therefore game button A (a named key such as the X11
// keysym Atilde, also 0xC3, is not).
inline constexpr quint32 gameButtonANativeKey = 0xC3;

bool isGameButtonA(const QKeyEvent* event);

// Enter is the main Return/Enter key; Numpad Enter is Key_Enter with the
// keypad modifier.
bool isEnterKey(const QKeyEvent* event);
bool isNumpadEnterKey(const QKeyEvent* event);

// Whether the key belongs to the set, whatever its phase.
bool isActivationKey(const QKeyEvent* event, ActivationSet set);

// A key-down of a key of the set: what runs a control's action.
bool isActivation(const QKeyEvent* event, ActivationSet set);

// The remote's Back key and the browser Back key (both Qt::Key_Back) and Escape:
// what closes a dialog or leaves a text field.
bool isBackKey(const QKeyEvent* event);

// The platform's back request: a key-down of Qt::Key_Back (remote or keyboard)
// or a press of the mouse's back button. Escape is none: it keeps the
// application-wide rule and its meaning inside text fields and dialogs.
bool isBackRequest(const QEvent* event);

enum class Direction { Left, Right, Up, Down };

// The direction of an arrow key, none for any other key.
std::optional<Direction> arrowDirection(const QKeyEvent* event);

// A hosting screen's key map for one control. It sees every key event
// (down, repeat, up) before the control does and returns true when it
// handled the event; the control then does nothing more with it.
using KeyHandler = std::function<bool(QKeyEvent* event)>;

}  // namespace kit::ui
