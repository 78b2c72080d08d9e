#pragma once

#include <windows.h>

#include <vector>

// Stands in for the desktop window manager's DwmSetWindowAttribute (wine
// accepts the call and does nothing), so the tests see which attribute the
// host set to which value.
struct DwmAttributeCall {
    HWND window;
    DWORD attribute;
    DWORD size;
    BOOL value;
};

std::vector<DwmAttributeCall>& DwmAttributeCalls();
