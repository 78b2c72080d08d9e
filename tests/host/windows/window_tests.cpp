// The host's window classes, run for real on wine against the stand-in runtime.

#include <windows.h>

#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "host/windows/host_window.h"
#include "host/windows/runtime_project.h"
#include "host/windows/win32_window.h"
#include "tests/host/windows/check.h"
#include "tests/host/windows/child_process.h"
#include "tests/host/windows/dwm_shim.h"
#include "tests/host/windows/stand_in_runtime.h"

namespace {

// The DWM attribute id that every recorded title-bar call must carry in the theme tests; the
// number is only compared.
constexpr DWORD kDarkModeAttribute = 20;
// Per-user key holding kThemeValue, which ThemeSetting rewrites and the window reads at creation
// and on colour changes.
constexpr wchar_t kThemeKey[] =
    L"Software\\Microsoft\\Windows\\CurrentVersion\\Themes\\Personalize";
constexpr wchar_t kThemeValue[] = L"AppsUseLightTheme";

// Exposes Win32Window's protected handles and turns its two hooks into test controls: createResult
// sets what the creation hook returns, and destroyedCalls counts destruction notifications.
class ProbeWindow : public Win32Window {
public:
    HWND handle() const { return windowHandle; }
    HWND content() const { return contentHandle; }

    // Returned from OnWindowCreated; setting it false makes OpenWindow fail after the native
    // window already exists.
    bool createResult = true;
    int destroyedCalls = 0;

protected:
    bool OnWindowCreated() override { return createResult; }
    void OnWindowDestroyed() override { ++destroyedCalls; }
};

// Keeps HostWindow's constructors and only publishes the window and content handles for the
// checks.
class ProbeHost : public HostWindow {
public:
    using HostWindow::HostWindow;
    HWND handle() const { return windowHandle; }
    HWND content() const { return contentHandle; }
};

// Keeps left and top plus a size instead of RECT's right and bottom, so the defaulted operator==
// compares rectangles directly.
struct Rect {
    long left, top, width, height;
    bool operator==(const Rect&) const = default;
};

// Streams a Rect as (left, top, width x height), e.g. (10, 10, 1280 x 720).
std::ostream& operator<<(std::ostream& out, const Rect& r) {
    return out << "(" << r.left << ", " << r.top << ", " << r.width << " x " << r.height << ")";
}

// Outer bounds in screen coordinates, frame and title bar included; the DPI checks compare this,
// not the client area.
Rect WindowRect(HWND window) {
    RECT r{};
    ::GetWindowRect(window, &r);
    return {r.left, r.top, r.right - r.left, r.bottom - r.top};
}

// GetClientRect puts left and top at 0, so a child that fills the client area has a ChildRect
// equal to this.
Rect ClientRect(HWND window) {
    RECT r{};
    ::GetClientRect(window, &r);
    return {r.left, r.top, r.right - r.left, r.bottom - r.top};
}

// The rectangle of a child in its parent's client coordinates.
Rect ChildRect(HWND child) {
    // r is mapped as two POINTs, top-left and bottom-right, from screen to parent client
    // coordinates, so a filling child becomes (0, 0, w, h).
    RECT r{};
    ::GetWindowRect(child, &r);
    ::MapWindowPoints(HWND_DESKTOP, ::GetParent(child), reinterpret_cast<POINT*>(&r), 2);
    return {r.left, r.top, r.right - r.left, r.bottom - r.top};
}

// Checks done before each round, dispatches all queued messages for this thread and sleeps 2 ms;
// gives false once more than timeoutMs passed without done holding. The unsigned subtraction still
// measures elapsed time across a GetTickCount wrap.
template <typename Predicate>
bool PumpUntil(Predicate done, DWORD timeoutMs = 5000) {
    const DWORD start = ::GetTickCount();
    while (!done()) {
        if (::GetTickCount() - start > timeoutMs) {
            return false;
        }
        MSG message;
        while (::PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
            ::TranslateMessage(&message);
            ::DispatchMessageW(&message);
        }
        ::Sleep(2);
    }
    return true;
}

// Dispatches messages for at least ms; the extra second of timeout keeps PumpUntil from giving up
// first, e.g. 100 ms gets an 1100 ms limit.
void PumpFor(DWORD ms) {
    const DWORD start = ::GetTickCount();
    PumpUntil([&] { return ::GetTickCount() - start >= ms; }, ms + 1000);
}

// Removes every queued WM_QUIT and reports whether there was one, so a first call clears leftovers
// before a test checks.
bool QuitPosted() {
    MSG message;
    bool posted = false;
    while (::PeekMessageW(&message, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE)) {
        posted = true;
    }
    return posted;
}

// GetClassNameW returns the number of characters copied, 0 on failure, which sizes the string
// without relying on the terminator.
std::wstring ClassName(HWND window) {
    wchar_t name[256];
    const int length = ::GetClassNameW(window, name, 256);
    return std::wstring(name, length);
}

// Looks the class up in this module's instance, to tell whether it is still registered after
// windows or objects are gone.
bool ClassRegistered(const std::wstring& name) {
    WNDCLASSEXW info{};
    info.cbSize = sizeof(info);
    return ::GetClassInfoExW(::GetModuleHandleW(nullptr), name.c_str(), &info) != 0;
}

// Splits on newlines with getline; a trailing newline does not add an empty last line.
std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        lines.push_back(line);
    }
    return lines;
}

