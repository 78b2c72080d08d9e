/*
 * Lays out one video surface child in the picture box, sets mpv's fit options, and ties keep-awake
 * and pausing to its top window. The constructor holds the player's opens before creating an
 * OpenGL or software surface by platform; the surface itself then reports its output ready. The
 * surface stays blank until the player's last open has started, and is released straight from
 * aboutToDispose so its render context goes before the core. The window is found when the view is
 * shown and watched with an event filter.
 */
#include "kit/playback/video_view.h"

#include <QEvent>
#include <QGuiApplication>
#include <QPainter>

#include "kit/playback/aspect_box.h"
#include "kit/playback/media_library.h"
#include "kit/playback/player.h"
#include "kit/playback/video_surfaces.h"

namespace kit::playback {

namespace {

// The offscreen and minimal platforms have no OpenGL.
bool openGlAvailable() {
    const QString platform = QGuiApplication::platformName();
    return platform != QLatin1String("offscreen") && platform != QLatin1String("minimal");
}

void setCoreOption(mpv_handle* core, const char* name, const char* value) {
    // Asynchronous with reply id 0; MPV_FORMAT_STRING takes a pointer to the char pointer, hence
    // &value.
    mpv().set_property_async(core, 0, name, MPV_FORMAT_STRING, &value);
}

}  // namespace

VideoView::VideoView(Player* player, QWidget* parent) : QWidget(parent), _player(player) {
    setAttribute(Qt::WA_OpaquePaintEvent);
    // Without a player or core no surface is made: the view paints black and every surface call is
    // skipped.
    if (player == nullptr || player->core() == nullptr) return;
    // Held before the surface exists, so an open made meanwhile waits until the surface reports
    // its output ready.
    player->holdOpensForVideo();
    auto onFrame = [this] { emit frameRendered(); };
    if (openGlAvailable()) {
        _surface = new detail::OpenGlSurface(player, onFrame, this);
    } else {
        _surface = new detail::SoftwareSurface(player, onFrame, this);
    }
    QWidget* surface = _surface->widget();
    surface->setFocusPolicy(Qt::NoFocus);
    // Mouse events go to what lies under the view (gesture layers).
    surface->setAttribute(Qt::WA_TransparentForMouseEvents);
    // Direct, so the render context is freed inside dispose() before the core is destroyed, not in
    // a later event.
    connect(player, &Player::aboutToDispose, this, &VideoView::releaseSurface,
            Qt::DirectConnection);
    connect(player, &Player::playingChanged, this, &VideoView::updateKeepAwake);
    // Only the last open's picture shows: black from an open until its
    // stream has begun, and after it failed or closed.
    _surface->setBlank(!player->isStarted());
    connect(player, &Player::startedChanged, this,
            [this](bool started) { _surface->setBlank(!started); });
    applyFit();
    layoutSurface();
}

VideoView::~VideoView() {
    releaseSurface();
}

void VideoView::releaseSurface() {
    if (_surface != nullptr) _surface->release();
    // Also drops the keep-awake request, since nothing shows once the surface is gone.
    _keepAwake.set(false);
}

void VideoView::setFit(Fit fit) {
    if (fit == _fit) return;
    _fit = fit;
    applyFit();
}

void VideoView::applyFit() {
    if (_player == nullptr || _player->core() == nullptr) return;
    mpv_handle* core = _player->core();
    // Contain keeps the aspect with no panscan; Fill drops the aspect.
    setCoreOption(core, "keepaspect", _fit == Fit::Fill ? "no" : "yes");
    // Cover keeps the aspect with panscan 1.0, so the picture is scaled up to cover the box and
    // its overflow is cut.
    setCoreOption(core, "panscan", _fit == Fit::Cover ? "1.0" : "0.0");
}

void VideoView::setAspectBox(std::optional<double> ratio) {
    _aspectRatio = ratio;
    layoutSurface();
}

QRect VideoView::pictureBox() const {
    if (!_aspectRatio) return rect();
    // Following setAspectBox: a 1000×500 view with 16/9 gets a box about 889×500, centred at about
    // x 56.
    return kit::playback::aspectBox(QSizeF(size()), *_aspectRatio).toRect();
}

void VideoView::layoutSurface() {
    if (_surface == nullptr) return;
    const QRect box = pictureBox();
    _surface->widget()->setGeometry(box);
    // An empty box, from a view of no size, hides the surface; the update repaints the black
    // surround.
    _surface->widget()->setVisible(!box.isEmpty());
    update();
}

bool VideoView::usesOpenGL() const {
    return _surface != nullptr && _surface->usesOpenGL();
}

QImage VideoView::grabFrame() {
    return _surface != nullptr ? _surface->frame() : QImage();
}

QCoro::Task<void> VideoView::setFullScreen(bool on) {
    auto request = platform::setFullScreen(on);
    co_await std::move(request);
}

QCoro::Task<bool> VideoView::isFullScreen() {
    auto request = platform::isFullScreen();
    const bool answer = co_await std::move(request);
    co_return answer;
}

void VideoView::paintEvent(QPaintEvent*) {
    QPainter(this).fillRect(rect(), Qt::black);
}

void VideoView::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    layoutSurface();
}

void VideoView::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    watchWindow();
    updateKeepAwake();
}

void VideoView::watchWindow() {
    // The window is known once the view is shown inside it (a page is
    // built first and put into the window later).
    QWidget* top = window();
    // Same window as before: nothing to do, so repeated shows do not install the filter twice.
    if (top == _window) return;
    // A view moved to another window stops watching the old one.
    if (_window != nullptr) _window->removeEventFilter(this);
    _window = top;
    _window->installEventFilter(this);
}

bool VideoView::eventFilter(QObject* watched, QEvent* event) {
    if (watched == _window) {
        // Minimising arrives as a state change and hiding as Hide; both pause the player and
        // refresh keep-awake.
        const bool minimised = event->type() == QEvent::WindowStateChange && _window->isMinimized();
        if (minimised || event->type() == QEvent::Hide) {
            if (_player != nullptr) _player->pause();
            updateKeepAwake();
        }
    }
    // The base answer is returned, so the window's events are never consumed here.
    return QWidget::eventFilter(watched, event);
}

void VideoView::updateKeepAwake() {
    // Until the view is first shown _window is null and the screen is not kept awake.
    const bool onScreen = _window != nullptr && _window->isVisible() && !_window->isMinimized();
    _keepAwake.set(_player != nullptr && _player->isPlaying() && onScreen);
}

}  // namespace kit::playback
