#include "kit/ui/text_field.h"

#include <QGuiApplication>
#include <QInputMethod>
#include <QMouseEvent>

#include "kit/ui/focus.h"

namespace kit::ui {

TextField::TextField(const QString& debugLabel, QWidget* parent) : QLineEdit(parent) {
    makeFocusStop(this, debugLabel);
}

void TextField::requestKeyboard() {
    QGuiApplication::inputMethod()->show();
    emit keyboardRequested();
}

QVariant TextField::inputMethodQuery(Qt::InputMethodQuery query) const {
    if (query == Qt::ImEnterKeyType) return int(_enterKeyType);
    return QLineEdit::inputMethodQuery(query);
}

bool TextField::event(QEvent* event) {
    if ((event->type() == QEvent::KeyPress || event->type() == QEvent::KeyRelease) && _keyHandler) {
        auto* key = static_cast<QKeyEvent*>(event);
        if (_keyHandler(key)) {
            key->accept();
            return true;
        }
    }
    return QLineEdit::event(event);
}

void TextField::keyPressEvent(QKeyEvent* event) {
    if (_keyboardOnActivation && keyPhase(event) == KeyPhase::Down &&
        (event->key() == Qt::Key_Select || isEnterKey(event))) {
        requestKeyboard();
    }
    // The line edit takes what it edits with; the rest it leaves unhandled.
    QLineEdit::keyPressEvent(event);
    if (isBackKey(event) || event->key() == Qt::Key_Select) event->ignore();
}

void TextField::mousePressEvent(QMouseEvent* event) {
    // A line edit takes presses of every button; the back button is the
    // platform's back request, like the Back key.
    if (isBackRequest(event)) {
        event->ignore();
        return;
    }
    QLineEdit::mousePressEvent(event);
}

void TextField::focusInEvent(QFocusEvent* event) {
    QLineEdit::focusInEvent(event);
    emit focusChanged(true);
}

void TextField::focusOutEvent(QFocusEvent* event) {
    QLineEdit::focusOutEvent(event);
    emit focusChanged(false);
}

}  // namespace kit::ui
