#pragma once

#include "runtime/include/tavrin_runtime.h"

#include <string>
#include <vector>

// What the host hands to the runtime; the paths are relative to the program.
struct RuntimeSettings {
    std::string assetsPath;
    std::string icuDataPath;
    std::string appLibraryPath;
    std::vector<std::string> entryPointArguments;
};

// The host's one top-level window with the runtime's view inside. It stays
// hidden until the runtime has drawn its first frame.
class HostWindow {
public:
    struct Point {
        int x;
        int y;
    };
    struct Size {
        int width;
        int height;
    };

    explicit HostWindow(RuntimeSettings settings);
    ~HostWindow();

    HostWindow(const HostWindow&) = delete;
    HostWindow& operator=(const HostWindow&) = delete;

    // Creates the window hidden, origin and size in 96-DPI units scaled to the
    // monitor nearest to the origin, then the runtime's view in it. False
    // (and nothing shown) when either cannot be created.
    bool OpenWindow(const std::string& title, Point origin, Size size);

private:
    static void OnFirstFrame(void* self);
    void Destroy();

    RuntimeSettings runtimeSettings;
    TavrinWindow* window = nullptr;
    TavrinViewController* viewController = nullptr;
};
