// A stand-in for the UI runtime on Windows: the embedding interface over a
// plain child window that "draws" a frame on a short timer. Engines check the
// project's files the way the real runtime does, so the host's paths and exit
// codes are exercised for real.

#include "tests/host/windows/stand_in_runtime.h"

#include <windows.h>

#include <cstdio>
#include <map>
#include <memory>
#include <string>

#include "plugins/include/tavrin_plugins.h"
#include "runtime/include/tavrin_runtime.h"

// Implements the runtime's embedding interface for host tests. Engine creation checks that the
// project's asset folder, data file and library exist and that both policies are at their
// defaults. A view controller owns the engine and a child window, and each forced redraw arms a
// one-shot timer whose WM_TIMER counts a frame and runs the pending next-frame callback. All calls
// share one lazily created State, configured from the environment on first use, which gathers an
// event log (also appended to an optional report file), counters and the last project description.
// The control functions at the end let in-process tests reset, reconfigure and read that state.
struct TavrinPluginRegistrar {
    std::string name;
};

// Owns one registrar per plugin name for its whole lifetime, plus a single pending next-frame
// callback with its user data, which the next timer frame consumes.
struct TavrinEngine {
    std::map<std::string, std::unique_ptr<TavrinPluginRegistrar>> registrars;
    TavrinNextFrameCallback nextFrame = nullptr;
    void* nextFrameData = nullptr;
};

struct TavrinView {
    HWND window = nullptr;
};

// The controller owns its engine; the view is held by value, so tavrinViewControllerGetView
// returns a pointer into the controller. frames counts timer frames from 1 and drives the
// close-after-first-frame check.
struct TavrinViewController {
    std::unique_ptr<TavrinEngine> engine;
    TavrinView view;
    int frames = 0;
};

namespace {

constexpr wchar_t kViewClassName[] = L"StandInRuntimeView";
constexpr UINT_PTR kFrameTimer = 1;

// Process-wide configuration and records. The fields above the blank line come from the
// environment or the control calls; those below are records that standInReset clears, except
// liveControllers.
struct State {
    unsigned int dpi = 96;
    int failure = STAND_IN_FAIL_NONE;
    bool closeAfterFirstFrame = false;
    std::string reportPath;
    bool claimsMessage = false;
    uint32_t claimedMessage = 0;
    intptr_t claimedResult = 0;

    std::string events;
    std::string lastProject;
    int resyncs = 0;
    int fontReloads = 0;
    int liveControllers = 0;
    // Count per message number of every message offered to the controller, whether claimed or not.
    std::map<uint32_t, int> offered;
};

// Yields an empty string both when the variable is unset and when its value needs 1024 or more
// characters, because the API then returns the required size, which fails the length <
// sizeof(value) test.
std::string environment(const char* name) {
    char value[1024];
    const DWORD length = ::GetEnvironmentVariableA(name, value, sizeof(value));
    return length > 0 && length < sizeof(value) ? std::string(value, length) : std::string();
}

void configureFromEnvironment(State& state) {
    const std::string dpi = environment("TAVRIN_STAND_IN_DPI");
    if (!dpi.empty()) {
        state.dpi = static_cast<unsigned int>(std::stoul(dpi));
    }
    const std::string failure = environment("TAVRIN_STAND_IN_FAIL");
    // Only the exact words engine and view select a failure; any other value, or none, means no
    // failure.
    state.failure = failure == "engine" ? STAND_IN_FAIL_ENGINE
                    : failure == "view" ? STAND_IN_FAIL_VIEW
                                        : STAND_IN_FAIL_NONE;
    state.closeAfterFirstFrame = environment("TAVRIN_STAND_IN_CLOSE") == "1";
    state.reportPath = environment("TAVRIN_STAND_IN_REPORT");
}

// Created on the first call and configured from the environment at that moment; later environment
// changes take effect only through standInReset.
State& state() {
    static State* instance = [] {
        auto* created = new State;
        configureFromEnvironment(*created);
        return created;
    }();
    return *instance;
}

// Each event goes to the in-memory log and, when a report path is set, is appended to that file,
// which is opened and closed for every line.
void record(const std::string& line) {
    State& s = state();
    s.events += line + "\n";
    if (!s.reportPath.empty()) {
        if (FILE* report = std::fopen(s.reportPath.c_str(), "a")) {
            std::fprintf(report, "%s\n", line.c_str());
            std::fclose(report);
        }
    }
}

std::wstring widen(const std::string& utf8) {
    if (utf8.empty()) {
        return {};
    }
    // The first call measures the UTF-16 length; the second fills a buffer of exactly that size.
    const int length =
        ::MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), nullptr, 0);
    std::wstring wide(length, L'\0');
    ::MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), wide.data(),
                          length);
    return wide;
}

