// Channel switching and seeking of the playback layer against a bare libmpv
// handle with the same options and the same OpenGL render API, both drawing
// in a window of the same size on the current display (Xvfb: Mesa llvmpipe).
// The media come from the loopback fake panel: endless MPEG-TS live channels,
// and the timecoded movie with byte ranges.
//
//   zap [--channels N] [--switches S]   open to first rendered frame: the first
//                                       open after start on a line of its own,
//                                       then the median of S switches over N
//                                       channels, ours and bare in turn; the
//                                       process's resident memory after the
//                                       first open and after all; longest UI
//                                       stall of the switches
//   zap --vod [--seeks K]               seek request to the first frame drawn
//                                       at the new position, ours and bare
//
// A frame counts once the core has reported the new file playing (or the new
// position reached): the same rule for both sides.

#include <mpv/client.h>
#include <mpv/render.h>
#include <mpv/render_gl.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QOpenGLContext>
#include <QOpenGLWidget>
#include <QTimer>
#include <algorithm>
#include <clocale>
#include <cmath>
#include <cstdio>
#include <functional>
#include <vector>

#include "kit/playback/player.h"
#include "kit/playback/video_view.h"
#include "tests/support/fake_panel.h"
#include "tests/support/run_task.h"
#include "tests/support/test_media.h"

namespace {

using kit::testing::waitUntil;
using tavrin::testing::FakePanel;

// One clock for both sides' frame times.
QElapsedTimer frameClock;

constexpr int kWidth = 1280;
constexpr int kHeight = 720;

double median(std::vector<double> values) {
    if (values.empty()) return 0;
    std::sort(values.begin(), values.end());
    const std::size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

long residentKb() {
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly)) return 0;
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith("VmRSS:")) return line.mid(6).trimmed().split(' ').first().toLong();
    }
    return 0;
}

// The longest gap between turns of the event loop while it runs.
class StallMeter : public QObject {
public:
    StallMeter() {
        _timer.setInterval(0);
        QObject::connect(&_timer, &QTimer::timeout, this, [this] {
            const qint64 now = _clock.nsecsElapsed();
            if (_last > 0) _longest = std::max(_longest, now - _last);
            _last = now;
        });
    }
    void start() {
        _longest = 0;
        _last = 0;
        _clock.start();
        _timer.start();
    }
    double stopMs() {
        _timer.stop();
        return _longest / 1e6;
    }

private:
    QTimer _timer;
    QElapsedTimer _clock;
    qint64 _last = 0;
    qint64 _longest = 0;
};

// The bare side: one mpv core started as the playback layer starts its own
// (kit/playback/player.cpp), drawn by an OpenGL widget through mpv's render API.
class BareMpv : public QOpenGLWidget {
public:
    BareMpv() {
        std::setlocale(LC_NUMERIC, "C");
        _core = mpv_create();
        const char* settings[][2] = {
            {"config", "no"},        {"load-scripts", "no"},           {"ytdl", "no"},
            {"input-default-bindings", "no"}, {"input-vo-keyboard", "no"}, {"terminal", "no"},
            {"idle", "yes"},         {"keep-open", "no"},              {"vo", "libmpv"},
            {"hwdec", "no"},         {"scale", "bilinear"},            {"dscale", "bilinear"},
            {"cscale", "bilinear"},  {"ao", "null"},              {"video-timing-offset", "0"},
        };
        for (const auto& setting : settings) mpv_set_option_string(_core, setting[0], setting[1]);
        mpv_initialize(_core);
        mpv_observe_property(_core, 1, "time-pos", MPV_FORMAT_DOUBLE);
        mpv_set_wakeup_callback(_core, &BareMpv::wakeup, this);
    }
    ~BareMpv() override {
        makeCurrent();
        if (_render) mpv_render_context_free(_render);
        doneCurrent();
        mpv_terminate_destroy(_core);
    }

