#include "host/windows/utils.h"

#include <io.h>
#include <windows.h>
// After windows.h, which it needs.
#include <shellapi.h>

#include <cstdio>
#include <cwchar>
#include <iostream>

#include "runtime/include/tavrin_runtime.h"

void OpenDebugConsole() {
    if (!::AllocConsole()) {
        return;
    }
    FILE* unused = nullptr;
    if (freopen_s(&unused, "CONOUT$", "w", stdout) != 0) {
        _dup2(_fileno(stdout), 1);
    }
    if (freopen_s(&unused, "CONOUT$", "w", stderr) != 0) {
        // Error output then follows standard output.
        _dup2(_fileno(stdout), 2);
    }
    std::ios::sync_with_stdio();
    tavrinResyncOutputStreams();
}

std::vector<std::string> CommandLineArgumentsUtf8() {
    int count = 0;
    wchar_t** arguments = ::CommandLineToArgvW(::GetCommandLineW(), &count);
    if (arguments == nullptr) {
        return {};
    }
    std::vector<std::string> result;
    // The first argument is the program itself.
    for (int i = 1; i < count; ++i) {
        result.push_back(WideToUtf8(arguments[i]));
    }
    ::LocalFree(arguments);
    return result;
}

std::string WideToUtf8(const wchar_t* text) {
    if (text == nullptr) {
        return {};
    }
    // -1: the length includes the terminating zero.
    const int length = ::WideCharToMultiByte(CP_UTF8, WC_ERR_INVALID_CHARS, text, -1, nullptr, 0,
                                             nullptr, nullptr);
    if (length <= 1) {
        return {};
    }
    // Converted without the terminator, which std::string keeps on its own.
    std::string result(length - 1, '\0');
    const int converted =
        ::WideCharToMultiByte(CP_UTF8, WC_ERR_INVALID_CHARS, text, static_cast<int>(wcslen(text)),
                              result.data(), length - 1, nullptr, nullptr);
    if (converted == 0) {
        return {};
    }
    return result;
}
