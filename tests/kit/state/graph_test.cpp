/*
 * Tests how a ProviderContainer tracks dependencies between synchronous and future providers. It
 * covers recomputation when a watched value changes, no notification for an equal value, a single
 * top recomputation in a diamond without mixed inputs, dependencies that follow the latest build,
 * and cycle detection. Build counters inside the provider lambdas show how often the container
 * rebuilt each provider, and listeners record what was delivered.
 */
#include "tests/kit/state/state_test_support.h"

#include <gtest/gtest.h>

#include <QString>
#include <QStringList>

#include <ostream>
#include <stdexcept>
#include <utility>
#include <vector>

using kit::state::FutureProvider;
using kit::state::Lifetime;
using kit::state::Provider;
using kit::state::ProviderContainer;
using kit::state::ProviderSubscription;
using kit::state::Ref;
using kit::state::StateProvider;
using kit::testing::waitUntil;
using state_test::settle;

TEST(StateGraph, WatcherRecomputesWhenTheWatchedValueChanges) {
    const StateProvider<int> base{[](Ref&) { return 2; }};
    int builds = 0;
    const Provider<int> squared{[&](Ref& ref) {
        ++builds;
        const int v = ref.watch(base);
        return v * v;
    }};
    ProviderContainer container;

    EXPECT_EQ(container.read(squared), 4);
    container.read(base.notifier())->setState(3);
    // A read is up to date at once, before any notification went out.
    EXPECT_EQ(container.read(squared), 9);

    std::vector<int> seen;
    auto subscription = container.listen(squared, [&](int v) { seen.push_back(v); });
    container.read(base.notifier())->setState(4);
    ASSERT_TRUE(waitUntil([&] { return !seen.empty(); }));
    EXPECT_EQ(seen, std::vector<int>{16});
    // The three builds are the first read, the read after 3 and the rebuild for 4; the listener
    // was added after 9, so it got only 16.
    EXPECT_EQ(builds, 3);

    subscription.close();
    // After close, setting 5 must add nothing to seen.
    container.read(base.notifier())->setState(5);
    settle();
    EXPECT_EQ(seen, std::vector<int>{16});
}

TEST(StateGraph, AnEqualValueNotifiesNobody) {
    const StateProvider<int> number{[](Ref&) { return 1; }};
    int parityBuilds = 0;
    int labelBuilds = 0;
    const Provider<bool> odd{[&](Ref& ref) {
        ++parityBuilds;
        return ref.watch(number) % 2 != 0;
    }};
    const Provider<QString> label{[&](Ref& ref) {
        ++labelBuilds;
        return ref.watch(odd) ? QStringLiteral("odd") : QStringLiteral("even");
    }};
    ProviderContainer container;
    int notifications = 0;
    auto subscription = container.listen(label, [&](const QString&) { ++notifications; });

    // odd is rebuilt for 3 but yields true again, so label is not rebuilt and the listener is not
    // called.
    container.read(number.notifier())->setState(3);  // still odd
    settle();
    EXPECT_EQ(parityBuilds, 2);
    EXPECT_EQ(labelBuilds, 1);
    EXPECT_EQ(notifications, 0);

    container.read(number.notifier())->setState(4);
    ASSERT_TRUE(waitUntil([&] { return notifications == 1; }));
    EXPECT_EQ(container.read(label), "even");
    EXPECT_EQ(labelBuilds, 2);
}

struct DiamondCase {
    const char* name;
    bool listenToTop;        // notified by the container, or pulled by reads
    bool topWatchesSource;   // the top also watches the shared source directly
    friend void PrintTo(const DiamondCase& c, std::ostream* os) { *os << c.name; }
};

class StateDiamond : public ::testing::TestWithParam<DiamondCase> {};

