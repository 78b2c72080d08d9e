#pragma once

// The text buttons of the application's dialogs: a rounded box with a
// centred label whose fill, border and text colour follow the focus, and an
// optional spinner in the label's place. They report activated() on a
// key-down of Select, Enter or game button A, or a click. A "held" button (a
// running import) looks dimmed; its dialog ignores it meanwhile.

#include <QColor>
#include <QString>

#include "kit/ui/focusable_control.h"

namespace kit::ui {
class Spinner;
}

struct DialogButtonLook {
    QColor fill;
    QColor border;
    qreal borderWidth = 1;
    QColor text;
};

class DialogButton : public kit::ui::FocusableControl {
    Q_OBJECT

public:
    DialogButton(const QString& debugLabel, const QString& text, bool bold,
                 QWidget* parent = nullptr);

    void setLooks(const DialogButtonLook& rest, const DialogButtonLook& focused);
    void setText(const QString& text);
    QString text() const { return _text; }
    // Held: dimmed, with the plain pointer.
    void setHeld(bool held);
    bool isHeld() const { return _held; }
    // A spinner of the text's colour instead of the text.
    void setSpinner(bool shown, const QColor& color = Qt::black);
    bool showsSpinner() const;

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    QString _text;
    bool _bold;
    bool _held = false;
    DialogButtonLook _rest;
    DialogButtonLook _focused;
    kit::ui::Spinner* _spinner = nullptr;
};
