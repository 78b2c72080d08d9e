// Waits over an event loop that one handler keeps busy for good. The
// watchdog must end each case at its wait's line; kit_async_tests runs them
// one by one as child processes (run_task_test.cpp).

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QCoroTimer>
#include <QTimer>

#include "tests/support/run_task.h"

namespace {

// The next turn of the loop never ends.
void keepTheLoopBusy() {
    QTimer::singleShot(0, QCoreApplication::instance(), [] {
        volatile bool busy = true;
        while (busy) {
        }
    });
}

QCoro::Task<int> neverEnds() {
    QTimer never;
    never.start(3'600'000);
    co_await never;
    co_return 0;
}

}  // namespace

TEST(BusyLoop, RunTask) {
    keepTheLoopBusy();
    kit::testing::runTask(neverEnds(), 200);
}

TEST(BusyLoop, WaitUntil) {
    keepTheLoopBusy();
    kit::testing::waitUntil([] { return false; }, 200);
}

TEST(BusyLoop, HandlePostedEvents) {
    keepTheLoopBusy();
    kit::testing::handlePostedEvents();
}
