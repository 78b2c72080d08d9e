/*
 * Draws the on-demand player's Next Episode control: text on the left and a skip-next icon on the
 * right, inside a rounded box. sizeHint and paintEvent share the padding, gap and icon constants,
 * so at the hinted size the text box ends exactly where the gap before the icon begins.
 * highlightProgress blends the fill, border, ink and thickness between the idle and focused looks.
 */
#include "app/screens/vod_player/next_episode_button.h"

#include <QFontMetrics>
#include <QPainter>

#include "kit/ui/icons.h"
#include "kit/ui/theme.h"

namespace vod_player {

namespace {
constexpr int kIcon = 28;
constexpr int kPadX = 16;
constexpr int kPadY = 8;
constexpr int kGap = 8;

QFont labelFont() {
    return kit::ui::theme::textFont(16, QFont::Bold);
}
}  // namespace

NextEpisodeButton::NextEpisodeButton(QWidget* parent)
    : FocusableControl(QStringLiteral("VodNextEpisode"), parent) {
    kit::ui::FocusLook look;
    look.scale = 1.05;
    look.durationMs = 140;
    look.cornerRadius = 10;
    look.highlightShadows = {
        {kit::ui::withOpacity(kit::ui::theme::focusCyanColour, 0.4), 10, 1, {}}};
    setFocusLook(look);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

QSize NextEpisodeButton::sizeHint() const {
    const int textWidth = QFontMetrics(labelFont()).horizontalAdvance(text());
    // For a text width w the hint is (32 + w + 8 + 28) wide and 16 + 28 = 44 high, whatever the
    // text.
    return {kPadX * 2 + textWidth + kGap + kIcon, kPadY * 2 + kIcon};
}

void NextEpisodeButton::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const qreal t = highlightProgress();
    // The border grows from 1 at rest to 2 when t reaches 1.
    const qreal border = 1 + t;
    kit::ui::paintBox(
        p, QRectF(rect()), 10,
        kit::ui::lerpColor(kit::ui::withOpacity(Qt::white, 0.08),
                           kit::ui::withOpacity(kit::ui::theme::focusCyanColour, 0.14), t),
        kit::ui::lerpColor(kit::ui::withOpacity(Qt::white, 0.24), kit::ui::theme::focusCyanColour,
                           t),
        border);
    const QColor ink = kit::ui::lerpColor(Qt::white, kit::ui::theme::focusCyanColour, t);
    p.setFont(labelFont());
    p.setPen(ink);
    // The text is laid out only in the space left of the gap and icon. At the hinted width, that
    // space is exactly the text width.
    const QRectF textBox(kPadX, 0, width() - 2 * kPadX - kGap - kIcon, height());
    p.drawText(textBox, Qt::AlignVCenter | Qt::AlignLeft, text());
    // The icon keeps kPadX from the right edge and is centred vertically. At the hinted height of
    // 44, its top is at 8.
    const QRectF iconBox(width() - kPadX - kIcon, (height() - kIcon) / 2.0, kIcon, kIcon);
    kit::ui::paintIcon(p, iconBox, kit::ui::Icon::SkipNext, kIcon, ink);
}

}  // namespace vod_player
