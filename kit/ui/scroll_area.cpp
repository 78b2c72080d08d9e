/*
 * Leaves every key press to its parent and follows the application's focus changes, scrolling any
 * focused descendant of the content widget into view with no margin.
 */
#include "kit/ui/scroll_area.h"

#include <QApplication>
#include <QKeyEvent>

namespace kit::ui {

ScrollArea::ScrollArea(QWidget* parent) : QScrollArea(parent) {
    setFocusPolicy(Qt::NoFocus);
    setFrameShape(QFrame::NoFrame);
    setWidgetResizable(true);
    _focusWatch = connect(qApp, &QApplication::focusChanged, this, [this](QWidget*, QWidget* now) {
        if (now && widget() && widget()->isAncestorOf(now)) ensureWidgetVisible(now, 0, 0);
    });
}

ScrollArea::~ScrollArea() {
    // ~QWidget moves the focus after this part is gone.
    disconnect(_focusWatch);
}

void ScrollArea::keyPressEvent(QKeyEvent* event) {
    event->ignore();
}

}  // namespace kit::ui
