/*
 * Draws and drives the on-demand seek bar from a SeekScrubber model. The model's changed signal
 * repaints it. A pointer press, move and release map x to seconds through trackRect and call
 * startDrag, dragTo and endDrag in that order. Losing the focus within passes focusLost to the
 * model. The thumb and both track halves are drawn at the model's value and grow with the focus
 * highlight.
 */
#include "app/screens/vod_player/seek_bar.h"

#include <QMouseEvent>
#include <QPainter>
#include <algorithm>

#include "app/screens/vod_player/seek_scrubber.h"
#include "kit/ui/theme.h"

namespace vod_player {

namespace {}  // namespace

SeekBar::SeekBar(SeekScrubber* model, QWidget* parent)
    : FocusableControl(QStringLiteral("VodSeekBar"), parent), _model(model) {
    setActivationSet(std::nullopt);
    setHighlightSource(kit::ui::HighlightSource::FocusOnly);
    kit::ui::FocusLook look;
    look.durationMs = 140;
    look.cornerRadius = 16;
    look.highlightShadows = {
        {kit::ui::withOpacity(kit::ui::theme::focusCyanColour, 0.35), 10, 0.5, {}}};
    setFocusLook(look);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    connect(model, &SeekScrubber::changed, this, qOverload<>(&QWidget::update));
    // Focus leaving the bar and its children ends any key scrub with its seek, before the repaint.
    connect(this, &FocusableControl::focusWithinChanged, this, [this](bool focused) {
        if (!focused) _model->focusLost();
        update();
    });
}

QRectF SeekBar::trackRect() const {
    // The track is a zero-height line through the middle, inset kTrackInset on each side. Its
    // width never drops below 1, so valueAt never divides by zero. Example: a bar 400 wide gives a
    // track from 20 to 380.
    return QRectF(kTrackInset, height() / 2.0, std::max(1, width() - 2 * kTrackInset), 0);
}

double SeekBar::valueAt(qreal x) const {
    const QRectF track = trackRect();
    // x is clamped to the track. With the track at 20..380 and a maximum of 600 s, x 200 gives
    // 0.5, which is 300 s; any x left of 20 gives 0.
    const double fraction = std::clamp((x - track.left()) / track.width(), 0.0, 1.0);
    return fraction * _model->maximum();
}

qreal SeekBar::xOf(double seconds) const {
    const QRectF track = trackRect();
    // maximum() is at least 1, so there is no division by zero. Example: 300 s of 600 on the track
    // 20..380 gives x 200.
    return track.left() + track.width() * std::clamp(seconds / _model->maximum(), 0.0, 1.0);
}

void SeekBar::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const qreal t = highlightProgress();
    // The focus ring and its faint fill are drawn only while highlighted, and fade in with t.
    if (t > 0) {
        const QRectF ring = QRectF(rect()).adjusted(1, 1, -1, -1);
        p.setPen(QPen(kit::ui::withOpacity(kit::ui::theme::focusCyanColour, t), 2));
        p.setBrush(kit::ui::withOpacity(kit::ui::theme::focusCyanColour, 0.08 * t));
        p.drawRoundedRect(ring, 16, 16);
    }
    const QRectF track = trackRect();
    const qreal thickness = 4 + t;
    const qreal thumb = 8 + 1.5 * t;
    const qreal x = xOf(_model->value());
    const QColor active =
        kit::ui::lerpColor(kit::ui::theme::accentCyanColour, kit::ui::theme::focusCyanColour, t);
    p.setPen(QPen(kit::ui::withOpacity(Qt::white, 0.24), thickness, Qt::SolidLine, Qt::RoundCap));
    // The unplayed part is drawn in dim white from the thumb to the right end. The played part
    // follows in the active colour, from the left end to the thumb.
    p.drawLine(QPointF(x, track.top()), track.topRight());
    p.setPen(QPen(active, thickness, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(track.topLeft(), QPointF(x, track.top()));
    p.setPen(Qt::NoPen);
    // The 14-pixel halo marks only a pointer drag; a key scrub does not set _dragging.
    if (_dragging) {
        p.setBrush(kit::ui::withOpacity(active, 0.2));
        p.drawEllipse(QPointF(x, track.top()), 14, 14);
    }
    p.setBrush(active);
    p.drawEllipse(QPointF(x, track.top()), thumb, thumb);
}

void SeekBar::mousePressEvent(QMouseEvent* event) {
    // Only the left button starts a drag. Other buttons are ignored and pass to the parent.
    if (event->button() != Qt::LeftButton) {
        event->ignore();
        return;
    }
    event->accept();
    _dragging = true;
    _model->startDrag();
    // The press itself moves the value to the pressed point, so a click without movement also
    // seeks on release.
    _model->dragTo(valueAt(event->position().x()));
}

void SeekBar::mouseMoveEvent(QMouseEvent* event) {
    if (!_dragging) {
        event->ignore();
        return;
    }
    event->accept();
    _model->dragTo(valueAt(event->position().x()));
}

void SeekBar::mouseReleaseEvent(QMouseEvent* event) {
    // A release counts only for a drag begun here with the left button. endDrag then makes the
    // drag's single seek.
    if (!_dragging || event->button() != Qt::LeftButton) {
        event->ignore();
        return;
    }
    event->accept();
    _dragging = false;
    _model->endDrag(valueAt(event->position().x()));
}

}  // namespace vod_player
