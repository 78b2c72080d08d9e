/*
 * Checks kit::SingleFlight. While a run is in progress, further calls join it instead of starting
 * another, and all of them get its value or its error. Once the run has ended, the next call
 * starts afresh, and a keyed flight joins only calls made under the same key. Each run is a Gate:
 * its coroutine suspends on a QPromise's future until the test calls end, so the test decides when
 * and how the run finishes and can count how often a run began.
 */
#include "kit/async/single_flight.h"

#include <gtest/gtest.h>

#include <QCoroFuture>
#include <QFuture>
#include <QPromise>
#include <QString>
#include <map>
#include <stdexcept>
#include <utility>

#include "tests/support/run_task.h"

using kit::testing::runTask;
using kit::testing::waitUntil;

namespace {

// A run that ends when the test says so: with a value, or with an error.
struct Gate {
    // Started in the constructor. The run's co_await resumes only after end has added a result and
    // finished the promise.
    QPromise<int> promise;
    int starts = 0;

    Gate() { promise.start(); }

    QCoro::Task<int> run() {
        // Counted before the first suspension, so starts shows how many runs the flight launched
        // even while none has finished.
        ++starts;
        const QFuture<int> ended = promise.future();
        const int value = co_await ended;
        // A negative value makes the run fail, and the exception reaches every caller joined to
        // this run.
        if (value < 0) throw std::runtime_error("run failed");
        co_return value;
    }
    void end(int value) {
        // The value goes in before finish, so it is in place when the awaiting run wakes.
        promise.addResult(value);
        promise.finish();
    }
};

}  // namespace

TEST(SingleFlight, CallersDuringARunShareItsResult) {
    kit::SingleFlight<int> flight;
    Gate gate;
    auto first = flight.run([&] { return gate.run(); });
    // Made before the gate ends, so this call finds the first run still in flight and joins it;
    // its own lambda never runs, which is why starts stays 1.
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
    // Each joined task rethrows the same failure. Iterating by pointer lets each task be moved
    // into runTask in turn.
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
    // Each runTask waits for the run's end, so the second call finds nothing in flight and starts
    // a new run: two starts.
    runTask(flight.run(start));
    runTask(flight.run(start));
    EXPECT_EQ(starts, 2);

    // A waiter that reacts to the end of a failed run starts a fresh one.
    Gate failing;
    Gate next;
    auto driver = flight.run([&]() -> QCoro::Task<void> { co_await failing.run(); });
    bool restarted = false;
    auto reacting = [&]() -> QCoro::Task<void> {
        // Made while driver's run is in flight, so this call joins it and its own lambda is never
        // called.
        auto joined = flight.run([]() -> QCoro::Task<void> { co_return; });
        try {
            co_await std::move(joined);
        } catch (const std::runtime_error&) {
        }
        // Reached when the failure of the joined run resumes this waiter. The flight must already
        // count that run as over, or this call would join it instead of starting next: next.starts
        // of 1 shows it did not.
        auto again = flight.run([&]() -> QCoro::Task<void> { co_await next.run(); });
        next.end(1);
        co_await std::move(again);
        restarted = true;
    };
    // Started before failing ends, so it joins driver's run while that run is still in flight.
    auto running = reacting();
    failing.end(-1);
    EXPECT_TRUE(waitUntil([&] { return restarted; }));
    // driver still gets the failure, even though a waiter has already started a new run.
    EXPECT_THROW(runTask(std::move(driver)), std::runtime_error);
    EXPECT_EQ(next.starts, 1);
}

namespace {

using RunKey = std::pair<QString, QString>;

// The value a task ends with, or the text of its error.
QString outcomeOf(QCoro::Task<int>&& task) {
    try {
        return QString::number(runTask(std::move(task)));
    } catch (const std::runtime_error& error) {
        return QString::fromUtf8(error.what());
    }
}

}  // namespace

TEST(SingleFlight, KeyedRunsJoinOnlyTheirOwnKey) {
    const RunKey first{QStringLiteral("a.db"), QStringLiteral("1")};
    const RunKey otherPlaylist{QStringLiteral("a.db"), QStringLiteral("2")};
    const RunKey otherFile{QStringLiteral("b.db"), QStringLiteral("1")};
    struct Case {
        const char* name;
        RunKey second;
        // How the first key's run ends, and the second's when it runs alone.
        int firstEnd;
        int secondEnd;
        int starts;
        const char* firstOutcome;
        const char* secondOutcome;
    };
    const Case cases[] = {
        {"same key joins", first, 7, 0, 1, "7", "7"},
        {"a failure reaches every waiter", first, -1, 0, 1, "run failed", "run failed"},
        {"another playlist runs alone", otherPlaylist, -1, 8, 2, "run failed", "8"},
        {"another file runs alone", otherFile, 7, 8, 2, "7", "8"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh flight and fresh gates for each case, so no run or count carries over from an
        // earlier case.
        kit::SingleFlight<int, RunKey> flight;
        std::map<RunKey, Gate> gates;
        // The key is captured by value, so each returned lambda asks for its own key's gate.
        // gates[key] default-makes a Gate, with a started promise, on first use.
        auto start = [&](const RunKey& key) { return [&gates, key] { return gates[key].run(); }; };
        auto firstTask = flight.run(first, start(first));
        auto secondTask = flight.run(c.second, start(c.second));
        // Only the first key's gate ends here. A run under another key stays suspended until its
        // own gate ends below.
        gates[first].end(c.firstEnd);
        EXPECT_EQ(outcomeOf(std::move(firstTask)), QString::fromLatin1(c.firstOutcome));
        // With the same key there is only one gate, and it has already ended.
        if (c.second != first) gates[c.second].end(c.secondEnd);
        EXPECT_EQ(outcomeOf(std::move(secondTask)), QString::fromLatin1(c.secondOutcome));
        int starts = 0;
        // The sum is 1 when the second call joined and 2 when each key had its own run.
        for (const auto& [key, gate] : gates) starts += gate.starts;
        EXPECT_EQ(starts, c.starts);
    }
}
