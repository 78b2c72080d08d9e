#pragma once

// Real input for tests that run on an X display (scripts/run-on-xvfb): key and
// button events made by the X server itself (the XTEST extension, through
// xdotool), delivered to the window that has the X input focus as a user's
// keyboard and mouse would. Each call returns once the server has the events;
// the application sees them on a later turn of its event loop.

#include <QPoint>
#include <QString>

namespace tavrin::testing {

// Presses and releases the key of an X keysym name ("XF86Back", "Return", "Down").
bool xKey(const QString& keysym);

// Holds a key down, or lets it go: auto-repeat runs while it is held, as
// with a real keyboard.
bool xKeyDown(const QString& keysym);
bool xKeyUp(const QString& keysym);

// Types the text as key presses into the focused window.
bool xType(const QString& text);

// Moves the pointer to the point on the screen.
bool xMovePointer(QPoint screenPoint);

// Moves the pointer to the point on the screen and clicks the X button
// (1 left, 8 the mouse's back button).
bool xClick(QPoint screenPoint, int button);

}  // namespace tavrin::testing
