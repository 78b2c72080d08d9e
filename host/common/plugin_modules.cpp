/*
 * Registers each plugin module with the engine, in table order, through the registrar the engine
 * hands out for that module's name.
 */
#include "host/common/plugin_modules.h"

#include "plugins/include/tavrin_plugins.h"

namespace {

// Pairs the name a registrar is requested under with the function that registers the module on it.
struct PluginModule {
    const char* registrarName;
    void (*registerWith)(TavrinPluginRegistrar* registrar);
};

// The order matters: the application expects the device identifier and the
// database engine before the media and window modules.
constexpr PluginModule pluginModules[] = {
    {"DeviceIdentifierPlugin", tavrinRegisterDeviceIdentifierPlugin},
    {"DatabaseEnginePlugin", tavrinRegisterDatabaseEnginePlugin},
    {"MediaLibrariesPlugin", tavrinRegisterMediaLibrariesPlugin},
    {"VideoSurfacePlugin", tavrinRegisterVideoSurfacePlugin},
    {"ScreenBrightnessPlugin", tavrinRegisterScreenBrightnessPlugin},
    {"ScreenGeometryPlugin", tavrinRegisterScreenGeometryPlugin},
    {"UrlLauncherPlugin", tavrinRegisterUrlLauncherPlugin},
    {"WindowManagerPlugin", tavrinRegisterWindowManagerPlugin},
};

}  // namespace

void RegisterPluginModules(TavrinEngine* engine) {
    // Walks the table front to back, so the order set above is the order of registration.
    for (const PluginModule& module : pluginModules) {
        module.registerWith(tavrinEngineGetPluginRegistrar(engine, module.registrarName));
    }
}
