#include <windows.h>

#include "host/windows/host_window.h"
#include "host/windows/runtime_project.h"
#include "host/windows/utils.h"

int APIENTRY wWinMain(HINSTANCE, HINSTANCE, wchar_t*, int) {
    // Output goes to the console of a command prompt that started the program;
    // under a debugger without one, a console of its own.
    if (!::AttachConsole(ATTACH_PARENT_PROCESS) && ::IsDebuggerPresent()) {
        OpenDebugConsole();
    }

    // Some plugin modules use COM on this thread.
    ::CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);

    RuntimeProject project(L"data");
    project.entryPointArguments = CommandLineArgumentsUtf8();

    HostWindow window(project);
    const Win32Window::Point origin{10, 10};
    const Win32Window::Size size{1280, 720};
    if (!window.OpenWindow(L"Tavrin Player", origin, size)) {
        return 1;
    }
    window.SetExitOnClose(true);

    MSG message;
    while (::GetMessageW(&message, nullptr, 0, 0)) {
        ::TranslateMessage(&message);
        ::DispatchMessageW(&message);
    }

    ::CoUninitialize();
    return 0;
}
