// Runs the program (ondrel.exe, built against the stand-in runtime) as a
// child process, as the user would start it, and checks what it did: the
// stand-in writes every event to a report file.

#include <windows.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tests/host/windows/check.h"
#include "tests/host/windows/child_process.h"

namespace {

// Which parts of the data folder Install creates; all of them by default.
struct Layout {
    bool assets = true;
    bool icuData = true;
    bool application = true;
};

// Creates or truncates a zero-length file; these files only need to exist.
void WriteEmptyFile(const std::wstring& path) {
    HANDLE file = ::CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    ::CloseHandle(file);
}

// A fresh install folder: the program, the runtime beside it, and the data
// folder as `layout` says.
std::wstring Install(const std::wstring& name, const Layout& layout) {
    const std::wstring runs = ThisFolder() + L"runs\\";
    const std::wstring folder = runs + name + L"\\";
    ::CreateDirectoryW(runs.c_str(), nullptr);
    ::CreateDirectoryW(folder.c_str(), nullptr);
    // Files from an earlier run in the same folder are deleted first, so an old report or data
    // file never carries over. RemoveDirectoryW only removes folders that are empty.
    for (const wchar_t* file : {L"data\\icudtl.dat", L"data\\app.so", L"report.txt"}) {
        ::DeleteFileW((folder + file).c_str());
    }
    ::RemoveDirectoryW((folder + L"data\\assets").c_str());
    ::RemoveDirectoryW((folder + L"data").c_str());

    for (const wchar_t* file : {L"ondrel.exe", L"stand_in_runtime.dll"}) {
        // A copy that fails would leave the run to an older program or none.
        if (!::CopyFileW((ThisFolder() + file).c_str(), (folder + file).c_str(), FALSE)) {
            check::fail(__FILE__, __LINE__,
                        "the copy failed with error " + std::to_string(::GetLastError()));
        }
    }
    ::CreateDirectoryW((folder + L"data").c_str(), nullptr);
    // Each part the layout leaves out is simply absent, which the failing-start cases rely on.
    if (layout.assets) ::CreateDirectoryW((folder + L"data\\assets").c_str(), nullptr);
    if (layout.icuData) WriteEmptyFile(folder + L"data\\icudtl.dat");
    if (layout.application) WriteEmptyFile(folder + L"data\\app.so");
    return folder;
}

// Sets variables for the runtime loaded beside the program. They are set in this process, so every
// later child inherits them until they are changed.
void Configure(const std::wstring& folder, const wchar_t* dpi, const wchar_t* failure) {
    ::SetEnvironmentVariableW(L"TAVRIN_STAND_IN_REPORT", (folder + L"report.txt").c_str());
    ::SetEnvironmentVariableW(L"TAVRIN_STAND_IN_CLOSE", L"1");
    ::SetEnvironmentVariableW(L"TAVRIN_STAND_IN_DPI", dpi);
    ::SetEnvironmentVariableW(L"TAVRIN_STAND_IN_FAIL", failure);
}

// A missing report file yields an empty list, which the later checks then report as failures.
std::vector<std::string> Report(const std::wstring& folder) {
    std::ifstream in((folder + L"report.txt").c_str());
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) {
        lines.push_back(line);
    }
    return lines;
}

bool Has(const std::vector<std::string>& report, const std::string& line) {
    for (const std::string& l : report) {
        if (l == line) return true;
    }
    return false;
}

// rfind from position 0 only matches at the start, so this is a prefix test.
bool HasPrefix(const std::vector<std::string>& report, const std::string& prefix) {
    for (const std::string& l : report) {
        if (l.rfind(prefix, 0) == 0) return true;
    }
    return false;
}

// Whether `expected` occurs in the report in this order (other lines between).
bool InOrder(const std::vector<std::string>& report, const std::vector<std::string>& expected) {
    size_t next = 0;
    for (const std::string& line : report) {
        if (next < expected.size() && line == expected[next]) ++next;
    }
    return next == expected.size();
}

