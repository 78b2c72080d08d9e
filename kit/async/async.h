#pragma once

#include <QCoroFuture>
#include <QCoroTask>
#include <QFuture>
#include <QtConcurrent>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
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

// A pure function of values started on the background worker pool, whose
// outcome stays in the job until the job is dropped. Its owner awaits it on
// the event loop, or waits for it on a thread of its own: the database thread
// stores a list another worker is still decoding. The function must not touch
// shared objects. Copies of a job share the one outcome.
template <typename T>
class BackgroundJob {
public:
    template <typename Fn>
    static BackgroundJob start(Fn fn) {
        BackgroundJob job;
        // Exceptions cross threads as exception_ptr; QFuture would turn a
        // non-Qt exception into QUnhandledException and lose the message.
        // The value stays in the job rather than in the future: a QFuture
        // keeps its own copy of a result, so an implicitly shared value (a
        // QList of many records) would stay shared and be copied element by
        // element at its first change.
        job._outcome->future = QtConcurrent::run([fn = std::move(fn), outcome = job._outcome]() mutable {
            try {
                outcome->value.emplace(fn());
            } catch (...) {
                outcome->error = std::current_exception();
            }
        });
        return job;
    }

    // A job already done with this value.
    static BackgroundJob done(T value) {
        BackgroundJob job;
        job._outcome->value.emplace(std::move(value));
        job._outcome->future = QtFuture::makeReadyFuture();
        return job;
    }

    bool isFinished() const { return _outcome->future.isFinished(); }

    // Completes on the event loop once the function has returned or thrown;
    // never blocks it.
    QCoro::Task<void> finished() const {
        QFuture<void> future = _outcome->future;
        co_await future;
    }

    // The function's exception once it has thrown; null while it runs or when
    // it returned.
    std::exception_ptr error() const {
        if (!isFinished()) return nullptr;
        // The wait's lock orders the worker's write before this read.
        _outcome->future.waitForFinished();
        return _outcome->error;
    }

    // Blocks the calling thread until the function has returned, then gives
    // its value (or rethrows its exception). Never on the UI thread, unless
    // finished() has completed.
    T& result() {
        _outcome->future.waitForFinished();
        if (_outcome->error) std::rethrow_exception(_outcome->error);
        return *_outcome->value;
    }

private:
    struct Outcome {
        QFuture<void> future;
        std::optional<T> value;
        std::exception_ptr error;
    };
    BackgroundJob() = default;

    std::shared_ptr<Outcome> _outcome = std::make_shared<Outcome>();
};

// Runs a pure function of values on the background worker pool and awaits its
// result on the caller's event loop. The function must not touch shared objects.
template <typename Fn>
auto runInBackground(Fn fn) -> QCoro::Task<std::invoke_result_t<Fn>> {
    using R = std::invoke_result_t<Fn>;
    if constexpr (std::is_void_v<R>) {
        auto job = BackgroundJob<bool>::start([fn = std::move(fn)]() mutable {
            fn();
            return true;
        });
        co_await job.finished();
        job.result();
    } else {
        auto job = BackgroundJob<R>::start(std::move(fn));
        co_await job.finished();
        co_return std::move(job.result());
    }
}

}  // namespace kit