TEST_P(StateDiamond, TopRecomputesOncePerChangeAndNeverSeesAMix) {
    const DiamondCase& param = GetParam();
    const StateProvider<int> source{[](Ref&) { return 0; }};
    int leftBuilds = 0, rightBuilds = 0, topBuilds = 0;
    std::vector<std::pair<int, int>> inputs;
    const Provider<int> left{[&](Ref& ref) {
        ++leftBuilds;
        return ref.watch(source) + 100;
    }};
    const Provider<int> right{[&](Ref& ref) {
        ++rightBuilds;
        return ref.watch(source) * 2;
    }};
    const Provider<int> top{[&](Ref& ref) {
        ++topBuilds;
        // With topWatchesSource, top depends on source both directly and through left and right,
        // so its paths to source differ in depth.
        const int direct = param.topWatchesSource ? ref.watch(source) : 0;
        const int l = ref.watch(left);
        const int r = ref.watch(right);
        inputs.emplace_back(l, r);
        return direct + l + r;
    }};
    ProviderContainer container;
    std::vector<int> seen;
    ProviderSubscription subscription;
    if (param.listenToTop) {
        subscription = container.listen(top, [&](int v) { seen.push_back(v); });
    } else {
        container.read(top);
    }

    for (int value = 1; value <= 3; ++value) {
        container.read(source.notifier())->setState(value);
        // For value 2 with the direct watch the result is 2 + 102 + 4 = 108; without it, it is
        // 106.
        const int expected = (param.topWatchesSource ? value : 0) + value + 100 + value * 2;
        if (param.listenToTop) {
            ASSERT_TRUE(waitUntil([&] { return static_cast<int>(seen.size()) == value; }));
            settle();
            EXPECT_EQ(seen.back(), expected);
        } else {
            EXPECT_EQ(container.read(top), expected);
        }
        // Each count is one initial build plus one per setState, so every provider recomputes
        // exactly once per change.
        EXPECT_EQ(topBuilds, 1 + value);
        EXPECT_EQ(leftBuilds, 1 + value);
        EXPECT_EQ(rightBuilds, 1 + value);
    }
    // left is source + 100 and right is source * 2, so every recorded pair must satisfy (l - 100)
    // * 2 == r.
    for (const auto& [l, r] : inputs) EXPECT_EQ((l - 100) * 2, r) << "mixed old and new inputs";
}

INSTANTIATE_TEST_SUITE_P(
    Shapes, StateDiamond,
    ::testing::Values(DiamondCase{"Listened", true, false}, DiamondCase{"Read", false, false},
                      DiamondCase{"ListenedSkewed", true, true},
                      DiamondCase{"ReadSkewed", false, true}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(StateGraph, DependenciesFollowTheLatestBuild) {
    // The shape of a search: short texts do not touch the catalogue at all.
    const StateProvider<QString> query{[](Ref&) { return QString(); }};
    int fetches = 0;
    const FutureProvider<QStringList> catalogue{
        [&](Ref&) -> QCoro::Task<QStringList> {
            ++fetches;
            co_return QStringList{"alpha", "beta", "alphabet"};
        },
        Lifetime::AutoDispose};
    const Provider<QStringList> results{[&](Ref& ref) {
        const QString text = ref.watch(query);
        // Returning before watching catalogue means a short query records no dependency on it.
        if (text.size() < 3) return QStringList();
        const auto all = ref.watch(catalogue);
        // valueOrNull gives null while the catalogue is still loading, which yields an empty list
        // until data arrives.
        const QStringList* titles = all.valueOrNull();
        return titles ? titles->filter(text) : QStringList();
    }};
    ProviderContainer container;
    auto subscription = container.listen(results, [](const QStringList&) {});
    auto setQuery = [&](const char* text) {
        container.read(query.notifier())->setState(QString::fromUtf8(text));
        settle();
    };

    setQuery("al");
    EXPECT_EQ(fetches, 0);
    EXPECT_FALSE(container.exists(catalogue));

    setQuery("alp");
    EXPECT_EQ(container.read(results), (QStringList{"alpha", "alphabet"}));
    setQuery("alphab");
    EXPECT_EQ(container.read(results), QStringList{"alphabet"});
    // Both longer queries share the single fetched catalogue.
    EXPECT_EQ(fetches, 1);

    // Dropping back to a short query removes the only watch of catalogue, so the AutoDispose
    // provider can be released.
    setQuery("a");
    EXPECT_TRUE(container.read(results).isEmpty());
    EXPECT_FALSE(container.exists(catalogue)) << "released once no build watches it";
}

TEST(StateGraph, ACycleIsAnErrorNotAHang) {
    struct Cycle {
        // a and b watch each other, so reading a must throw a logic_error instead of recursing.
        Provider<int> a{[this](Ref& ref) { return ref.watch(b) + 1; }};
        Provider<int> b{[this](Ref& ref) { return ref.watch(a) + 1; }};
    } cycle;
    ProviderContainer container;
    try {
        container.read(cycle.a);
        FAIL() << "no error";
    } catch (const std::logic_error& e) {
        EXPECT_NE(std::string(e.what()).find("depends on itself"), std::string::npos) << e.what();
    }
}
