#include "tests/support/run_task.h"

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <QCoroFuture>
#include <QFuture>
#include <QPromise>
#include <memory>

namespace {

// The gate outlives the test body, as a reply that arrives late would.
QPromise<int>& gate() {
    static QPromise<int> promise;
    return promise;
}

QCoro::Task<int> waitForGate(std::shared_ptr<int> kept) {
    const QFuture<int> opened = gate().future();
    const int value = co_await opened;
    co_return value + *kept;
}

std::weak_ptr<int> keptByTheTask;

void runPastItsTimeOut() {
    auto kept = std::make_shared<int>(1);
    keptByTheTask = kept;
    try {
        kit::testing::runTask(waitForGate(std::move(kept)), 50);
    } catch (const kit::testing::TaskTimedOut&) {
        return;
    }
    ADD_FAILURE() << "no time-out";
}

}  // namespace

// A task that outlives its time-out fails the test, and runs on to its end
// from state of its own: nothing of the finished caller is touched.
TEST(RunTask, TimeOutFailsTheTestAndLeavesTheTaskItsState) {
    gate().start();
    EXPECT_NONFATAL_FAILURE(runPastItsTimeOut(), "did not end within 50 ms");
    ASSERT_FALSE(keptByTheTask.expired());

    gate().addResult(41);
    gate().finish();
    EXPECT_TRUE(kit::testing::waitUntil([] { return keptByTheTask.expired(); }));
}

TEST(RunTask, ReturnsTheValueOrRethrowsTheError) {
    auto value = []() -> QCoro::Task<int> { co_return 3; };
    EXPECT_EQ(kit::testing::runTask(value()), 3);
    auto failing = []() -> QCoro::Task<void> {
        throw std::logic_error("broken");
        co_return;
    };
    EXPECT_THROW(kit::testing::runTask(failing()), std::logic_error);
}
