#pragma once

// The bars of the large players' control layer: a panel over the video with
// a dark gradient that fades away from the edge it sits on. Taps on a bar's
// empty parts reach the video's gestures beneath.

#include <QWidget>

namespace player {

class GradientBar : public QWidget {
public:
    enum class Edge { Top, Bottom };

    GradientBar(Edge edge, QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;

private:
    Edge _edge;
};

}  // namespace player