// Matches whole lines only, so a line that merely contains the text does not count.
bool HasLine(const std::string& text, const std::string& line) {
    for (const std::string& l : Lines(text)) {
        if (l == line) return true;
    }
    return false;
}

// The program's data folder beside the test program, as the stand-in checks it.
void EnsureDataFolder() {
    // Creates data, data\assets and two empty files; existing folders stay as they are, and
    // OPEN_ALWAYS opens an existing file without truncating it.
    const std::wstring data = ThisFolder() + L"data";
    ::CreateDirectoryW(data.c_str(), nullptr);
    ::CreateDirectoryW((data + L"\\assets").c_str(), nullptr);
    for (const wchar_t* file : {L"\\icudtl.dat", L"\\app.so"}) {
        HANDLE h = ::CreateFileW((data + file).c_str(), GENERIC_WRITE, 0, nullptr, OPEN_ALWAYS, 0,
                                 nullptr);
        ::CloseHandle(h);
    }
}

// Sets the user's app theme for one test and puts the old setting back.
class ThemeSetting {
public:
    // Opens or creates the key and saves the current value with its type, up to the 64 bytes of
    // saved_; hadValue_ records whether there was one.
    ThemeSetting() {
        ::RegCreateKeyExW(HKEY_CURRENT_USER, kThemeKey, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
                          &key_, nullptr);
        // RegQueryValueExW reads this as the buffer capacity and overwrites it with the stored
        // size, which the destructor writes back.
        savedSize_ = sizeof(saved_);
        hadValue_ = ::RegQueryValueExW(key_, kThemeValue, nullptr, &savedType_, saved_,
                                       &savedSize_) == ERROR_SUCCESS;
    }
    // Writes back the exact bytes and type saved at construction, or deletes the value if none
    // existed, so the user's setting outlives the test.
    ~ThemeSetting() {
        if (hadValue_) {
            ::RegSetValueExW(key_, kThemeValue, 0, savedType_, saved_, savedSize_);
        } else {
            ::RegDeleteValueW(key_, kThemeValue);
        }
        ::RegCloseKey(key_);
    }
    void setNumber(DWORD value) {
        ::RegSetValueExW(key_, kThemeValue, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value),
                         sizeof(value));
    }
    // Stores a REG_SZ whose size counts the terminating null: L"0" takes (1 + 1) * 2 = 4 bytes.
    void setText(const wchar_t* text) {
        ::RegSetValueExW(key_, kThemeValue, 0, REG_SZ, reinterpret_cast<const BYTE*>(text),
                         static_cast<DWORD>((wcslen(text) + 1) * sizeof(wchar_t)));
    }
    void remove() { ::RegDeleteValueW(key_, kThemeValue); }

private:
    HKEY key_ = nullptr;
    bool hadValue_ = false;
    DWORD savedType_ = 0;
    // Holds the original value's bytes; its size caps what the constructor can save.
    BYTE saved_[64] = {};
    DWORD savedSize_ = 0;
};

