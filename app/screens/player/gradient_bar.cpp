/*
 * Fills the bar with black that fades from alpha 204 at its own edge to clear at the far side.
 * Mouse events are ignored, so Qt propagates them to the parent instead of stopping here.
 */
#include "app/screens/player/gradient_bar.h"

#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>

namespace player {

GradientBar::GradientBar(Edge edge, QWidget* parent) : QWidget(parent), _edge(edge) {}

void GradientBar::paintEvent(QPaintEvent*) {
    QPainter p(this);
    const bool fromTop = _edge == Edge::Top;
    // For Bottom the gradient runs from height() up to 0, so the dark end sits on the bottom edge.
    QLinearGradient g(0, fromTop ? 0 : height(), 0, fromTop ? height() : 0);
    g.setColorAt(0, QColor(0, 0, 0, 204));
    g.setColorAt(1, QColor(0, 0, 0, 0));
    p.fillRect(rect(), g);
}

void GradientBar::mousePressEvent(QMouseEvent* event) {
    event->ignore();
}

void GradientBar::mouseReleaseEvent(QMouseEvent* event) {
    event->ignore();
}

void GradientBar::mouseMoveEvent(QMouseEvent* event) {
    event->ignore();
}

}  // namespace player
