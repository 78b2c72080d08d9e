/*
 * Implements the check harness. TEST_CASE and CHILD_MODE register functions during static
 * initialisation into two function-local lists. main then runs either one child mode or every
 * matching case. CHECK failures go through fail, which prints them and counts them for the running
 * case. A case therefore keeps running after a failure and is marked FAILED when it ends.
 */
#include "tests/host/windows/check.h"

#include <chrono>
#include <cstdio>
#include <cstring>
#include <vector>

namespace check {
namespace {

struct Case {
    const char* name;
    TestFunction function;
};

struct Child {
    const char* name;
    ChildFunction function;
};

// A function-local static is built on first use. Registrations from other files, which run before
// main, therefore never find the list uninitialised.
std::vector<Case>& cases() {
    static std::vector<Case> all;
    return all;
}

std::vector<Child>& children() {
    static std::vector<Child> all;
    return all;
}

// Reset before each case and incremented by fail.
int failuresInCase = 0;

// Runs every case whose name contains `filter` (all without one); the exit
// code is 0 when all passed.
int runAll(const char* filter) {
    int failedCases = 0;
    int ran = 0;
    for (const Case& c : cases()) {
        // A substring match on the case name, so one filter may select several cases.
        if (filter != nullptr && std::strstr(c.name, filter) == nullptr) {
            continue;
        }
        ++ran;
        failuresInCase = 0;
        std::printf("[ RUN      ] %s\n", c.name);
        // Flushed so the RUN line is already written if the case crashes, or if a child it starts
        // writes to the same output.
        std::fflush(stdout);
        const auto start = std::chrono::steady_clock::now();
        c.function();
        const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(
                            std::chrono::steady_clock::now() - start)
                            .count();
        std::printf("[ %s ] %s (%lld ms)\n", failuresInCase == 0 ? "      OK" : " FAILED ", c.name,
                    static_cast<long long>(ms));
        std::fflush(stdout);
        if (failuresInCase != 0) {
            ++failedCases;
        }
    }
    std::printf("%d case(s) ran, %d failed\n", ran, failedCases);
    if (ran == 0) {
        std::printf("no case matched\n");
        // A filter that matches nothing exits with 2, which is distinct from the 1 for failed
        // cases.
        return 2;
    }
    return failedCases == 0 ? 0 : 1;
}

}  // namespace

Registration::Registration(const char* name, TestFunction function) {
    cases().push_back({name, function});
}

ChildRegistration::ChildRegistration(const char* name, ChildFunction function) {
    children().push_back({name, function});
}

void fail(const char* file, int line, const std::string& what) {
    ++failuresInCase;
    std::printf("%s:%d: check failed: %s\n", file, line, what.c_str());
    std::fflush(stdout);
}

}  // namespace check

int main(int argc, char** argv) {
    // `--child <name>` runs only that child mode and returns its result. An unknown name exits
    // with 99.
    if (argc >= 3 && std::strcmp(argv[1], "--child") == 0) {
        for (const check::Child& child : check::children()) {
            if (std::strcmp(child.name, argv[2]) == 0) {
                return child.function();
            }
        }
        return 99;
    }
    return check::runAll(argc > 1 ? argv[1] : nullptr);
}