// Relative paths are taken from the program's folder, as the real runtime does.
std::wstring resolve(const char* path) {
    const std::wstring wide = widen(path == nullptr ? "" : path);
    // A second character of ':' marks a drive-qualified path, which is returned unchanged.
    // Anything else, including null (which becomes empty), is appended to the folder of the
    // process's executable rather than of this module; for example, "assets" with the program at
    // C:\app\ondrel.exe gives C:\app\assets.
    if (wide.size() > 1 && wide[1] == L':') {
        return wide;
    }
    wchar_t program[MAX_PATH];
    const DWORD length = ::GetModuleFileNameW(nullptr, program, MAX_PATH);
    std::wstring folder(program, length);
    // Keeps everything up to and including the last slash or backslash.
    folder.erase(folder.find_last_of(L"\\/") + 1);
    return folder + wide;
}

// True only if the resolved path exists and its directory flag matches folder, so a file found
// where a folder is expected counts as missing.
bool exists(const char* path, bool folder) {
    const DWORD attributes = ::GetFileAttributesW(resolve(path).c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) {
        return false;
    }
    return ((attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) == folder;
}

std::string narrow(const std::wstring& wide) {
    if (wide.empty()) {
        return {};
    }
    const int length = ::WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()),
                                             nullptr, 0, nullptr, nullptr);
    std::string utf8(length, '\0');
    ::WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()), utf8.data(),
                          length, nullptr, nullptr);
    return utf8;
}

std::string text(const char* value) {
    return value == nullptr ? "(none)" : value;
}

// One key=value per line, with null strings shown as (none). Arguments are hex-encoded byte by
// byte so any content stays on one line; for example, "ab" becomes 6162.
std::string describe(const TavrinProject& project) {
    std::string out = "assets=" + text(project.assetsPath) + "\n";
    out += "icu=" + text(project.icuDataPath) + "\n";
    out += "library=" + text(project.appLibraryPath) + "\n";
    out += "entry=" + text(project.entryPoint) + "\n";
    out += "argc=" + std::to_string(project.entryPointArgc) + "\n";
    for (int i = 0; i < project.entryPointArgc; ++i) {
        std::string hex;
        for (unsigned char c : std::string(project.entryPointArgv[i])) {
            char byte[3];
            std::snprintf(byte, sizeof(byte), "%02x", c);
            hex += byte;
        }
        out += "arg" + std::to_string(i) + "=" + hex + "\n";
    }
    out += "gpu=" + std::to_string(project.gpuPreference) + "\n";
    out += "policy=" + std::to_string(project.uiThreadPolicy) + "\n";
    return out;
}

LRESULT CALLBACK viewProc(HWND window, UINT message, WPARAM first, LPARAM second) {
    switch (message) {
        case WM_PAINT: {
            PAINTSTRUCT paint;
            HDC dc = ::BeginPaint(window, &paint);
            ::FillRect(dc, &paint.rcPaint, static_cast<HBRUSH>(::GetStockObject(BLACK_BRUSH)));
            ::EndPaint(window, &paint);
            return 0;
        }
        case WM_TIMER: {
            if (first != kFrameTimer) {
                break;
            }
            ::KillTimer(window, kFrameTimer);
            auto* controller =
                reinterpret_cast<TavrinViewController*>(::GetWindowLongPtrW(window, GWLP_USERDATA));
            ++controller->frames;
            // Visibility is taken from the root window, so the log shows whether the host's window
            // is shown before and after its frame callback.
            HWND top = ::GetAncestor(window, GA_ROOT);
            record("frame " + std::to_string(controller->frames) + " visible " +
                   std::to_string(::IsWindowVisible(top) ? 1 : 0));
            // The callback and its data are taken and cleared before the call, so a callback that
            // registers the next one is not wiped afterwards; a frame with no callback pending
            // only logs.
            TavrinEngine* engine = controller->engine.get();
            TavrinNextFrameCallback callback = engine->nextFrame;
            void* data = engine->nextFrameData;
            engine->nextFrame = nullptr;
            engine->nextFrameData = nullptr;
            if (callback != nullptr) {
                callback(data);
                record("after frame callback visible " +
                       std::to_string(::IsWindowVisible(top) ? 1 : 0));
            }
            // On the first frame only, logs the root window's screen rectangle as left, top, width
            // and height, then its title, and then posts WM_CLOSE to the root window.
            if (state().closeAfterFirstFrame && controller->frames == 1) {
                RECT rect;
                ::GetWindowRect(top, &rect);
                record("window " + std::to_string(rect.left) + " " + std::to_string(rect.top) +
                       " " + std::to_string(rect.right - rect.left) + " " +
                       std::to_string(rect.bottom - rect.top));
                wchar_t title[256];
                const int length = ::GetWindowTextW(top, title, 256);
                record("title " + narrow(std::wstring(title, length)));
                ::PostMessageW(top, WM_CLOSE, 0, 0);
            }
            return 0;
        }
    }
    // WM_PAINT fills the update area black; every other message, including timers with other ids,
    // goes to the default procedure.
    return ::DefWindowProcW(window, message, first, second);
}

