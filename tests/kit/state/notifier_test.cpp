/*
 * Checks that a notifier's state changes reach both its listeners and the providers built from it,
 * and that a disposed notifier can change nothing afterwards. Loader's load waits on a Gate that
 * the test opens by hand, so the notifier can be disposed while a load is still pending.
 * LoaderSetup builds fresh providers for each test and counts how many times the loader factory
 * runs. Greeting covers a Notifier whose build watches another provider. Its methods read through
 * ref() instead, so calling them adds no dependency.
 */
#include "tests/kit/state/state_test_support.h"

#include <gtest/gtest.h>

#include <QString>

#include <algorithm>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

using kit::state::Lifetime;
using kit::state::Notifier;
using kit::state::NotifierProvider;
using kit::state::Provider;
using kit::state::ProviderContainer;
using kit::state::Ref;
using kit::state::StateNotifier;
using kit::state::StateNotifierProvider;
using kit::state::StateProvider;
using kit::testing::waitUntil;
using state_test::Gates;
using state_test::settle;

namespace {

// Loads its state after a wait, as the playlist and favourites notifiers do.
class Loader final : public StateNotifier<int> {
public:
    // State starts at 0, so a later 0 means that no load ever landed.
    explicit Loader(Gates& gates) : StateNotifier<int>(0), _gates(gates) {}

    QCoro::Task<void> load(int value) {
        // Held in a local for the whole coroutine, so whatever retain() returns stays alive past
        // the wait below.
        auto self = retain();
        // Each load takes a new gate from Gates, in start order, and stays suspended until the
        // test opens it.
        co_await _gates.next();
        // In ADisposedNotifierChangesNothing this runs after disposal, and that test expects the
        // state to stay 0 with no listener told.
        setState(value);
    }

private:
    // A reference, so the Gates must outlive the Loader; LoaderSetup declares gates before loader
    // for that reason.
    Gates& _gates;
};

// The factories capture this, so a LoaderSetup must stay where it was built and must outlive every
// container that uses it.
struct LoaderSetup {
    Gates gates;
    int created = 0;
    StateProvider<int> playlist{[](Ref&) { return 1; }};
    // The loader watches playlist, so a playlist change rebuilds it. It is AutoDispose, and
    // created counts its factory runs, for example 1 at first and 2 after a rebuild.
    StateNotifierProvider<Loader> loader{
        [this](Ref& ref) {
            ref.watch(playlist);
            ++created;
            return std::make_shared<Loader>(gates);
        },
        Lifetime::AutoDispose};
    // With load(21) this becomes 21 * 2 = 42.
    Provider<int> doubled{[this](Ref& ref) { return ref.watch(loader) * 2; }};
};

}  // namespace

TEST(StateNotifier, ItsChangesReachListenersAndDependents) {
    LoaderSetup setup;
    ProviderContainer container;
    std::vector<int> seen;
    // Listening to doubled keeps the AutoDispose loader alive. seen must end as exactly {42}, so
    // the initial 0 is not delivered.
    auto subscription = container.listen(setup.doubled, [&](int v) { seen.push_back(v); });
    // Reads the same Loader instance that doubled watches, which is why created stays 1.
    kit::fireAndForget(container.read(setup.loader.notifier())->load(21));
    setup.gates.openAll();
    ASSERT_TRUE(waitUntil([&] { return !seen.empty(); }));
    EXPECT_EQ(seen, std::vector<int>{42});
    EXPECT_EQ(setup.created, 1);
}

enum class End { Invalidate, WatchedValueChanged, LastListenerGone, ContainerEnd };

struct EndCase {
    const char* name;
    End end;
    friend void PrintTo(const EndCase& c, std::ostream* os) { *os << c.name; }
};

class StateNotifierEnd : public ::testing::TestWithParam<EndCase> {};

TEST_P(StateNotifierEnd, ADisposedNotifierChangesNothing) {
    const End end = GetParam().end;
    LoaderSetup setup;
    // Held on the heap so that the ContainerEnd case can destroy the container in the middle of
    // the test.
    auto container = std::make_unique<ProviderContainer>();
    std::vector<int> seen;
    auto subscription = container->listen(setup.loader, [&](int v) { seen.push_back(v); });
    // Kept so the old notifier can still be inspected after the container lets go of it.
    const std::shared_ptr<Loader> old = container->read(setup.loader.notifier());
    kit::fireAndForget(old->load(42));
    EXPECT_TRUE(old->mounted());

    switch (end) {
        case End::Invalidate:
            container->invalidate(setup.loader);
            break;
        case End::WatchedValueChanged:
            container->read(setup.playlist.notifier())->setState(2);
            break;
        case End::LastListenerGone:
            subscription.close();
            break;
        case End::ContainerEnd:
            container.reset();
            break;
    }
    // Disposal may be deferred, so queued events run first.
    settle();
    EXPECT_FALSE(old->mounted());

    // Resumes the load that the old notifier started before it was disposed.
    setup.gates.openAll();
    settle();
    EXPECT_EQ(old->state(), 0) << "a disposed notifier changed its state";
    EXPECT_EQ(std::count(seen.begin(), seen.end(), 42), 0) << "a disposed notifier notified";
    // The container is null only in the ContainerEnd case.
    if (container) {
        // A second read builds a new notifier, so created becomes 2. Its own load never started,
        // so its state is 0.
        const auto current = container->read(setup.loader.notifier());
        EXPECT_NE(current, old);
        EXPECT_TRUE(current->mounted());
        EXPECT_EQ(container->read(setup.loader), 0);
        EXPECT_EQ(setup.created, 2);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Ends, StateNotifierEnd,
    ::testing::Values(EndCase{"Invalidate", End::Invalidate},
                      EndCase{"WatchedValueChanged", End::WatchedValueChanged},
                      EndCase{"LastListenerGone", End::LastListenerGone},
                      EndCase{"ContainerEnd", End::ContainerEnd}),
    [](const auto& info) { return std::string(info.param.name); });

namespace {

const StateProvider<QString> greetingPrefix{[](Ref&) { return QStringLiteral("hello "); }};

// Its initial state is built from another provider; its methods read through ref().
class Greeting final : public Notifier<QString> {
public:
    // Uses read, not watch, so greet adds no dependency on the prefix.
    void greet(const QString& who) { setState(ref().read(greetingPrefix) + who); }

protected:
    // Watches the prefix, so a prefix change builds a new Greeting and the old one is disposed.
    QString build() override { return ref().watch(greetingPrefix) + QStringLiteral("world"); }
};

}  // namespace

TEST(StateNotifier, BuildWatchesAndANewNotifierFollowsTheChange) {
    const NotifierProvider<Greeting> greeting{Lifetime::AutoDispose};
    ProviderContainer container;
    // The empty listener exists only to keep the AutoDispose provider alive.
    auto subscription = container.listen(greeting, [](const QString&) {});
    EXPECT_EQ(container.read(greeting), "hello world");

    const auto first = container.read(greeting.notifier());
    first->greet(QStringLiteral("you"));
    EXPECT_EQ(container.read(greeting), "hello you");

    container.read(greetingPrefix.notifier())->setState(QStringLiteral("hi "));
    // The rebuild throws away "hello you" and unmounts first, so its later greet changes nothing.
    EXPECT_EQ(container.read(greeting), "hi world");
    EXPECT_FALSE(first->mounted());
    first->greet(QStringLiteral("stale"));
    EXPECT_EQ(container.read(greeting), "hi world");
}
