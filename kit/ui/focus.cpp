/*
 * Implements focus stops and two kinds of focus movement: sequential steps along Qt's focus chain,
 * and geometric moves for arrow keys. Both stay inside a focus scope, which is the nearest
 * ancestor flagged through a dynamic property by markFocusScope, or else the window.
 * findInDirection scores candidate stops by their rectangles in window coordinates and breaks ties
 * by focus-chain position; DirectionalFocus filters key presses on a root and passes them to it.
 * afterFirstShow and focusAfterNextFrame defer their work to a later event-loop turn, with the
 * widget as the timer's context.
 */
#include "kit/ui/focus.h"

#include <QApplication>
#include <QHash>
#include <QRectF>
#include <QTimer>
#include <cmath>
#include <limits>

namespace kit::ui {

namespace {

const char* const focusScopeProperty = "kitUiFocusScope";

// Window coordinates let stops under different parents be compared directly.
QRectF windowRect(const QWidget* widget) {
    return QRectF(widget->mapTo(widget->window(), QPoint(0, 0)), QSizeF(widget->size()));
}

bool isUnder(const QWidget* root, const QWidget* widget) {
    return widget && (widget == root || root->isAncestorOf(widget));
}

// Position of every widget in the window's focus chain, for tie-breaking.
QHash<const QWidget*, int> focusChainOrder(QWidget* window) {
    QHash<const QWidget*, int> order;
    QWidget* w = window;
    int index = 0;
    // The chain is circular; the loop stops when it returns to the window or meets any widget a
    // second time, so a chain that never closes still ends.
    do {
        order.insert(w, index++);
        w = w->nextInFocusChain();
    } while (w && w != window && !order.contains(w));
    return order;
}

QWidget* stepFocus(QWidget* from, bool forward) {
    QWidget* scope = focusScopeOf(from);
    QWidget* w = forward ? from->nextInFocusChain() : from->previousInFocusChain();
    QHash<const QWidget*, bool> seen;
    // The walk ends after a full lap back to from, or at a repeated widget, so it always
    // terminates.
    while (w && w != from && !seen.contains(w)) {
        seen.insert(w, true);
        // A candidate must be a stop under from's scope, and not inside a scope nested within it.
        if (isFocusStop(w) && scope->isAncestorOf(w) && focusScopeOf(w) == scope) {
            w->setFocus(Qt::OtherFocusReason);
            return w;
        }
        w = forward ? w->nextInFocusChain() : w->previousInFocusChain();
    }
    return nullptr;
}

// Along-axis position of a rectangle's far side in the direction of travel.
qreal leadingEdge(const QRectF& r, Direction d) {
    switch (d) {
        case Direction::Left:
            return r.left();
        case Direction::Right:
            return r.right();
        case Direction::Up:
            return r.top();
        case Direction::Down:
            return r.bottom();
    }
    return 0;
}

Direction opposite(Direction d) {
    switch (d) {
        case Direction::Left:
            return Direction::Right;
        case Direction::Right:
            return Direction::Left;
        case Direction::Up:
            return Direction::Down;
        case Direction::Down:
            return Direction::Up;
    }
    return d;
}

// How much more a distance along the direction counts than one across it.
constexpr qreal kAlongWeight = 3.6;

bool isVertical(Direction d) {
    return d == Direction::Up || d == Direction::Down;
}

qreal across(const QPointF& p, Direction d) {
    return isVertical(d) ? p.x() : p.y();
}

// How far a candidate lies in the direction of travel (positive = beyond).
qreal signedAxis(qreal value, qreal origin, Direction d) {
    // Example: moving Down from 100, a value of 130 gives 30 and a value of 80 gives −20; for Up
    // the signs flip.
    return (d == Direction::Down || d == Direction::Right) ? value - origin : origin - value;
}

bool overlapsAcross(const QRectF& a, const QRectF& b, Direction d) {
    // Overlap on the perpendicular axis: horizontal spans for Up and Down, vertical spans for Left
    // and Right. Edges that only touch do not count.
    if (isVertical(d)) return a.left() < b.right() && a.right() > b.left();
    return a.top() < b.bottom() && a.bottom() > b.top();
}

}  // namespace

void makeFocusStop(QWidget* widget, const QString& debugLabel) {
    widget->setFocusPolicy(Qt::StrongFocus);
    widget->setObjectName(debugLabel);
}

QWidget* findFocusStop(QWidget* root, const QString& debugLabel) {
    auto focusable = [](const QWidget* w) {
        // This checks policy only; unlike isFocusStop, it ignores visibility and the enabled
        // state.
        return (w->focusPolicy() & Qt::TabFocus) == Qt::TabFocus;
    };
    if (root->objectName() == debugLabel && focusable(root)) return root;
    // findChildren searches the whole subtree; the first match in its order that has tab focus
    // wins.
    for (QWidget* w : root->findChildren<QWidget*>(debugLabel)) {
        if (focusable(w)) return w;
    }
    return nullptr;
}

bool isFocusStop(const QWidget* widget) {
    return widget->isVisible() && widget->isEnabled() &&
           (widget->focusPolicy() & Qt::TabFocus) == Qt::TabFocus;
}

bool canTakeFocus(const QWidget* widget) {
    return widget->isVisible() && widget->isEnabled() && widget->focusPolicy() != Qt::NoFocus;
}

void focusAfterNextFrame(QWidget* widget) {
    // The widget is the timer's context: a widget destroyed meanwhile never
    // gets the call.
    QTimer::singleShot(0, widget, [widget] {
        if (canTakeFocus(widget)) widget->setFocus(Qt::OtherFocusReason);
    });
}

namespace {

class FirstShowWatch : public QObject {
public:
    // Parented to the page, so it is deleted with the page if the page is never shown.
    FirstShowWatch(QWidget* page, std::function<void()> action)
        : QObject(page), _action(std::move(action)) {
        page->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Show) {
            // Only the first Show is acted on: the filter is removed and the watcher deletes
            // itself.
            watched->removeEventFilter(this);
            // The page is the context: destroyed meanwhile, it never runs.
            QTimer::singleShot(0, watched, std::move(_action));
            deleteLater();
        }
        // The Show event is never consumed.
        return false;
    }

private:
    std::function<void()> _action;
};

}  // namespace

