#pragma once

/*
 * The registration entry points of the eight native plugin modules. Each
 * module is its own shared library exporting exactly one of these; the host
 * hands it the registrar that the engine gives for the module's name.
 */

#include "runtime/include/tavrin_runtime.h"

#ifdef __cplusplus
extern "C" {
#endif

#if defined(_WIN32)
#if defined(TAVRIN_PLUGIN_BUILDING)
#define TAVRIN_PLUGIN_EXPORT __declspec(dllexport)
#else
#define TAVRIN_PLUGIN_EXPORT __declspec(dllimport)
#endif
#else
#define TAVRIN_PLUGIN_EXPORT __attribute__((visibility("default")))
#endif

TAVRIN_PLUGIN_EXPORT void tavrinRegisterDeviceIdentifierPlugin(TavrinPluginRegistrar* registrar);
TAVRIN_PLUGIN_EXPORT void tavrinRegisterDatabaseEnginePlugin(TavrinPluginRegistrar* registrar);
TAVRIN_PLUGIN_EXPORT void tavrinRegisterMediaLibrariesPlugin(TavrinPluginRegistrar* registrar);
TAVRIN_PLUGIN_EXPORT void tavrinRegisterVideoSurfacePlugin(TavrinPluginRegistrar* registrar);
TAVRIN_PLUGIN_EXPORT void tavrinRegisterScreenBrightnessPlugin(TavrinPluginRegistrar* registrar);
TAVRIN_PLUGIN_EXPORT void tavrinRegisterScreenGeometryPlugin(TavrinPluginRegistrar* registrar);
TAVRIN_PLUGIN_EXPORT void tavrinRegisterUrlLauncherPlugin(TavrinPluginRegistrar* registrar);
TAVRIN_PLUGIN_EXPORT void tavrinRegisterWindowManagerPlugin(TavrinPluginRegistrar* registrar);

#ifdef __cplusplus
}
#endif
