#pragma once

// A one-line text field for remote-control screens: a focus stop whose
// hosting screen's key map sees every key event first, that asks the
// platform for the on-screen keyboard on request, and that leaves the keys a
// line edit has no use for (Up, Down, Select, the Back keys) unhandled, so
// they travel on to the screen; so does a press of the mouse's back button.
//
//   auto* name = new kit::ui::TextField("name_field");
//   name->setKeyboardOnActivation(true);             // Select/Enter ask for the keyboard, then
//   reach the field name->setKeyHandler([name](QKeyEvent* e) {
//       if (kit::ui::keyPhase(e) != kit::ui::KeyPhase::Down) return false;
//       if (e->key() == Qt::Key_Down) return kit::ui::focusNextStop(name) != nullptr;
//       if (e->key() == Qt::Key_Up) return kit::ui::focusPreviousStop(name) != nullptr;
//       return false;
//   });
//   connect(name, &QLineEdit::returnPressed, ...);   // the field's submit action

#include <QLineEdit>

#include "kit/ui/keys.h"

namespace kit::ui {

class TextField : public QLineEdit {
    Q_OBJECT

public:
    explicit TextField(const QString& debugLabel, QWidget* parent = nullptr);

    void setKeyHandler(KeyHandler handler) { _keyHandler = std::move(handler); }

    // A key-down of Select or Enter asks for the on-screen keyboard and then
    // goes on to the field as usual.
    void setKeyboardOnActivation(bool enabled) { _keyboardOnActivation = enabled; }

    // Asks the platform to show its on-screen keyboard for this field.
    void requestKeyboard();

    // The label of the on-screen keyboard's action key (Next, Done, ...);
    // the platform's default unless set.
    void setEnterKeyType(Qt::EnterKeyType type) { _enterKeyType = type; }
    Qt::EnterKeyType enterKeyType() const { return _enterKeyType; }

    QVariant inputMethodQuery(Qt::InputMethodQuery query) const override;

signals:
    void keyboardRequested();
    void focusChanged(bool hasFocus);

protected:
    bool event(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    KeyHandler _keyHandler;
    bool _keyboardOnActivation = false;
    Qt::EnterKeyType _enterKeyType = Qt::EnterKeyDefault;
};

}  // namespace kit::ui
