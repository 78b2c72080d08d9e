/*
 * Tests provider lifetimes in a ProviderContainer. AutoDispose providers are released when their
 * last listener, watcher or read goes away, and are rebuilt fresh. KeepAlive providers stay until
 * invalidated, and the container disposes dependents first when destroyed. Families keyed by
 * QString or qint64 cache and release each member on its own. The Tracked fixture counts builds
 * and onDispose calls to detect releases, and settle runs before each check so that deferred
 * disposal has happened.
 */
#include "tests/kit/state/state_test_support.h"

#include <gtest/gtest.h>

#include <QString>

#include <map>
#include <ostream>
#include <string>
#include <vector>

using kit::state::FutureProvider;
using kit::state::FutureProviderFamily;
using kit::state::Lifetime;
using kit::state::Provider;
using kit::state::ProviderContainer;
using kit::state::ProviderSubscription;
using kit::state::Ref;
using kit::state::StateProvider;
using kit::state::StateProviderFamily;
using kit::testing::runTask;
using state_test::settle;

namespace {

// A settable value that counts how often it was built and disposed.
struct Tracked {
    int builds = 0;
    int disposals = 0;
    StateProvider<int> counter;
    explicit Tracked(Lifetime lifetime)
        : counter(
              [this](Ref& ref) {
                  ++builds;
                  // A dispose callback is registered on every build, so disposals counts released
                  // builds.
                  ref.onDispose([this] { ++disposals; });
                  return 0;
              },
              lifetime) {}
};

}  // namespace

// These are the ways the tracked counter is kept in use: listened directly, watched by a listened
// provider, or only read with nothing holding it.
enum class Use { Listener, WatchedByAProvider, ReadOnly };

struct AutoDisposeCase {
    const char* name;
    Use use;
    friend void PrintTo(const AutoDisposeCase& c, std::ostream* os) { *os << c.name; }
};

class StateAutoDispose : public ::testing::TestWithParam<AutoDisposeCase> {};

TEST_P(StateAutoDispose, ReleasedWhenTheLastUserGoesAndRebuiltFresh) {
    const Use use = GetParam().use;
    Tracked tracked(Lifetime::AutoDispose);
    const Provider<int> user{[&](Ref& ref) { return ref.watch(tracked.counter) + 1; },
                             Lifetime::AutoDispose};
    ProviderContainer container;
    {
        // For ReadOnly the subscription stays empty, so only the reads use the counter.
        ProviderSubscription subscription;
        if (use == Use::Listener) subscription = container.listen(tracked.counter, [](int) {});
        if (use == Use::WatchedByAProvider) subscription = container.listen(user, [](int) {});
        // Setting 5 makes a rebuild observable, because a fresh build returns 0 again.
        container.read(tracked.counter.notifier())->setState(5);
        settle();
        if (use != Use::ReadOnly) {
            EXPECT_TRUE(container.exists(tracked.counter));
            EXPECT_EQ(container.read(tracked.counter), 5);
            EXPECT_EQ(tracked.disposals, 0);
        }
    }
    settle();
    EXPECT_FALSE(container.exists(tracked.counter));
    EXPECT_FALSE(container.exists(user));
    EXPECT_EQ(tracked.disposals, 1);

    EXPECT_EQ(container.read(tracked.counter), 0) << "rebuilt with its initial value";
    // There is one build for the first use and one for the read after the release.
    EXPECT_EQ(tracked.builds, 2);
}

