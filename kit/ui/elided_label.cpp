/*
 * Draws a string cut to its width with an ellipsis, or word-wrapped over up to a set number of
 * lines with only the last one cut. shownLines does the layout for a given width, and both
 * heightForWidth and paintEvent call it, so the height a layout reserves and the lines painted
 * come from the same computation. The setters and the font-change handler call updateGeometry when
 * the text's size may change, and only update when just its look changes.
 */
#include "kit/ui/elided_label.h"

#include <QEvent>
#include <QPainter>
#include <QTextLayout>
#include <cmath>

namespace kit::ui {

ElidedLabel::ElidedLabel(const QString& text, const QColor& color, QWidget* parent)
    : QWidget(parent), _text(text), _color(color) {
    // Mouse events pass through to whatever lies beneath, so the label never takes clicks from the
    // control it sits in.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    // Fixed vertically at the one-line hint by default; height-for-width is switched on so a
    // layout asks heightForWidth once wrapping is allowed.
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

void ElidedLabel::setText(const QString& text) {
    if (text == _text) return;
    _text = text;
    updateGeometry();
    update();
}

void ElidedLabel::setColor(const QColor& color) {
    if (color == _color) return;
    _color = color;
    update();
}

void ElidedLabel::setMaxLines(int lines) {
    // Values below 1 become 1, so at least one line is always allowed.
    _maxLines = qMax(1, lines);
    // A fixed height would cap the wrapped lines at the one-line hint.
    QSizePolicy policy = sizePolicy();
    policy.setVerticalPolicy(_maxLines > 1 ? QSizePolicy::Preferred : QSizePolicy::Fixed);
    setSizePolicy(policy);
    updateGeometry();
    update();
}

void ElidedLabel::setAlignment(Qt::Alignment alignment) {
    _alignment = alignment;
    update();
}

QStringList ElidedLabel::shownLines(int width) const {
    // A negative width, the default argument, means the widget's current width.
    if (width < 0) width = this->width();
    const QFontMetricsF metrics(font());
    // Empty text yields no lines at all, although heightForWidth still reserves one line for it.
    if (_text.isEmpty()) return {};
    // In single-line mode, or with no usable width, newlines become spaces so the whole text forms
    // one line, which is then cut at the right.
    if (_maxLines == 1 || width <= 0) {
        return {metrics.elidedText(QString(_text).replace(QLatin1Char('\n'), QLatin1Char(' ')),
                                   Qt::ElideRight, width)};
    }
    QTextLayout layout(_text, font());
    QTextOption option;
    // Words wrap at spaces, but a word longer than the width is broken anywhere rather than
    // overflowing.
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    QStringList lines;
    layout.beginLayout();
    while (lines.size() < _maxLines) {
        QTextLine line = layout.createLine();
        if (!line.isValid()) break;
        line.setLineWidth(width);
        const QString piece = _text.mid(line.textStart(), line.textLength());
        // On the last allowed line, when text remains past it, the line is replaced by all the
        // remaining text with its whitespace collapsed, then elided. Example: with maxLines 2 and
        // a text that wraps to three lines, the first line is kept and the second shows lines two
        // and three joined and cut.
        if (lines.size() == _maxLines - 1 && line.textStart() + line.textLength() < _text.size()) {
            // The last allowed line takes the rest of the text, cut.
            lines.append(metrics.elidedText(_text.mid(line.textStart()).simplified(),
                                            Qt::ElideRight, width));
            break;
        }
        // Trimmed so the space left at a wrap does not shift a centred or right-aligned line.
        lines.append(piece.trimmed());
    }
    layout.endLayout();
    return lines;
}

QSize ElidedLabel::sizeHint() const {
    const QFontMetricsF metrics(font());
    // The preferred width is the whole text on one line, rounded up, plus a pixel so the text is
    // not elided at its own hint.
    const int width = int(std::ceil(metrics.horizontalAdvance(_text))) + 1;
    return {width, int(std::ceil(metrics.height()))};
}

QSize ElidedLabel::minimumSizeHint() const {
    const QFontMetricsF metrics(font());
    // At the minimum only the ellipsis fits.
    return {int(std::ceil(metrics.horizontalAdvance(QStringLiteral("…")))),
            int(std::ceil(metrics.height()))};
}

bool ElidedLabel::hasHeightForWidth() const {
    // Only a wrapping label's height depends on its width.
    return _maxLines > 1;
}

int ElidedLabel::heightForWidth(int width) const {
    const QFontMetricsF metrics(font());
    // At least one line, even for empty text. Example: font height 18, line spacing 22 and three
    // lines give 18 + 2 × 22 = 62.
    const qsizetype lines = _maxLines > 1 ? qMax<qsizetype>(1, shownLines(width).size()) : 1;
    return int(std::ceil(metrics.height() + (lines - 1) * metrics.lineSpacing()));
}

void ElidedLabel::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::TextAntialiasing);
    p.setPen(_color);
    p.setFont(font());
    const QFontMetricsF metrics(font());
    const QStringList lines = shownLines();
    // The block of lines is centred vertically; its height is one font height plus one line
    // spacing for each further line, the same formula as in heightForWidth.
    const qreal total = metrics.height() + (lines.size() - 1) * metrics.lineSpacing();
    qreal top = (height() - total) / 2;
    for (const QString& line : lines) {
        const QRectF box(0, top, width(), metrics.height());
        // Only the horizontal part of the alignment is used; each line is centred vertically
        // within its own row.
        p.drawText(box, int(_alignment & Qt::AlignHorizontal_Mask) | Qt::AlignVCenter, line);
        top += metrics.lineSpacing();
    }
}

void ElidedLabel::changeEvent(QEvent* event) {
    // A new font changes every measurement, so the size hints are recomputed.
    if (event->type() == QEvent::FontChange) {
        updateGeometry();
        update();
    }
    QWidget::changeEvent(event);
}

}  // namespace kit::ui
