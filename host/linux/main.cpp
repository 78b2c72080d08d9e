// ondrel: starts the UI runtime with the application in its own window and
// runs the event loop until the window is closed.

#include "host/linux/arguments.h"
#include "host/linux/host_window.h"
#include "runtime/include/tavrin_runtime.h"

int main(int argc, char** argv) {
    RuntimeSettings settings;
    settings.assetsPath = "data/" TAVRIN_ASSET_FOLDER_NAME;
    settings.icuDataPath = "data/icudtl.dat";
    settings.appLibraryPath = "data/app.so";
    settings.entryPointArguments = CommandLineArgumentsUtf8(argc, argv);

    HostWindow window(settings);
    if (!window.OpenWindow("Tavrin Player", {10, 10}, {1280, 720})) return 1;
    // 0 at the end, or the status the application ends the loop with.
    return tavrinRunEventLoop();
}
