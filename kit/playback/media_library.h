#pragma once

// libmpv is loaded at run time, not linked: it brings FFmpeg and some 250
// libraries with it, whose loading would otherwise come before the program's
// first frame although nothing before the first player needs them.

#include <mpv/client.h>
#include <mpv/render.h>

namespace kit::playback {

// The libmpv functions the playback layer calls, under mpv's own names.
struct MediaLibrary {
    decltype(&::mpv_create) create;
    decltype(&::mpv_initialize) initialize;
    decltype(&::mpv_terminate_destroy) terminate_destroy;
    decltype(&::mpv_set_option_string) set_option_string;
    decltype(&::mpv_request_log_messages) request_log_messages;
    decltype(&::mpv_observe_property) observe_property;
    decltype(&::mpv_set_wakeup_callback) set_wakeup_callback;
    decltype(&::mpv_wait_event) wait_event;
    decltype(&::mpv_error_string) error_string;
    decltype(&::mpv_command_async) command_async;
    decltype(&::mpv_set_property_async) set_property_async;
    decltype(&::mpv_render_context_create) render_context_create;
    decltype(&::mpv_render_context_set_update_callback) render_context_set_update_callback;
    decltype(&::mpv_render_context_update) render_context_update;
    decltype(&::mpv_render_context_render) render_context_render;
    decltype(&::mpv_render_context_free) render_context_free;
};

// Loads libmpv on the first call, or waits for the load preloadMediaLibrary
// started; nullptr, with the reason logged, when it cannot be loaded. Any
// thread.
const MediaLibrary* loadMediaLibrary();

// The loaded library, for code that holds an mpv core (which only exists
// once loadMediaLibrary succeeded).
const MediaLibrary& mpv();

// Starts loading libmpv on a thread of its own, so that the first player
// does not wait for it. Returns at once; later calls do nothing.
void preloadMediaLibrary();

}  // namespace kit::playback
