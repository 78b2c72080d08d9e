/*
 * Wraps one top-level Win32 window per object. OpenWindow registers the shared window class on
 * first use, creates the window hidden at a DPI-scaled position and size with the object as its
 * creation parameter, and then calls the OnWindowCreated hook. StaticWindowProc stores that object
 * on the window at WM_NCCREATE and routes every later message to its ProcessMessage. A static
 * count of live objects decides when the class may be unregistered, and OnWindowDestroyed runs
 * before each native window is destroyed.
 */
#include "host/windows/win32_window.h"

#include <dwmapi.h>

#include "host/windows/resource.h"
#include "runtime/include/tavrin_runtime.h"

namespace {

constexpr const wchar_t kWindowClassName[] = L"TAVRIN_PLAYER_WINDOW";

// Not named by older SDK headers.
constexpr DWORD kImmersiveDarkModeAttribute = 20;

constexpr const wchar_t kThemeKey[] =
    L"Software\\Microsoft\\Windows\\CurrentVersion\\Themes\\Personalize";
constexpr const wchar_t kLightThemeValue[] = L"AppsUseLightTheme";

// The cast truncates: 10 at scale 1.25 gives 12, not 13.
int Scale(unsigned int source, double scale) {
    return static_cast<int>(source * scale);
}

// Scales the title bar and menus with the DPI; the system offers this only
// from Windows 10 1607, hence the run-time lookup.
void EnableFullDpiSupportIfAvailable(HWND window) {
    HMODULE user32 = ::LoadLibraryW(L"User32.dll");
    if (user32 == nullptr) {
        return;
    }
    using EnableNonClientDpiScalingFunction = BOOL(WINAPI*)(HWND);
    auto enableNonClientDpiScaling = reinterpret_cast<EnableNonClientDpiScalingFunction>(
        reinterpret_cast<void*>(::GetProcAddress(user32, "EnableNonClientDpiScaling")));
    // Where the lookup finds nothing, the call is skipped and the window is created without it.
    if (enableNonClientDpiScaling != nullptr) {
        enableNonClientDpiScaling(window);
    }
    ::FreeLibrary(user32);
}

void RegisterWindowClass() {
    WNDCLASSW windowClass{};
    windowClass.hCursor = ::LoadCursorW(nullptr, IDC_ARROW);
    windowClass.lpszClassName = kWindowClassName;
    windowClass.style = CS_HREDRAW | CS_VREDRAW;
    windowClass.cbClsExtra = 0;
    windowClass.cbWndExtra = 0;
    windowClass.hInstance = ::GetModuleHandleW(nullptr);
    windowClass.hIcon = ::LoadIconW(windowClass.hInstance, MAKEINTRESOURCEW(IDI_APP_ICON));
    // With no background brush, the system does not paint the client area, which the hosted
    // content covers.
    windowClass.hbrBackground = nullptr;
    windowClass.lpszMenuName = nullptr;
    windowClass.lpfnWndProc = StaticWindowProc;
    ::RegisterClassW(&windowClass);
}

}  // namespace

int Win32Window::liveWindowCount = 0;
bool Win32Window::windowClassRegistered = false;

Win32Window::Win32Window() : exitOnClose(false), windowHandle(nullptr), contentHandle(nullptr) {
    // Counting objects rather than native windows keeps the class registered while any object
    // exists, even between windows.
    ++liveWindowCount;
}

Win32Window::~Win32Window() {
    // Decremented before DestroyNativeWindow, so destroying the last object unregisters the class.
    --liveWindowCount;
    DestroyNativeWindow();
}

bool Win32Window::OpenWindow(const std::wstring& title, const Point& origin, const Size& size) {
    // Tears down any earlier window first, which also runs OnWindowDestroyed.
    DestroyNativeWindow();

    if (!windowClassRegistered) {
        RegisterWindowClass();
        windowClassRegistered = true;
    }

    const POINT target{static_cast<LONG>(origin.x), static_cast<LONG>(origin.y)};
    HMONITOR monitor = ::MonitorFromPoint(target, MONITOR_DEFAULTTONEAREST);
    const double scale = tavrinGetDpiForMonitor(reinterpret_cast<TavrinMonitor>(monitor)) / 96.0;

    // Without WS_VISIBLE the window starts hidden. Passing this lets StaticWindowProc set
    // windowHandle during creation, so OnWindowCreated can already use ClientArea.
    HWND window = ::CreateWindowExW(0, kWindowClassName, title.c_str(), WS_OVERLAPPEDWINDOW,
                                    Scale(origin.x, scale), Scale(origin.y, scale),
                                    Scale(size.width, scale), Scale(size.height, scale), nullptr,
                                    nullptr, ::GetModuleHandleW(nullptr), this);
    if (window == nullptr) {
        return false;
    }
    ApplyTitleBarTheme(window);
    return OnWindowCreated();
}

