/*
 * Keeps a single background thread that fails the test and ends the program when any registered
 * wait outlives its deadline plus kGraceMs. Each WaitWatchdog adds an entry to a shared map under
 * the mutex when it is built and removes it when it is destroyed. Between changes the thread
 * sleeps on a condition variable until the earliest deadline, then checks again.
 */
#include "tests/support/wait_watchdog.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <map>
#include <mutex>
#include <thread>

namespace kit::testing {

namespace {

using Clock = std::chrono::steady_clock;

struct Armed {
    Clock::time_point endsAt;
    const char* what;
    int timeoutMs;
    std::source_location where;
};

// One thread watches every running wait (nested waits included). It is never
// stopped: it sleeps while nothing is armed, and the program's exit ends it.
class Watch {
public:
    static Watch& instance() {
        // Never destroyed: the thread may still wait on it during exit.
        static Watch* watch = new Watch;
        return *watch;
    }

    // The thread starts on the first arm; the notify wakes a thread asleep on an empty map or a
    // later deadline so that it can take a sooner one.
    std::uint64_t arm(Armed armed) {
        std::lock_guard lock(_mutex);
        const std::uint64_t id = ++_lastId;
        _armed.emplace(id, armed);
        if (!_thread.joinable()) _thread = std::thread([this] { run(); });
        _changed.notify_one();
        return id;
    }

    // Only removes the entry; the thread wakes at the old deadline, finds it gone and picks the
    // next one.
    void disarm(std::uint64_t id) {
        std::lock_guard lock(_mutex);
        _armed.erase(id);
    }

private:
    void run() {
        std::unique_lock lock(_mutex);
        for (;;) {
            if (_armed.empty()) {
                _changed.wait(lock);
                continue;
            }
            auto first = _armed.begin();
            // A full scan, because ids follow arming order and a nested wait armed later can end
            // sooner.
            for (auto it = _armed.begin(); it != _armed.end(); ++it)
                if (it->second.endsAt < first->second.endsAt) first = it;
            const Armed overdue = first->second;
            if (Clock::now() < overdue.endsAt) {
                _changed.wait_until(lock, overdue.endsAt);
                continue;
            }
            fail(overdue);
        }
    }

    // _exit skips static destructors and atexit handlers, so nothing waits on the busy main
    // thread; both streams are flushed first because _exit drops buffered output.
    [[noreturn]] static void fail(const Armed& overdue) {
        ADD_FAILURE_AT(overdue.where.file_name(), int(overdue.where.line()))
            << overdue.what << ": still waiting " << WaitWatchdog::kGraceMs
            << " ms after its deadline of " << overdue.timeoutMs
            << " ms; the event loop has not come back (a handler that never returns?)";
        std::fprintf(stderr,
                     "The test program ends here: a wait cannot fail while the loop is busy.\n");
        std::fflush(stdout);
        std::fflush(stderr);
        ::_exit(1);
    }

    std::mutex _mutex;
    std::condition_variable _changed;
    std::map<std::uint64_t, Armed> _armed;
    std::uint64_t _lastId = 0;
    std::thread _thread;
};

}  // namespace

// The grace is added here: a 20000 ms wait is failed only after 25000 ms.
WaitWatchdog::WaitWatchdog(const char* what, int timeoutMs, std::source_location where)
    : _id(Watch::instance().arm({Clock::now() + std::chrono::milliseconds(timeoutMs) +
                                     std::chrono::milliseconds(kGraceMs),
                                 what, timeoutMs, where})) {}

WaitWatchdog::~WaitWatchdog() {
    Watch::instance().disarm(_id);
}

}  // namespace kit::testing