INSTANTIATE_TEST_SUITE_P(Users, StateAutoDispose,
                         ::testing::Values(AutoDisposeCase{"Listener", Use::Listener},
                                           AutoDisposeCase{"WatchedByAProvider",
                                                           Use::WatchedByAProvider},
                                           AutoDisposeCase{"ReadOnly", Use::ReadOnly}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(StateLifetime, AutoDisposeWaitsForTheEventLoop) {
    // A widget that drops and takes a subscription in one go keeps the value.
    Tracked tracked(Lifetime::AutoDispose);
    ProviderContainer container;
    auto first = container.listen(tracked.counter, [](int) {});
    container.read(tracked.counter.notifier())->setState(3);
    // Closing and relistening before settle gives the counter a user again before the deferred
    // release runs.
    first.close();
    auto second = container.listen(tracked.counter, [](int) {});
    settle();
    EXPECT_EQ(container.read(tracked.counter), 3);
    EXPECT_EQ(tracked.builds, 1);
    EXPECT_EQ(tracked.disposals, 0);
}

TEST(StateLifetime, KeepAliveStaysWithoutUsersAndInvalidationRebuildsIt) {
    Tracked tracked(Lifetime::KeepAlive);
    int computations = 0;
    const FutureProvider<int> computed{[&](Ref&) -> QCoro::Task<int> { co_return ++computations; }};
    ProviderContainer container;
    {
        auto a = container.listen(tracked.counter, [](int) {});
        auto b = container.listen(computed, [](const auto&) {});
        // Both subscriptions end at the closing brace, yet KeepAlive keeps both providers and
        // their values.
        container.read(tracked.counter.notifier())->setState(8);
    }
    settle();
    EXPECT_TRUE(container.exists(tracked.counter));
    EXPECT_EQ(container.read(tracked.counter), 8);
    EXPECT_EQ(container.read(computed).value(), 1);
    EXPECT_EQ(tracked.disposals, 0);

    container.invalidate(tracked.counter);
    container.invalidate(computed);
    // invalidate rebuilds both providers: the counter is back at 0 and the future computes 2.
    EXPECT_EQ(container.read(tracked.counter), 0);
    EXPECT_EQ(container.read(computed).value(), 2);
    EXPECT_EQ(tracked.disposals, 1) << "the discarded build was disposed";
    EXPECT_EQ(tracked.builds, 2);
}

TEST(StateLifetime, TheContainerDisposesEverythingDependentsFirst) {
    std::vector<std::string> order;
    const Provider<int> service{[&](Ref& ref) {
        ref.onDispose([&] { order.push_back("service"); });
        return 1;
    }};
    const Provider<int> screen{[&](Ref& ref) {
        ref.onDispose([&] { order.push_back("screen"); });
        return ref.watch(service);
    }};
    {
        ProviderContainer container;
        // Reading screen builds service through its watch, and nothing is disposed until the
        // container is destroyed.
        container.read(screen);
        settle();
        EXPECT_TRUE(order.empty());
    }
    // screen depends on service, so it is disposed first.
    EXPECT_EQ(order, (std::vector<std::string>{"screen", "service"}));
}

namespace {

// Supplies two distinct keys for each key type of the typed family test.
template <typename K>
struct Keys;
template <>
struct Keys<QString> {
    static QString first() { return QStringLiteral("live"); }
    static QString second() { return QStringLiteral("movie"); }
};
template <>
struct Keys<qint64> {
    static qint64 first() { return 1; }
    static qint64 second() { return 4294967297LL; }  // differs from 1 only above 32 bits
};

}  // namespace

template <typename K>
class StateFamily : public ::testing::Test {};
using FamilyKeyTypes = ::testing::Types<QString, qint64>;
TYPED_TEST_SUITE(StateFamily, FamilyKeyTypes);

TYPED_TEST(StateFamily, MembersAreIndependentAndCachedPerKey) {
    using K = TypeParam;
    // builds counts computations per key, so two members for equal keys would show as a count
    // above one.
    std::map<K, int> builds;
    const FutureProviderFamily<QString, K> describe{
        [&](Ref&, const K& key) -> QCoro::Task<QString> {
            ++builds[key];
            // The key is used after a real wait: it must still be alive.
            co_await kit::runInBackground([] { return 0; });
            co_return QStringLiteral("item %1").arg(key);
        }};
    const StateProviderFamily<int, K> selection{[](Ref&, const K&) { return 0; }};
    ProviderContainer container;
    const K a = Keys<K>::first();
    const K b = Keys<K>::second();

    EXPECT_EQ(runTask(container.read(describe(a).future())), QStringLiteral("item %1").arg(a));
    // K(a) is a separate copy of the key, and it must reach the same member.
    EXPECT_EQ(runTask(container.read(describe(K(a)).future())), QStringLiteral("item %1").arg(a));
    EXPECT_EQ(builds[a], 1) << "one member per key, however the key object was made";
    EXPECT_EQ(runTask(container.read(describe(b).future())), QStringLiteral("item %1").arg(b));

    // Invalidating the member for a rebuilds only that member, and the next read computes it a
    // second time.
    container.invalidate(describe(a));
    EXPECT_EQ(runTask(container.read(describe(a).future())), QStringLiteral("item %1").arg(a));
    EXPECT_EQ(builds[a], 2);
    EXPECT_EQ(builds[b], 1) << "invalidating one member leaves the others";

    // StateProviderFamily members also keep separate state for each key.
    container.read(selection(a).notifier())->setState(3);
    EXPECT_EQ(container.read(selection(a)), 3);
    EXPECT_EQ(container.read(selection(b)), 0);
}

TEST(StateFamily, AnAutoDisposeMemberIsRebuiltOnNextUseAndOthersStay) {
    std::map<QString, int> builds;
    std::map<QString, int> disposals;
    const StateProviderFamily<int, QString> counters{
        [&](Ref& ref, const QString& key) {
            ++builds[key];
            // key is captured by value, so the callback still has it when it runs after the build
            // returned.
            ref.onDispose([&disposals, key] { ++disposals[key]; });
            return 0;
        },
        Lifetime::AutoDispose};
    ProviderContainer container;
    // b is listened for the whole test, while a's listener ends with the block, so only a is
    // released.
    auto keepB = container.listen(counters("b"), [](int) {});
    {
        auto keepA = container.listen(counters("a"), [](int) {});
        container.read(counters("a").notifier())->setState(1);
        container.read(counters("b").notifier())->setState(2);
    }
    settle();
    EXPECT_FALSE(container.exists(counters("a")));
    EXPECT_TRUE(container.exists(counters("b")));
    EXPECT_EQ(disposals["a"], 1);
    EXPECT_EQ(disposals["b"], 0);

    // a is rebuilt with its initial 0, while b keeps the 2 it was set to.
    EXPECT_EQ(container.read(counters("a")), 0);
    EXPECT_EQ(container.read(counters("b")), 2);
    EXPECT_EQ(builds["a"], 2);
    EXPECT_EQ(builds["b"], 1);
}

TEST(StateFamily, InvalidatingTheFamilyRebuildsEveryMemberAndNothingElse) {
    std::map<QString, int> builds;
    int plainBuilds = 0;
    const FutureProviderFamily<QString, QString> items{
        [&](Ref&, const QString& key) -> QCoro::Task<QString> {
            const int n = ++builds[key];
            co_return QStringLiteral("%1 #%2").arg(key).arg(n);
        }};
    const FutureProviderFamily<QString, QString> others{
        [&](Ref&, const QString& key) -> QCoro::Task<QString> {
            ++builds["other " + key];
            co_return key;
        }};
    const FutureProvider<int> plain{[&](Ref&) -> QCoro::Task<int> { co_return ++plainBuilds; }};
    ProviderContainer container;
    // Only a is listened; b exists just because its future was read.
    auto watched = container.listen(items("a"), [](const auto&) {});
    EXPECT_EQ(runTask(container.read(items("a").future())), "a #1");
    EXPECT_EQ(runTask(container.read(items("b").future())), "b #1");
    runTask(container.read(others("a").future()));
    runTask(container.read(plain.future()));

    // Invalidating the family reaches every existing member of items, whether listened or only
    // read.
    container.invalidate(items);
    EXPECT_EQ(runTask(container.read(items("a").future())), "a #2") << "a listened member";
    EXPECT_EQ(runTask(container.read(items("b").future())), "b #2") << "a member only read";
    EXPECT_EQ(builds["other a"], 1) << "another family with the same key";
    // plain staying at 1 shows that providers outside the family were not rebuilt.
    EXPECT_EQ(runTask(container.read(plain.future())), 1);
    EXPECT_FALSE(container.exists(items("c"))) << "no member is created";
}
