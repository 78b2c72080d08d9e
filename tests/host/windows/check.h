#pragma once

// A tiny test harness for the cross-compiled host tests: GoogleTest is not
// available for mingw here. TEST_CASE registers a function; CHECK records a
// failure with its location and carries on, so one run reports every fault.

#include <sstream>
#include <string>

namespace check {

using TestFunction = void (*)();

using ChildFunction = int (*)();

struct Registration {
    Registration(const char* name, TestFunction function);
};

// A mode in which a test program runs as a child process of its own test:
// `program --child <name>` runs it and exits with its result.
struct ChildRegistration {
    ChildRegistration(const char* name, ChildFunction function);
};

void fail(const char* file, int line, const std::string& what);

template <typename A, typename B>
void checkEqual(const A& actual, const B& expected, const char* actualText,
                const char* expectedText, const char* file, int line) {
    if (!(actual == expected)) {
        std::ostringstream message;
        message << actualText << " == " << expectedText << "\n    actual:   " << actual
                << "\n    expected: " << expected;
        fail(file, line, message.str());
    }
}

}  // namespace check

#define TEST_CASE(name)                                                \
    static void name();                                                \
    static const check::Registration name##Registration(#name, &name); \
    static void name()

#define CHILD_MODE(name)                                                    \
    static int name();                                                      \
    static const check::ChildRegistration name##Registration(#name, &name); \
    static int name()

#define CHECK(condition)                                               \
    do {                                                               \
        if (!(condition)) check::fail(__FILE__, __LINE__, #condition); \
    } while (false)

#define CHECK_EQ(actual, expected) \
    check::checkEqual((actual), (expected), #actual, #expected, __FILE__, __LINE__)
