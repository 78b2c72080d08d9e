/*
 * Exercises FutureProvider computations in a ProviderContainer. It covers the AsyncValue states
 * that readers and listeners observe, how failures reach dependents and awaiters, and which result
 * wins when invalidation or an input change replaces a running computation. Most tests build
 * coroutines that block on Gates, open the gates in a chosen order, and then wait with waitUntil
 * or settle. After that they check the published value, the listener history, the start counts and
 * the running task count. The shared Counted fixture's started counter tells which computation
 * produced a given result.
 */
#include "tests/kit/state/state_test_support.h"

#include <gtest/gtest.h>

#include <QString>

#include <ostream>
#include <stdexcept>
#include <string>
#include <vector>

using kit::state::AsyncValue;
using kit::state::FutureProvider;
using kit::state::ProviderContainer;
using kit::state::Ref;
using kit::state::StateProvider;
using kit::testing::runTask;
using kit::testing::waitUntil;
using state_test::Gates;
using state_test::settle;

namespace {

// Computation n waits for gate n and yields n * 10 (plus the watched input).
struct Counted {
    Gates gates;
    int started = 0;
    StateProvider<int> input{[](Ref&) { return 0; }};
    FutureProvider<int> value{[this](Ref& ref) -> QCoro::Task<int> {
        // started is read and incremented before the watch and the await, so n is fixed when the
        // computation starts: 0 for the first and 1 for the second.
        const int n = started++;
        // Watching input makes a change to input start a new computation; with input 5 the second
        // computation yields 5 + 1 * 10 = 15.
        const int base = ref.watch(input);
        co_await gates.next();
        co_return base + n * 10;
    }};
};

}  // namespace

TEST(StateFuture, GoesFromLoadingToDataAndSharesOneComputation) {
    Counted counted;
    ProviderContainer container;
    std::vector<AsyncValue<int>> seen;
    // The listener records every AsyncValue delivered, so seen.back() is the latest published
    // state.
    auto first = container.listen(counted.value, [&](const AsyncValue<int>& v) { seen.push_back(v); });
    // A second listener on the same provider must not start another computation; started staying 1
    // checks this.
    auto second = container.listen(counted.value, [](const AsyncValue<int>&) {});
    auto awaited = state_test::start(container.read(counted.value.future()));

    EXPECT_TRUE(container.read(counted.value).isLoading());
    EXPECT_FALSE(container.read(counted.value).hasValue());
    // Only gate 0 is opened, so data(0) comes from computation 0 with input 0.
    counted.gates[0].open();
    ASSERT_TRUE(waitUntil([&] { return !seen.empty() && awaited->done(); }));
    EXPECT_EQ(seen.back(), AsyncValue<int>::data(0));
    EXPECT_EQ(awaited->value, 0);
    EXPECT_EQ(counted.started, 1);
}

// What tests wait for before checking that nothing else happens.
TEST(StateFuture, AComputationCountsAsARunningTaskUntilItsResultIsPublished) {
    Counted counted;
    ProviderContainer container;
    // Counting relative to the current total keeps the check independent of tasks already counted
    // before the test.
    const int before = kit::runningTaskCount();
    auto listening = container.listen(counted.value, [](const AsyncValue<int>&) {});
    EXPECT_EQ(kit::runningTaskCount(), before + 1);
    // Invalidating while listened starts a second computation at once, and the state is plain
    // loading because no value was ever published.
    container.invalidate(counted.value);
    EXPECT_EQ(container.read(counted.value), AsyncValue<int>::loading());
    EXPECT_EQ(kit::runningTaskCount(), before + 2) << "the dropped computation runs on to its gate";
    // Opening both gates ends both tasks, but only the second result, 0 + 1 * 10 = 10, is
    // published.
    counted.gates.openAll();
    EXPECT_EQ(kit::runningTaskCount(), before);
    EXPECT_EQ(container.read(counted.value), AsyncValue<int>::data(10));
}

// afterWait chooses whether the throw comes before or after the first suspension;
// standardException chooses between a std::runtime_error and a thrown int, whose expected message
// is "unknown error".
struct FailureCase {
    const char* name;
    bool afterWait;
    bool standardException;
    const char* message;
    friend void PrintTo(const FailureCase& c, std::ostream* os) { *os << c.name; }
};

