#pragma once

// Shared pieces of the UI kit tests: a shown, active window and real key
// events of a given phase.

#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>
#include <QList>
#include <QPainter>
#include <QTest>
#include <QWidget>
#include <memory>

#include "kit/ui/focusable_control.h"
#include "kit/ui/keys.h"

namespace kit::ui::testing {

// Sends a key event of the phase to `target` the way the platform does: it
// travels on to the parents while unhandled. Returns whether it ended accepted.
inline bool sendKey(QWidget* target, int key, KeyPhase phase,
                    Qt::KeyboardModifiers modifiers = Qt::NoModifier,
                    quint32 nativeVirtualKey = 0) {
    const QEvent::Type type = phase == KeyPhase::Up ? QEvent::KeyRelease : QEvent::KeyPress;
    QKeyEvent event(type, key, modifiers, 0, nativeVirtualKey, 0, QString(),
                    phase == KeyPhase::Repeat);
    QApplication::sendEvent(target, &event);
    return event.isAccepted();
}

// A key-down to whatever has the focus.
inline bool pressKey(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    QWidget* target = QApplication::focusWidget();
    EXPECT_NE(target, nullptr) << "nothing has the focus";
    return target && sendKey(target, key, KeyPhase::Down, modifiers);
}

// A widget that records the key presses that reach it unhandled.
class KeyRecorder : public QWidget {
public:
    using QWidget::QWidget;
    QList<int> keys;

protected:
    void keyPressEvent(QKeyEvent* event) override {
        keys.append(event->key());
        event->accept();
    }
};

// A control that fills itself with one colour and counts its activations.
class SolidControl : public FocusableControl {
public:
    SolidControl(const QString& label, QColor color, QWidget* parent = nullptr)
        : FocusableControl(label, parent), color(color) {
        connect(this, &FocusableControl::activated, this, [this] { ++activations; });
    }
    QColor color;
    int activations = 0;

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.fillRect(rect(), color);
    }
};

// A top-level window, shown and active, so focus changes are real.
class ShownWindow {
public:
    explicit ShownWindow(QSize size = QSize(800, 600)) : _window(std::make_unique<KeyRecorder>()) {
        _window->resize(size);
    }
    KeyRecorder* get() const { return _window.get(); }
    KeyRecorder* operator->() const { return _window.get(); }

    // Shows and activates the window; returns whether it became active.
    bool show() {
        _window->show();
        _window->activateWindow();
        return QTest::qWaitForWindowActive(_window.get());
    }
    void destroy() { _window.reset(); }

private:
    std::unique_ptr<KeyRecorder> _window;
};

}  // namespace kit::ui::testing