// Indents each line for failure messages.
std::string Dump(const std::vector<std::string>& report) {
    std::string out;
    for (const std::string& line : report) out += "      | " + line + "\n";
    return out;
}

std::wstring CommandLine(const std::wstring& folder, const std::wstring& arguments) {
    // The program path is quoted because folder names may contain spaces. The arguments are
    // appended exactly as given.
    return L"\"" + folder + L"ondrel.exe\"" + (arguments.empty() ? L"" : L" " + arguments);
}

// Runs the program as a debuggee, continuing every event, until it exits.
DWORD RunUnderDebugger(const std::wstring& commandLine) {
    // Returns 1000 when CreateProcessW fails and 1001 when no exit event arrives within 30 s.
    // Otherwise it returns the debuggee's exit code.
    STARTUPINFOW startup{};
    startup.cb = sizeof(startup);
    PROCESS_INFORMATION process{};
    std::vector<wchar_t> line(commandLine.begin(), commandLine.end());
    line.push_back(L'\0');
    // DETACHED_PROCESS starts the program without a console. DEBUG_ONLY_THIS_PROCESS makes this
    // thread its debugger, so this thread must receive and continue every event.
    if (!::CreateProcessW(nullptr, line.data(), nullptr, nullptr, FALSE,
                          DEBUG_ONLY_THIS_PROCESS | DETACHED_PROCESS, nullptr, nullptr, &startup,
                          &process)) {
        return 1000;
    }
    DWORD exitCode = 1001;
    const DWORD start = ::GetTickCount();
    // DWORD subtraction keeps the 30 s bound correct even when GetTickCount wraps around.
    for (bool running = true; running && ::GetTickCount() - start < 30000;) {
        DEBUG_EVENT event{};
        // The one-second timeout lets the loop recheck the deadline.
        if (!::WaitForDebugEvent(&event, 1000)) continue;
        DWORD status = DBG_CONTINUE;
        switch (event.dwDebugEventCode) {
            case EXCEPTION_DEBUG_EVENT:
                // The loader's breakpoint is ours to pass; anything else is the program's.
                if (event.u.Exception.ExceptionRecord.ExceptionCode != EXCEPTION_BREAKPOINT) {
                    status = DBG_EXCEPTION_NOT_HANDLED;
                }
                break;
            case CREATE_PROCESS_DEBUG_EVENT:
                ::CloseHandle(event.u.CreateProcessInfo.hFile);
                break;
            case LOAD_DLL_DEBUG_EVENT:
                ::CloseHandle(event.u.LoadDll.hFile);
                break;
            case EXIT_PROCESS_DEBUG_EVENT:
                exitCode = event.u.ExitProcess.dwExitCode;
                running = false;
                break;
        }
        ::ContinueDebugEvent(event.dwProcessId, event.dwThreadId, status);
    }
    ::CloseHandle(process.hThread);
    ::CloseHandle(process.hProcess);
    return exitCode;
}

// The plugin registration functions the report must name, in exactly this order.
const std::vector<std::string> kRegistrationOrder = {
    "tavrinRegisterDeviceIdentifierPlugin", "tavrinRegisterDatabaseEnginePlugin",
    "tavrinRegisterMediaLibrariesPlugin",   "tavrinRegisterVideoSurfacePlugin",
    "tavrinRegisterScreenBrightnessPlugin", "tavrinRegisterScreenGeometryPlugin",
    "tavrinRegisterUrlLauncherPlugin",      "tavrinRegisterWindowManagerPlugin",
};

// Collects the second word of each line whose first word is `registered`.
std::vector<std::string> Registrations(const std::vector<std::string>& report) {
    std::vector<std::string> functions;
    for (const std::string& line : report) {
        std::istringstream words(line);
        std::string kind, function;
        words >> kind >> function;
        if (kind == "registered") functions.push_back(function);
    }
    return functions;
}

}  // namespace

