#pragma once

/*
 * The UI runtime's embedding interface: what a host program needs to start the
 * application code, show its view and feed it window events. Plain C, no Qt
 * types, opaque handles, so that a host written against the operating system
 * alone (Win32, or a thin Linux program) can use it.
 *
 * Threading: every function must be called on the process's main thread, which
 * is also the thread of the event loop. Texts are UTF-8 and zero-terminated.
 */

#include <stdbool.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#if defined(_WIN32)
#if defined(TAVRIN_RUNTIME_BUILDING)
#define TAVRIN_RUNTIME_EXPORT __declspec(dllexport)
#else
#define TAVRIN_RUNTIME_EXPORT __declspec(dllimport)
#endif
#else
#define TAVRIN_RUNTIME_EXPORT __attribute__((visibility("default")))
#endif

/* Opaque handles. */
typedef struct TavrinEngine TavrinEngine;
typedef struct TavrinViewController TavrinViewController;
typedef struct TavrinView TavrinView;
typedef struct TavrinPluginRegistrar TavrinPluginRegistrar;

/* A native window handle as a pointer-size value: an HWND on Windows, the X11
 * window id (or the platform's own window id) on Linux. */
typedef uintptr_t TavrinNativeWindow;

/* A monitor handle as a pointer-size value: an HMONITOR on Windows; on Linux a
 * value given by tavrinMonitorFromPoint. */
typedef uintptr_t TavrinMonitor;

/* The folder name of the runtime's assets inside the program's "data" folder. */
#define TAVRIN_ASSET_FOLDER_NAME "assets"

/* The entry point that the application library exports when the project names
 * none:  extern "C" void tavrinAppMain(int argc, char** argv);
 * It runs once on the event loop, after the host has registered its plugins,
 * and returns as soon as it has started the application. */
#define TAVRIN_DEFAULT_ENTRY_POINT "tavrinAppMain"

enum {
    /* The only GPU preference and UI-thread policy there are; other values are
     * refused by tavrinEngineCreate. */
    TAVRIN_GPU_PREFERENCE_DEFAULT = 0,
    TAVRIN_UI_THREAD_POLICY_DEFAULT = 0
};

/* What the engine runs. Relative paths are resolved against the folder of the
 * program file. The runtime copies everything it needs; the caller keeps
 * ownership of the texts. */
typedef struct TavrinProject {
    const char* assetsPath;          /* folder of the runtime's assets, e.g. "data/assets" */
    const char* icuDataPath;         /* e.g. "data/icudtl.dat"; must exist */
    const char* appLibraryPath;      /* e.g. "data/app.so" */
    const char* entryPoint;          /* NULL: TAVRIN_DEFAULT_ENTRY_POINT */
    int entryPointArgc;              /* arguments handed to the entry point */
    const char* const* entryPointArgv;
    int gpuPreference;               /* TAVRIN_GPU_PREFERENCE_DEFAULT */
    int uiThreadPolicy;              /* TAVRIN_UI_THREAD_POLICY_DEFAULT */
} TavrinProject;

/* Called once after the runtime has drawn a frame. */
typedef void (*TavrinNextFrameCallback)(void* userData);

/* ---- Engine ------------------------------------------------------------- */

/* Creates an engine for the project: checks the asset folder and the ICU data
 * file, loads the application library and finds its entry point. NULL (with a
 * logged reason) when any of this fails. The entry point runs later, once a
 * view controller exists and the event loop turns. */
TAVRIN_RUNTIME_EXPORT TavrinEngine* tavrinEngineCreate(const TavrinProject* project);

/* Destroys an engine that was never handed to a view controller. */
TAVRIN_RUNTIME_EXPORT void tavrinEngineDestroy(TavrinEngine* engine);

/* The registrar under which a plugin module registers its channels. The same
 * name gives the same registrar; the engine owns it. */
TAVRIN_RUNTIME_EXPORT TavrinPluginRegistrar* tavrinEngineGetPluginRegistrar(TavrinEngine* engine,
                                                                            const char* pluginName);

/* One-shot: the callback runs once, on the main thread, after the next frame
 * has been drawn. Frames are drawn when the host asks for one
 * (tavrinViewControllerForceRedraw) and when the application puts its root
 * widget into the view; a view without content draws none, so a host that
 * waits for this callback never shows an empty window. A later call replaces
 * a callback that has not run yet; NULL clears it. */
