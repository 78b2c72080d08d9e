#pragma once

// A scroll area for remote-control screens. It leaves the arrow and paging
// keys to the focus traversal (a plain QScrollArea would scroll with them
// and swallow them), and scrolls a descendant that gains the focus into view,
// however the focus got there.

#include <QScrollArea>

namespace kit::ui {

class ScrollArea : public QScrollArea {
    Q_OBJECT

public:
    explicit ScrollArea(QWidget* parent = nullptr);
    ~ScrollArea() override;

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    QMetaObject::Connection _focusWatch;
};

}  // namespace kit::ui
