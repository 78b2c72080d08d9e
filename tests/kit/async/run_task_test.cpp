#include "tests/support/run_task.h"

#include <gmock/gmock.h>
#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <QCoroFuture>
#include <QFuture>
#include <QProcess>
#include <QPromise>
#include <memory>
#include <string>
#include <vector>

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

// A wait whose loop a handler keeps busy for good still fails: the program
// ends with the failure at the wait's own line instead of hanging.
TEST(RunTask, AWaitOverABusyLoopEndsTheProgramWithItsFailure) {
    struct Case {
        const char* name;
        const char* wait;
    };
    const Case cases[] = {
        {"RunTask", "runTask"}, {"WaitUntil", "waitUntil"}, {"HandlePostedEvents", "waitUntil"}};
    // Side by side: each ends only some seconds past its deadline.
    std::vector<std::unique_ptr<QProcess>> children;
    for (const Case& c : cases) {
        auto& child = children.emplace_back(std::make_unique<QProcess>());
        child->setProcessChannelMode(QProcess::MergedChannels);
        child->start(TAVRIN_BUSY_LOOP_WAITS,
                     {QStringLiteral("--gtest_filter=BusyLoop.") + QString::fromLatin1(c.name)});
    }
    for (std::size_t i = 0; i < children.size(); ++i) {
        SCOPED_TRACE(cases[i].name);
        QProcess& child = *children[i];
        // Only a hang runs into this limit.
        ASSERT_TRUE(child.waitForFinished(120'000)) << "still running";
        const std::string output = QString::fromUtf8(child.readAll()).toStdString();
        EXPECT_EQ(child.exitStatus(), QProcess::NormalExit) << output;
        EXPECT_EQ(child.exitCode(), 1) << output;
        EXPECT_THAT(output, ::testing::HasSubstr("busy_loop_waits.cpp:")) << "the wait's line";
        EXPECT_THAT(output, ::testing::HasSubstr(std::string(cases[i].wait) + ": still waiting"));
        EXPECT_THAT(output, ::testing::HasSubstr("The test program ends here"));
    }
}
