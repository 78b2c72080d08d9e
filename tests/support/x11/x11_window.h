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
