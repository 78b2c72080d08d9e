#pragma once

// A plain X display with no window manager gives a new window no keyboard
// focus, so a benchmark's window takes it itself, and every wait is bounded:
// a benchmark fails with a message rather than spinning forever.

#include <QApplication>
#include <QElapsedTimer>
#include <QWidget>
#include <QWindow>
#include <cstdio>
#include <functional>

namespace bench {

// Runs the event loop until the condition holds; false after `limitMs`.
inline bool spinUntil(const std::function<bool()>& condition, int limitMs = 30000) {
    QElapsedTimer limit;
    limit.start();
    while (!condition()) {
        if (limit.elapsed() > limitMs) return false;
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 20);
    }
    return true;
}

// Shows the window and makes it the active one, which is what lets key
// presses reach it; false, after saying so as `name`, when it never is.
inline bool showActive(QWidget& window, const char* name) {
    window.show();
    if (!spinUntil([&] { return window.windowHandle() && window.windowHandle()->isExposed(); },
                   10000)) {
        std::fprintf(stderr, "%s: the window was never shown\n", name);
        return false;
    }
    window.activateWindow();
    if (!spinUntil([&] { return QApplication::activeWindow() == &window; }, 10000)) {
        std::fprintf(stderr, "%s: the window never got the keyboard focus\n", name);
        return false;
    }
    return true;
}

}  // namespace bench
