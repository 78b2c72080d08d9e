/*
 * Checks ProviderWatcher, which runs a build callback that watches providers, runs it again when
 * any of them changes, and is given a QWidget. The tests check that several changes lead to one
 * rebuild, and that nothing runs after the widget is destroyed. They also check that providers the
 * latest build no longer watches are released, and that a throwing build leaves the watcher
 * working. The last test checks that rootContainer returns the same container on every call.
 */
#include "tests/kit/state/state_test_support.h"

#include <gtest/gtest.h>

#include <QString>
#include <QWidget>

#include <memory>
#include <stdexcept>

using kit::state::Lifetime;
using kit::state::ProviderContainer;
using kit::state::ProviderWatcher;
using kit::state::Ref;
using kit::state::StateProvider;
using kit::state::StateProviderFamily;
using kit::testing::waitUntil;
using state_test::settle;

namespace {

// Fresh providers for each test. builds counts runs of the build callback, and shown holds its
// last output.
struct Screen {
    StateProvider<QString> title{[](Ref&) { return QStringLiteral("Live TV"); }};
    StateProvider<int> count{[](Ref&) { return 0; }};
    StateProvider<QString> selected{[](Ref&) { return QStringLiteral("all"); }};
    // An AutoDispose family, so a member exists only while something watches it; container.exists
    // checks this.
    StateProviderFamily<int, QString> items{[](Ref&, const QString&) { return 0; },
                                            Lifetime::AutoDispose};
    int builds = 0;
    QString shown;
};

}  // namespace

TEST(StateWatcher, RebuildsOncePerBatchOfChanges) {
    Screen screen;
    ProviderContainer container;
    QWidget widget;
    auto* watcher = new ProviderWatcher(container, &widget, [&](ProviderWatcher& w) {
        ++screen.builds;
        screen.shown = w.watch(screen.title) + QString::number(w.watch(screen.count));
    });
    watcher->rebuild();
    EXPECT_EQ(screen.shown, "Live TV0");

    container.read(screen.title.notifier())->setState(QStringLiteral("Movies"));
    // Two changes are made before the event loop runs. The count ends at 2 (the first build plus
    // one rebuild), and settle confirms no third build follows.
    container.read(screen.count.notifier())->setState(3);
    ASSERT_TRUE(waitUntil([&] { return screen.builds == 2; }));
    settle();
    EXPECT_EQ(screen.builds, 2);
    EXPECT_EQ(screen.shown, "Movies3");
}

TEST(StateWatcher, StopsWhenItsWidgetIsDestroyed) {
    Screen screen;
    ProviderContainer container;
    int heard = 0;
    // Held on the heap so the widget can be destroyed in the middle of the test.
    auto widget = std::make_unique<QWidget>();
    auto* watcher = new ProviderWatcher(container, widget.get(), [&](ProviderWatcher& w) {
        ++screen.builds;
        w.watch(screen.items("news"));
    });
    watcher->rebuild();
    // A listener registered through the watcher; after the widget is gone it must not fire, so
    // heard stays 1.
    watcher->listen(screen.count, [&](int) { ++heard; });
    container.read(screen.count.notifier())->setState(1);
    ASSERT_TRUE(waitUntil([&] { return heard == 1; }));

    // A pending rebuild must not reach the destroyed widget either.
    container.read(screen.items("news").notifier())->setState(4);
    // Destroyed while the rebuild for items "news" is still queued.
    widget.reset();
    container.read(screen.count.notifier())->setState(2);
    settle();
    EXPECT_EQ(heard, 1);
    EXPECT_EQ(screen.builds, 1);
    // The build watched items("news"), and with the widget gone that member is no longer held.
    EXPECT_FALSE(container.exists(screen.items("news"))) << "still held by a destroyed widget";
}

TEST(StateWatcher, ReleasesWhatTheLatestBuildNoLongerWatches) {
    Screen screen;
    ProviderContainer container;
    QWidget widget;
    auto* watcher = new ProviderWatcher(container, &widget, [&](ProviderWatcher& w) {
        // Which items member is watched depends on selected, so each build can watch a different
        // member.
        const QString category = w.watch(screen.selected);
        screen.shown = category + QString::number(w.watch(screen.items(category)));
    });
    watcher->rebuild();
    container.read(screen.items("all").notifier())->setState(7);
    ASSERT_TRUE(waitUntil([&] { return screen.shown == "all7"; }));

    container.read(screen.selected.notifier())->setState(QStringLiteral("sports"));
    ASSERT_TRUE(waitUntil([&] { return screen.shown == "sports0"; }));
    settle();
    // After the switch to "sports", "all" is no longer watched, so the AutoDispose family drops
    // it.
    EXPECT_FALSE(container.exists(screen.items("all")));
    EXPECT_TRUE(container.exists(screen.items("sports")));
}

TEST(StateWatcher, AFailingBuildDoesNotEscapeIntoTheEventLoop) {
    Screen screen;
    ProviderContainer container;
    QWidget widget;
    auto* watcher = new ProviderWatcher(container, &widget, [&](ProviderWatcher& w) {
        ++screen.builds;
        // The throw on count 1 is contained. builds still reaches 2, and a later change to 2 still
        // rebuilds, which shows the watcher kept its subscriptions.
        if (w.watch(screen.count) == 1) throw std::runtime_error("cannot show one");
        screen.shown = QString::number(w.watch(screen.count));
    });
    watcher->rebuild();
    container.read(screen.count.notifier())->setState(1);
    ASSERT_TRUE(waitUntil([&] { return screen.builds == 2; }));
    container.read(screen.count.notifier())->setState(2);
    ASSERT_TRUE(waitUntil([&] { return screen.shown == "2"; }));
}

TEST(StateRootContainer, IsOneContainerForTheProcess) {
    // Local provider. The setting of 9 goes into the process-wide container, and the later read
    // returns it.
    const StateProvider<int> setting{[](Ref&) { return 0; }};
    kit::state::rootContainer().read(setting.notifier())->setState(9);
    EXPECT_EQ(&kit::state::rootContainer(), &kit::state::rootContainer());
    EXPECT_EQ(kit::state::rootContainer().read(setting), 9);
}
