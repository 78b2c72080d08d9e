#pragma once

// Focus stops and focus movement for remote-control screens.
//
// A focus stop is a widget with Qt::StrongFocus whose objectName is its debug
// label; tests find it by that label. Screens without a fixed neighbour map
// install DirectionalFocus on their root so that the arrow keys a control
// leaves unhandled move the focus to the nearest stop in that direction.

#include <QObject>
#include <QString>
#include <QWidget>
#include <functional>

#include "kit/ui/keys.h"

namespace kit::ui {

// Gives the widget Qt::StrongFocus and its debug label as objectName.
void makeFocusStop(QWidget* widget, const QString& debugLabel);

// The first widget under root (root included) with that debug label that is
// a focus stop by policy; nullptr when there is none.
QWidget* findFocusStop(QWidget* root, const QString& debugLabel);

// Shown, enabled and reachable by traversal (its policy includes Tab focus).
bool isFocusStop(const QWidget* widget);

// Shown, enabled and accepting focus of any kind.
bool canTakeFocus(const QWidget* widget);

// After the next frame (once the pending layout and paint events have run),
// gives the widget the focus if it is still alive, shown and focusable.
void focusAfterNextFrame(QWidget* widget);

// Runs `action` once, on the turn after the page is first shown: where a
// page puts its first focus. A page built by a route is shown only once the
// router has put it on screen, which may come after its first data.
void afterFirstShow(QWidget* page, std::function<void()> action);

// The nearest enclosing focus scope of a widget: a modal overlay it sits in,
// else its window. Traversal never leaves a scope.
QWidget* focusScopeOf(const QWidget* widget);
void markFocusScope(QWidget* widget);

// Sequential traversal: the next or previous focus stop after `from` in the
// focus chain (creation order unless setTabOrder changed it) inside from's
// focus scope, wrapping around. Gives it the focus and returns it; nullptr
// when there is no other stop.
QWidget* focusNextStop(QWidget* from);
QWidget* focusPreviousStop(QWidget* from);

// The nearest focus stop under root in the given direction from `from`,
// compared by geometry in window coordinates. A stop qualifies when it lies
// wholly beyond from's edge in that direction. The nearest wins: the gap
// along the direction (weighted 3.6 times) and the distance between the
// centres across it, combined as a length; so the next row (or column) comes
// first, and within it the stop straight across. Equally near, a stop that
// overlaps from across the axis wins, then the one nearer across, then the
// earlier stop in the focus chain. When `from` is root itself or not under
// root (nothing focused), the first stop from that side: the topmost for
// Down, the bottommost for Up, the leftmost for Right, the rightmost for Left.
QWidget* findInDirection(QWidget* root, const QWidget* from, Direction direction);

// Directional traversal for one screen root. It acts on arrow key-downs and
// repeats that reach the root unhandled (the focused control and its
// ancestors had their chance first), moves the focus and consumes the key;
// when there is no stop in that direction the key travels on unhandled.
// Owned by the root.
class DirectionalFocus : public QObject {
    Q_OBJECT

public:
    static DirectionalFocus* install(QWidget* root);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    explicit DirectionalFocus(QWidget* root);

    QWidget* _root;
};

}  // namespace kit::ui