TAVRIN_RUNTIME_EXPORT void tavrinEngineSetNextFrameCallback(TavrinEngine* engine,
                                                            TavrinNextFrameCallback callback,
                                                            void* userData);

/* Re-reads the system's fonts (a font was installed or removed). */
TAVRIN_RUNTIME_EXPORT void tavrinEngineReloadSystemFonts(TavrinEngine* engine);

/* ---- View controller and view -------------------------------------------- */

/* Creates the view of width x height device pixels for the engine and takes
 * ownership of the engine, also when it fails (the engine is destroyed then).
 * NULL when the view cannot be created. */
TAVRIN_RUNTIME_EXPORT TavrinViewController* tavrinViewControllerCreate(int width, int height,
                                                                       TavrinEngine* engine);

/* Destroys the view and shuts its engine down. */
TAVRIN_RUNTIME_EXPORT void tavrinViewControllerDestroy(TavrinViewController* controller);

TAVRIN_RUNTIME_EXPORT TavrinEngine* tavrinViewControllerGetEngine(TavrinViewController* controller);
TAVRIN_RUNTIME_EXPORT TavrinView* tavrinViewControllerGetView(TavrinViewController* controller);

/* Asks for a frame: the view is drawn again even if nothing changed (a hidden
 * view is drawn off screen), so that a pending next-frame callback runs. */
TAVRIN_RUNTIME_EXPORT void tavrinViewControllerForceRedraw(TavrinViewController* controller);

/* Offers a message of the host's top-level window to the runtime and its
 * plugin modules first. True when the runtime handled it; *result then holds
 * the message's result. On Linux there are no such messages: always false. */
TAVRIN_RUNTIME_EXPORT bool tavrinViewControllerHandleTopLevelWindowProc(
    TavrinViewController* controller, TavrinNativeWindow window, uint32_t message, uintptr_t wparam,
    intptr_t lparam, intptr_t* result);

TAVRIN_RUNTIME_EXPORT TavrinNativeWindow tavrinViewGetNativeWindow(TavrinView* view);

/* ---- Process-wide --------------------------------------------------------- */

/* The monitor's DPI, 96 being a scale of 1 (on Linux: the screen's logical DPI
 * times its device pixel ratio). 96 for an unknown monitor. */
TAVRIN_RUNTIME_EXPORT unsigned int tavrinGetDpiForMonitor(TavrinMonitor monitor);

/* Makes the runtime's buffered output streams follow the process's standard
 * streams again, after the host has reopened or redirected them. */
TAVRIN_RUNTIME_EXPORT void tavrinResyncOutputStreams(void);

/* ---- Linux: the top-level window and the event loop ------------------------
 * A Linux host does not talk to the desktop itself; the runtime gives it the
 * one top-level window and runs the event loop. */
#if !defined(_WIN32)

typedef struct TavrinWindow TavrinWindow;

/* The monitor nearest to the point (device pixels of the virtual desktop);
 * 0 when there is no screen at all. */
TAVRIN_RUNTIME_EXPORT TavrinMonitor tavrinMonitorFromPoint(int x, int y);

/* Creates the top-level window, hidden, at (x, y) with a client area of
 * width x height device pixels. NULL when it cannot be created. */
TAVRIN_RUNTIME_EXPORT TavrinWindow* tavrinWindowCreate(const char* title, int x, int y, int width,
                                                       int height);

/* Destroys the window; a view still inside it must have been destroyed first. */
TAVRIN_RUNTIME_EXPORT void tavrinWindowDestroy(TavrinWindow* window);

/* The client area in device pixels. */
TAVRIN_RUNTIME_EXPORT void tavrinWindowGetClientSize(TavrinWindow* window, int* width, int* height);

/* Makes the view the window's content: it fills the client area and has the
 * keyboard focus. */
TAVRIN_RUNTIME_EXPORT void tavrinWindowSetContent(TavrinWindow* window, TavrinView* view);

/* Shows the window (in the state the application gave it, e.g. full screen);
 * returns whether it was visible before. */
TAVRIN_RUNTIME_EXPORT bool tavrinWindowShow(TavrinWindow* window);

/* Runs the event loop until the window is closed or the application quits;
 * returns the loop's exit code. */
TAVRIN_RUNTIME_EXPORT int tavrinRunEventLoop(void);

#endif

#ifdef __cplusplus
}
#endif
