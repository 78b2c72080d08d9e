#pragma once

#include <windows.h>

#include <string>

// A top-level Win32 window: registers its window class once, creates a
// DPI-scaled window hidden, follows the user's light or dark title-bar setting
// and keeps a hosted child window filling its client area and focused.
class Win32Window {
public:
    struct Point {
        unsigned int x;
        unsigned int y;
    };
    struct Size {
        unsigned int width;
        unsigned int height;
    };

    Win32Window();
    virtual ~Win32Window();

    Win32Window(const Win32Window&) = delete;
    Win32Window& operator=(const Win32Window&) = delete;

    // Creates the native window, hidden; origin and size are in 96-DPI units
    // and scaled to the monitor nearest to the origin. True when the window and
    // OnWindowCreated succeed.
    bool OpenWindow(const std::wstring& title, const Point& origin, const Size& size);

    // Destroys the native window; the last window object also unregisters the class.
    void DestroyNativeWindow();

    RECT ClientArea();

    // Makes `child` the hosted content: reparented, sized to the client area, focused.
    void AttachContent(HWND child);

    // Destroying the window then posts the quit message.
    void SetExitOnClose(bool exitOnClose);

    // Shows the window normally; returns whether it was visible before.
    bool ShowNormal();

protected:
    virtual LRESULT ProcessMessage(HWND window, UINT message, WPARAM first, LPARAM second);
    virtual bool OnWindowCreated();
    virtual void OnWindowDestroyed();

    bool exitOnClose;
    HWND windowHandle;
    HWND contentHandle;

private:
    friend LRESULT CALLBACK StaticWindowProc(HWND window, UINT message, WPARAM first,
                                             LPARAM second);

    static int liveWindowCount;
    static bool windowClassRegistered;
};

// The window procedure of the class: routes messages to the owning object.
LRESULT CALLBACK StaticWindowProc(HWND window, UINT message, WPARAM first, LPARAM second);

// Dark title bar when the user's apps use the dark theme; unchanged when the
// setting cannot be read.
void ApplyTitleBarTheme(HWND window);