    bool ready() const { return _render != nullptr; }
    // The frame count once the core says `restarted`: for opens, the new
    // file plays; for seeks, the position is near the target.
    void open(const QByteArray& url) {
        _wanted = Wanted::Restart;
        _firstFrameNs = -1;
        const char* command[] = {"loadfile", url.constData(), "replace", nullptr};
        mpv_command_async(_core, 0, command);
    }
    void seek(double seconds) {
        _wanted = Wanted::Position;
        _firstFrameNs = -1;
        _target = seconds;
        const QByteArray text = QByteArray::number(seconds, 'f', 3);
        const char* command[] = {"seek", text.constData(), "absolute", nullptr};
        mpv_command_async(_core, 0, command);
    }
    // When the first frame after the core reached what was asked was drawn; -1 until then.
    qint64 firstFrameNs() const { return _firstFrameNs; }

protected:
    void initializeGL() override {
        char api[] = MPV_RENDER_API_TYPE_OPENGL;
        mpv_opengl_init_params init{&BareMpv::procAddress, nullptr};
        mpv_render_param params[] = {{MPV_RENDER_PARAM_API_TYPE, api},
                                     {MPV_RENDER_PARAM_OPENGL_INIT_PARAMS, &init},
                                     {MPV_RENDER_PARAM_INVALID, nullptr}};
        if (mpv_render_context_create(&_render, _core, params) < 0) _render = nullptr;
        if (_render) mpv_render_context_set_update_callback(_render, &BareMpv::redraw, this);
    }
    void paintGL() override {
        if (!_render) return;
        const bool frame = mpv_render_context_update(_render) & MPV_RENDER_UPDATE_FRAME;
        mpv_opengl_fbo fbo{int(defaultFramebufferObject()), width(), height(), 0};
        int flipY = 1;
        mpv_render_param params[] = {{MPV_RENDER_PARAM_OPENGL_FBO, &fbo},
                                     {MPV_RENDER_PARAM_FLIP_Y, &flipY},
                                     {MPV_RENDER_PARAM_INVALID, nullptr}};
        mpv_render_context_render(_render, params);
        if (frame && _wanted == Wanted::None && _firstFrameNs < 0) _firstFrameNs = frameClock.nsecsElapsed();
    }

private:
    enum class Wanted { None, Restart, Position };

    static void* procAddress(void*, const char* name) {
        QOpenGLContext* context = QOpenGLContext::currentContext();
        return context ? reinterpret_cast<void*>(context->getProcAddress(name)) : nullptr;
    }
    static void wakeup(void* self) {
        QMetaObject::invokeMethod(static_cast<BareMpv*>(self), [self] { static_cast<BareMpv*>(self)->drain(); },
                                  Qt::QueuedConnection);
    }
    static void redraw(void* self) {
        QMetaObject::invokeMethod(static_cast<BareMpv*>(self), [self] { static_cast<BareMpv*>(self)->update(); },
                                  Qt::QueuedConnection);
    }
    void drain() {
        while (true) {
            const mpv_event* event = mpv_wait_event(_core, 0);
            if (event->event_id == MPV_EVENT_NONE) break;
            if (event->event_id == MPV_EVENT_PLAYBACK_RESTART && _wanted == Wanted::Restart) reached();
            if (event->event_id == MPV_EVENT_PROPERTY_CHANGE && _wanted == Wanted::Position) {
                const auto* property = static_cast<const mpv_event_property*>(event->data);
                if (property->format == MPV_FORMAT_DOUBLE &&
                    std::abs(*static_cast<const double*>(property->data) - _target) < 0.5)
                    reached();
            }
        }
    }
    void reached() { _wanted = Wanted::None; }

    mpv_handle* _core = nullptr;
    mpv_render_context* _render = nullptr;
    Wanted _wanted = Wanted::None;
    double _target = 0;
    qint64 _firstFrameNs = -1;
};

// Our side: the playback layer's Player and VideoView, as the players use them.
class Ours : public QWidget {
public:
    Ours() : _player(new kit::playback::Player({.audioOutput = false}, this)),
             _view(new kit::playback::VideoView(_player, this)) {
        _view->setGeometry(0, 0, kWidth, kHeight);
        QObject::connect(_player, &kit::playback::Player::bufferingChanged, this, [this](bool buffering) {
            if (!buffering && _wanted == Wanted::Restart) reached();
        });
        QObject::connect(_player, &kit::playback::Player::positionChanged, this, [this](qint64 ms) {
            if (_wanted == Wanted::Position && std::abs(ms / 1000.0 - _target) < 0.5) reached();
        });
        QObject::connect(_view, &kit::playback::VideoView::frameRendered, this, [this] {
            if (_wanted == Wanted::None && _firstFrameNs < 0) _firstFrameNs = frameClock.nsecsElapsed();
        });
    }
    void open(const QString& url) {
        _wanted = Wanted::Restart;
        _firstFrameNs = -1;
        // The bench's own media and panel: what a user gives.
        _player->open(url, kit::playback::AddressSource::Local);
    }
    void seek(double seconds) {
        _wanted = Wanted::Position;
        _firstFrameNs = -1;
        _target = seconds;
        _player->seek(qint64(seconds * 1000));
    }
    qint64 firstFrameNs() const { return _firstFrameNs; }

private:
    enum class Wanted { None, Restart, Position };
    void reached() { _wanted = Wanted::None; }

    kit::playback::Player* _player;
    kit::playback::VideoView* _view;
    Wanted _wanted = Wanted::None;
    double _target = 0;
    qint64 _firstFrameNs = -1;
};

// Milliseconds from `start` to the first frame drawn after the core reached
// what was asked; -1 when none came in time.
template <typename Side>
double timeToFrame(Side& side, const std::function<void()>& start) {
    const qint64 began = frameClock.nsecsElapsed();
    start();
    if (!waitUntil([&] { return side.firstFrameNs() >= 0; }, 15000)) return -1;
    return (side.firstFrameNs() - began) / 1e6;
}

