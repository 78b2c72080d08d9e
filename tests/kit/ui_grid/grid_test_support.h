#pragma once

// A shown, active window holding a virtual view, item widgets that record
// what they were bound to, and real key, mouse and wheel events.

#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>
#include <QList>
#include <QTest>
#include <QVBoxLayout>
#include <QWheelEvent>
#include <QWidget>
#include <memory>

#include "kit/ui/focusable_control.h"
#include "kit/ui/virtual_grid.h"
#include "kit/ui/virtual_list.h"
#include "tests/kit/ui/ui_test_support.h"

namespace kit::ui::testing {

// A plain item: takes the focus, handles no key itself.
class PlainItem : public QWidget {
public:
    explicit PlainItem(QWidget* parent) : QWidget(parent) { setFocusPolicy(Qt::StrongFocus); }
    int index = -1;
};

// A card built on the kit's control, with the grid cards' short key set.
class ControlItem : public FocusableControl {
public:
    explicit ControlItem(QWidget* parent) : FocusableControl(QStringLiteral("card"), parent) {
        setActivationSet(ActivationSet::Short);
    }
    int index = -1;
};

// A window of the given size whose only content is the view.
template <class View>
class ViewWindow {
public:
    explicit ViewWindow(QSize size = QSize(1000, 600)) : _window(std::make_unique<KeyRecorder>()) {
        _window->resize(size);
        auto* layout = new QVBoxLayout(_window.get());
        layout->setContentsMargins(0, 0, 0, 0);
        view = new View(QStringLiteral("view"), _window.get());
        layout->addWidget(view);
    }

    // Item widgets of type Item; binds record their index and count.
    template <class Item>
    void useItems() {
        view->template setItemWidgets<Item>(
            [this](QWidget* parent) {
                ++created;
                return new Item(parent);
            },
            [this](int index, Item* item) {
                ++binds;
                item->index = index;
            });
    }

    bool show() {
        _window->show();
        _window->activateWindow();
        return QTest::qWaitForWindowActive(_window.get());
    }

    KeyRecorder* window() const { return _window.get(); }

    // The index the focused item widget was last bound to; -1 when the
    // focus is not on an item.
    int focusedItemIndex() const {
        QWidget* focused = QApplication::focusWidget();
        if (auto* plain = dynamic_cast<PlainItem*>(focused)) return plain->index;
        if (auto* control = dynamic_cast<ControlItem*>(focused)) return control->index;
        return -1;
    }

    // Whether the item lies wholly inside the viewport.
    bool fullyVisible(int index) const {
        return view->viewport()->rect().contains(view->itemRect(index));
    }

    View* view = nullptr;
    int created = 0;
    int binds = 0;

private:
    std::unique_ptr<KeyRecorder> _window;
};

// A key click to whatever has the focus, the way the platform delivers it.
inline void press(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    QWidget* target = QApplication::focusWidget();
    ASSERT_NE(target, nullptr) << "nothing has the focus";
    QTest::keyClick(target, static_cast<Qt::Key>(key), modifiers);
}

// A held key: auto-repeated presses to the focused widget.
inline void pressRepeated(int key, int times) {
    for (int i = 0; i < times; ++i) {
        QWidget* target = QApplication::focusWidget();
        ASSERT_NE(target, nullptr);
        QKeyEvent event(QEvent::KeyPress, key, Qt::NoModifier, QString(), i > 0);
        QApplication::sendEvent(target, &event);
    }
}

// Wheel notches (positive: towards the top) at a point of the viewport.
// Delivered to the viewport, where the platform's wheel event arrives after
// the item under the pointer left it unhandled (Qt propagates only
// spontaneous wheel events, so a test cannot start it at the item).
inline void wheel(VirtualView* view, QPoint at, int notches) {
    QWidget* target = view->viewport();
    QWheelEvent event(at, target->mapToGlobal(at), QPoint(), QPoint(0, 120 * notches), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(target, &event);
}

}  // namespace kit::ui::testing
