#pragma once

#include <string>
#include <vector>

// What the host hands to the UI runtime: where its assets, ICU data and the
// application library are, and the entry point's arguments. Paths are
// relative to the program's folder; the runtime resolves them.
struct RuntimeProject {
    // Lays the project out on `dataFolder`: its asset folder, "icudtl.dat"
    // and "app.so" inside it, the default entry point, no arguments.
    explicit RuntimeProject(const std::wstring& dataFolder);

    std::wstring assetFolder;
    std::wstring icuDataFile;
    std::wstring applicationLibrary;
    // Empty: the runtime's default entry point.
    std::string entryPointName;
    std::vector<std::string> entryPointArguments;
    int gpuPreference;
    int uiThreadPolicy;
};