TEST_CASE(ProgramShowsItsWindowOnTheFirstFrameAndExitsZeroWhenClosed) {
    struct Case {
        const wchar_t* dpi;
        const char* window;
    };
    // The window is (10, 10, 1280, 720) scaled by DPI / 96. For example, 120 gives 1.25 and (12,
    // 12, 1600, 900).
    const std::vector<Case> cases = {
        {L"96", "window 10 10 1280 720"},
        {L"120", "window 12 12 1600 900"},
        {L"144", "window 15 15 1920 1080"},
    };
    for (const Case& c : cases) {
        const std::wstring folder = Install(std::wstring(L"desktop-") + c.dpi, {});
        Configure(folder, c.dpi, L"");
        // Started from the desktop: no console of its own, none to attach to.
        const ChildRun run =
            RunChild(CommandLine(folder, L"plain \"two words\" \u00e9t\u00e9 \xd800 \xd83d\xde00"),
                     DETACHED_PROCESS, false);
        const std::vector<std::string> report = Report(folder);
        CHECK(run.started);
        CHECK_EQ(run.error, 0ul);
        CHECK(run.finished);
        CHECK_EQ(run.exitCode, 0u);
        // Arguments are reported by index without the program name. The fourth argument, a lone
        // surrogate, is reported empty. The frame is drawn while the window is still hidden, and
        // the window only becomes visible in the after-frame callback.
        const std::vector<std::string> expectedEvents = {
            "project assets=data\\assets",
            "project icu=data\\icudtl.dat",
            "project library=data\\app.so",
            "project entry=(none)",
            "project argc=5",
            "project arg0=706c61696e",
            "project arg1=74776f20776f726473",
            "project arg2=c3a974c3a9",
            "project arg3=",
            "project arg4=f09f9880",
            "console no",
            "engine created",
            "frame 1 visible 0",
            "after frame callback visible 1",
            c.window,
            "title Tavrin Player",
            "view controller destroyed",
        };
        // Other events may appear between the expected ones.
        const bool expected = InOrder(report, expectedEvents);
        if (!expected) check::fail(__FILE__, __LINE__, "unexpected report:\n" + Dump(report));
        CHECK(Registrations(report) == kRegistrationOrder);
        // Started detached, the program must not reopen its output streams.
        CHECK(!Has(report, "output streams resynced"));
    }
}

TEST_CASE(ProgramStartedFromAConsoleAttachesToIt) {
    const std::wstring folder = Install(L"console", {});
    Configure(folder, L"96", L"");
    ::FreeConsole();
    CHECK(::AllocConsole());
    const ChildRun run = RunChild(CommandLine(folder, L""), 0, false);
    ::FreeConsole();
    const std::vector<std::string> report = Report(folder);
    CHECK(run.started);
    CHECK_EQ(run.error, 0ul);
    CHECK_EQ(run.exitCode, 0u);
    CHECK(Has(report, "console yes"));
    // The parent's console is used as it is: nothing is reopened.
    CHECK(!Has(report, "output streams resynced"));
}

TEST_CASE(ProgramUnderADebuggerWithoutAConsoleOpensItsOwn) {
    const std::wstring folder = Install(L"debugger", {});
    Configure(folder, L"96", L"");
    ::FreeConsole();
    const DWORD exitCode = RunUnderDebugger(CommandLine(folder, L""));
    const std::vector<std::string> report = Report(folder);
    CHECK_EQ(exitCode, 0u);
    // The streams must be reopened before the console is reported and before the engine is
    // created.
    if (!InOrder(report, {"output streams resynced", "console yes", "engine created"})) {
        check::fail(__FILE__, __LINE__, "unexpected report:\n" + Dump(report));
    }
}

