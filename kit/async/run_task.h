#pragma once

#include <QCoreApplication>
#include <QCoroTask>
#include <QElapsedTimer>

#include <optional>
#include <stdexcept>
#include <utility>

namespace kit::testing {

// Test helper: drives the event loop until the task completes and returns its
// value (or rethrows its exception). Fails after timeoutMs instead of hanging.
template <typename T>
T runTask(QCoro::Task<T> task, int timeoutMs = 20000) {
    std::optional<T> value;
    std::exception_ptr error;
    bool done = false;
    auto wrapper = [&]() -> QCoro::Task<void> {
        try {
            value.emplace(co_await std::move(task));
        } catch (...) {
            error = std::current_exception();
        }
        done = true;
    };
    auto running = wrapper();
    QElapsedTimer timer;
    timer.start();
    while (!done) {
        if (timer.elapsed() > timeoutMs) throw std::runtime_error("runTask: timed out");
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 10);
    }
    if (error) std::rethrow_exception(error);
    return std::move(*value);
}

inline void runTask(QCoro::Task<void> task, int timeoutMs = 20000) {
    auto wrapped = [](QCoro::Task<void> t) -> QCoro::Task<bool> {
        co_await std::move(t);
        co_return true;
    };
    runTask<bool>(wrapped(std::move(task)), timeoutMs);
}

// Spins the event loop until pred() holds (true) or timeoutMs passes (false).
// pred() is not asked again once it held: a predicate with side effects (a
// screenshot) must see the state it answered for.
// The default is as generous as runTask's: it only matters when a test fails.
template <typename Pred>
bool waitUntil(Pred pred, int timeoutMs = 20000) {
    QElapsedTimer timer;
    timer.start();
    while (true) {
        if (pred()) return true;
        if (timer.elapsed() >= timeoutMs) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 10);
    }
}

}  // namespace kit::testing
