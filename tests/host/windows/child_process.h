#pragma once

#include <windows.h>

#include <string>

// Runs a program and waits for it. `commandLine` is the whole command line,
// program name first. Standard output is collected when `output` is given;
// otherwise the child's standard handles are the NUL device.
struct ChildRun {
    bool started = false;
    bool finished = false;
    DWORD exitCode = 0;
    std::string output;
    // GetLastError of the call that failed: CreateProcessW, the wait or
    // GetExitCodeProcess; 0 when all of them succeeded.
    DWORD error = 0;
};

ChildRun RunChild(const std::wstring& commandLine, DWORD creationFlags, bool collectOutput,
                  DWORD timeoutMs = 30000);

// The full path of this program and its folder (with a trailing backslash).
std::wstring ThisProgram();
std::wstring ThisFolder();