TEST_CASE(ProgramExitsOneWithoutShowingAWindowWhenTheRuntimeCannotStart) {
    struct Case {
        const wchar_t* name;
        Layout layout;
        const wchar_t* failure;
        const char* reason;
    };
    // The first three cases each drop one data part. The last two pass a failure name that makes
    // the runtime refuse at engine or view creation.
    const std::vector<Case> cases = {
        {L"no-app", {true, true, false}, L"", "engine missing files"},
        {L"no-icu", {true, false, true}, L"", "engine missing files"},
        {L"no-assets", {false, true, true}, L"", "engine missing files"},
        {L"engine-refused", {}, L"engine", "engine refused"},
        {L"view-refused", {}, L"view", "view refused"},
    };
    for (const Case& c : cases) {
        const std::wstring folder = Install(c.name, c.layout);
        Configure(folder, L"96", c.failure);
        const ChildRun run = RunChild(CommandLine(folder, L""), DETACHED_PROCESS, false);
        const std::vector<std::string> report = Report(folder);
        CHECK(run.started);
        CHECK_EQ(run.error, 0ul);
        CHECK(run.finished);
        CHECK_EQ(run.exitCode, 1u);
        if (!Has(report, c.reason)) {
            check::fail(__FILE__, __LINE__,
                        std::string("no \"") + c.reason + "\":\n" + Dump(report));
        }
        // No failing start may draw a frame or register a plugin.
        CHECK(!HasPrefix(report, "frame "));
        CHECK(!HasPrefix(report, "registered "));
    }
    ::SetEnvironmentVariableW(L"TAVRIN_STAND_IN_FAIL", nullptr);
}

namespace {

// Looks up a string in the US English, Windows-1252 string table. A value that is missing or empty
// reads as (missing).
std::wstring VersionText(const std::vector<BYTE>& block, const wchar_t* name) {
    void* value = nullptr;
    UINT length = 0;
    const std::wstring path = std::wstring(L"\\StringFileInfo\\040904e4\\") + name;
    if (!::VerQueryValueW(block.data(), path.c_str(), &value, &length) || length == 0) {
        return L"(missing)";
    }
    return std::wstring(static_cast<const wchar_t*>(value));
}

// Keeps only the low byte of each wide character, so only ASCII text compares correctly.
std::string Narrow(const std::wstring& text) {
    return std::string(text.begin(), text.end());
}

#pragma pack(push, 2)
// Packed to 2 bytes to match the layout of icon group resource entries, whose last field is a
// resource id rather than a file offset.
struct IconDirectoryEntry {
    BYTE width;
    BYTE height;
    BYTE colours;
    BYTE reserved;
    WORD planes;
    WORD bitCount;
    DWORD bytes;
    WORD id;
};
struct IconDirectory {
    WORD reserved;
    WORD type;
    WORD count;
    // Declared with one entry; the resource data holds `count` entries in a row.
    IconDirectoryEntry entries[1];
};
#pragma pack(pop)

}  // namespace

