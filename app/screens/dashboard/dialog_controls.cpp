/*
 * Two button styles for dialogs, built on the kit's focusable control and pill button. Both
 * activate on the short set and highlight only on focus. The icon button paints its own round fill
 * and icon from the highlight progress; the outlined button only configures the pill's metrics,
 * looks and size.
 */
#include "app/screens/dashboard/dialog_controls.h"

#include <QPainter>

#include "kit/ui/focus_look.h"
#include "kit/ui/theme.h"

using kit::ui::lerpColor;
using kit::ui::withOpacity;

namespace dashboard {

DialogIconButton::DialogIconButton(const QString& debugLabel, kit::ui::Icon icon, QColor restColor,
                                   QWidget* parent)
    : FocusableControl(debugLabel, parent), _icon(icon), _rest(restColor) {
    setActivationSet(kit::ui::ActivationSet::Short);
    setHighlightSource(kit::ui::HighlightSource::FocusOnly);
    kit::ui::FocusLook look;
    look.round = true;
    look.highlightShadows = {{withOpacity(Qt::white, 0.25), 10, 0, {}}};
    setFocusLook(look);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

// update() repaints the button with the new icon.
void DialogIconButton::setIcon(kit::ui::Icon icon) {
    _icon = icon;
    update();
}

void DialogIconButton::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // t runs from 0 to 1. At t = 0.5 the fill is white at 5 % and the icon is halfway from the
    // rest colour to white. The box is inset by 1 px so the antialiased edge stays inside the
    // widget.
    const qreal t = highlightProgress();
    const QRectF box = QRectF(rect()).adjusted(1, 1, -1, -1);
    p.setPen(Qt::NoPen);
    p.setBrush(withOpacity(Qt::white, 0.10 * t));
    p.drawEllipse(box);
    kit::ui::paintIcon(p, box, _icon, 20, lerpColor(_rest, Qt::white, t));
}

OutlinedButton::OutlinedButton(const QString& debugLabel, kit::ui::Icon icon, QWidget* parent)
    : PillButton(debugLabel, parent) {
    const QColor cyan = QColor::fromRgba(kit::ui::theme::focusCyan);
    setActivationSet(kit::ui::ActivationSet::Short);
    setHighlightSource(kit::ui::HighlightSource::FocusOnly);
    setIcon(icon);
    kit::ui::PillMetrics metrics;
    metrics.iconPx = 20;
    metrics.gap = 8;
    metrics.labelPx = 14;
    metrics.cornerRadius = 8;
    setMetrics(metrics);
    // Both looks share the same number 1. The first begins with transparent and uses cyan for
    // every other colour. The second begins with cyan at 20 % opacity and ends with two whites.
    setLooks({Qt::transparent, cyan, 1, cyan, cyan},
             {withOpacity(cyan, 0.20), cyan, 1, Qt::white, Qt::white});
    kit::ui::FocusLook look;
    look.durationMs = 150;
    setFocusLook(look);
    setFixedSize(200, 48);
}

}  // namespace dashboard
