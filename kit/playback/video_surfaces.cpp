/*
 * Connects mpv's render API to Qt widgets in two ways. RenderContext owns one mpv render context
 * and turns mpv's redraw requests, which come from mpv's own threads, into at most one queued call
 * on the receiver's thread; that call asks takeNewFrame whether a picture is due. SoftwareSurface
 * makes its context in its constructor, renders into an aligned buffer wrapped by a QImage and
 * paints that image. OpenGlSurface makes its context in initializeGL, once its GL context exists,
 * and renders into the widget's framebuffer in paintGL. Both call videoOutputReady after trying,
 * whether or not creation worked, and both keep taking frames while blank.
 */
#include "kit/playback/video_surfaces.h"

#include <mpv/render_gl.h>

#include <QMetaObject>
#include <QOpenGLContext>
#include <QOpenGLFunctions>
#include <QPainter>
#include <cstdlib>

#include "kit/log/log.h"
#include "kit/playback/media_library.h"
#include "kit/playback/player.h"

namespace kit::playback::detail {

namespace {

const kit::Log videoSurfacesLog("video");

// Resolves OpenGL function names for mpv through the Qt context current on the calling thread;
// null when none is current.
void* procAddress(void*, const char* name) {
    QOpenGLContext* context = QOpenGLContext::currentContext();
    return context ? reinterpret_cast<void*>(context->getProcAddress(name)) : nullptr;
}

// Takes mpv's due frame without drawing it.
void skipFrame(mpv_render_context* context) {
    if (context == nullptr) return;
    // SKIP_RENDERING makes mpv consume the due frame without drawing, so its video output, which
    // waits for each frame, keeps going while the surface shows black; a null context is ignored,
    // so callers need not check.
    int skip = 1;
    mpv_render_param params[] = {
        {MPV_RENDER_PARAM_SKIP_RENDERING, &skip},
        {MPV_RENDER_PARAM_INVALID, nullptr},
    };
    mpv().render_context_render(context, params);
}

}  // namespace

RenderContext::RenderContext(QObject* receiver, std::function<void()> onUpdate)
    : _receiver(receiver), _onUpdate(std::move(onUpdate)) {}

bool RenderContext::create(mpv_handle* core, mpv_render_param* params) {
    // A second create reports the existing context without touching mpv; a null core gives false.
    if (core == nullptr || _context != nullptr) return _context != nullptr;
    if (mpv().render_context_create(&_context, core, params) < 0) {
        // Reset so a failed creation leaves get() null and a later create can try again.
        _context = nullptr;
        return false;
    }
    // Hooked only once creation worked; this object is the callback's data, so it must outlive the
    // context, which the destructor's free() ensures.
    mpv().render_context_set_update_callback(_context, &RenderContext::updateRequested, this);
    return true;
}

void RenderContext::free() {
    if (_context == nullptr) return;
    // Unhooked first: mpv serialises this against a running callback.
    mpv().render_context_set_update_callback(_context, nullptr, nullptr);
    mpv().render_context_free(_context);
    _context = nullptr;
}

bool RenderContext::takeNewFrame() {
    // Cleared before asking mpv, so a redraw request arriving during the update queues a fresh
    // call instead of merging into the one already running.
    _queued.store(false);
    if (_context == nullptr) return false;
    // render_context_update returns flags; only the FRAME bit means a new picture is due.
    return (mpv().render_context_update(_context) & MPV_RENDER_UPDATE_FRAME) != 0;
}

void RenderContext::updateRequested(void* self) {
    auto* context = static_cast<RenderContext*>(self);
    // exchange returns the old flag: when a call is already queued this request merges into it,
    // until takeNewFrame clears the flag.
    if (context->_queued.exchange(true)) return;
    // This runs on mpv's thread, so onUpdate is posted to the receiver's thread rather than called
    // here.
    QMetaObject::invokeMethod(context->_receiver, context->_onUpdate, Qt::QueuedConnection);
}

SoftwareSurface::SoftwareSurface(Player* player, std::function<void()> onFrame, QWidget* parent)
    : QWidget(parent), _onFrame(std::move(onFrame)), _context(this, [this] {
          // No new frame since the last call: nothing to draw or take.
          if (!_context.takeNewFrame()) return;
          // While blank the frame is taken and dropped so mpv is not held up; otherwise it is
          // drawn into the image.
          if (_blank) {
              skipFrame(_context.get());
          } else {
              render();
          }
      }) {
    setAttribute(Qt::WA_OpaquePaintEvent);
    // A writable array because mpv_render_param holds a non-const pointer.
    char api[] = MPV_RENDER_API_TYPE_SW;
    mpv_render_param params[] = {{MPV_RENDER_PARAM_API_TYPE, api},
                                 {MPV_RENDER_PARAM_INVALID, nullptr}};
    if (!_context.create(player->core(), params)) {
        videoSurfacesLog.warning(QStringLiteral("no software video output"));
    }
    // Called whatever create returned, so opens held for video go ahead even without a software
    // output.
    player->videoOutputReady();
}

void SoftwareSurface::release() {
    _context.free();
}

QImage SoftwareSurface::frame() {
    // Unblanked, or before any render, the image itself is returned; blank gives black of the same
    // size and format, leaving the buffer's last picture for when it shows again.
    if (!_blank || _image.isNull()) return _image;
    QImage black(_image.size(), _image.format());
    black.fill(Qt::black);
    return black;
}

void SoftwareSurface::setBlank(bool blank) {
    if (blank == _blank) return;
    _blank = blank;
    if (_blank) {
        update();
    } else {
        render();
    }
}

void SoftwareSurface::render() {
    if (_context.get() == nullptr) return;
    // Rendered in device pixels: a 400×300 widget at ratio 2 renders 800×600.
    const QSize size = this->size() * devicePixelRatioF();
    if (size.isEmpty()) return;
    // mpv wants the rows 64-byte aligned.
    const size_t stride = (static_cast<size_t>(size.width()) * 4 + 63) / 64 * 64;
    // The buffer is replaced only when the size changes; the QImage only wraps _pixels without
    // copying, so it is rebuilt right after the buffer is.
    if (_image.size() != size) {
        _pixels.reset(static_cast<uchar*>(std::aligned_alloc(64, stride * size.height())));
        _image = QImage(_pixels.get(), size.width(), size.height(), static_cast<qsizetype>(stride),
                        QImage::Format_RGB32);
        // Black until mpv's first render fills it.
        _image.fill(Qt::black);
    }
    int dimensions[2] = {size.width(), size.height()};
    char format[] = "bgr0";  // QImage::Format_RGB32 in memory on little-endian machines
    size_t rowBytes = stride;
    mpv_render_param params[] = {
        {MPV_RENDER_PARAM_SW_SIZE, dimensions},  {MPV_RENDER_PARAM_SW_FORMAT, format},
        {MPV_RENDER_PARAM_SW_STRIDE, &rowBytes}, {MPV_RENDER_PARAM_SW_POINTER, _pixels.get()},
        {MPV_RENDER_PARAM_INVALID, nullptr},
    };
    // On a failed render the old picture stays and no frame is reported.
    if (mpv().render_context_render(_context.get(), params) < 0) return;
    // Schedules a repaint of the new image, then tells the view a frame was drawn.
    update();
    _onFrame();
}

void SoftwareSurface::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    // Before the first render or while blank the widget shows plain black.
    if (_image.isNull() || _blank) {
        painter.fillRect(rect(), Qt::black);
        return;
    }
    painter.drawImage(rect(), _image);
}

