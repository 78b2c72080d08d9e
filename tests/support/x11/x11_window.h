#pragma once

#include <QRect>
#include <QString>

// Test helpers over the X server that the test process itself runs on.

// Asks the top-level window with this title to close, as a window manager's
// close button does (WM_DELETE_WINDOW). False when no such window exists.
bool closeWindowTitled(const QString& title);

// The window's geometry on the root window; null when there is no such window.
QRect windowTitledGeometry(const QString& title);

// Whether a window with this title is mapped.
bool windowTitledIsMapped(const QString& title);

// Whether the window with this title, or one inside it, holds the keyboard
// focus.
bool windowTitledHasFocus(const QString& title);

// Minimises the window as a window manager does: unmaps it and sets its
// WM_STATE to iconic, which the program sees as minimised. False when there
// is no such window.
bool iconifyWindowTitled(const QString& title);

// Whether the window is mapped and above every other mapped top-level window.
bool windowTitledIsOnTop(const QString& title);

// Windows of one process (by its _NET_WM_PID), for two programs whose windows
// share a title.
bool windowOfProcessIsMapped(qint64 pid);
// As closeWindowTitled. False when the process has no window.
bool closeWindowOfProcess(qint64 pid);