void Win32Window::DestroyNativeWindow() {
    OnWindowDestroyed();
    if (windowHandle != nullptr) {
        ::DestroyWindow(windowHandle);
        windowHandle = nullptr;
    }
    // The count reaches zero only inside the destructor, so closing a window keeps the class
    // registered.
    if (liveWindowCount == 0) {
        ::UnregisterClassW(kWindowClassName, ::GetModuleHandleW(nullptr));
        windowClassRegistered = false;
    }
}

RECT Win32Window::ClientArea() {
    // Zero-initialised, so a failed GetClientRect gives an empty area.
    RECT area{};
    ::GetClientRect(windowHandle, &area);
    return area;
}

void Win32Window::AttachContent(HWND child) {
    contentHandle = child;
    ::SetParent(child, windowHandle);
    const RECT area = ClientArea();
    ::MoveWindow(child, area.left, area.top, area.right - area.left, area.bottom - area.top, TRUE);
    ::SetFocus(child);
}

void Win32Window::SetExitOnClose(bool exitOnClose) {
    this->exitOnClose = exitOnClose;
}

bool Win32Window::ShowNormal() {
    return ::ShowWindow(windowHandle, SW_SHOWNORMAL) != 0;
}

LRESULT Win32Window::ProcessMessage(HWND window, UINT message, WPARAM first, LPARAM second) {
    switch (message) {
        case WM_DESTROY:
            // Cleared first because the window is already being destroyed, and DestroyNativeWindow
            // must not destroy it again.
            windowHandle = nullptr;
            DestroyNativeWindow();
            if (exitOnClose) {
                ::PostQuitMessage(0);
            }
            return 0;

        case WM_DPICHANGED: {
            // The second parameter holds the rectangle suggested for the new DPI, and the window
            // adopts it as it is.
            const RECT* suggested = reinterpret_cast<const RECT*>(second);
            ::SetWindowPos(window, nullptr, suggested->left, suggested->top,
                           suggested->right - suggested->left, suggested->bottom - suggested->top,
                           SWP_NOZORDER | SWP_NOACTIVATE);
            return 0;
        }

        case WM_SIZE:
            if (contentHandle != nullptr) {
                const RECT area = ClientArea();
                ::MoveWindow(contentHandle, area.left, area.top, area.right - area.left,
                             area.bottom - area.top, TRUE);
            }
            return 0;

        case WM_ACTIVATE:
            if (contentHandle != nullptr) {
                ::SetFocus(contentHandle);
            }
            return 0;

        // On this notification, the title-bar theme is reapplied from the user's current setting.
        case WM_DWMCOLORIZATIONCOLORCHANGED:
            ApplyTitleBarTheme(window);
            return 0;
    }
    return ::DefWindowProcW(windowHandle, message, first, second);
}

bool Win32Window::OnWindowCreated() {
    return true;
}

void Win32Window::OnWindowDestroyed() {}

LRESULT CALLBACK StaticWindowProc(HWND window, UINT message, WPARAM first, LPARAM second) {
    if (message == WM_NCCREATE) {
        auto* create = reinterpret_cast<CREATESTRUCTW*>(second);
        auto* owner = static_cast<Win32Window*>(create->lpCreateParams);
        ::SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(owner));
        EnableFullDpiSupportIfAvailable(window);
        // Set here, before CreateWindowExW returns, so messages sent during creation already find
        // the handle.
        owner->windowHandle = window;
        return ::DefWindowProcW(window, message, first, second);
    }
    // Messages that come before WM_NCCREATE find no owner and get default handling.
    auto* owner = reinterpret_cast<Win32Window*>(::GetWindowLongPtrW(window, GWLP_USERDATA));
    if (owner != nullptr) {
        return owner->ProcessMessage(window, message, first, second);
    }
    return ::DefWindowProcW(window, message, first, second);
}

void ApplyTitleBarTheme(HWND window) {
    DWORD light = 0;
    DWORD size = sizeof(light);
    const LSTATUS status = ::RegGetValueW(HKEY_CURRENT_USER, kThemeKey, kLightThemeValue,
                                          RRF_RT_REG_DWORD, nullptr, &light, &size);
    if (status != ERROR_SUCCESS) {
        return;
    }
    // A value of zero means apps use the dark theme; any other value sets the light title bar.
    const BOOL dark = light == 0 ? TRUE : FALSE;
    ::DwmSetWindowAttribute(window, kImmersiveDarkModeAttribute, &dark, sizeof(dark));
}
