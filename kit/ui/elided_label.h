#pragma once

// A text that fits its width: one line (or a few) cut with an ellipsis,
// drawn in its own colour with the widget's font. text() is always the whole
// text; shownLines() what is drawn in the current width.
//
//   auto* name = new kit::ui::ElidedLabel(account.name, Qt::white);
//   name->setFont(kit::ui::theme::textFont(15, QFont::Bold));
//   auto* footer = new kit::ui::ElidedLabel(disclaimer, kit::ui::withOpacity(Qt::white, 0.4));
//   footer->setMaxLines(2);
//   footer->setAlignment(Qt::AlignHCenter);

#include <QColor>
#include <QString>
#include <QStringList>
#include <QWidget>

namespace kit::ui {

class ElidedLabel : public QWidget {
    Q_OBJECT

public:
    explicit ElidedLabel(const QString& text = {}, const QColor& color = Qt::white,
                         QWidget* parent = nullptr);

    void setText(const QString& text);
    QString text() const { return _text; }
    void setColor(const QColor& color);
    QColor color() const { return _color; }
    // Words wrap onto at most this many lines; the last one is cut. 1 by default.
    void setMaxLines(int lines);
    int maxLines() const { return _maxLines; }
    // Horizontal placement of each line; vertically the lines sit centred.
    void setAlignment(Qt::Alignment alignment);

    // The lines as laid out in a width (the current one by default).
    QStringList shownLines(int width = -1) const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override;
    int heightForWidth(int width) const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    QString _text;
    QColor _color;
    int _maxLines = 1;
    Qt::Alignment _alignment = Qt::AlignLeft;
};

}  // namespace kit::ui
