/*
 * Connects the Win32 window to the UI runtime. When the base class reports that the native window
 * exists, the engine and view controller are built from the stored RuntimeProject. The runtime's
 * child window is then attached as content, and the window is shown from the first-frame callback.
 * After that, every message is offered to the controller before the base class handles it. The
 * controller is released either when the native window is destroyed or when the object is.
 */
#include "host/windows/host_window.h"

#include <string>
#include <vector>

#include "host/common/plugin_modules.h"
#include "host/windows/utils.h"

namespace {

// The runtime takes UTF-8 texts and copies them; these keep them alive
// while the engine is created.
struct ProjectTexts {
    explicit ProjectTexts(const RuntimeProject& project)
        : assetFolder(WideToUtf8(project.assetFolder.c_str())),
          icuDataFile(WideToUtf8(project.icuDataFile.c_str())),
          applicationLibrary(WideToUtf8(project.applicationLibrary.c_str())) {
        // These point into the project's own UTF-8 arguments, so the project must stay alive until
        // the engine has been created.
        for (const std::string& argument : project.entryPointArguments) {
            arguments.push_back(argument.c_str());
        }
    }

    std::string assetFolder;
    std::string icuDataFile;
    std::string applicationLibrary;
    std::vector<const char*> arguments;
};

TavrinViewController* CreateViewController(int width, int height, const RuntimeProject& project) {
    const ProjectTexts texts(project);
    TavrinProject settings{};
    settings.assetsPath = texts.assetFolder.c_str();
    settings.icuDataPath = texts.icuDataFile.c_str();
    settings.appLibraryPath = texts.applicationLibrary.c_str();
    // An empty name is passed on as null rather than as an empty text.
    settings.entryPoint = project.entryPointName.empty() ? nullptr : project.entryPointName.c_str();
    settings.entryPointArgc = static_cast<int>(texts.arguments.size());
    settings.entryPointArgv = texts.arguments.data();
    settings.gpuPreference = project.gpuPreference;
    settings.uiThreadPolicy = project.uiThreadPolicy;

    TavrinEngine* engine = tavrinEngineCreate(&settings);
    if (engine == nullptr) {
        return nullptr;
    }
    // Owns the engine from here on, also when it fails.
    return tavrinViewControllerCreate(width, height, engine);
}

}  // namespace

void HostWindow::ViewControllerRelease::operator()(TavrinViewController* controller) const {
    tavrinViewControllerDestroy(controller);
}

HostWindow::HostWindow(const RuntimeProject& project) : runtimeSettings(project) {}

HostWindow::~HostWindow() {
    // Released here while the derived object is still whole; the base destructor then destroys the
    // native window, and the OnWindowDestroyed it calls is only the base version.
    viewController.reset();
}

bool HostWindow::OnWindowCreated() {
    if (!Win32Window::OnWindowCreated()) {
        return false;
    }

    const RECT frame = ClientArea();
    viewController.reset(
        CreateViewController(frame.right - frame.left, frame.bottom - frame.top, runtimeSettings));
    if (!viewController) {
        return false;
    }
    TavrinEngine* engine = tavrinViewControllerGetEngine(viewController.get());
    TavrinView* view = tavrinViewControllerGetView(viewController.get());
    // Returning false here leaves the controller set; it is released by the next
    // DestroyNativeWindow or by the destructor.
    if (engine == nullptr || view == nullptr) {
        return false;
    }

    RegisterPluginModules(engine);
    AttachContent(reinterpret_cast<HWND>(tavrinViewGetNativeWindow(view)));

    // Shown only once there is something to see.
    tavrinEngineSetNextFrameCallback(
        engine, [](void* self) { static_cast<HostWindow*>(self)->ShowNormal(); }, this);

    // A hidden view would otherwise not draw, and the callback would never come.
    tavrinViewControllerForceRedraw(viewController.get());
    return true;
}

void HostWindow::OnWindowDestroyed() {
    if (viewController) {
        viewController.reset();
    }
}

LRESULT HostWindow::ProcessMessage(HWND window, UINT message, WPARAM first, LPARAM second) {
    // The runtime and its plugin modules see every message first.
    if (viewController) {
        intptr_t result = 0;
        if (tavrinViewControllerHandleTopLevelWindowProc(
                viewController.get(), reinterpret_cast<TavrinNativeWindow>(window), message, first,
                second, &result)) {
            // A handled message skips the base class, so its resizing, focus and destroy handling
            // do not run for that message.
            return result;
        }
    }

    // Reached only when the runtime did not handle the message, and the base class still gets the
    // message afterwards.
    if (message == WM_FONTCHANGE && viewController) {
        tavrinEngineReloadSystemFonts(tavrinViewControllerGetEngine(viewController.get()));
    }

    return Win32Window::ProcessMessage(window, message, first, second);
}