void afterFirstShow(QWidget* page, std::function<void()> action) {
    // A page that is already visible has had its first show, so the action simply runs on the next
    // turn.
    if (page->isVisible()) {
        QTimer::singleShot(0, page, std::move(action));
        return;
    }
    new FirstShowWatch(page, std::move(action));
}

QWidget* focusScopeOf(const QWidget* widget) {
    const QWidget* w = widget;
    // Walks up to, but not including, the window; the window itself is the fallback scope.
    while (w && !w->isWindow()) {
        if (w->property(focusScopeProperty).toBool()) return const_cast<QWidget*>(w);
        w = w->parentWidget();
    }
    return widget->window();
}

void markFocusScope(QWidget* widget) {
    widget->setProperty(focusScopeProperty, true);
}

QWidget* focusNextStop(QWidget* from) {
    return stepFocus(from, true);
}

QWidget* focusPreviousStop(QWidget* from) {
    return stepFocus(from, false);
}

QWidget* findInDirection(QWidget* root, const QWidget* from, Direction direction) {
    // from counts as inside only when it is a proper descendant of root; root itself, null, or a
    // widget elsewhere means nothing in root is focused.
    const bool fromInside = from && from != root && root->isAncestorOf(from);
    QWidget* scope = focusScopeOf(fromInside ? from : root);
    // The order covers the whole window's chain; a stop missing from it sorts last.
    const auto order = focusChainOrder(root->window());
    auto chainIndex = [&](const QWidget* w) {
        return order.value(w, std::numeric_limits<int>::max());
    };

    QList<QWidget*> stops;
    for (QWidget* w : root->findChildren<QWidget*>()) {
        // The candidates are every focus stop under root in the same scope, except from itself.
        if (w != from && isFocusStop(w) && focusScopeOf(w) == scope) stops.append(w);
    }

    QWidget* best = nullptr;
    if (!fromInside) {
        // Nothing focused yet: enter from the side the key points away from,
        // so Down starts at the top and Left at the right.
        auto entry = [direction](const QRectF& r) {
            switch (direction) {
                case Direction::Down:
                    return r.top();
                case Direction::Up:
                    return -r.bottom();
                case Direction::Right:
                    return r.left();
                case Direction::Left:
                    return -r.right();
            }
            return 0.0;
        };
        qreal bestEntry = 0;
        for (QWidget* w : stops) {
            const qreal e = entry(windowRect(w));
            if (!best || e < bestEntry || (e == bestEntry && chainIndex(w) < chainIndex(best))) {
                best = w;
                bestEntry = e;
            }
        }
        return best;
    }

    const QRectF origin = windowRect(from);
    const qreal edge = leadingEdge(origin, direction);
    bool bestInBand = false;
    qreal bestScore = 0;
    qreal bestCross = 0;
    for (QWidget* w : stops) {
        const QRectF r = windowRect(w);
        // Wholly beyond the edge (a pixel of rounding aside).
        const qreal gap = signedAxis(leadingEdge(r, opposite(direction)), edge, direction);
        if (gap < -1) continue;
        const bool inBand = overlapsAcross(r, origin, direction);
        // Example: gap 20 with centres 40 apart across gives along 72 and score 72² + 40² = 6784;
        // a stop with gap 0 that lies 80 across scores 6400 and wins.
        const qreal cross =
            std::abs(across(r.center(), direction) - across(origin.center(), direction));
        // Nearest first; a step along the direction weighs more than one
        // across, so the next row (or column) comes before a far one.
        const qreal along = std::max<qreal>(gap, 0) * kAlongWeight;
        const qreal score = along * along + cross * cross;
        bool better = false;
        // Equal scores go first to a stop in the band, then to the smaller cross distance, then to
        // the earlier position in the chain.
        if (!best || score != bestScore) {
            better = !best || score < bestScore;
        } else if (inBand != bestInBand) {
            better = inBand;
        } else if (cross != bestCross) {
            better = cross < bestCross;
        } else {
            better = chainIndex(w) < chainIndex(best);
        }
        if (better) {
            best = w;
            bestInBand = inBand;
            bestScore = score;
            bestCross = cross;
        }
    }
    return best;
}

DirectionalFocus* DirectionalFocus::install(QWidget* root) {
    return new DirectionalFocus(root);
}

DirectionalFocus::DirectionalFocus(QWidget* root) : QObject(root), _root(root) {
    root->installEventFilter(this);
}

bool DirectionalFocus::eventFilter(QObject* watched, QEvent* event) {
    // Only key presses delivered to the root itself are handled, which includes those the focused
    // child left unaccepted as they travel up.
    if (watched != _root || event->type() != QEvent::KeyPress) return false;
    auto* key = static_cast<QKeyEvent*>(event);
    const auto direction = arrowDirection(key);
    if (!direction) return false;
    // Any modifier leaves the key alone, so combinations such as Shift+arrow keep their own
    // meaning.
    if (key->modifiers() &
        (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)) {
        return false;
    }
    QWidget* focused = QApplication::focusWidget();
    // Focus outside root counts as none, so findInDirection picks an entry stop from the edge
    // instead.
    QWidget* target = findInDirection(_root, isUnder(_root, focused) ? focused : _root, *direction);
    // With no target, returning false lets the key continue unhandled.
    if (!target) return false;
    target->setFocus(Qt::OtherFocusReason);
    key->accept();
    return true;
}

}  // namespace kit::ui
