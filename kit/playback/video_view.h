#pragma once

#include <QCoroTask>
#include <QImage>
#include <QPointer>
#include <QWidget>
#include <memory>
#include <optional>

#include "kit/playback/platform_channels.h"

namespace kit::playback {

class Player;
namespace detail {
class VideoSurface;
}

// Shows a player's picture through mpv's render API: OpenGL in a
// QOpenGLWidget on a display, a software render on the offscreen platform
// (which has no OpenGL), where tests read the pixels. Black around the
// picture, no controls of its own.
//
// While its player plays it keeps the screen awake (video-surface channel);
// it pauses the player when the window is minimised or hidden, never when it
// only loses focus, and does not resume by itself.
//
//   auto* view = new VideoView(player, layer);
//   view->setFit(VideoView::Fit::Cover);          // "Fill / Zoom"
//   view->setAspectBox(16.0 / 9.0);                // "16:9": a box, picture stretched
//   view->setFit(VideoView::Fit::Fill);
class VideoView : public QWidget {
    Q_OBJECT
public:
    enum class Fit {
        Contain,  // the whole picture, letterboxed
        Fill,     // stretched to the box
        Cover,    // scaled to cover the box, overflow cut off
    };

    explicit VideoView(Player* player, QWidget* parent = nullptr);
    ~VideoView() override;

    Fit fit() const { return _fit; }
    void setFit(Fit fit);

    // Draws the picture in the largest box of this width-to-height ratio,
    // centred in the view; nothing: the whole view.
    void setAspectBox(std::optional<double> ratio);
    std::optional<double> aspectBox() const { return _aspectRatio; }
    // Where the picture's box lies in the view (empty for a view of no size).
    QRect pictureBox() const;

    bool usesOpenGL() const;
    // The last frame as drawn in the picture box.
    QImage grabFrame();
    bool keepsScreenAwake() const { return _keepAwake.isOn(); }

    // Native full screen of the window, through the window-manager channel.
    // Throw tavrin::runtime::ChannelError when the host does not answer.
    QCoro::Task<void> setFullScreen(bool on);
    QCoro::Task<bool> isFullScreen();

signals:
    // A new frame of the player's stream has been drawn.
    void frameRendered();

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void applyFit();
    void layoutSurface();
    void watchWindow();
    void updateKeepAwake();
    void releaseSurface();

    QPointer<Player> _player;
    // A child widget; none without a player.
    detail::VideoSurface* _surface = nullptr;
    Fit _fit = Fit::Contain;
    std::optional<double> _aspectRatio;
    QPointer<QWidget> _window;
    platform::KeepAwakeRequest _keepAwake;
};

}  // namespace kit::playback