class StateFutureFailure : public ::testing::TestWithParam<FailureCase> {};

TEST_P(StateFutureFailure, BecomesTheErrorStateAndReachesAwaitingDependents) {
    const FailureCase& param = GetParam();
    Gates gates;
    const FutureProvider<int> failing{[&](Ref&) -> QCoro::Task<int> {
        if (param.afterWait) co_await gates.next();
        if (param.standardException) throw std::runtime_error("catalogue unreachable");
        throw 42;
    }};
    const FutureProvider<QString> dependent{[&](Ref& ref) -> QCoro::Task<QString> {
        // Awaiting failing.future() makes the dependent rethrow the same failure, so its error
        // message must match.
        const int v = co_await ref.watch(failing.future());
        co_return QString::number(v);
    }};
    ProviderContainer container;
    auto subscription = container.listen(dependent, [](const AsyncValue<QString>&) {});
    gates.openAll();

    // Waiting on the dependent alone suffices, because it cannot leave loading before failing has
    // finished.
    ASSERT_TRUE(waitUntil([&] { return !container.read(dependent).isLoading(); }));
    const AsyncValue<int> failed = container.read(failing);
    EXPECT_TRUE(failed.hasError());
    EXPECT_FALSE(failed.hasValue());
    EXPECT_EQ(failed.errorMessage(), QString::fromUtf8(param.message));
    EXPECT_EQ(container.read(dependent).errorMessage(), QString::fromUtf8(param.message));
    // Awaiting the future of a provider that has already failed must rethrow; the catch compares
    // the rethrown exception's message.
    try {
        runTask(container.read(failing.future()));
        FAIL() << "awaiting a failed provider succeeded";
    } catch (...) {
        EXPECT_EQ(kit::errorMessage(std::current_exception()), QString::fromUtf8(param.message));
    }
}

INSTANTIATE_TEST_SUITE_P(
    Failures, StateFutureFailure,
    ::testing::Values(FailureCase{"AtOnce", false, true, "catalogue unreachable"},
                      FailureCase{"AfterAWait", true, true, "catalogue unreachable"},
                      FailureCase{"NotAStandardException", true, false, "unknown error"}),
    [](const auto& info) { return std::string(info.param.name); });

// These are the two ways a running computation becomes outdated: an explicit invalidate, or a
// change to the input it watches.
enum class Cause { Invalidate, DependencyChange };

// oldFinishesFirst chooses whether the outdated computation completes before or after the one that
// replaced it.
struct StaleCase {
    const char* name;
    Cause cause;
    bool oldFinishesFirst;
    friend void PrintTo(const StaleCase& c, std::ostream* os) { *os << c.name; }
};

class StateFutureStale : public ::testing::TestWithParam<StaleCase> {};

TEST_P(StateFutureStale, TheNewerComputationWinsAndTheOldResultIsDropped) {
    const StaleCase& param = GetParam();
    Counted counted;
    ProviderContainer container;
    std::vector<AsyncValue<int>> seen;
    auto subscription =
        container.listen(counted.value, [&](const AsyncValue<int>& v) { seen.push_back(v); });
    // This waiter starts before the computation is replaced and must receive the newer result.
    auto awaited = state_test::start(container.read(counted.value.future()));

    if (param.cause == Cause::Invalidate) {
        container.invalidate(counted.value);
    } else {
        container.read(counted.input.notifier())->setState(5);
    }
    ASSERT_TRUE(waitUntil([&] { return counted.started == 2; }));
    // The second computation has n = 1. With Invalidate the input stays 0, giving 10; with
    // DependencyChange it is 5, giving 15.
    const int expected = (param.cause == Cause::Invalidate ? 0 : 5) + 10;

    if (param.oldFinishesFirst) {
        counted.gates[0].open();
        // After the old computation completes, the provider must still be loading, because its
        // result is discarded.
        settle();
        EXPECT_TRUE(container.read(counted.value).isLoading()) << "old result published";
        EXPECT_FALSE(awaited->done());
        counted.gates[1].open();
    } else {
        counted.gates[1].open();
        ASSERT_TRUE(waitUntil([&] { return awaited->done(); }));
        // Opening gate 0 last delivers the old result after the new one was published, and it must
        // not overwrite it.
        counted.gates[0].open();
    }
    ASSERT_TRUE(waitUntil([&] { return awaited->done(); }));
    settle();

    EXPECT_EQ(container.read(counted.value), AsyncValue<int>::data(expected));
    EXPECT_EQ(awaited->value, expected) << "a waiter gets the newer result";
    // Loading states are skipped; every settled value delivered to the listener must be the newer
    // result.
    for (const auto& v : seen) {
        if (v.hasValue() && !v.isLoading()) {
            EXPECT_EQ(v.value(), expected) << "stale value delivered";
        }
    }
}

