#include "kit/async/single_flight.h"

#include <gtest/gtest.h>

#include <QCoroFuture>
#include <QFuture>
#include <QPromise>
#include <stdexcept>

#include "tests/support/run_task.h"

using kit::testing::runTask;
using kit::testing::waitUntil;

namespace {

// A run that ends when the test says so: with a value, or with an error.
struct Gate {
    QPromise<int> promise;
    int starts = 0;

    Gate() { promise.start(); }

    QCoro::Task<int> run() {
        ++starts;
        const QFuture<int> ended = promise.future();
        const int value = co_await ended;
        if (value < 0) throw std::runtime_error("run failed");
        co_return value;
    }
    void end(int value) {
        promise.addResult(value);
        promise.finish();
    }
};

}  // namespace

TEST(SingleFlight, CallersDuringARunShareItsResult) {
    kit::SingleFlight<int> flight;
    Gate gate;
    auto first = flight.run([&] { return gate.run(); });
    auto second = flight.run([&] { return gate.run(); });
    gate.end(7);
    EXPECT_EQ(runTask(std::move(first)), 7);
    EXPECT_EQ(runTask(std::move(second)), 7);
    EXPECT_EQ(gate.starts, 1);
}

TEST(SingleFlight, CallersDuringARunShareItsError) {
    kit::SingleFlight<int> flight;
    Gate gate;
    auto first = flight.run([&] { return gate.run(); });
    auto second = flight.run([&] { return gate.run(); });
    gate.end(-1);
    for (QCoro::Task<int>* task : {&first, &second}) {
        try {
            runTask(std::move(*task));
            ADD_FAILURE() << "no error";
        } catch (const std::runtime_error& error) {
            EXPECT_STREQ(error.what(), "run failed");
        }
    }
    EXPECT_EQ(gate.starts, 1);
}

TEST(SingleFlight, ACallAfterTheEndStartsANewRun) {
    kit::SingleFlight<void> flight;
    int starts = 0;
    auto start = [&]() -> QCoro::Task<void> {
        ++starts;
        co_return;
    };
    runTask(flight.run(start));
    runTask(flight.run(start));
    EXPECT_EQ(starts, 2);

    // A waiter that reacts to the end of a failed run starts a fresh one.
    Gate failing;
    Gate next;
    auto driver = flight.run([&]() -> QCoro::Task<void> { co_await failing.run(); });
    bool restarted = false;
    auto reacting = [&]() -> QCoro::Task<void> {
        auto joined = flight.run([]() -> QCoro::Task<void> { co_return; });
        try {
            co_await std::move(joined);
        } catch (const std::runtime_error&) {
        }
        auto again = flight.run([&]() -> QCoro::Task<void> { co_await next.run(); });
        next.end(1);
        co_await std::move(again);
        restarted = true;
    };
    auto running = reacting();
    failing.end(-1);
    EXPECT_TRUE(waitUntil([&] { return restarted; }));
    EXPECT_THROW(runTask(std::move(driver)), std::runtime_error);
    EXPECT_EQ(next.starts, 1);
}