TEST_CASE(ProgramCarriesItsVersionIconAndManifest) {
    const std::wstring program = ThisFolder() + L"ondrel.exe";

    DWORD ignored = 0;
    // A size of 0 means the program has no version resource, and the case stops.
    std::vector<BYTE> block(::GetFileVersionInfoSizeW(program.c_str(), &ignored));
    CHECK(!block.empty());
    if (block.empty()) return;
    CHECK(
        ::GetFileVersionInfoW(program.c_str(), 0, static_cast<DWORD>(block.size()), block.data()));
    struct Field {
        const wchar_t* name;
        const char* expected;
    };
    for (const Field& f : std::vector<Field>{
             {L"ProductName", "Tavrin IPTV Player"},
             {L"FileDescription", "Tavrin IPTV Player"},
             {L"FileVersion", "1.1.0+2"},
             {L"ProductVersion", "1.1.0+2"},
             {L"InternalName", "ondrel"},
             {L"OriginalFilename", "ondrel.exe"},
         }) {
        CHECK_EQ(Narrow(VersionText(block, f.name)), std::string(f.expected));
    }
    VS_FIXEDFILEINFO* fixed = nullptr;
    UINT length = 0;
    CHECK(::VerQueryValueW(block.data(), L"\\", reinterpret_cast<void**>(&fixed), &length));
    if (fixed != nullptr) {
        CHECK_EQ(fixed->dwFileVersionMS, static_cast<DWORD>(MAKELONG(1, 1)));
        CHECK_EQ(fixed->dwFileVersionLS, static_cast<DWORD>(MAKELONG(2, 0)));
        CHECK_EQ(fixed->dwProductVersionMS, static_cast<DWORD>(MAKELONG(1, 1)));
        CHECK_EQ(fixed->dwProductVersionLS, static_cast<DWORD>(MAKELONG(2, 0)));
    }
    WORD* translation = nullptr;
    CHECK(::VerQueryValueW(block.data(), L"\\VarFileInfo\\Translation",
                           reinterpret_cast<void**>(&translation), &length));
    // Each translation is two WORDs, so fewer than 4 bytes hold none.
    if (translation != nullptr && length >= 4) {
        CHECK_EQ(translation[0], 0x0409);  // US English
        CHECK_EQ(translation[1], 1252);    // Windows-1252
    }

    // Loaded as data only, so its resources can be read without running any of its code.
    HMODULE image = ::LoadLibraryExW(program.c_str(), nullptr,
                                     LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE);
    CHECK(image != nullptr);
    if (image == nullptr) return;

    HRSRC group = ::FindResourceW(image, MAKEINTRESOURCEW(101), RT_GROUP_ICON);
    CHECK(group != nullptr);
    if (group != nullptr) {
        const auto* directory =
            static_cast<const IconDirectory*>(::LockResource(::LoadResource(image, group)));
        CHECK_EQ(directory->count, 6);
        std::vector<int> sizes;
        for (int i = 0; i < directory->count; ++i) {
            const IconDirectoryEntry& entry = directory->entries[i];
            // In icon directories, a width byte of 0 stands for 256 pixels.
            sizes.push_back(entry.width == 0 ? 256 : entry.width);
            CHECK_EQ(entry.width, entry.height);
            CHECK_EQ(entry.bitCount, 32);
            // Each entry's id must name an RT_ICON resource in the same image.
            CHECK(::FindResourceW(image, MAKEINTRESOURCEW(entry.id), RT_ICON) != nullptr);
        }
        CHECK((sizes == std::vector<int>{16, 32, 48, 64, 128, 256}));
    }

    HRSRC manifestResource = ::FindResourceW(image, MAKEINTRESOURCEW(1), RT_MANIFEST);
    CHECK(manifestResource != nullptr);
    if (manifestResource != nullptr) {
        const std::string manifest(
            static_cast<const char*>(::LockResource(::LoadResource(image, manifestResource))),
            ::SizeofResource(image, manifestResource));
        // Each fragment is searched for as plain text anywhere in the manifest.
        for (const char* part : {"level=\"asInvoker\"", "uiAccess=\"false\"", ">PerMonitorV2<",
                                 "{8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a}"}) {
            if (manifest.find(part) == std::string::npos) {
                check::fail(__FILE__, __LINE__, std::string("manifest lacks ") + part);
            }
        }
    }
    ::FreeLibrary(image);

    // A GUI program: started from the desktop it opens no console window.
    std::ifstream file(program.c_str(), std::ios::binary);
    // Assumes the first 4096 bytes hold both the DOS header and the NT headers it points to.
    std::vector<char> head(4096);
    file.read(head.data(), static_cast<std::streamsize>(head.size()));
    const auto* dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(head.data());
    // e_lfanew is the file offset of the NT headers, which are read with the 64-bit layout.
    const auto* nt = reinterpret_cast<const IMAGE_NT_HEADERS64*>(head.data() + dos->e_lfanew);
    CHECK_EQ(nt->OptionalHeader.Subsystem, IMAGE_SUBSYSTEM_WINDOWS_GUI);
}
