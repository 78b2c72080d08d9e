#pragma once

// A wait that looks at its deadline between event-loop turns cannot see it
// pass while one turn never ends (a handler caught in a loop). The watchdog
// sees it from a thread of its own: a wait still running kGraceMs after its
// deadline fails the test at the wait's line and ends the test program.
//
//   WaitWatchdog watched("waitUntil", timeoutMs, where);
//   while (!done) { ...; turnEventLoop(); }

#include <cstdint>
#include <source_location>

namespace kit::testing {

class WaitWatchdog {
public:
    // Long enough for one slow turn on a loaded machine, far below the
    // test runner's own limit.
    static constexpr int kGraceMs = 5000;

    // `what` names the wait in the message; it must outlive the watchdog.
    WaitWatchdog(const char* what, int timeoutMs, std::source_location where);
    ~WaitWatchdog();
    WaitWatchdog(const WaitWatchdog&) = delete;
    WaitWatchdog& operator=(const WaitWatchdog&) = delete;

private:
    std::uint64_t _id;
};

}  // namespace kit::testing