// A plain child window to host as content.
HWND CreatePlainChild() {
    // Created under HWND_MESSAGE so it can be reparented by AttachContent; its 10 x 10 size must
    // be replaced by the client size.
    return ::CreateWindowExW(0, L"STATIC", L"", WS_CHILD | WS_VISIBLE, 0, 0, 10, 10, HWND_MESSAGE,
                             nullptr, ::GetModuleHandleW(nullptr), nullptr);
}

// Logical values at 96 DPI; the window scales each by dpi / 96, e.g. 1280 at 144 DPI becomes 1920.
const Win32Window::Point kOrigin{10, 10};
const Win32Window::Size kSize{1280, 720};

}  // namespace

// ---- Win32Window ------------------------------------------------------------

TEST_CASE(WindowIsCreatedHiddenAndScaledToTheMonitorDpi) {
    struct Case {
        unsigned int dpi;
        Rect expected;
    };
    // Each value is multiplied by dpi / 96: at 120 DPI 10 becomes 12 and 720 becomes 900; at 115,
    // 720 * 115 / 96 = 862.5 gives 862.
    const std::vector<Case> cases = {
        {96, {10, 10, 1280, 720}},
        {120, {12, 12, 1600, 900}},
        {144, {15, 15, 1920, 1080}},
        // 1.1979...: every product is truncated, none rounded.
        {115, {11, 11, 1533, 862}},
    };
    // Each case starts from standInReset and then sets only the monitor DPI before opening a fresh
    // window.
    for (const Case& c : cases) {
        standInReset();
        standInSetMonitorDpi(c.dpi);
        ProbeWindow window;
        CHECK(window.OpenWindow(L"Tavrin Player", kOrigin, kSize));
        CHECK_EQ(WindowRect(window.handle()), c.expected);
        // OpenWindow must leave the window hidden; showing is left to ShowNormal or, for the host,
        // to the first frame.
        CHECK(!::IsWindowVisible(window.handle()));
        CHECK_EQ(::GetWindowLongW(window.handle(), GWL_STYLE) & WS_OVERLAPPEDWINDOW,
                 static_cast<LONG>(WS_OVERLAPPEDWINDOW));
        wchar_t title[64];
        ::GetWindowTextW(window.handle(), title, 64);
        CHECK(std::wstring(title) == L"Tavrin Player");
    }
}

TEST_CASE(WindowClassIsRegisteredOnceAndLeavesWithTheLastWindow) {
    standInReset();
    auto first = std::make_unique<ProbeWindow>();
    auto second = std::make_unique<ProbeWindow>();
    CHECK(first->OpenWindow(L"one", kOrigin, kSize));
    const std::wstring name = ClassName(first->handle());
    CHECK(ClassRegistered(name));

    // Reads the registered class back to pin its style, procedure, icon, brush, menu and cursor.
    WNDCLASSEXW info{};
    info.cbSize = sizeof(info);
    ::GetClassInfoExW(::GetModuleHandleW(nullptr), name.c_str(), &info);
    CHECK_EQ(info.style, static_cast<UINT>(CS_HREDRAW | CS_VREDRAW));
    CHECK(info.lpfnWndProc == StaticWindowProc);
    CHECK(info.hIcon != nullptr);  // the program's icon 101
    CHECK(info.hbrBackground == nullptr);
    CHECK(info.lpszMenuName == nullptr);
    CHECK(info.hCursor == ::LoadCursorW(nullptr, IDC_ARROW));

    CHECK(second->OpenWindow(L"two", kOrigin, kSize));
    CHECK(ClassName(second->handle()) == name);

    // The class follows the live objects: it stays while any object using it lives and is
    // unregistered with the last.
    first.reset();
    CHECK(ClassRegistered(name));  // the second window still uses it
    second.reset();
    CHECK(!ClassRegistered(name));

    // Registered again for the next window.
    ProbeWindow third;
    CHECK(third.OpenWindow(L"three", kOrigin, kSize));
    CHECK(third.handle() != nullptr);
}

