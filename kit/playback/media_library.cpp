#include "kit/playback/media_library.h"

#include <QLibrary>
#include <mutex>
#include <thread>

#include "kit/log/log.h"

namespace kit::playback {

namespace {

const kit::Log log("mpv");

MediaLibrary loaded;
bool available = false;
std::once_flag loadOnce;

template <typename Function>
bool resolve(QLibrary& library, const char* name, Function& function) {
    function = reinterpret_cast<Function>(library.resolve(name));
    if (function == nullptr)
        log.warning(QStringLiteral("libmpv has no %1").arg(QLatin1String(name)));
    return function != nullptr;
}

void load() {
    // Symbols bound now, on the loading thread, rather than at the first
    // calls on the UI thread; never unloaded, as cores outlive any owner.
    QLibrary library(QStringLiteral("mpv"), 2);
    library.setLoadHints(QLibrary::ResolveAllSymbolsHint | QLibrary::PreventUnloadHint);
    if (!library.load()) {
        log.warning(QStringLiteral("libmpv cannot be loaded: ") + library.errorString());
        return;
    }
    MediaLibrary& f = loaded;
    available = resolve(library, "mpv_create", f.create) &&
                resolve(library, "mpv_initialize", f.initialize) &&
                resolve(library, "mpv_terminate_destroy", f.terminate_destroy) &&
                resolve(library, "mpv_set_option_string", f.set_option_string) &&
                resolve(library, "mpv_request_log_messages", f.request_log_messages) &&
                resolve(library, "mpv_observe_property", f.observe_property) &&
                resolve(library, "mpv_set_wakeup_callback", f.set_wakeup_callback) &&
                resolve(library, "mpv_wait_event", f.wait_event) &&
                resolve(library, "mpv_error_string", f.error_string) &&
                resolve(library, "mpv_command_async", f.command_async) &&
                resolve(library, "mpv_set_property_async", f.set_property_async) &&
                resolve(library, "mpv_render_context_create", f.render_context_create) &&
                resolve(library, "mpv_render_context_set_update_callback",
                        f.render_context_set_update_callback) &&
                resolve(library, "mpv_render_context_update", f.render_context_update) &&
                resolve(library, "mpv_render_context_render", f.render_context_render) &&
                resolve(library, "mpv_render_context_free", f.render_context_free);
}

// The preloading thread, joined at exit so that the process never ends in
// the middle of a load.
struct Preloader {
    ~Preloader() {
        if (thread.joinable()) thread.join();
    }
    std::thread thread;
};

}  // namespace

const MediaLibrary* loadMediaLibrary() {
    std::call_once(loadOnce, load);
    return available ? &loaded : nullptr;
}

const MediaLibrary& mpv() {
    return loaded;
}

void preloadMediaLibrary() {
    static Preloader preloader;
    static std::once_flag started;
    std::call_once(started,
                   [] { preloader.thread = std::thread([] { std::call_once(loadOnce, load); }); });
}

}  // namespace kit::playback
