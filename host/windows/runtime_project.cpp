/*
 * Builds the default project paths by appending fixed names to the data folder; for data, the ICU
 * file is data\icudtl.dat.
 */
#include "host/windows/runtime_project.h"

#include "runtime/include/tavrin_runtime.h"

namespace {

std::wstring Widen(const char* ascii) {
    // Each byte becomes one wide character.
    return std::wstring(ascii, ascii + std::char_traits<char>::length(ascii));
}

}  // namespace

RuntimeProject::RuntimeProject(const std::wstring& dataFolder)
    : assetFolder(dataFolder + L"\\" + Widen(TAVRIN_ASSET_FOLDER_NAME)),
      icuDataFile(dataFolder + L"\\icudtl.dat"),
      applicationLibrary(dataFolder + L"\\app.so"),
      gpuPreference(TAVRIN_GPU_PREFERENCE_DEFAULT),
      uiThreadPolicy(TAVRIN_UI_THREAD_POLICY_DEFAULT) {}