// Destroying the native window directly runs OnWindowDestroyed once and clears the handle, yet the
// class stays until the C++ object goes.
TEST_CASE(ClassOutlivesAWindowClosedByTheUserWhileItsObjectLives) {
    standInReset();
    auto window = std::make_unique<ProbeWindow>();
    CHECK(window->OpenWindow(L"closed", kOrigin, kSize));
    const std::wstring name = ClassName(window->handle());
    const int destroyedBefore = window->destroyedCalls;
    ::DestroyWindow(window->handle());
    CHECK(window->handle() == nullptr);
    CHECK_EQ(window->destroyedCalls, destroyedBefore + 1);
    CHECK(ClassRegistered(name));
    window.reset();
    CHECK(!ClassRegistered(name));
}

// A second OpenWindow on the same object destroys the first native window before making the new
// one.
TEST_CASE(OpeningAgainReplacesTheFormerWindow) {
    standInReset();
    ProbeWindow window;
    CHECK(window.OpenWindow(L"first", kOrigin, kSize));
    HWND former = window.handle();
    CHECK(window.OpenWindow(L"second", kOrigin, kSize));
    CHECK(!::IsWindow(former));
    CHECK(::IsWindow(window.handle()));
    CHECK(window.handle() != former);
}

// When the creation hook refuses, OpenWindow fails and the window stays hidden; only destroying
// the object removes it.
TEST_CASE(FailedCreationHookFailsOpenAndTheWindowGoesWithTheObject) {
    standInReset();
    auto window = std::make_unique<ProbeWindow>();
    window->createResult = false;
    CHECK(!window->OpenWindow(L"refused", kOrigin, kSize));
    HWND native = window->handle();
    CHECK(!::IsWindowVisible(native));
    window.reset();
    CHECK(!::IsWindow(native));
}

TEST_CASE(ContentFillsTheClientAreaAndKeepsTheFocus) {
    standInReset();
    ProbeWindow window;
    CHECK(window.OpenWindow(L"content", kOrigin, kSize));
    // ShowNormal reports whether the window was visible before the call: false the first time,
    // true after.
    CHECK(!window.ShowNormal());  // was hidden
    CHECK(window.ShowNormal());   // now visible
    HWND child = CreatePlainChild();
    // Reparents the child, sizes it to the client area and gives it the focus.
    window.AttachContent(child);
    CHECK(window.content() == child);
    CHECK(::GetParent(child) == window.handle());
    CHECK_EQ(ChildRect(child), ClientRect(window.handle()));
    CHECK(::GetFocus() == child);

    ::SetWindowPos(window.handle(), nullptr, 0, 0, 900, 500, SWP_NOMOVE | SWP_NOZORDER);
    // The client area is the 900 x 500 outer size minus the frame, so it must be narrower than
    // 900.
    CHECK_EQ(ClientRect(window.handle()).width < 900, true);
    CHECK_EQ(ChildRect(child), ClientRect(window.handle()));

    ::SetFocus(window.handle());
    CHECK(::GetFocus() == window.handle());
    ::SendMessageW(window.handle(), WM_ACTIVATE, WA_ACTIVE, 0);
    // Activation hands focus back to the content even after focus was moved to the frame.
    CHECK(::GetFocus() == child);
}

// WM_DPICHANGED is answered with 0 and the lParam rectangle is applied as is: (100, 120) to (2020,
// 1200) gives 1920 x 1080 at 100, 120.
TEST_CASE(DpiChangeMovesTheWindowToTheSuggestedRectangle) {
    standInReset();
    ProbeWindow window;
    CHECK(window.OpenWindow(L"dpi", kOrigin, kSize));
    RECT suggested{100, 120, 100 + 1920, 120 + 1080};
    const LRESULT result = ::SendMessageW(window.handle(), WM_DPICHANGED, MAKEWPARAM(144, 144),
                                          reinterpret_cast<LPARAM>(&suggested));
    CHECK_EQ(result, 0);
    CHECK_EQ(WindowRect(window.handle()), (Rect{100, 120, 1920, 1080}));
}

// Runs both settings: with exit-on-close, destruction posts WM_QUIT; without it, nothing is
// posted.
TEST_CASE(DestroyingTheWindowPostsQuitOnlyWhenAsked) {
    for (const bool exitOnClose : {true, false}) {
        standInReset();
        QuitPosted();
        ProbeWindow window;
        CHECK(window.OpenWindow(L"quit", kOrigin, kSize));
        window.SetExitOnClose(exitOnClose);
        ::DestroyWindow(window.handle());
        CHECK_EQ(QuitPosted(), exitOnClose);
    }
}

