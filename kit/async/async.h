#pragma once

#include <QCoroFuture>
#include <QCoroTask>
#include <QFuture>
#include <QtConcurrent>
#include <exception>
#include <functional>
#include <memory>
#include <string>
#include <type_traits>
#include <utility>

namespace kit {

// Message of an exception_ptr: what() of a std::exception, a fixed text otherwise.
QString errorMessage(const std::exception_ptr& error);

// Starts a task that nobody awaits. The task stays alive until it finishes;
// an exception that escapes it is logged instead of being lost.
void fireAndForget(QCoro::Task<void> task, const char* what = "task");

// How many tasks started by fireAndForget have not ended yet: zero once all
// the work that screens and services started on their own is over.
int runningTaskCount();

// Runs a pure function of values on the background worker pool and awaits its
// result on the caller's event loop. The function must not touch shared objects.
template <typename Fn>
auto runInBackground(Fn fn) -> QCoro::Task<std::invoke_result_t<Fn>> {
    using R = std::invoke_result_t<Fn>;
    // Exceptions cross threads as exception_ptr; QFuture would turn a non-Qt
    // exception into QUnhandledException and lose the message.
    struct Outcome {
        std::conditional_t<std::is_void_v<R>, bool, R> value{};
        std::exception_ptr error;
    };
    // The outcome travels in a slot of its own, not as the future's result:
    // a QFuture keeps its own copy of the result, so an implicitly shared
    // value (a QList of many records) would arrive shared and be copied
    // element by element on the caller's thread at its first change.
    auto slot = std::make_shared<Outcome>();
    QFuture<void> future = QtConcurrent::run([fn = std::move(fn), slot]() mutable {
        try {
            if constexpr (std::is_void_v<R>) {
                fn();
            } else {
                slot->value = fn();
            }
        } catch (...) {
            slot->error = std::current_exception();
        }
    });
    co_await future;
    if (slot->error) std::rethrow_exception(slot->error);
    if constexpr (!std::is_void_v<R>) co_return std::move(slot->value);
}

}  // namespace kit
