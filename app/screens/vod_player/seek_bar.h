#pragma once

// The seek bar of the on-demand player: one focus stop ("VodSeekBar") that
// draws its model's value on a track. A press, drag and release of the
// pointer seeks to where it ends; keys are the hosting screen's (its key
// handler hands the seek keys to the model). Losing the focus ends a key
// scrub.

#include "kit/ui/focusable_control.h"

namespace vod_player {

class SeekScrubber;

class SeekBar : public kit::ui::FocusableControl {
    Q_OBJECT

public:
    // Leaves room around the track for the focus ring and the thumb.
    static constexpr int kHeight = 40;
    static constexpr int kTrackInset = 20;

    SeekBar(SeekScrubber* model, QWidget* parent = nullptr);

    SeekScrubber* model() const { return _model; }
    // The value in seconds at an x of the bar, within the model's range.
    double valueAt(qreal x) const;
    // The x of a value.
    qreal xOf(double seconds) const;

    QSize sizeHint() const override { return {400, kHeight}; }
    QSize minimumSizeHint() const override { return {120, kHeight}; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    QRectF trackRect() const;

    SeekScrubber* _model;
    bool _dragging = false;
};

}  // namespace vod_player
