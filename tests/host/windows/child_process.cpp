/*
 * Starts a Windows child process with its standard handles on the NUL device, or with standard
 * output on an anonymous pipe. It reads that pipe until end of file, then waits up to a timeout
 * and collects the exit code. ThisProgram and ThisFolder give this executable's path so tests can
 * find files placed beside it.
 */
#include "tests/host/windows/child_process.h"

#include <vector>

ChildRun RunChild(const std::wstring& commandLine, DWORD creationFlags, bool collectOutput,
                  DWORD timeoutMs) {
    ChildRun run;
    // Inheritable, so the child receives the NUL and pipe handles passed through STARTUPINFO.
    SECURITY_ATTRIBUTES inheritable{sizeof(inheritable), nullptr, TRUE};
    HANDLE nul =
        ::CreateFileW(L"NUL", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                      &inheritable, OPEN_EXISTING, 0, nullptr);
    HANDLE readEnd = nullptr;
    HANDLE writeEnd = nullptr;
    if (collectOutput) {
        ::CreatePipe(&readEnd, &writeEnd, &inheritable, 0);
        ::SetHandleInformation(readEnd, HANDLE_FLAG_INHERIT, 0);
    }

    STARTUPINFOW startup{};
    startup.cb = sizeof(startup);
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = nul;
    startup.hStdOutput = collectOutput ? writeEnd : nul;
    startup.hStdError = nul;
    PROCESS_INFORMATION process{};
    // CreateProcessW may write into the command line, so it is given a writable, terminated copy.
    std::vector<wchar_t> mutableLine(commandLine.begin(), commandLine.end());
    mutableLine.push_back(L'\0');
    run.started = ::CreateProcessW(nullptr, mutableLine.data(), nullptr, nullptr, TRUE,
                                   creationFlags, nullptr, nullptr, &startup, &process) != 0;
    if (!run.started) run.error = ::GetLastError();
    // This process's write end is closed so ReadFile sees end of file once every process holding
    // the other write end has closed it.
    if (writeEnd != nullptr) {
        ::CloseHandle(writeEnd);
    }
    if (run.started) {
        if (collectOutput) {
            char buffer[4096];
            DWORD read = 0;
            // Reads until ReadFile fails or returns nothing. The timed wait below only starts
            // after reading has ended.
            while (::ReadFile(readEnd, buffer, sizeof(buffer), &read, nullptr) && read > 0) {
                run.output.append(buffer, read);
            }
        }
        const DWORD waited = ::WaitForSingleObject(process.hProcess, timeoutMs);
        run.finished = waited == WAIT_OBJECT_0;
        if (waited == WAIT_FAILED) run.error = ::GetLastError();
        // A child still running at the timeout is terminated with code 255.
        if (!run.finished) {
            ::TerminateProcess(process.hProcess, 255);
        }
        // An error already recorded from the wait is kept over this one.
        if (!::GetExitCodeProcess(process.hProcess, &run.exitCode) && run.error == 0) {
            run.error = ::GetLastError();
        }
        ::CloseHandle(process.hThread);
        ::CloseHandle(process.hProcess);
    }
    if (readEnd != nullptr) {
        ::CloseHandle(readEnd);
    }
    ::CloseHandle(nul);
    return run;
}

std::wstring ThisProgram() {
    wchar_t path[MAX_PATH];
    const DWORD length = ::GetModuleFileNameW(nullptr, path, MAX_PATH);
    // The returned length excludes the terminator.
    return std::wstring(path, length);
}

std::wstring ThisFolder() {
    std::wstring folder = ThisProgram();
    // Keeps everything up to and including the last slash or backslash.
    folder.erase(folder.find_last_of(L"\\/") + 1);
    return folder;
}