INSTANTIATE_TEST_SUITE_P(
    Orders, StateFutureStale,
    ::testing::Values(StaleCase{"InvalidateOldFirst", Cause::Invalidate, true},
                      StaleCase{"InvalidateOldLast", Cause::Invalidate, false},
                      StaleCase{"DependencyOldFirst", Cause::DependencyChange, true},
                      StaleCase{"DependencyOldLast", Cause::DependencyChange, false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(StateFuture, InvalidationDropsAPendingResultEvenWithoutListeners) {
    Counted counted;
    ProviderContainer container;
    EXPECT_TRUE(container.read(counted.value).isLoading());
    // With no listener, invalidate discards computation 0 but starts nothing, so opening gate 0
    // publishes nothing.
    container.invalidate(counted.value);
    counted.gates[0].open();
    settle();
    EXPECT_EQ(counted.started, 1) << "nothing listens: the rebuild waits for the next read";

    // This read starts computation 1, which awaits gate 1 and yields 0 + 10 = 10.
    EXPECT_TRUE(container.read(counted.value).isLoading());
    counted.gates[1].open();
    EXPECT_EQ(container.read(counted.value), AsyncValue<int>::data(10));
}

TEST(StateFuture, RefreshKeepsThePreviousValueWhileAChangedInputDoesNot) {
    Counted counted;
    ProviderContainer container;
    auto subscription = container.listen(counted.value, [](const AsyncValue<int>&) {});
    counted.gates[0].open();
    ASSERT_TRUE(waitUntil([&] { return container.read(counted.value).hasValue(); }));

    // After a sync the lists are refreshed: screens go on showing the old list.
    container.invalidate(counted.value);
    // Invalidation keeps the last value inside the loading state, so isRefreshing holds and
    // value() still returns 0.
    const AsyncValue<int> refreshing = container.read(counted.value);
    EXPECT_TRUE(refreshing.isLoading());
    EXPECT_TRUE(refreshing.isRefreshing());
    EXPECT_EQ(refreshing.value(), 0);
    counted.gates[1].open();
    ASSERT_TRUE(waitUntil([&] { return !container.read(counted.value).isLoading(); }));

    // Another playlist: the old list must not be shown for the new one.
    container.read(counted.input.notifier())->setState(7);
    const AsyncValue<int> reloading = container.read(counted.value);
    EXPECT_TRUE(reloading.isLoading());
    EXPECT_FALSE(reloading.hasValue());
    counted.gates[2].open();
    // Computation 2 sees input 7 and yields 7 + 2 * 10 = 27.
    EXPECT_EQ(container.read(counted.value), AsyncValue<int>::data(27));
}

TEST(StateFuture, AwaitingAnAutoDisposeProviderKeepsItUntilItsValueIsReady) {
    // How a service is read once per operation: co_await read(p.future()).
    int computations = 0;
    const FutureProvider<int> client{
        [&](Ref&) -> QCoro::Task<int> {
            ++computations;
            // The background hop is a real suspension, so the provider must stay alive while only
            // the awaiter holds it.
            co_await kit::runInBackground([] { return 0; });
            co_return 7;
        },
        kit::state::Lifetime::AutoDispose};
    ProviderContainer container;
    EXPECT_EQ(runTask(container.read(client.future()), 2000), 7);
    EXPECT_EQ(computations, 1);
    settle();
    EXPECT_FALSE(container.exists(client)) << "released once nobody waits";
}

// newSource is the value the source is set to; only an odd value moves parity away from 0, which
// inputChanges records.
struct UnsettledCase {
    const char* name;
    int newSource;
    bool inputChanges;
    friend void PrintTo(const UnsettledCase& c, std::ostream* os) { *os << c.name; }
};

class StateFutureUnsettled : public ::testing::TestWithParam<UnsettledCase> {};

TEST_P(StateFutureUnsettled, AResultArrivingBeforeTheInputsSettleIsKeptOnlyIfStillCurrent) {
    const UnsettledCase& param = GetParam();
    Gates gates;
    int started = 0;
    const StateProvider<int> source{[](Ref&) { return 0; }};
    // parity sits between source and value, so the input of value is only known once parity has
    // recomputed.
    const kit::state::Provider<int> parity{[&](Ref& ref) { return ref.watch(source) % 2; }};
    const FutureProvider<int> value{[&](Ref& ref) -> QCoro::Task<int> {
        const int p = ref.watch(parity);
        ++started;
        co_await gates.next();
        co_return 100 + p;
    }};
    ProviderContainer container;
    auto subscription = container.listen(value, [](const AsyncValue<int>&) {});

    // The source changes and, in the same turn, the running computation ends.
    container.read(source.notifier())->setState(param.newSource);
    // Computation 1 watched parity 0; whether its 100 may be published depends on whether parity
    // still computes 0 for the new source.
    gates[0].open();

    if (param.inputChanges) {
        ASSERT_TRUE(waitUntil([&] { return started == 2; }));
        EXPECT_TRUE(container.read(value).isLoading()) << "result of an outdated input published";
        gates[1].open();
        // The second computation saw parity 1 and yields 101.
        EXPECT_EQ(container.read(value), AsyncValue<int>::data(101));
    } else {
        ASSERT_TRUE(waitUntil([&] { return !container.read(value).isLoading(); }))
            << "a still current result was dropped";
        // Source 2 keeps parity 0, so the result 100 stays current and no second computation
        // starts.
        EXPECT_EQ(container.read(value), AsyncValue<int>::data(100));
        EXPECT_EQ(started, 1);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Inputs, StateFutureUnsettled,
    ::testing::Values(UnsettledCase{"InputUnchanged", 2, false},
                      UnsettledCase{"InputChanged", 1, true}),
    [](const auto& info) { return std::string(info.param.name); });

// A provider made from another's result: its computation awaits that result,
// so the result arriving must not start a second one; only a new computation
// of the source (or a value it watches directly) does.
struct AwaitedCase {
    const char* name;
    // expectedRuns is 2 when the value is also watched, because its change from loading to data
    // rebuilds derived once more.
    bool alsoWatchesTheValue;
    int expectedRuns;
};

class StateFutureAwaited : public ::testing::TestWithParam<AwaitedCase> {};

TEST_P(StateFutureAwaited, TheAwaitedResultArrivingStartsNoSecondComputation) {
    const AwaitedCase& param = GetParam();
    Counted counted;
    int runs = 0;
    const FutureProvider<int> derived{[&](Ref& ref) -> QCoro::Task<int> {
        ++runs;
        if (param.alsoWatchesTheValue) ref.watch(counted.value);
        auto awaiting = ref.watch(counted.value.future());
        const int source = co_await std::move(awaiting);
        co_return source + 1;
    }};
    ProviderContainer container;
    auto subscription = container.listen(derived, [](const AsyncValue<int>&) {});
    counted.gates[0].open();
    // Computation 0 of counted yields 0, so derived becomes 0 + 1.
    ASSERT_TRUE(waitUntil([&] { return container.read(derived) == AsyncValue<int>::data(1); }));
    settle();
    EXPECT_EQ(runs, param.expectedRuns);
    EXPECT_EQ(container.read(derived), AsyncValue<int>::data(1));

    // A new computation of the source reaches the provider made from it.
    container.read(counted.input.notifier())->setState(5);
    ASSERT_TRUE(waitUntil([&] { return counted.started == 2; }));
    counted.gates[1].open();
    ASSERT_TRUE(waitUntil([&] { return container.read(derived) == AsyncValue<int>::data(16); }));
    EXPECT_EQ(counted.started, 2);
}

INSTANTIATE_TEST_SUITE_P(
    Watches, StateFutureAwaited,
    ::testing::Values(AwaitedCase{"TheResultOnly", false, 1},
                      AwaitedCase{"TheValueToo", true, 2}),
    [](const auto& info) { return std::string(info.param.name); });
