#pragma once

#include <QRect>
#include <QVariantAnimation>
#include <QWidget>

// A backdrop for a full page: a dark diagonal gradient and, in the middle, a
// cyan glow that slowly grows and brightens and then fades back, for ever.
// Lies under the page's content and takes no input.
class AmbientBackdrop : public QWidget {
    Q_OBJECT

public:
    explicit AmbientBackdrop(QWidget* parent = nullptr);

    // The glow's phase (0..1, eased).
    qreal phase() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QRectF glowRect() const;
    void phaseChanged();

    QVariantAnimation _breathing;
    QRect _paintedGlow;
    int _glowKey = -1;
};
