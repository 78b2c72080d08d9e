/*
 * Tests the kit async helpers, with runTask driving each coroutine to its result. runInBackground
 * runs a function on another thread and hands its value or exception back to the awaiting
 * coroutine. fireAndForget runs a task to its end and drops its errors. BackgroundJob holds a
 * result that other threads can block on and write into. BatchStream passes batches to a consumer
 * while the function is still making the rest, then reports the function's failure. done() builds
 * a job or stream that is already finished.
 */
#include "kit/async/async.h"
#include "tests/support/run_task.h"

#include <QList>
#include <QThread>

#include <gtest/gtest.h>

#include <future>
#include <stdexcept>
#include <thread>

using kit::testing::runTask;

namespace {

// Records the thread the lambda ran on so the test can compare it with the caller's; 7 gives 7 * 7
// = 49.
QCoro::Task<int> backgroundSquare(int v, Qt::HANDLE* workerThread) {
    co_return co_await kit::runInBackground([v, workerThread] {
        *workerThread = QThread::currentThreadId();
        return v * v;
    });
}

}  // namespace

TEST(Async, BackgroundWorkRunsOffTheUiThreadAndResumesOnIt) {
    Qt::HANDLE worker = nullptr;
    EXPECT_EQ(runTask(backgroundSquare(7, &worker)), 49);
    EXPECT_NE(worker, QThread::currentThreadId());
}

TEST(Async, BackgroundExceptionKeepsItsMessage) {
    auto task = []() -> QCoro::Task<int> {
        // The exception thrown on the worker is rethrown at the co_await, so runTask throws it
        // with its what() text intact.
        co_return co_await kit::runInBackground([]() -> int { throw std::runtime_error("bad text"); });
    };
    try {
        runTask(task());
        FAIL() << "no exception";
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "bad text");
    }
}

TEST(Async, FireAndForgetRunsToCompletionAndSwallowsErrors) {
    int steps = 0;
    // Each task passes the background step before counting, and the failing one throws only after
    // counting, so steps reaches 2 only if both ran to their end and the throw did not escape
    // fireAndForget.
    auto work = [&steps](bool fail) -> QCoro::Task<void> {
        co_await kit::runInBackground([] { return 0; });
        ++steps;
        if (fail) throw std::runtime_error("escaped");
    };
    kit::fireAndForget(work(false));
    kit::fireAndForget(work(true));
    // waitUntil keeps pumping until both increments have happened, since fireAndForget returns
    // before the background step ends.
    EXPECT_TRUE(kit::testing::waitUntil([&] { return steps == 2; }));
}

TEST(Async, BackgroundResultArrivesUnshared) {
    // A result still shared with the future would be copied element by
    // element at its first change, on the UI thread.
    auto task = []() -> QCoro::Task<bool> {
        // A list this large would make an element-by-element copy costly; isDetached is true only
        // when no other QList shares its data.
        auto make = [] { return QList<int>(100000, 7); };
        QList<int> list = co_await kit::runInBackground(std::move(make));
        co_return list.isDetached();
    };
    EXPECT_TRUE(runTask(task()));
}

TEST(BackgroundJob, AnotherThreadWaitsForTheValueAndWritesIntoIt) {
    std::promise<void> gate;
    std::shared_future<void> open = gate.get_future().share();
    // The job blocks on the gate, so it is still running when the checks below and the taker
    // thread start.
    auto job = kit::BackgroundJob<QList<int>>::start([open] {
        open.wait();
        return QList<int>{1, 2, 3};
    });
    EXPECT_FALSE(job.isFinished());
    EXPECT_EQ(job.error(), nullptr) << "no error while it runs";

    // As the database thread takes a list still being decoded.
    std::promise<int> sum;
    std::thread taker([&job, &sum] {
        // result() on another thread waits for the value and returns a reference into the job, so
        // the write is kept: 10 + 2 + 3 = 15.
        QList<int>& values = job.result();
        values[0] = 10;
        sum.set_value(values[0] + values[1] + values[2]);
    });
    gate.set_value();
    EXPECT_EQ(sum.get_future().get(), 15);
    taker.join();
    // Awaits the end of the job on this thread before result() is read here again.
    runTask(job.finished());
    EXPECT_EQ(job.result(), (QList<int>{10, 2, 3})) << "the writes stay in the job";
}

TEST(BackgroundJob, FailureReachesEveryReader) {
    auto job = kit::BackgroundJob<int>::start([]() -> int { throw std::runtime_error("no rows"); });
    runTask(job.finished());
    ASSERT_NE(job.error(), nullptr);
    EXPECT_EQ(kit::errorMessage(job.error()), "no rows");
    std::string message;
    // A plain thread calling result() gets the same stored exception rethrown.
    std::thread([&] {
        try {
            job.result();
        } catch (const std::runtime_error& e) {
            message = e.what();
        }
    }).join();
    EXPECT_EQ(message, "no rows");

    auto ready = kit::BackgroundJob<int>::done(7);
    EXPECT_TRUE(ready.isFinished());
    EXPECT_EQ(ready.error(), nullptr);
    EXPECT_EQ(ready.result(), 7);
}

TEST(BatchStream, TheConsumerTakesEachBatchWhileTheRestIsMade) {
    std::promise<void> gate;
    std::shared_future<void> open = gate.get_future().share();
    // The second handOver waits on the gate, so the consumer takes the first batch while the
    // function still runs; the throw then ends the stream with an error.
    auto stream = kit::BatchStream<QList<int>>::start([open](const auto& handOver) {
        handOver(QList<int>{1, 2});
        open.wait();
        handOver(QList<int>{3});
        throw std::runtime_error("cut short");
    });

    std::promise<QList<int>> first;
    std::promise<std::string> rest;
    std::thread consumer([&] {
        first.set_value(*stream.next());
        QList<int> later = *stream.next();
        try {
            // The third next() rethrows the function's error; later holds one element, which gives
            // "1 then cut short".
            stream.next();
            rest.set_value("no failure");
        } catch (const std::runtime_error& e) {
            rest.set_value(std::to_string(later.size()) + " then " + e.what());
        }
    });
    // The first batch arrives while the function still runs.
    EXPECT_EQ(first.get_future().get(), (QList<int>{1, 2}));
    EXPECT_EQ(stream.error(), nullptr);
    gate.set_value();
    EXPECT_EQ(rest.get_future().get(), "1 then cut short");
    consumer.join();
    runTask(stream.finished());
    EXPECT_EQ(kit::errorMessage(stream.error()), "cut short");

    auto made = kit::BatchStream<int>::done(5);
    EXPECT_EQ(*made.next(), 5);
    // After done's single value, next() returns null to mark the end of the stream.
    EXPECT_EQ(made.next(), nullptr);
}
