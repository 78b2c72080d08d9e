#pragma once

// The indeterminate progress mark: an arc that turns and grows and shrinks.

#include <QColor>
#include <QVariantAnimation>
#include <QWidget>

class QPainter;

namespace kit::ui {

// One turn of the arc takes this long.
inline constexpr int spinnerPeriodMs = 1333;

// Draws the arc inside `box` at phase t (0..1 of one period).
void paintSpinnerArc(QPainter& p, const QRectF& box, qreal t, const QColor& color,
                     qreal strokeWidth);

// A fixed-size spinner widget; it animates only while visible, so hidden
// spinners cost no timer ticks. Transparent for the pointer.
class Spinner : public QWidget {
public:
    explicit Spinner(QWidget* parent = nullptr);

    void setColor(const QColor& color);
    void setDiameter(int px);
    void setStrokeWidth(qreal width);

    QColor color() const { return _color; }
    bool isTurning() const { return _turn.state() == QAbstractAnimation::Running; }

protected:
    void paintEvent(QPaintEvent*) override;
    void showEvent(QShowEvent*) override;
    void hideEvent(QHideEvent*) override;

private:
    QVariantAnimation _turn;
    QColor _color;
    qreal _strokeWidth = 2;
};

}  // namespace kit::ui
