#pragma once

#include <memory>

#include "host/windows/runtime_project.h"
#include "host/windows/win32_window.h"
#include "runtime/include/tavrin_runtime.h"

// The program's window: hosts the UI runtime's view with the application,
// registers the plugin modules, shows itself on the runtime's first frame and
// offers every window message to the runtime first.
class HostWindow : public Win32Window {
public:
    explicit HostWindow(const RuntimeProject& project);
    ~HostWindow() override;

protected:
    LRESULT ProcessMessage(HWND window, UINT message, WPARAM first, LPARAM second) override;
    bool OnWindowCreated() override;
    void OnWindowDestroyed() override;

private:
    struct ViewControllerRelease {
        void operator()(TavrinViewController* controller) const;
    };

    RuntimeProject runtimeSettings;
    // Releasing it destroys the view and shuts the engine down.
    std::unique_ptr<TavrinViewController, ViewControllerRelease> viewController;
};