// Handle of the module that contains viewProc, that is this DLL, looked up by address without
// adding a reference.
HINSTANCE thisModule() {
    HMODULE module = nullptr;
    ::GetModuleHandleExW(
        GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
        reinterpret_cast<LPCWSTR>(&viewProc), &module);
    return module;
}

void registerViewClass() {
    // Registered at most once per process; a failed registration is not retried and shows up later
    // as "view failed".
    static const bool registered = [] {
        WNDCLASSW viewClass{};
        viewClass.lpfnWndProc = viewProc;
        viewClass.hInstance = thisModule();
        viewClass.lpszClassName = kViewClassName;
        viewClass.hCursor = ::LoadCursorW(nullptr, IDC_ARROW);
        return ::RegisterClassW(&viewClass) != 0;
    }();
    (void)registered;
}

}  // namespace

// ---- The embedding interface -------------------------------------------------

TavrinEngine* tavrinEngineCreate(const TavrinProject* project) {
    State& s = state();
    // Stored whole for standInLastProject and logged line by line with a project prefix; every
    // described line ends in a newline, so each one is flushed.
    s.lastProject = describe(*project);
    std::string line;
    for (char c : s.lastProject) {
        if (c == '\n') {
            record("project " + line);
            line.clear();
        } else {
            line += c;
        }
    }
    // Records whether the process has a console at the time the engine is created.
    record(std::string("console ") + (::GetConsoleWindow() != nullptr ? "yes" : "no"));
    // The checks run in order: forced refusal, then the three paths (assets as a folder, ICU data
    // and library as files), then both policies at their defaults. Each failure logs its own line
    // and returns null.
    if (s.failure == STAND_IN_FAIL_ENGINE) {
        record("engine refused");
        return nullptr;
    }
    if (!exists(project->assetsPath, true) || !exists(project->icuDataPath, false) ||
        !exists(project->appLibraryPath, false)) {
        record("engine missing files");
        return nullptr;
    }
    if (project->gpuPreference != TAVRIN_GPU_PREFERENCE_DEFAULT ||
        project->uiThreadPolicy != TAVRIN_UI_THREAD_POLICY_DEFAULT) {
        record("engine bad policy");
        return nullptr;
    }
    record("engine created");
    return new TavrinEngine;
}

void tavrinEngineDestroy(TavrinEngine* engine) {
    delete engine;
}

TavrinPluginRegistrar* tavrinEngineGetPluginRegistrar(TavrinEngine* engine,
                                                      const char* pluginName) {
    // operator[] inserts an empty slot for a new name, which is filled here; later requests with
    // the same name get the same registrar, owned by the engine.
    std::unique_ptr<TavrinPluginRegistrar>& registrar = engine->registrars[pluginName];
    if (!registrar) {
        registrar = std::make_unique<TavrinPluginRegistrar>();
        registrar->name = pluginName;
    }
    return registrar.get();
}

void tavrinEngineSetNextFrameCallback(TavrinEngine* engine, TavrinNextFrameCallback callback,
                                      void* userData) {
    // A single slot: a later call replaces an earlier callback that has not yet run.
    engine->nextFrame = callback;
    engine->nextFrameData = userData;
}

void tavrinEngineReloadSystemFonts(TavrinEngine*) {
    ++state().fontReloads;
}

TavrinViewController* tavrinViewControllerCreate(int width, int height, TavrinEngine* engine) {
    // Ownership of the engine passes here on every path, so when creation fails the engine is
    // deleted through owned.
    std::unique_ptr<TavrinEngine> owned(engine);
    if (state().failure == STAND_IN_FAIL_VIEW) {
        record("view refused");
        return nullptr;
    }
    registerViewClass();
    auto controller = std::make_unique<TavrinViewController>();
    // Made a child of the host's window by the host; until then it lives
    // under the message-only parent, as a child needs a parent.
    controller->view.window =
        ::CreateWindowExW(0, kViewClassName, L"", WS_CHILD | WS_VISIBLE, 0, 0, width, height,
                          HWND_MESSAGE, nullptr, thisModule(), nullptr);
    // On failure the controller and engine are freed by their unique_ptrs; on success the window's
    // user data points at the controller so viewProc can find it.
    if (controller->view.window == nullptr) {
        record("view failed");
        return nullptr;
    }
    ::SetWindowLongPtrW(controller->view.window, GWLP_USERDATA,
                        reinterpret_cast<LONG_PTR>(controller.get()));
    controller->engine = std::move(owned);
    // Paired with the decrement in tavrinViewControllerDestroy; tests read it through
    // standInLiveControllers.
    ++state().liveControllers;
    record("view created " + std::to_string(width) + "x" + std::to_string(height));
    return controller.release();
}

