#pragma once

// The screen lock of the large players: a transparent layer over the video
// that takes every pointer event, and in its centre, while asked to, the
// Unlock button on a dark disc.

#include <QWidget>

namespace player {

class FocusedIconButton;

class LockLayer : public QWidget {
    Q_OBJECT

public:
    LockLayer(const QString& unlockLabel, QWidget* parent = nullptr);

    FocusedIconButton* unlockButton() const { return _unlock; }
    void setUnlockShown(bool shown);
    bool isUnlockShown() const { return _unlockShown; }

signals:
    void tapped();

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    FocusedIconButton* _unlock;
    bool _unlockShown = false;
};

}  // namespace player
