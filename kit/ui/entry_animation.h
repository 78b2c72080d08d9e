#pragma once

// A screen's staggered entry: one controller runs from 0 to 1 once, and each
// wrapped element fades in from transparent while it slides up into place
// over its own interval of that run, with an ease-out cubic curve.
//
//   auto* entry = new kit::ui::EntryAnimation(750, this);
//   layout->addWidget(entry->wrap(topRow, 0.0, 0.55));
//   layout->addWidget(entry->wrap(footer, 0.45, 1.0));
//   entry->start();
//
// The fade and the slide are drawn by a graphics effect on the wrapper, so
// the layout never moves; the effect is removed once the element has fully
// arrived. An element wrapped after the run has ended shows at once.

#include <QEasingCurve>
#include <QGraphicsEffect>
#include <QObject>
#include <QPointer>
#include <QVariantAnimation>

class QWidget;

namespace kit::ui {

class EntryAnimation : public QObject {
    Q_OBJECT

public:
    explicit EntryAnimation(int durationMs, QObject* parent = nullptr);

    void start();
    // The controller's value, 0 at creation and 1 once the run has ended.
    qreal value() const;
    bool hasEnded() const { return _ended; }

    // A wrapper that holds `child` (filling it) and brings it in over the
    // interval begin..end (fractions of the run); slidePx is the start offset
    // below its place.
    QWidget* wrap(QWidget* child, qreal begin, qreal end, qreal slidePx = 18);

    // The progress of an interval at the controller's current value (0..1, eased).
    qreal progressOf(qreal begin, qreal end) const;

signals:
    void valueChanged(qreal value);

private:
    QVariantAnimation _controller;
    QEasingCurve _curve{QEasingCurve::OutCubic};
    bool _ended = false;
};

// Draws its widget faded and moved down by the entry's state.
class EntryEffect : public QGraphicsEffect {
    Q_OBJECT

public:
    EntryEffect(qreal slidePx, QObject* parent = nullptr);

    void setProgress(qreal progress);
    qreal progress() const { return _progress; }

    QRectF boundingRectFor(const QRectF& sourceRect) const override;

protected:
    void draw(QPainter* painter) override;

private:
    qreal _slidePx;
    qreal _progress = 0;
};

}  // namespace kit::ui