// Null is ignored. The window is destroyed before the controller, which removes any pending frame
// timer; deleting the controller then deletes the engine.
void tavrinViewControllerDestroy(TavrinViewController* controller) {
    if (controller == nullptr) {
        return;
    }
    ::DestroyWindow(controller->view.window);
    delete controller;
    --state().liveControllers;
    record("view controller destroyed");
}

TavrinEngine* tavrinViewControllerGetEngine(TavrinViewController* controller) {
    return controller->engine.get();
}

TavrinView* tavrinViewControllerGetView(TavrinViewController* controller) {
    return &controller->view;
}

// Setting the timer again with the same id replaces the pending one, so several calls within its
// 20 ms yield a single frame.
void tavrinViewControllerForceRedraw(TavrinViewController* controller) {
    // The frame is "drawn" on the event loop, like a real one.
    ::SetTimer(controller->view.window, kFrameTimer, 20, nullptr);
}

// Counts every offered message, and reports one as handled, with the configured result, only when
// it is the message set by standInClaimMessage.
bool tavrinViewControllerHandleTopLevelWindowProc(TavrinViewController*, TavrinNativeWindow,
                                                  uint32_t message, uintptr_t, intptr_t,
                                                  intptr_t* result) {
    State& s = state();
    ++s.offered[message];
    if (s.claimsMessage && message == s.claimedMessage) {
        *result = s.claimedResult;
        return true;
    }
    return false;
}

TavrinNativeWindow tavrinViewGetNativeWindow(TavrinView* view) {
    return reinterpret_cast<TavrinNativeWindow>(view->window);
}

unsigned int tavrinGetDpiForMonitor(TavrinMonitor monitor) {
    // A null monitor always reports 96; any other monitor reports the configured DPI.
    return monitor == 0 ? 96 : state().dpi;
}

// Counted and logged so tests can check how often the host asks for a resync.
void tavrinResyncOutputStreams(void) {
    ++state().resyncs;
    record("output streams resynced");
}

// ---- The eight plugin modules' entry points ---------------------------------

namespace {

// Logs the entry point's name and the registrar's plugin name, or (none) for null.
void registered(const char* function, TavrinPluginRegistrar* registrar) {
    record(std::string("registered ") + function + " " +
           (registrar == nullptr ? "(none)" : registrar->name));
}

}  // namespace

// Each expansion defines one plugin entry point whose only effect is the registered event.
#define STAND_IN_PLUGIN(function)                     \
    void function(TavrinPluginRegistrar* registrar) { \
        registered(#function, registrar);             \
    }

STAND_IN_PLUGIN(tavrinRegisterDeviceIdentifierPlugin)
STAND_IN_PLUGIN(tavrinRegisterDatabaseEnginePlugin)
STAND_IN_PLUGIN(tavrinRegisterMediaLibrariesPlugin)
STAND_IN_PLUGIN(tavrinRegisterVideoSurfacePlugin)
STAND_IN_PLUGIN(tavrinRegisterScreenBrightnessPlugin)
STAND_IN_PLUGIN(tavrinRegisterScreenGeometryPlugin)
STAND_IN_PLUGIN(tavrinRegisterUrlLauncherPlugin)
STAND_IN_PLUGIN(tavrinRegisterWindowManagerPlugin)

// ---- Control ----------------------------------------------------------------

void standInReset(void) {
    // The live controller count is kept because controllers still open will decrement it when
    // destroyed. Everything else, including a claimed message and a set failure, returns to its
    // default, and the environment is read again.
    State& s = state();
    const int live = s.liveControllers;
    s = State{};
    s.liveControllers = live;
    configureFromEnvironment(s);
}

void standInSetMonitorDpi(unsigned int dpi) {
    state().dpi = dpi;
}

void standInSetFailure(int failure) {
    state().failure = failure;
}

// Only one message can be claimed at a time; a new call replaces the previous claim.
void standInClaimMessage(uint32_t message, intptr_t result) {
    State& s = state();
    s.claimsMessage = true;
    s.claimedMessage = message;
    s.claimedResult = result;
}

// Points into the log string, so a later event may invalidate the pointer.
const char* standInEvents(void) {
    return state().events.c_str();
}

int standInResyncCount(void) {
    return state().resyncs;
}

int standInFontReloadCount(void) {
    return state().fontReloads;
}

// operator[] makes a message that was never offered read as 0.
int standInOfferedCount(uint32_t message) {
    return state().offered[message];
}

int standInLiveControllers(void) {
    return state().liveControllers;
}

const char* standInLastProject(void) {
    return state().lastProject.c_str();
}