void SoftwareSurface::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // The buffer follows the widget's size, so a resize re-renders at once; while blank,
    // setBlank(false) renders at the new size.
    if (!_blank) render();
}

OpenGlSurface::OpenGlSurface(Player* player, std::function<void()> onFrame, QWidget* parent)
    : QOpenGLWidget(parent), _player(player), _onFrame(std::move(onFrame)), _context(this, [this] {
          // Only marks a frame due: drawing waits for paintGL, where the GL context is current,
          // and update() repaints even when no new frame came.
          if (_context.takeNewFrame()) _frameDue = true;
          update();
      }) {}

OpenGlSurface::~OpenGlSurface() {
    // Frees the render context while the widget's GL context still exists.
    release();
    // QOpenGLWidget's destructor destroys the context, whose aboutToBeDestroyed
    // would otherwise reach release() on this half-destroyed surface.
    if (context()) disconnect(context(), nullptr, this, nullptr);
}

void OpenGlSurface::initializeGL() {
    // The context goes with the window (a re-parented widget gets a new one):
    // the render context must go first.
    connect(context(), &QOpenGLContext::aboutToBeDestroyed, this, &OpenGlSurface::release,
            Qt::ConnectionType(Qt::DirectConnection | Qt::UniqueConnection));
    // Without a live player core no render context is made and videoOutputReady is not called.
    if (_player == nullptr || _player->core() == nullptr) return;
    char api[] = MPV_RENDER_API_TYPE_OPENGL;
    // mpv looks up GL functions through procAddress while creating the context; no extra data is
    // passed to it.
    mpv_opengl_init_params init{&procAddress, nullptr};
    mpv_render_param params[] = {
        {MPV_RENDER_PARAM_API_TYPE, api},
        {MPV_RENDER_PARAM_OPENGL_INIT_PARAMS, &init},
        {MPV_RENDER_PARAM_INVALID, nullptr},
    };
    if (!_context.create(_player->core(), params)) {
        videoSurfacesLog.warning(QStringLiteral("no OpenGL video output"));
    }
    // initializeGL runs again with each new GL context, so a re-parented surface recreates the
    // render context that release freed.
    _player->videoOutputReady();
}

