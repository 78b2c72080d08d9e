/*
 * Frames a content widget in a painted, rounded box that scrolls vertically when the room is too
 * small. The outer layout insets the scroll area by the rounded border width. The inner widget
 * adds the rest of the padding, so the content sits style.padding from the box's edge. sizeHint
 * asks for maxWidth and the content's height at the inner width.
 */
#include "kit/ui/dialog_box.h"

#include <QPainter>
#include <QVBoxLayout>

#include "kit/ui/focus_look.h"
#include "kit/ui/scroll_area.h"

namespace kit::ui {

DialogBox::DialogBox(QWidget* content, const DialogBoxStyle& style, QWidget* parent)
    : QWidget(parent), _padded(new QWidget), _scroll(new ScrollArea(this)), _style(style) {
    auto* layout = new QVBoxLayout(this);
    // With borderWidth 1.5 and padding 24, inset is int(2.0) = 2 and pad is 22, which together
    // make 24.
    const int inset = int(style.borderWidth + 0.5);
    layout->setContentsMargins(inset, inset, inset, inset);
    layout->addWidget(_scroll);

    auto* inner = new QVBoxLayout(_padded);
    const int pad = style.padding - inset;
    inner->setContentsMargins(pad, pad, pad, pad);

    _scroll->setFrameShape(QFrame::NoFrame);
    _scroll->setWidgetResizable(true);
    _scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    _scroll->viewport()->setAutoFillBackground(false);
    _scroll->setWidget(_padded);
    // setWidget turns the fill on; the box paints the background itself.
    _padded->setAutoFillBackground(false);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    if (content) setContent(content);
}

void DialogBox::setContent(QWidget* content) {
    // The previous content, null on the first call, is deleted, so the box owns whatever content
    // it currently shows.
    delete _content;
    _content = content;
    _padded->layout()->addWidget(content);
    updateGeometry();
}

QSize DialogBox::sizeHint() const {
    if (!_content) return {_style.maxWidth, 2 * _style.padding};
    const int innerWidth = _style.maxWidth - 2 * _style.padding;
    const int height = _content->hasHeightForWidth() ? _content->heightForWidth(innerWidth)
                                                     : _content->sizeHint().height();
    return {_style.maxWidth, height + 2 * _style.padding};
}

QSize DialogBox::minimumSizeHint() const {
    // Capped at 200 by 120, so the box can be made smaller than its content and let the scroll
    // area take over.
    return {qMin(_style.maxWidth, 200), qMin(sizeHint().height(), 120)};
}

void DialogBox::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    paintBox(p, QRectF(rect()), _style.cornerRadius, _style.background, _style.border,
             _style.borderWidth);
}

}  // namespace kit::ui
