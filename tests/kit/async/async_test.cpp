#include "kit/async/async.h"
#include "tests/support/run_task.h"

#include <QList>
#include <QThread>

#include <gtest/gtest.h>

#include <stdexcept>

using kit::testing::runTask;

namespace {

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
    auto work = [&steps](bool fail) -> QCoro::Task<void> {
        co_await kit::runInBackground([] { return 0; });
        ++steps;
        if (fail) throw std::runtime_error("escaped");
    };
    kit::fireAndForget(work(false));
    kit::fireAndForget(work(true));
    EXPECT_TRUE(kit::testing::waitUntil([&] { return steps == 2; }));
}

TEST(Async, BackgroundResultArrivesUnshared) {
    // A result still shared with the future would be copied element by
    // element at its first change, on the UI thread.
    auto task = []() -> QCoro::Task<bool> {
        auto make = [] { return QList<int>(100000, 7); };
        QList<int> list = co_await kit::runInBackground(std::move(make));
        co_return list.isDetached();
    };
    EXPECT_TRUE(runTask(task()));
}