// Only a number 0 turns the dark title bar on (TRUE); other numbers set it FALSE, and a missing or
// text value makes no DWM call.
TEST_CASE(TitleBarFollowsTheAppThemeSetting) {
    enum class Setting { Number, Text, Absent };
    struct Case {
        const char* what;
        Setting setting;
        DWORD number;
        int expected;  // -1: no attribute set
    };
    const std::vector<Case> cases = {
        {"dark apps", Setting::Number, 0, TRUE},         {"light apps", Setting::Number, 1, FALSE},
        {"any other number", Setting::Number, 2, FALSE}, {"no setting", Setting::Absent, 0, -1},
        {"not a number", Setting::Text, 0, -1},
    };
    // One ThemeSetting spans all cases, so the user's value is restored once, at the end.
    ThemeSetting theme;
    for (const Case& c : cases) {
        switch (c.setting) {
            case Setting::Number:
                theme.setNumber(c.number);
                break;
            case Setting::Text:
                theme.setText(L"0");
                break;
            case Setting::Absent:
                theme.remove();
                break;
        }
        standInReset();
        // Holds the DWM attribute calls recorded since the last clear, so only this case's calls
        // are checked.
        DwmAttributeCalls().clear();
        ProbeWindow window;
        CHECK(window.OpenWindow(L"theme", kOrigin, kSize));
        const auto& calls = DwmAttributeCalls();
        // Any recorded call fails this case; continue skips the value checks, which have nothing
        // to check.
        if (c.expected < 0) {
            if (!calls.empty())
                check::fail(__FILE__, __LINE__, std::string(c.what) + ": attribute set");
            continue;
        }
        // Exactly one call is required, so the window must not set the attribute twice at
        // creation.
        if (calls.size() != 1) {
            check::fail(__FILE__, __LINE__, std::string(c.what) + ": not set exactly once");
            continue;
        }
        CHECK(calls[0].window == window.handle());
        CHECK_EQ(calls[0].attribute, kDarkModeAttribute);
        CHECK_EQ(calls[0].size, static_cast<DWORD>(sizeof(BOOL)));
        if (calls[0].value != c.expected) {
            check::fail(__FILE__, __LINE__, std::string(c.what) + ": wrong value");
        }
    }
}

// The attribute is set at creation (FALSE for light) and again on WM_DWMCOLORIZATIONCOLORCHANGED
// after re-reading the registry, which now says dark.
TEST_CASE(TitleBarSwitchesWhenTheSystemColoursChange) {
    ThemeSetting theme;
    theme.setNumber(1);
    standInReset();
    DwmAttributeCalls().clear();
    ProbeWindow window;
    CHECK(window.OpenWindow(L"switch", kOrigin, kSize));
    theme.setNumber(0);
    ::SendMessageW(window.handle(), WM_DWMCOLORIZATIONCOLORCHANGED, 0, 0);
    const auto& calls = DwmAttributeCalls();
    CHECK_EQ(calls.size(), 2u);
    // Guarded so a wrong count does not index past the end.
    if (calls.size() == 2) {
        CHECK_EQ(calls[0].value, FALSE);
        CHECK_EQ(calls[1].value, TRUE);
        CHECK(calls[1].window == window.handle());
    }
}

// ---- HostWindow -------------------------------------------------------------

TEST_CASE(HostStartsTheRuntimeWithTheProjectAndItsArguments) {
    // standInLastProject then reports what the runtime was handed, one key=value per line.
    EnsureDataFolder();
    standInReset();
    RuntimeProject project(L"data");
    // Includes a non-ASCII UTF-8 argument and an empty one; each appears on its own argN line, and
    // the empty one still counts, so argc is 3.
    project.entryPointArguments = {"--plain", "\xc3\xa9t\xc3\xa9", ""};
    ProbeHost window(project);
    CHECK(window.OpenWindow(L"Tavrin Player", kOrigin, kSize));
    // Paths are built from the data folder name given to RuntimeProject.
    CHECK_EQ(std::string(standInLastProject()), std::string("assets=data\\assets\n"
                                                            "icu=data\\icudtl.dat\n"
                                                            "library=data\\app.so\n"
                                                            "entry=(none)\n"
                                                            "argc=3\n"
                                                            "arg0=2d2d706c61696e\n"
                                                            "arg1=c3a974c3a9\n"
                                                            "arg2=\n"
                                                            "gpu=0\n"
                                                            "policy=0\n"));
}

