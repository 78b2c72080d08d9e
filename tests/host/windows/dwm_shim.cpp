#include "tests/host/windows/dwm_shim.h"

#include <cstring>

std::vector<DwmAttributeCall>& DwmAttributeCalls() {
    static std::vector<DwmAttributeCall> calls;
    return calls;
}

namespace {

HRESULT WINAPI RecordAttribute(HWND window, DWORD attribute, LPCVOID data, DWORD size) {
    BOOL value = FALSE;
    if (data != nullptr && size == sizeof(BOOL)) {
        std::memcpy(&value, data, sizeof(BOOL));
    }
    DwmAttributeCalls().push_back({window, attribute, size, value});
    return S_OK;
}

}  // namespace

// The import slot that calls to the dllimport-declared function go through;
// defined here, the linker needs no dwmapi import library.
extern "C" {
HRESULT(WINAPI* __imp_DwmSetWindowAttribute)(HWND, DWORD, LPCVOID, DWORD) = RecordAttribute;
}
