#pragma once

// The focused or hovered look: a glow around the control and a scale about
// its centre, both driven by a highlight progress from 0 (rest) to 1
// (highlighted) that animates over the control's stated time.
//
// The scale and the shadows are applied at paint time by a graphics effect
// on the control itself: the control keeps its geometry, so neighbours never
// move, and the enlarged control and its glow are drawn over the space
// around it. A parent widget clips its children, so the parent must leave
// that room (margins) where the glow should show; a highlighted control
// raises itself above its siblings.

#include <QColor>
#include <QEasingCurve>
#include <QGraphicsEffect>
#include <QList>
#include <QObject>
#include <QPointF>
#include <QVariantAnimation>

class QPainter;
class QRectF;

namespace kit::ui {

// A box shadow: the control's shape grown by `spread`, moved by `offset` and
// blurred by `blur` (the blur radius of a box shadow, sigma = 0.577 blur + 0.5).
struct Shadow {
    QColor color;
    qreal blur = 0;
    qreal spread = 0;
    QPointF offset;
};

struct FocusLook {
    // Scale about the centre when fully highlighted (1: none).
    qreal scale = 1.0;
    int durationMs = 150;
    QEasingCurve curve = QEasingCurve::Linear;
    // The shape the shadows follow: a rounded rectangle, or a circle (an
    // ellipse filling the control) when `round` is set.
    qreal cornerRadius = 0;
    bool round = false;
    // Shown in proportion to the progress, and to one minus the progress.
    QList<Shadow> highlightShadows;
    QList<Shadow> restShadows;

    bool overflows() const {
        return scale != 1.0 || !highlightShadows.isEmpty() || !restShadows.isEmpty();
    }
};

// The progress of one control's highlight. Each change of the target runs
// the whole duration from the current value, like an implicit animation.
class HighlightAnimation : public QObject {
    Q_OBJECT

public:
    explicit HighlightAnimation(QObject* parent = nullptr);

    void setDuration(int ms, const QEasingCurve& curve);
    void setTarget(bool highlighted);
    bool target() const { return _target; }
    qreal progress() const { return _progress; }

signals:
    void progressChanged(qreal progress);

private:
    QVariantAnimation _animation;
    bool _target = false;
    qreal _progress = 0;
};

// Draws the look's shadows and the scaled control. Installed by
// FocusableControl; usable on any widget that drives setProgress.
class FocusLookEffect : public QGraphicsEffect {
    Q_OBJECT

public:
    explicit FocusLookEffect(QObject* parent = nullptr);

    void setLook(const FocusLook& look);
    void setProgress(qreal progress);
    qreal progress() const { return _progress; }
    qreal currentScale() const;

    QRectF boundingRectFor(const QRectF& sourceRect) const override;

protected:
    void draw(QPainter* painter) override;

private:
    void drawShadows(QPainter* painter, const QList<Shadow>& shadows, const QRectF& box,
                     qreal opacity);

    FocusLook _look;
    qreal _progress = 0;
};

// Paint helpers for the control's own painting.
QColor lerpColor(const QColor& from, const QColor& to, qreal t);
qreal lerp(qreal from, qreal to, qreal t);
// A colour at an opacity between 0 and 1 (the Parts' "cyan at 22 %").
QColor withOpacity(const QColor& color, qreal opacity);

// A filled rounded box whose border of the given width lies inside `rect`.
void paintBox(QPainter& painter, const QRectF& rect, qreal cornerRadius, const QBrush& fill,
              const QColor& border, qreal borderWidth);

}  // namespace kit::ui
