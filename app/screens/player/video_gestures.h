#pragma once

// Taps and vertical drags on the video of a player screen. Installed on the
// widget that receives the pointer events no control above the video took:
// a press and release without movement is a tap; once the pointer has moved
// a few pixels up or down it is a vertical drag, reported step by step.

#include <QObject>
#include <QPointF>
#include <QSizeF>

class QWidget;

namespace player {

class VideoGestures : public QObject {
    Q_OBJECT

public:
    // Movement that still counts as a tap.
    static constexpr qreal kSlop = 8;

    explicit VideoGestures(QWidget* layer);

signals:
    void tapped();
    // dy: movement since the last report, positive downwards; position in
    // the layer; layer: its size, a side that is not positive taken as 1.
    void verticalDragged(qreal dy, QPointF position, QSizeF layer);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget* _layer;
    bool _pressed = false;
    bool _dragging = false;
    QPointF _pressAt;
    QPointF _last;
};

}  // namespace player
