/*
 * Covers the video with a layer that accepts every press, release and move, and emits tapped() for
 * each left press. The layer keeps an Unlock button centred on itself. That button and its
 * translucent black disc appear only while setUnlockShown(true) is in force.
 */
#include "app/screens/player/lock_layer.h"

#include <QMouseEvent>
#include <QPainter>

#include "app/screens/player/focused_icon_button.h"
#include "kit/ui/focus_look.h"

namespace player {

LockLayer::LockLayer(const QString& unlockLabel, QWidget* parent)
    : QWidget(parent),
      _unlock(new FocusedIconButton(unlockLabel,
                                    {.icon = kit::ui::Icon::LockOpen,
                                     .iconSize = 48,
                                     .padding = QMargins(20, 20, 20, 20),
                                     .color = Qt::white},
                                    this)) {
    setObjectName(QStringLiteral("LockLayer"));
    // Hidden from the start to match _unlockShown's initial false.
    _unlock->hide();
}

void LockLayer::setUnlockShown(bool shown) {
    // Setting the same value again neither toggles the button nor repaints.
    if (_unlockShown == shown) return;
    _unlockShown = shown;
    _unlock->setVisible(shown);
    // The repaint is needed because the disc is drawn by this layer, not by the button.
    update();
}

void LockLayer::mousePressEvent(QMouseEvent* event) {
    // Accepting stops the event from propagating to the parent, so nothing behind reacts while
    // locked.
    event->accept();
    if (event->button() == Qt::LeftButton) emit tapped();
}

void LockLayer::mouseReleaseEvent(QMouseEvent* event) {
    event->accept();
}

void LockLayer::mouseMoveEvent(QMouseEvent* event) {
    event->accept();
}

void LockLayer::resizeEvent(QResizeEvent*) {
    const QSize size = _unlock->sizeHint();
    // Re-centred on every resize. With this style the hint is 48 + 2*8 + 20 + 20 = 104 square, so
    // in a 1000x600 layer it sits at (448, 248).
    _unlock->setGeometry(
        QRect(QPoint((width() - size.width()) / 2, (height() - size.height()) / 2), size));
}

void LockLayer::paintEvent(QPaintEvent*) {
    if (!_unlockShown) return;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(kit::ui::withOpacity(Qt::black, 0.54));
    // The disc uses the button's own square, so it lies directly behind the button's round focus
    // ring.
    p.drawEllipse(QRectF(_unlock->geometry()));
}

}  // namespace player
