/*
 * Resolves the libmpv entry points into one file-level MediaLibrary table through a LibraryLoader
 * that is handed bind to fill it. loadMediaLibrary exposes the table only when the loader reports
 * success. mpv() returns it without any check, so it may be used only after loadMediaLibrary has
 * returned non-null. preloadMediaLibrary only starts the loader early.
 */
#include "kit/playback/media_library.h"

#include "kit/async/library_loader.h"

namespace kit::playback {

namespace {

// Holds null pointers until bind runs; mpv() hands this out as it stands.
MediaLibrary loaded;

bool bind(kit::LibraryLoader& loader, QLibrary& library) {
    MediaLibrary& f = loaded;
    // The && chain stops at the first symbol that fails to resolve, so a false result can leave
    // earlier members set and later ones still null.
    return loader.resolve(library, "mpv_create", f.create) &&
           loader.resolve(library, "mpv_initialize", f.initialize) &&
           loader.resolve(library, "mpv_terminate_destroy", f.terminate_destroy) &&
           loader.resolve(library, "mpv_set_option_string", f.set_option_string) &&
           loader.resolve(library, "mpv_request_log_messages", f.request_log_messages) &&
           loader.resolve(library, "mpv_observe_property", f.observe_property) &&
           loader.resolve(library, "mpv_set_wakeup_callback", f.set_wakeup_callback) &&
           loader.resolve(library, "mpv_wait_event", f.wait_event) &&
           loader.resolve(library, "mpv_error_string", f.error_string) &&
           loader.resolve(library, "mpv_command_async", f.command_async) &&
           loader.resolve(library, "mpv_set_property_async", f.set_property_async) &&
           loader.resolve(library, "mpv_render_context_create", f.render_context_create) &&
           loader.resolve(library, "mpv_render_context_set_update_callback",
                          f.render_context_set_update_callback) &&
           loader.resolve(library, "mpv_render_context_update", f.render_context_update) &&
           loader.resolve(library, "mpv_render_context_render", f.render_context_render) &&
           loader.resolve(library, "mpv_render_context_free", f.render_context_free);
}

kit::LibraryLoader loader("mpv", QStringLiteral("mpv"), 2, bind);

}  // namespace

const MediaLibrary* loadMediaLibrary() {
    // A failed load returns nullptr rather than a table with missing functions.
    return loader.load() ? &loaded : nullptr;
}

const MediaLibrary& mpv() {
    return loaded;
}

void preloadMediaLibrary() {
    loader.preload();
}

}  // namespace kit::playback
