#pragma once

#include "tests/support/run_task.h"
#include "kit/state/state.h"

#include <QCoreApplication>
#include <QCoroTask>

#include <coroutine>
#include <cstddef>
#include <deque>
#include <exception>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace state_test {

// A wait the test ends by hand, so computations finish in the order it picks.
class Gate {
public:
    struct Awaiter {
        Gate& gate;
        bool await_ready() const noexcept { return gate._open; }
        void await_suspend(std::coroutine_handle<> handle) { gate._waiters.push_back(handle); }
        void await_resume() const noexcept {}
    };

    Awaiter operator co_await() { return Awaiter{*this}; }

    void open() {
        _open = true;
        auto waiters = std::move(_waiters);
        for (auto handle : waiters) handle.resume();
    }

private:
    bool _open = false;
    std::vector<std::coroutine_handle<>> _waiters;
};

// One gate per computation, numbered in the order the computations started.
// Every gate must be opened before the test ends, so no computation is left behind.
class Gates {
public:
    Gate& next() { return *_gates.emplace_back(std::make_unique<Gate>()); }
    Gate& operator[](std::size_t i) { return *_gates.at(i); }
    std::size_t size() const { return _gates.size(); }
    void openAll() {
        for (auto& gate : _gates) gate->open();
    }

private:
    std::deque<std::unique_ptr<Gate>> _gates;
};

// Lets queued notifications, rebuilds and deferred disposals run; for checks
// that something did NOT happen.
inline void settle() {
    for (int i = 0; i < 10; ++i) QCoreApplication::processEvents();
}

// The outcome of a task started now and finished whenever it finishes.
template <typename T>
struct Outcome {
    std::optional<T> value;
    std::exception_ptr error;
    bool done() const { return value || error; }
};

template <typename T>
QCoro::Task<void> collect(QCoro::Task<T> task, std::shared_ptr<Outcome<T>> out) {
    try {
        out->value = co_await std::move(task);
    } catch (...) {
        out->error = std::current_exception();
    }
}

template <typename T>
std::shared_ptr<Outcome<T>> start(QCoro::Task<T> task) {
    auto out = std::make_shared<Outcome<T>>();
    auto running = collect(std::move(task), out);
    Q_UNUSED(running);
    return out;
}

}  // namespace state_test
