#pragma once

#include <gtest/gtest.h>

#include <QApplication>
#include <QTest>
#include <QWidget>

#include "tests/support/run_task.h"

// Keys as the keyboard sends them: to whichever widget has the focus.
namespace tavrin::testing {

// The key goes to the focused widget, or to `fallback` while nothing has the focus.
inline void pressOnFocus(QWidget* fallback, Qt::Key key, Qt::KeyboardModifiers modifiers) {
    QWidget* target = QApplication::focusWidget();
    if (!target) target = fallback;
    ASSERT_NE(target, nullptr) << "nothing to send the key to";
    QTest::keyClick(target, key, modifiers);
}

// One key event per character, as typing would send them.
inline void typeOnFocus(const QString& text) {
    for (const QChar c : text) QTest::keyClicks(QApplication::focusWidget(), QString(c));
}

inline bool focusReaches(const QWidget* widget, int timeoutMs) {
    return kit::testing::waitUntil(
        [&] { return widget && QApplication::focusWidget() == widget; }, timeoutMs);
}

}  // namespace tavrin::testing
