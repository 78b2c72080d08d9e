#pragma once

// The two ways a video view draws: OpenGL, or software into an image.

#include <QImage>
#include <QOpenGLWidget>
#include <QPointer>
#include <QWidget>
#include <atomic>
#include <functional>
#include <memory>

struct mpv_render_context;
struct mpv_render_param;
struct mpv_handle;

namespace kit::playback {

class Player;

namespace detail {

// One mpv render context. mpv asks for a redraw from its own threads; the
// request reaches onUpdate on the UI thread, at most one queued at a time.
class RenderContext {
public:
    RenderContext(QObject* receiver, std::function<void()> onUpdate);
    ~RenderContext() { free(); }

    bool create(mpv_handle* core, mpv_render_param* params);
    // Must run before the core is destroyed (libmpv aborts otherwise).
    void free();
    mpv_render_context* get() const { return _context; }
    // What changed since the last call; true when a new frame is due.
    bool takeNewFrame();

private:
    static void updateRequested(void* self);

    QObject* _receiver;
    std::function<void()> _onUpdate;
    mpv_render_context* _context = nullptr;
    std::atomic<bool> _queued{false};
};

// What the view asks of its surface, whichever way it draws. The surface is
// a child widget of the view.
class VideoSurface {
public:
    virtual ~VideoSurface() = default;
    virtual QWidget* widget() = 0;
    virtual bool usesOpenGL() const = 0;
    // Frees the render context; must run before the player's core goes.
    virtual void release() = 0;
    // The last frame drawn.
    virtual QImage frame() = 0;
    // Blank: black, while mpv's frames are still taken (its video output
    // waits for each one). Unblanked, the current frame is drawn at once.
    virtual void setBlank(bool blank) = 0;
};

class SoftwareSurface : public QWidget, public VideoSurface {
public:
    SoftwareSurface(Player* player, std::function<void()> onFrame, QWidget* parent);
    QWidget* widget() override { return this; }
    bool usesOpenGL() const override { return false; }
    void release() override;
    QImage frame() override;
    void setBlank(bool blank) override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void render();

    std::function<void()> _onFrame;
    RenderContext _context;
    std::unique_ptr<uchar, void (*)(void*)> _pixels{nullptr, std::free};
    QImage _image;
    bool _blank = false;
};

class OpenGlSurface : public QOpenGLWidget, public VideoSurface {
public:
    OpenGlSurface(Player* player, std::function<void()> onFrame, QWidget* parent);
    ~OpenGlSurface() override;
    QWidget* widget() override { return this; }
    bool usesOpenGL() const override { return true; }
    void release() override;
    QImage frame() override { return grabFramebuffer(); }
    void setBlank(bool blank) override;

protected:
    void initializeGL() override;
    void paintGL() override;

private:
    QPointer<Player> _player;
    std::function<void()> _onFrame;
    RenderContext _context;
    bool _frameDue = false;
    bool _blank = false;
};

}  // namespace detail
}  // namespace kit::playback