TEST_CASE(HostRegistersTheEightModulesInOrderWithTheirOwnRegistrars) {
    EnsureDataFolder();
    standInReset();
    ProbeHost window(RuntimeProject(L"data"));
    CHECK(window.OpenWindow(L"Tavrin Player", kOrigin, kSize));
    // Expected call order; each "registered" event line names the function and the registrar it
    // was given.
    const std::vector<std::string> expectedOrder = {
        "tavrinRegisterDeviceIdentifierPlugin", "tavrinRegisterDatabaseEnginePlugin",
        "tavrinRegisterMediaLibrariesPlugin",   "tavrinRegisterVideoSurfacePlugin",
        "tavrinRegisterScreenBrightnessPlugin", "tavrinRegisterScreenGeometryPlugin",
        "tavrinRegisterUrlLauncherPlugin",      "tavrinRegisterWindowManagerPlugin",
    };
    std::vector<std::string> functions;
    std::vector<std::string> registrars;
    // Event lines are space-separated words; only those starting with "registered" count, taking
    // the next two words.
    for (const std::string& line : Lines(standInEvents())) {
        std::istringstream words(line);
        std::string kind, function, registrar;
        words >> kind >> function >> registrar;
        if (kind == "registered") {
            functions.push_back(function);
            registrars.push_back(registrar);
        }
    }
    CHECK(functions == expectedOrder);
    // Every registrar must be present and differ from each earlier one.
    for (size_t i = 0; i < registrars.size(); ++i) {
        CHECK(registrars[i] != "(none)");
        for (size_t j = 0; j < i; ++j) {
            CHECK(registrars[i] != registrars[j]);
        }
    }
    // Registered before the first frame.
    const std::string events = standInEvents();
    // No "frame " event exists yet when OpenWindow returns, which puts every registration before
    // the first frame.
    CHECK(events.find("frame ") == std::string::npos);
}

TEST_CASE(HostWindowIsShownOnTheFirstFrameWithTheViewFillingIt) {
    EnsureDataFolder();
    // Repeated at 96 and 144 DPI so the view size must follow the scaled client area.
    for (const unsigned int dpi : {96u, 144u}) {
        standInReset();
        standInSetMonitorDpi(dpi);
        ProbeHost window(RuntimeProject(L"data"));
        CHECK(window.OpenWindow(L"Tavrin Player", kOrigin, kSize));
        CHECK(!::IsWindowVisible(window.handle()));

        // The view was made for the client area and is the window's content.
        const Rect client = ClientRect(window.handle());
        // The view must be created at the client area's size in pixels.
        CHECK(HasLine(standInEvents(), "view created " + std::to_string(client.width) + "x" +
                                           std::to_string(client.height)));
        HWND view = window.content();
        CHECK(view != nullptr);
        CHECK(::GetParent(view) == window.handle());
        CHECK_EQ(ChildRect(view), client);

        // The window only becomes visible once pumping lets the first frame arrive; the log shows
        // the frame drawn while hidden and the after-frame callback seeing it visible.
        CHECK(PumpUntil([&] { return ::IsWindowVisible(window.handle()) != 0; }));
        CHECK(HasLine(standInEvents(), "frame 1 visible 0"));
        CHECK(HasLine(standInEvents(), "after frame callback visible 1"));
        // Shown normally: neither minimised nor maximised.
        CHECK(!::IsIconic(window.handle()) && !::IsZoomed(window.handle()));
        CHECK(::GetFocus() == view);

        ::SetWindowPos(window.handle(), nullptr, 0, 0, 1000, 600, SWP_NOMOVE | SWP_NOZORDER);
        CHECK_EQ(ChildRect(view), ClientRect(window.handle()));
    }
}

