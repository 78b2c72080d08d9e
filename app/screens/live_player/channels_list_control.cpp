/*
 * Paints the live player's fixed-size "Channels List" control: a list icon and a label, laid out
 * from padding, icon size and gap constants that sizeHint and paintEvent share. The highlight
 * comes only from focus. As its progress t rises, the tinted box and ring fade in, and the icon
 * and text move from dim white to cyan.
 */
#include "app/screens/live_player/channels_list_control.h"

#include <QPainter>
#include <cmath>

#include "kit/ui/icons.h"
#include "kit/ui/theme.h"

using kit::ui::lerpColor;
using kit::ui::withOpacity;

namespace live_player {

namespace {
const QString label = QStringLiteral("Channels List");
constexpr qreal kIcon = 22;
constexpr qreal kPadX = 18;
constexpr qreal kPadY = 10;
constexpr qreal kGap = 10;
}  // namespace

ChannelsListControl::ChannelsListControl(QWidget* parent)
    : FocusableControl(QStringLiteral("LiveList"), parent) {
    setHighlightSource(kit::ui::HighlightSource::FocusOnly);
    kit::ui::FocusLook look;
    look.scale = 1.05;
    look.durationMs = 140;
    look.cornerRadius = 10;
    look.highlightShadows = {{withOpacity(kit::ui::theme::focusCyanColour, 0.35), 12, 1, {}}};
    setFocusLook(look);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

QSize ChannelsListControl::sizeHint() const {
    const QFontMetricsF metrics(kit::ui::theme::textFont(16, QFont::Bold));
    // The width is both side paddings plus the icon, gap and label. The height is the taller of
    // the icon and the font line, plus vertical padding. Both are rounded up so nothing is
    // clipped.
    return {int(std::ceil(2 * kPadX + kIcon + kGap + metrics.horizontalAdvance(label))),
            int(std::ceil(2 * kPadY + std::max(kIcon, metrics.height())))};
}

void ChannelsListControl::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const qreal t = highlightProgress();
    if (t > 0) {
        kit::ui::paintBox(p, QRectF(rect()), 10,
                          withOpacity(kit::ui::theme::focusCyanColour, 0.08 * t),
                          withOpacity(kit::ui::theme::focusCyanColour, t), 2);
    }
    const QColor colour =
        lerpColor(withOpacity(Qt::white, 0.7), kit::ui::theme::focusCyanColour, t);
    kit::ui::paintIcon(p, QRectF(kPadX, (height() - kIcon) / 2, kIcon, kIcon), kit::ui::Icon::List,
                       kIcon, colour);
    // The label turns bold once the highlight is more than half complete.
    p.setFont(kit::ui::theme::textFont(16, t > 0.5 ? QFont::Bold : QFont::Medium));
    p.setPen(colour);
    p.drawText(QRectF(kPadX + kIcon + kGap, 0, width() - kPadX * 2 - kIcon - kGap, height()),
               Qt::AlignLeft | Qt::AlignVCenter, label);
}

}  // namespace live_player
