#pragma once

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QCoroTask>
#include <QElapsedTimer>
#include <QMetaObject>
#include <exception>
#include <memory>
#include <optional>
#include <source_location>
#include <stdexcept>
#include <type_traits>
#include <utility>

#include "kit/async/async.h"
#include "tests/support/wait_watchdog.h"

namespace kit::testing {

// Thrown by runTask when the task has not ended in time; the test has already
// been marked failed at the caller's line.
class TaskTimedOut : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

namespace detail {

// One turn of the event loop as the application's own loop takes it: events
// waiting (up to maxMs for the first), then the widgets closed meanwhile are
// deleted. Without the second step a page a router closed would live on for
// the rest of the test, and work that checks whether its page still exists
// would carry on where the running program stops.
inline void turnEventLoop(int maxMs = 10) {
    QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, maxMs);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

template <typename T>
struct TaskOutcome {
    std::optional<std::conditional_t<std::is_void_v<T>, bool, T>> value;
    std::exception_ptr error;
    bool done = false;
};

// The task and its outcome live in this coroutine's own frame. A caller that
// stops waiting drops only its handle: the frame runs on to the task's end and
// then frees itself, touching nothing on the caller's stack.
template <typename T>
QCoro::Task<void> drive(QCoro::Task<T> task, std::shared_ptr<TaskOutcome<T>> outcome) {
    try {
        if constexpr (std::is_void_v<T>) {
            co_await std::move(task);
            outcome->value.emplace(true);
        } else {
            auto value = co_await std::move(task);
            outcome->value.emplace(std::move(value));
        }
    } catch (...) {
        outcome->error = std::current_exception();
    }
    outcome->done = true;
}

}  // namespace detail

// Drives the event loop until the task ends and returns its value (or
// rethrows its exception). After timeoutMs the test fails at the caller's line
// and TaskTimedOut is thrown; the task is left to end on its own. A loop kept
// busy past the deadline ends the test program (WaitWatchdog).
template <typename T>
T runTask(QCoro::Task<T> task, int timeoutMs = 20000,
          std::source_location where = std::source_location::current()) {
    auto outcome = std::make_shared<detail::TaskOutcome<T>>();
    {
        const WaitWatchdog watched("runTask", timeoutMs, where);
        auto driving = detail::drive(std::move(task), outcome);
        QElapsedTimer timer;
        timer.start();
        while (!outcome->done) {
            if (timer.elapsed() > timeoutMs) {
                ADD_FAILURE_AT(where.file_name(), int(where.line()))
                    << "runTask: the task did not end within " << timeoutMs << " ms";
                throw TaskTimedOut("runTask: timed out");
            }
            detail::turnEventLoop();
        }
    }
    if (outcome->error) std::rethrow_exception(outcome->error);
    if constexpr (!std::is_void_v<T>) return std::move(*outcome->value);
}

// Spins the event loop until pred() holds (true) or timeoutMs passes (false).
// pred() is not asked again once it held: a predicate with side effects (a
// screenshot) must see the state it answered for.
// The default is as generous as runTask's: it only matters when a test fails.
// A loop kept busy past the deadline ends the test program (WaitWatchdog).
template <typename Pred>
bool waitUntil(Pred pred, int timeoutMs = 20000,
               std::source_location where = std::source_location::current()) {
    const WaitWatchdog watched("waitUntil", timeoutMs, where);
    QElapsedTimer timer;
    timer.start();
    while (true) {
        if (pred()) return true;
        if (timer.elapsed() >= timeoutMs) return false;
        detail::turnEventLoop();
    }
}

// Spins the event loop until every task started by kit::fireAndForget has
// ended: the condition after which "nothing else happens" can be checked.
inline bool waitForTasks(int timeoutMs = 20000,
                         std::source_location where = std::source_location::current()) {
    return waitUntil([] { return kit::runningTaskCount() == 0; }, timeoutMs, where);
}

// Returns once every event posted before the call has been handled: a marker
// posted last is handled last. Not reached within runTask's default time, the
// test fails at the caller's line.
inline void handlePostedEvents(std::source_location where = std::source_location::current()) {
    auto reached = std::make_shared<bool>(false);
    QMetaObject::invokeMethod(
        QCoreApplication::instance(), [reached] { *reached = true; }, Qt::QueuedConnection);
    if (!waitUntil([&] { return *reached; }, 20000, where))
        ADD_FAILURE_AT(where.file_name(), int(where.line()))
            << "handlePostedEvents: the events posted before it were not handled within 20000 ms";
}

}  // namespace kit::testing
