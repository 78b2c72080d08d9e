/*
 * Covers a widget with a dim layer and a centred spinner that swallows input while busy. The layer
 * is a hidden child of the covered widget and filters that widget's events, so it keeps the
 * parent's size and rises above children added while busy. setBusy(true) remembers the focused
 * widget inside the covered one, then raises, shows and focuses the layer. setBusy(false) hides it
 * and gives that focus back only if the layer still held it and the widget is still visible and
 * enabled.
 */
#include "kit/ui/busy_layer.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

#include "kit/ui/spinner.h"
#include "kit/ui/theme.h"

namespace kit::ui {

BusyLayer::BusyLayer(QWidget* covered) : QWidget(covered), _spinner(new Spinner(this)) {
    setObjectName(QStringLiteral("busyLayer"));
    setFocusPolicy(Qt::NoFocus);
    _spinner->setColor(QColor::fromRgba(theme::focusCyan));
    _spinner->setDiameter(36);
    _spinner->setStrokeWidth(4);
    covered->installEventFilter(this);
    setGeometry(covered->rect());
    hide();
}

void BusyLayer::setBusy(bool busy) {
    // Repeated calls return early, so a second setBusy(true) cannot overwrite the remembered focus
    // with the layer itself, which by then is the focused widget inside the parent.
    if (busy == _busy) return;
    _busy = busy;
    if (busy) {
        QWidget* focused = QApplication::focusWidget();
        _previousFocus = focused && parentWidget()->isAncestorOf(focused) ? focused : nullptr;
        setGeometry(parentWidget()->rect());
        raise();
        show();
        setFocus(Qt::OtherFocusReason);
        return;
    }
    // Read before hide(), because a hidden widget loses the focus.
    const bool hadFocus = hasFocus();
    hide();
    if (hadFocus && _previousFocus && _previousFocus->isVisible() && _previousFocus->isEnabled())
        _previousFocus->setFocus(Qt::OtherFocusReason);
    _previousFocus = nullptr;
}

void BusyLayer::setDimColor(const QColor& color) {
    _dim = color;
    update();
}

bool BusyLayer::eventFilter(QObject* watched, QEvent* event) {
    if (watched == parentWidget()) {
        if (event->type() == QEvent::Resize) setGeometry(parentWidget()->rect());
        // Children added later (a rebuilt view) must stay beneath the layer.
        if (event->type() == QEvent::ChildAdded && _busy) raise();
    }
    return false;
}

void BusyLayer::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), _dim);
}

void BusyLayer::resizeEvent(QResizeEvent*) {
    // Centres the spinner: a 400 by 300 layer and a 36 by 36 spinner put it at (182, 132).
    _spinner->move((width() - _spinner->width()) / 2, (height() - _spinner->height()) / 2);
}

// Accepting each press, release, wheel and key event keeps it from reaching the covered widget
// beneath.
void BusyLayer::mousePressEvent(QMouseEvent* event) {
    event->accept();
}
void BusyLayer::mouseReleaseEvent(QMouseEvent* event) {
    event->accept();
}
void BusyLayer::mouseDoubleClickEvent(QMouseEvent* event) {
    event->accept();
}
void BusyLayer::wheelEvent(QWheelEvent* event) {
    event->accept();
}
void BusyLayer::keyPressEvent(QKeyEvent* event) {
    event->accept();
}
void BusyLayer::keyReleaseEvent(QKeyEvent* event) {
    event->accept();
}

bool BusyLayer::focusNextPrevChild(bool) {
    return true;  // Tab stays here while busy
}

}  // namespace kit::ui
