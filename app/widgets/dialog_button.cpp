/*
 * Paints a rounded box whose fill, border and text blend from the rest look to the focused look by
 * the highlight progress; a spinner made on first demand and centred by resizeEvent replaces the
 * text while shown.
 */
#include "app/widgets/dialog_button.h"

#include <QPainter>
#include <cmath>

#include "kit/ui/focus_look.h"
#include "kit/ui/spinner.h"
#include "kit/ui/theme.h"

using kit::ui::lerp;
using kit::ui::lerpColor;

DialogButton::DialogButton(const QString& debugLabel, const QString& text, bool bold,
                           QWidget* parent)
    : FocusableControl(debugLabel, parent), _text(text), _bold(bold) {
    setActivationSet(kit::ui::ActivationSet::Short);
    setHighlightSource(kit::ui::HighlightSource::FocusOnly);
    kit::ui::FocusLook look;
    look.durationMs = 150;
    setFocusLook(look);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void DialogButton::setLooks(const DialogButtonLook& rest, const DialogButtonLook& focused) {
    _rest = rest;
    _focused = focused;
    update();
}

void DialogButton::setText(const QString& text) {
    _text = text;
    // The size hint depends on the text, so the layout is told to ask for it again.
    updateGeometry();
    update();
}

void DialogButton::setHeld(bool held) {
    _held = held;
    setCursor(held ? Qt::ArrowCursor : Qt::PointingHandCursor);
    update();
}

void DialogButton::setSpinner(bool shown, const QColor& color) {
    if (shown && !_spinner) {
        _spinner = new kit::ui::Spinner(this);
        _spinner->setDiameter(18);
        _spinner->setStrokeWidth(2);
        // Called directly to centre the new spinner at once; the event argument is not read.
        resizeEvent(nullptr);
    }
    if (_spinner) {
        _spinner->setColor(color);
        _spinner->setVisible(shown);
    }
    update();
}

bool DialogButton::showsSpinner() const {
    // A spinner hidden by setSpinner(false) still exists, so its visibility, not its existence,
    // decides.
    return _spinner && !_spinner->isHidden();
}

QSize DialogButton::sizeHint() const {
    const QFontMetricsF m(kit::ui::theme::textFont(14, _bold ? QFont::Bold : QFont::Medium));
    // 20 pixels on each side of the text and 42 high: a text 60.3 pixels wide gives 101 by 42.
    return {int(std::ceil(m.horizontalAdvance(_text) + 2 * 20)), 42};
}

void DialogButton::resizeEvent(QResizeEvent*) {
    if (_spinner)
        _spinner->move((width() - _spinner->width()) / 2, (height() - _spinner->height()) / 2);
}

void DialogButton::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const qreal t = highlightProgress();
    // A held button draws everything, box and text, at 60% opacity.
    if (_held) p.setOpacity(0.6);
    kit::ui::paintBox(p, QRectF(rect()), 10, lerpColor(_rest.fill, _focused.fill, t),
                      lerpColor(_rest.border, _focused.border, t),
                      lerp(_rest.borderWidth, _focused.borderWidth, t));
    // With the spinner shown, only the box is drawn.
    if (showsSpinner()) return;
    p.setFont(kit::ui::theme::textFont(14, _bold ? QFont::Bold : QFont::Medium));
    p.setPen(lerpColor(_rest.text, _focused.text, t));
    p.drawText(rect(), Qt::AlignCenter, _text);
}