void OpenGlSurface::paintGL() {
    // With no context or while blank, any due frame is still taken and the framebuffer is cleared
    // to black.
    if (_context.get() == nullptr || _blank) {
        skipFrame(_context.get());
        _frameDue = false;
        context()->functions()->glClearColor(0, 0, 0, 1);
        context()->functions()->glClear(GL_COLOR_BUFFER_BIT);
        return;
    }
    const qreal ratio = devicePixelRatioF();
    // mpv draws into Qt's own framebuffer object at device-pixel size; 0 leaves the internal
    // format unstated.
    mpv_opengl_fbo fbo{static_cast<int>(defaultFramebufferObject()),
                       static_cast<int>(width() * ratio), static_cast<int>(height() * ratio), 0};
    // Flipped vertically, as rendering into a window's framebuffer needs.
    int flipY = 1;
    mpv_render_param params[] = {
        {MPV_RENDER_PARAM_OPENGL_FBO, &fbo},
        {MPV_RENDER_PARAM_FLIP_Y, &flipY},
        {MPV_RENDER_PARAM_INVALID, nullptr},
    };
    mpv().render_context_render(_context.get(), params);
    // A repaint without a new frame, such as after a resize, draws again but reports nothing.
    if (_frameDue) {
        _frameDue = false;
        _onFrame();
    }
}

void OpenGlSurface::setBlank(bool blank) {
    if (blank == _blank) return;
    _blank = blank;
    // The current frame is news once it shows again.
    _frameDue = !blank;
    update();
}

void OpenGlSurface::release() {
    if (_context.get() == nullptr) return;
    // The GL context is made current so mpv can delete its GL objects; when that context is gone
    // the render context is freed without one.
    const bool current = context() != nullptr && context()->isValid();
    if (current) makeCurrent();
    _context.free();
    if (current) doneCurrent();
}

}  // namespace kit::playback::detail
