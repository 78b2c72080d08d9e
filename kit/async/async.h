#pragma once

#include <QCoroFuture>
#include <QCoroTask>
#include <QFuture>
#include <QtConcurrent>
#include <condition_variable>
#include <deque>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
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
// the event loop, or waits for it on a thread of its own. The function must
// not touch shared objects. Copies of a job share the one outcome.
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
        job._outcome->future =
            QtConcurrent::run([fn = std::move(fn), outcome = job._outcome]() mutable {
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

// Values a pure function makes on the background worker pool one batch at a
// time, taken in order by one consumer on a thread of its own as they come:
// the database thread stores a list's first rows while the rest still
// decode. A batch is released once the next one is taken; the last one
// stays until the stream is dropped. Copies of a stream share its batches.
template <typename T>
class BatchStream {
public:
    // Runs make(handOver) on the worker; handOver(T) passes on each batch.
    template <typename Fn>
    static BatchStream start(Fn make) {
        auto queue = std::make_shared<Queue>();
        auto job = BackgroundJob<bool>::start([make = std::move(make), queue]() mutable {
            try {
                make([&queue](T batch) { queue->add(std::move(batch)); });
            } catch (...) {
                queue->end(std::current_exception());
                throw;
            }
            queue->end(nullptr);
            return true;
        });
        return BatchStream(std::move(job), std::move(queue));
    }

    // A stream already made of this one batch.
    static BatchStream done(T batch) {
        auto queue = std::make_shared<Queue>();
        queue->add(std::move(batch));
        queue->end(nullptr);
        return BatchStream(BackgroundJob<bool>::done(true), std::move(queue));
    }

    // As for a BackgroundJob: the end of the whole stream, its failure.
    QCoro::Task<void> finished() const { return _job.finished(); }
    std::exception_ptr error() const { return _job.error(); }

    // Blocks the calling thread until the next batch is made, then gives it;
    // null after the last one, or the function's exception rethrown once the
    // batches made before it are taken. The batch stays valid until the next
    // call, which releases it. Never on the UI thread, unless finished() has
    // completed.
    T* next() { return _queue->next(); }

private:
    struct Queue {
        std::mutex mutex;
        std::condition_variable changed;
        std::deque<T> made;
        std::optional<T> current;
        bool ended = false;
        std::exception_ptr error;

        void add(T batch) {
            {
                const std::lock_guard lock(mutex);
                made.push_back(std::move(batch));
            }
            changed.notify_one();
        }
        void end(std::exception_ptr failure) {
            {
                const std::lock_guard lock(mutex);
                ended = true;
                error = std::move(failure);
            }
            changed.notify_one();
        }
        static void releaseOnPool(T batch) {
            QFuture<void> released = QtConcurrent::run([batch = std::move(batch)] {});
            Q_UNUSED(released);
        }
        T* next() {
            std::unique_lock lock(mutex);
            changed.wait(lock, [this] { return !made.empty() || ended; });
            if (made.empty()) {
                if (error) std::rethrow_exception(error);
                return nullptr;
            }
            // The batch taken before is done with: it is freed on the pool,
            // off the consumer's thread, and its memory serves the batches
            // still to be made.
            if (current) releaseOnPool(std::move(*current));
            current = std::move(made.front());
            made.pop_front();
            return &*current;
        }
    };

    BatchStream(BackgroundJob<bool> job, std::shared_ptr<Queue> queue)
        : _job(std::move(job)), _queue(std::move(queue)) {}

    BackgroundJob<bool> _job;
    std::shared_ptr<Queue> _queue;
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
