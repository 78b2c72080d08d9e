#pragma once

// The message channels of the eight plugin modules: names, methods, and the
// shape of their arguments and results (QVariant: maps are QVariantMap with
// the keys below, lists QVariantList). Errors arrive as ChannelError.

namespace tavrin::channels {

// A stable identifier of this machine.
namespace deviceIdentifier {
inline constexpr const char* name = "tavrin/device_identifier";
// () -> QString: the machine's identifier, lower case.
inline constexpr const char* getDeviceId = "getDeviceId";
// () -> map {"deviceId", "computerName", "productName", "kernelVersion"}: texts.
inline constexpr const char* getDeviceInfo = "getDeviceInfo";
}  // namespace deviceIdentifier

// The native side of the object database.
namespace databaseEngine {
inline constexpr const char* name = "tavrin/database_engine";
// () -> map {"engineVersion": SQLite version text, "directory": folder of the
// database file (the user's documents folder)}.
inline constexpr const char* getInfo = "getInfo";
}  // namespace databaseEngine

// The native media libraries of the playback layer.
namespace mediaLibraries {
inline constexpr const char* name = "tavrin/media_libraries";
// () -> map {"clientApiVersion": "major.minor" of libmpv}. Also makes sure
// numbers are formatted the C way, which libmpv needs. Fails with
// "MEDIA_LIBRARY_MISSING" when libmpv cannot be loaded.
inline constexpr const char* ensureInitialized = "ensureInitialized";
}  // namespace mediaLibraries

// The native side of the video view: keeping the screen awake while playing.
namespace videoSurface {
inline constexpr const char* name = "tavrin/video_surface";
// bool -> map {"keepScreenOn": bool, "inhibited": bool (the desktop session
// has accepted the request; false without a session screen saver service)}.
inline constexpr const char* setKeepScreenOn = "setKeepScreenOn";
// () -> bool: the state last set.
inline constexpr const char* isKeepScreenOn = "isKeepScreenOn";
}  // namespace videoSurface

// The application's own screen brightness, applied to its window.
namespace screenBrightness {
inline constexpr const char* name = "tavrin/screen_brightness";
// () -> double 0.0 to 1.0 (1.0 until set).
inline constexpr const char* getApplicationBrightness = "getApplicationBrightness";
// double 0.0 to 1.0 -> null. Fails with "INVALID_ARGUMENT" outside that range.
inline constexpr const char* setApplicationBrightness = "setApplicationBrightness";
}  // namespace screenBrightness

// Monitors and their geometry.
namespace screenGeometry {
inline constexpr const char* name = "tavrin/screen_geometry";
// () -> list of maps {"name", "x", "y", "width", "height" (device-independent
// pixels), "devicePixelRatio", "dpi", "primary"}.
inline constexpr const char* getScreens = "getScreens";
}  // namespace screenGeometry

// Opening addresses in other applications.
namespace urlLauncher {
inline constexpr const char* name = "tavrin/url_launcher";
// QString address -> bool: whether an application took it.
inline constexpr const char* launchUrl = "launchUrl";
}  // namespace urlLauncher

// The host's top-level window.
namespace windowManager {
inline constexpr const char* name = "tavrin/window_manager";
// () -> null. Fails with "NO_WINDOW" while the runtime has no view.
inline constexpr const char* ensureInitialized = "ensureInitialized";
// map {"fullScreen": bool} -> null, answered once the window exists and the
// options are applied; the window stays hidden.
inline constexpr const char* waitUntilReadyToShow = "waitUntilReadyToShow";
// () -> bool.
inline constexpr const char* isFullScreen = "isFullScreen";
// bool -> null.
inline constexpr const char* setFullScreen = "setFullScreen";
// () -> null.
inline constexpr const char* show = "show";
inline constexpr const char* focus = "focus";
inline constexpr const char* minimize = "minimize";
}  // namespace windowManager

}  // namespace tavrin::channels
