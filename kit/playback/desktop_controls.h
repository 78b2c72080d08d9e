#pragma once

// The standard desktop controls of a video view: at the bottom, play and
// pause, the position, a seek bar, the duration, the volume (mute and a
// slider) and the full-screen toggle; above them, an optional bar of the
// page's own (a Back button and a title). They cover the view, hide 3 s after
// the last pointer movement or key, and come back on either.
//
//   auto* view = new kit::playback::VideoView(player, page);
//   auto* controls = new kit::playback::DesktopControls(player, view, page);
//   controls->setTopBar(backAndTitle);        // hidden in full screen
//
// Keys: the controls are focus stops reached with the arrows; Select, Enter
// or Space activates a button; on the seek bar Left and Right seek 10 s, on
// the volume slider they step 5; the media play/pause keys toggle.

#include <QPointer>
#include <QWidget>

#include "kit/async/clock.h"
#include "kit/ui/focusable_control.h"
#include "kit/ui/icons.h"

class QLabel;

namespace kit::playback {

class Player;
class VideoView;

// A round glyph button of the control bar.
class ControlButton : public kit::ui::FocusableControl {
    Q_OBJECT
public:
    ControlButton(const QString& debugLabel, kit::ui::Icon icon, QWidget* parent = nullptr);
    void setIcon(kit::ui::Icon icon);
    kit::ui::Icon icon() const { return _icon; }
    QSize sizeHint() const override { return {44, 44}; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    kit::ui::Icon _icon;
};

// A horizontal slider of the control bar: the pointer drags it (dragged,
// then released with the value where it ended), Left and Right step it.
class ControlSlider : public kit::ui::FocusableControl {
    Q_OBJECT
public:
    ControlSlider(const QString& debugLabel, QWidget* parent = nullptr);

    void setRange(double maximum);
    double maximum() const { return _maximum; }
    // Ignored while the pointer drags it.
    void setValue(double value);
    double value() const { return _value; }
    bool isDragging() const { return _dragging; }
    double valueAt(qreal x) const;
    qreal xOf(double value) const;

    QSize sizeHint() const override { return {200, 32}; }

signals:
    void dragged(double value);
    void released(double value);
    // Left (-1) or Right (+1) while focused.
    void stepped(int direction);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    QRectF track() const;

    double _maximum = 1;
    double _value = 0;
    bool _dragging = false;
};

class DesktopControls : public QWidget {
    Q_OBJECT

public:
    static constexpr int kHideAfterMs = 3000;
    static constexpr int kSeekStepMs = 10'000;
    static constexpr int kVolumeStep = 5;

    // Covers the view: it follows the view's geometry within their parent.
    DesktopControls(Player* player, VideoView* view, QWidget* parent);

    // Shown above the control bar outside full screen; the controls own it.
    void setTopBar(QWidget* bar);

    bool areShown() const { return _shown; }
    bool isFullScreen() const { return _fullScreen; }
    const kit::Timer& hideTimer() const { return _hideTimer; }
    ControlButton* playPauseButton() const { return _playPause; }
    ControlButton* muteButton() const { return _mute; }
    ControlButton* fullScreenButton() const { return _fullScreenButton; }
    ControlSlider* seekSlider() const { return _seek; }
    ControlSlider* volumeSlider() const { return _volume; }
    QString positionText() const;
    QString durationText() const;

    // "1:05" under an hour, "1:02:03" from one hour.
    static QString timeText(qint64 ms);

signals:
    void fullScreenChanged(bool on);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void setShown(bool shown);
    void wake();
    void layoutBars();
    void showTimes();
    void toggleFullScreen();
    void applyVolume(double volume);

    QPointer<Player> _player;
    QPointer<VideoView> _view;
    QWidget* _bottomBar = nullptr;
    QPointer<QWidget> _topBar;
    ControlButton* _playPause = nullptr;
    ControlButton* _mute = nullptr;
    ControlButton* _fullScreenButton = nullptr;
    ControlSlider* _seek = nullptr;
    ControlSlider* _volume = nullptr;
    QLabel* _position = nullptr;
    QLabel* _duration = nullptr;
    kit::Timer _hideTimer;
    bool _shown = true;
    bool _fullScreen = false;
    bool _switching = false;
    double _volumeBeforeMute = 100;
};

}  // namespace kit::playback
