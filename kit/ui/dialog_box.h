#pragma once

// The box of a dialog's content: a rounded, bordered panel of at most a given
// width, with inner spacing, whose content scrolls when the window is too low
// for it. Hand it to openDialog/showDialog as the content.
//
//   auto* box = new kit::ui::DialogBox(form, {.background = QColor(0xFF161B24),
//                                             .cornerRadius = 18, .border = cyan35,
//                                             .padding = 22, .maxWidth = 440});
//   kit::ui::openDialog(this, box);

#include <QColor>
#include <QWidget>

namespace kit::ui {

class ScrollArea;

struct DialogBoxStyle {
    QColor background = QColor::fromRgba(0xFF181D27);
    qreal cornerRadius = 16;
    QColor border = QColor(255, 255, 255, 61);
    qreal borderWidth = 1;
    int padding = 22;
    int maxWidth = 440;
};

class DialogBox : public QWidget {
    Q_OBJECT

public:
    // Takes ownership of content (or of the one given to setContent later).
    explicit DialogBox(QWidget* content, const DialogBoxStyle& style = {},
                       QWidget* parent = nullptr);
    explicit DialogBox(const DialogBoxStyle& style, QWidget* parent = nullptr)
        : DialogBox(nullptr, style, parent) {}

    void setContent(QWidget* content);
    QWidget* content() const { return _content; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QWidget* _content = nullptr;
    QWidget* _padded;
    ScrollArea* _scroll;
    DialogBoxStyle _style;
};

}  // namespace kit::ui