TEST_CASE(HostFailsToOpenWhenTheRuntimeCannotStart) {
    EnsureDataFolder();
    struct Case {
        const char* what;
        int failure;
        const wchar_t* dataFolder;
    };
    // Either the engine or the view is refused via standInSetFailure, or the data folder does not
    // exist.
    const std::vector<Case> cases = {
        {"engine refused", STAND_IN_FAIL_ENGINE, L"data"},
        {"view refused", STAND_IN_FAIL_VIEW, L"data"},
        {"no data folder", STAND_IN_FAIL_NONE, L"missing-data"},
    };
    for (const Case& c : cases) {
        standInReset();
        standInSetFailure(c.failure);
        auto window = std::make_unique<ProbeHost>(RuntimeProject(c.dataFolder));
        if (window->OpenWindow(L"Tavrin Player", kOrigin, kSize)) {
            check::fail(__FILE__, __LINE__, std::string(c.what) + ": opened");
        }
        HWND native = window->handle();
        CHECK(!::IsWindowVisible(native));
        // A failed open leaves no live controller and attaches no content.
        CHECK_EQ(standInLiveControllers(), 0);
        CHECK(window->content() == nullptr);
        // Pumping for 100 ms checks that no late frame shows the window after the failed open.
        PumpFor(100);
        CHECK(!::IsWindowVisible(native));
        window.reset();
        CHECK(!::IsWindow(native));
    }
}

TEST_CASE(HostOffersMessagesToTheRuntimeFirst) {
    EnsureDataFolder();
    standInReset();
    ProbeHost window(RuntimeProject(L"data"));
    CHECK(window.OpenWindow(L"Tavrin Player", kOrigin, kSize));

    // A message the runtime claims gets the runtime's answer.
    const UINT claimed = WM_APP + 7;
    // The runtime answers this message with 4242, and SendMessageW must return that answer.
    standInClaimMessage(claimed, 4242);
    CHECK_EQ(::SendMessageW(window.handle(), claimed, 0, 0), 4242);

    // Messages the runtime leaves still reach the window.
    const int sizesBefore = standInOfferedCount(WM_SIZE);
    ::SetWindowPos(window.handle(), nullptr, 0, 0, 800, 500, SWP_NOMOVE | SWP_NOZORDER);
    // WM_SIZE was offered to the runtime and, left unclaimed, still resized the view to the client
    // area.
    CHECK(standInOfferedCount(WM_SIZE) > sizesBefore);
    CHECK_EQ(ChildRect(window.content()), ClientRect(window.handle()));

    CHECK_EQ(standInFontReloadCount(), 0);
    ::SendMessageW(window.handle(), WM_FONTCHANGE, 0, 0);
    // Each WM_FONTCHANGE makes the host ask the runtime for one font reload.
    CHECK_EQ(standInFontReloadCount(), 1);
}

// WM_CLOSE destroys the window, which releases the one controller and, with exit-on-close set,
// posts WM_QUIT.
TEST_CASE(ClosingTheHostWindowReleasesTheRuntimeAndEndsTheLoop) {
    EnsureDataFolder();
    standInReset();
    QuitPosted();
    ProbeHost window(RuntimeProject(L"data"));
    CHECK(window.OpenWindow(L"Tavrin Player", kOrigin, kSize));
    window.SetExitOnClose(true);
    CHECK_EQ(standInLiveControllers(), 1);
    ::SendMessageW(window.handle(), WM_CLOSE, 0, 0);
    CHECK(window.handle() == nullptr);
    CHECK_EQ(standInLiveControllers(), 0);
    CHECK(QuitPosted());
}

TEST_CASE(DestroyingTheHostObjectReleasesRuntimeWindowAndClass) {
    EnsureDataFolder();
    standInReset();
    auto window = std::make_unique<ProbeHost>(RuntimeProject(L"data"));
    CHECK(window->OpenWindow(L"Tavrin Player", kOrigin, kSize));
    HWND native = window->handle();
    HWND view = window->content();
    const std::wstring name = ClassName(native);
    window.reset();
    CHECK_EQ(standInLiveControllers(), 0);
    CHECK(!::IsWindow(native));
    CHECK(!::IsWindow(view));
    CHECK(!ClassRegistered(name));
    // Released exactly once.
    int released = 0;
    // The destructor must not release the view controller a second time, so the log holds exactly
    // one such line.
    for (const std::string& line : Lines(standInEvents())) {
        if (line == "view controller destroyed") ++released;
    }
    CHECK_EQ(released, 1);
}
