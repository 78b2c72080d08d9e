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

// Runs a pure function of values on the background worker pool and awaits its
// result on the caller's event loop. The function must not touch shared objects.
//
// g++ 12 destroys temporaries of a co_await expression twice, so a lambda that
// captures owning values must not be a temporary there: name the task first,
//   auto parse = kit::runInBackground(std::move(fn)); co_await std::move(parse);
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
