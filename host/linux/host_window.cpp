/*
 * Opens the runtime's view in a hidden native window and shows the window only when the runtime's
 * first frame arrives. OpenWindow builds the window, then the engine from the stored settings,
 * then the view controller, registers the plugin modules and hands this object to the frame
 * callback. Destroy tears the pair down in reverse order and also undoes an OpenWindow that
 * stopped halfway.
 */
#include "host/linux/host_window.h"

#include "host/common/plugin_modules.h"

#include <cstdio>
#include <cstdlib>
#include <utility>

HostWindow::HostWindow(RuntimeSettings settings) : runtimeSettings(std::move(settings)) {}

HostWindow::~HostWindow() { Destroy(); }

void HostWindow::Destroy() {
    // The view and its engine go before the window that holds them.
    if (viewController != nullptr) tavrinViewControllerDestroy(std::exchange(viewController, nullptr));
    if (window != nullptr) tavrinWindowDestroy(std::exchange(window, nullptr));
}

bool HostWindow::OpenWindow(const std::string& title, Point origin, Size size) {
    // Calling OpenWindow again replaces any earlier window and view.
    Destroy();
    const unsigned int dpi = tavrinGetDpiForMonitor(tavrinMonitorFromPoint(origin.x, origin.y));
    // Example: a 144-DPI monitor gives 1.5, so 1280 by 720 becomes 1920 by 1080 and the origin 10,
    // 10 becomes 15, 15; the casts drop any fraction.
    const double scale = dpi / 96.0;
    window = tavrinWindowCreate(title.c_str(), static_cast<int>(origin.x * scale),
                                static_cast<int>(origin.y * scale), static_cast<int>(size.width * scale),
                                static_cast<int>(size.height * scale));
    if (window == nullptr) return false;

    // The pointers point into the runtimeSettings member, which stays alive while the engine is
    // created from them.
    std::vector<const char*> argv;
    for (const std::string& argument : runtimeSettings.entryPointArguments) argv.push_back(argument.c_str());
    TavrinProject project{};
    project.assetsPath = runtimeSettings.assetsPath.c_str();
    project.icuDataPath = runtimeSettings.icuDataPath.c_str();
    project.appLibraryPath = runtimeSettings.appLibraryPath.c_str();
    project.entryPoint = nullptr;
    project.entryPointArgc = static_cast<int>(argv.size());
    project.entryPointArgv = argv.data();
    project.gpuPreference = TAVRIN_GPU_PREFERENCE_DEFAULT;
    project.uiThreadPolicy = TAVRIN_UI_THREAD_POLICY_DEFAULT;

    int width = 0;
    int height = 0;
    tavrinWindowGetClientSize(window, &width, &height);
    TavrinEngine* engine = tavrinEngineCreate(&project);
    viewController = engine != nullptr ? tavrinViewControllerCreate(width, height, engine) : nullptr;
    // A missing engine, controller or view also destroys the window just made, so a failure leaves
    // nothing open.
    if (viewController == nullptr || tavrinViewControllerGetView(viewController) == nullptr) {
        Destroy();
        return false;
    }
    RegisterPluginModules(tavrinViewControllerGetEngine(viewController));
    tavrinWindowSetContent(window, tavrinViewControllerGetView(viewController));
    // The callback receives this object; the forced redraw then asks for the frame that shows the
    // window.
    tavrinEngineSetNextFrameCallback(tavrinViewControllerGetEngine(viewController), &HostWindow::OnFirstFrame, this);
    tavrinViewControllerForceRedraw(viewController);
    return true;
}

void HostWindow::OnFirstFrame(void* self) {
    auto* host = static_cast<HostWindow*>(self);
    // For start-up measurements and tests that wait for the window; written
    // before the window is shown, so nobody sees the window before the line.
    if (std::getenv("TAVRIN_REPORT_FIRST_FRAME") != nullptr) {
        std::printf("first frame\n");
        std::fflush(stdout);
    }
    tavrinWindowShow(host->window);
}
