// The console and argument helpers of the host.

#include <windows.h>

#include <cstdio>
#include <iostream>
#include <string>
#include <vector>

#include "host/windows/utils.h"
#include "tests/host/windows/check.h"
#include "tests/host/windows/child_process.h"
#include "tests/host/windows/stand_in_runtime.h"

namespace {

// Tests the host's UTF-16 to UTF-8 conversion, its command-line argument list and its debug
// console. The argument and console tests rerun this program in a named child mode under chosen
// process creation flags, then judge it by its exit code and standard output; each child mode
// returns a distinct nonzero code for each failed step. Hex turns every byte into two lowercase
// hex digits, so failures and child output compare byte for byte.
std::string Hex(const std::string& bytes) {
    std::string out;
    for (unsigned char c : bytes) {
        char digits[3];
        std::snprintf(digits, sizeof(digits), "%02x", c);
        out += digits;
    }
    return out;
}

// The text of the first rows of the process's console.
std::wstring ConsoleText(int rows) {
    // CONOUT$ opens the active console screen buffer even when standard output is redirected;
    // without a console the open fails and the text is empty.
    HANDLE console =
        ::CreateFileW(L"CONOUT$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                      nullptr, OPEN_EXISTING, 0, nullptr);
    if (console == INVALID_HANDLE_VALUE) {
        return L"";
    }
    CONSOLE_SCREEN_BUFFER_INFO info{};
    ::GetConsoleScreenBufferInfo(console, &info);
    std::wstring text;
    // Reads whole rows from the top, trimming the trailing padding spaces and adding one newline
    // per row.
    for (SHORT row = 0; row < rows; ++row) {
        std::vector<wchar_t> line(info.dwSize.X);
        DWORD read = 0;
        ::ReadConsoleOutputCharacterW(console, line.data(), info.dwSize.X, COORD{0, row}, &read);
        std::wstring content(line.data(), read);
        content.erase(content.find_last_not_of(L' ') + 1);
        text += content + L"\n";
    }
    ::CloseHandle(console);
    return text;
}

}  // namespace

// Any unpaired or reversed surrogate empties the whole result rather than converting the valid
// part; null and empty input both give an empty string.
TEST_CASE(WideToUtf8ConvertsValidTextAndEmptiesInvalidText) {
    struct Case {
        const char* what;
        const wchar_t* input;
        std::string expected;
    };
    const std::vector<Case> cases = {
        {"absent", nullptr, ""},
        {"empty", L"", ""},
        {"ascii", L"Tavrin Player", "Tavrin Player"},
        {"latin-1", L"Gr\u00fc\u00dfe",
         "Gr\xc3\xbc\xc3\x9f"
         "e"},
        {"three-byte", L"\u20ac\u4e2d", "\xe2\x82\xac\xe4\xb8\xad"},
        {"surrogate pair", L"a\xd83d\xde00z", "a\xf0\x9f\x98\x80z"},
        {"lone high surrogate",
         L"ab\xd800"
         L"cd",
         ""},
        {"lone low surrogate at the end", L"ab\xdc00", ""},
        {"reversed pair", L"\xde00\xd83d", ""},
    };
    for (const Case& c : cases) {
        const std::string actual = WideToUtf8(c.input);
        if (actual != c.expected) {
            check::fail(
                __FILE__, __LINE__,
                std::string(c.what) + ": got " + Hex(actual) + ", expected " + Hex(c.expected));
        }
    }
}

// Prints the arguments as this process sees them, one hex line each.
CHILD_MODE(printArguments) {
    for (const std::string& argument : CommandLineArgumentsUtf8()) {
        std::printf("%s\n", Hex(argument).c_str());
    }
    return 0;
}

TEST_CASE(CommandLineArgumentsAreUtf8WithoutTheProgramName) {
    // Covers quoting, a non-ASCII word, a lone surrogate, a valid pair and an empty quoted
    // argument. The program name is left out, but --child and the mode name remain.
    const std::wstring line = L"\"" + ThisProgram() +
                              L"\" --child printArguments plain \"two words\" \u00e9t\u00e9 "
                              L"\xd800 \xd83d\xde00 \"\"";
    const ChildRun run = RunChild(line, 0, true);
    CHECK(run.started);
    CHECK_EQ(run.exitCode, 0u);
    std::string output = run.output;
    std::erase(output, '\r');  // text-mode standard output
    // The final bare newline is the empty quoted argument.
    const std::string expected = Hex("--child") + "\n" + Hex("printArguments") + "\n" +
                                 Hex("plain") + "\n" + Hex("two words") + "\n" +
                                 Hex("\xc3\xa9t\xc3\xa9") + "\n" +
                                 "\n"  // the unpaired surrogate: empty, the others unaffected
                                 + Hex("\xf0\x9f\x98\x80") + "\n" + "\n";
    CHECK_EQ(output, expected);
}

// Starts without a console, opens one and writes to both standard streams.
CHILD_MODE(openConsoleAndWrite) {
    // Exit codes 10 to 13 name the failing step: a console was already present, none exists after
    // opening, the console text is wrong, or the resync count is wrong.
    if (::GetConsoleWindow() != nullptr) {
        return 10;
    }
    OpenDebugConsole();
    if (::GetConsoleWindow() == nullptr) {
        return 11;
    }
    std::printf("printf to out\n");
    // Flushed so that the stdout line reaches the console before the stderr line.
    std::fflush(stdout);
    std::fprintf(stderr, "printf to err\n");
    std::cout << "stream to out" << std::endl;
    std::cerr << "stream to err" << std::endl;
    const std::wstring text = ConsoleText(6);
    // The four lines must start the console text, in write order; the remaining two rows are not
    // checked.
    if (text.find(L"printf to out\nprintf to err\nstream to out\nstream to err\n") != 0) {
        return 12;
    }
    // Opening the console must ask the runtime to resync the output streams exactly once.
    return standInResyncCount() == 1 ? 0 : 13;
}

// Already has a console: nothing is reopened.
CHILD_MODE(openConsoleWithConsole) {
    if (::GetConsoleWindow() == nullptr) {
        return 10;
    }
    OpenDebugConsole();
    // With a console already present, no resync may be requested.
    return standInResyncCount() == 0 ? 0 : 14;
}

TEST_CASE(DebugConsoleReceivesBothStandardStreams) {
    // DETACHED_PROCESS starts the child without a console.
    const ChildRun run = RunChild(L"\"" + ThisProgram() + L"\" --child openConsoleAndWrite",
                                  DETACHED_PROCESS, false);
    CHECK(run.started);
    CHECK_EQ(run.exitCode, 0u);
}

TEST_CASE(DebugConsoleIsNotOpenedOverAnExistingOne) {
    // CREATE_NEW_CONSOLE gives the child a console of its own.
    const ChildRun run = RunChild(L"\"" + ThisProgram() + L"\" --child openConsoleWithConsole",
                                  CREATE_NEW_CONSOLE, false);
    CHECK(run.started);
    CHECK_EQ(run.exitCode, 0u);
}