int argValue(const QStringList& args, const QString& name, int fallback) {
    const qsizetype i = args.indexOf(name);
    return i >= 0 && i + 1 < args.size() ? args[i + 1].toInt() : fallback;
}

}  // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    frameClock.start();
    const QStringList args = app.arguments();
    const bool vod = args.contains(QStringLiteral("--vod"));
    const int channels = std::max(2, argValue(args, QStringLiteral("--channels"), 8));
    const int switches = std::max(2, argValue(args, QStringLiteral("--switches"), 100));
    const int seeks = std::max(1, argValue(args, QStringLiteral("--seeks"), 20));

    FakePanel panel;
    const std::string user = "zap";
    const std::string password = "zap";
    QString movie;
    if (vod) {
        panel.serveFile("/movie/zap/zap/1.mp4", tavrin::testing::timecodedMovie(), "video/mp4");
        movie = panel.url() + QStringLiteral("/movie/zap/zap/1.mp4");
    } else {
        panel.serveLiveChannels(user, password, channels);
    }

    Ours ours;
    ours.resize(kWidth, kHeight);
    ours.show();
    BareMpv bare;
    bare.resize(kWidth, kHeight);
    bare.show();
    if (!waitUntil([&] { return bare.ready(); }, 15000)) {
        std::fprintf(stderr, "zap: the bare handle got no OpenGL render context\n");
        return 1;
    }

    std::vector<double> oursMs;
    std::vector<double> bareMs;
    if (!vod) {
        // Ours and bare take turns switch by switch, so a shared machine's
        // drift weighs on both sides alike.
        // The first open (i == 0) starts the cores' lazy parts; the switches follow.
        StallMeter stalls;
        long firstKb = 0;
        double longestStall = 0;
        double longestBareStall = 0;
        double firstOurs = 0;
        double firstBare = 0;
        for (int i = 0; i <= switches; ++i) {
            const int id = 1 + i % channels;
            const QString url = panel.liveUrl(user, password, id);
            if (i > 0) stalls.start();
            const double mine = timeToFrame(ours, [&] { ours.open(url); });
            if (i > 0) longestStall = std::max(longestStall, stalls.stopMs());
            if (mine < 0) {
                std::fprintf(stderr, "zap: no frame from channel %d\n", id);
                return 1;
            }
            if (i > 0) stalls.start();
            const double theirs = timeToFrame(bare, [&] { bare.open(url.toUtf8()); });
            if (i > 0) longestBareStall = std::max(longestBareStall, stalls.stopMs());
            if (theirs < 0) {
                std::fprintf(stderr, "zap: no frame from the bare handle\n");
                return 1;
            }
            if (i == 0) {
                firstOurs = mine;
                firstBare = theirs;
                firstKb = residentKb();
            } else {
                oursMs.push_back(mine);
                bareMs.push_back(theirs);
            }
        }
        const long lastKb = residentKb();
        const double ourMedian = median(oursMs);
        const double bareMedian = median(bareMs);
        std::printf("zap: first open after start to first frame ours %.1f ms, bare %.1f ms\n",
                    firstOurs, firstBare);
        std::printf("zap: %d switches over %d channels, open to first frame median ours %.1f ms, "
                    "bare %.1f ms, ratio %.2f; resident %ld kB after the first, %ld kB after %d; "
                    "longest UI stall ours %.1f ms, bare %.1f ms\n",
                    switches, channels, ourMedian, bareMedian,
                    bareMedian > 0 ? ourMedian / bareMedian : 0.0, firstKb, lastKb, switches,
                    longestStall, longestBareStall);
        return 0;
    }

    // Seeks back and forth across the movie, the same targets for both sides.
    std::vector<double> targets;
    for (int i = 0; i < seeks; ++i) targets.push_back(30 + (i * 137) % (tavrin::testing::kMovieSeconds - 60));
    if (timeToFrame(ours, [&] { ours.open(movie); }) < 0 ||
        timeToFrame(bare, [&] { bare.open(movie.toUtf8()); }) < 0) {
        std::fprintf(stderr, "zap: the movie did not play\n");
        return 1;
    }
    for (double target : targets) {
        const double mine = timeToFrame(ours, [&] { ours.seek(target); });
        const double theirs = timeToFrame(bare, [&] { bare.seek(target); });
        if (mine < 0 || theirs < 0) {
            std::fprintf(stderr, "zap: no frame after a seek to %.0f s\n", target);
            return 1;
        }
        oursMs.push_back(mine);
        bareMs.push_back(theirs);
    }
    const double ourMedian = median(oursMs);
    const double bareMedian = median(bareMs);
    std::printf("zap --vod: %d seeks, seek to first frame median ours %.1f ms, bare %.1f ms, "
                "ratio %.2f\n",
                seeks, ourMedian, bareMedian, bareMedian > 0 ? ourMedian / bareMedian : 0.0);
    return 0;
}
