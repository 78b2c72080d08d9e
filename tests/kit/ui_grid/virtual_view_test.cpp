#include <gtest/gtest.h>

#include <QSignalSpy>
#include <set>

#include "grid_test_support.h"

namespace kit::ui::testing {
namespace {

// The live browser's geometry: 5 columns, gap 16, padding 24, 0.85 cells.
void useLiveGeometry(VirtualGrid* grid) {
    grid->setColumnCount(5);
    grid->setSpacing(16);
    grid->setPadding(QMargins(24, 24, 24, 24));
    grid->setItemAspectRatio(0.85);
}

struct GridWindow : ViewWindow<VirtualGrid> {
    explicit GridWindow(QSize size = QSize(1000, 600)) : ViewWindow(size) { useLiveGeometry(view); }
};

TEST(VirtualGridTest, BuildsOnlyTheItemsNearTheViewport) {
    GridWindow small;
    small.useItems<PlainItem>();
    small.view->reset(50);
    ASSERT_TRUE(small.show());

    GridWindow large;
    large.useItems<PlainItem>();
    large.view->reset(50000);
    ASSERT_TRUE(large.show());

    // Opening costs the same whatever the count.
    EXPECT_EQ(large.view->itemWidgetCount(), small.view->itemWidgetCount());
    EXPECT_EQ(large.binds, small.binds);
    EXPECT_LE(large.view->itemWidgetCount(), 40);
    EXPECT_GE(large.view->itemWidgetCount(), 15);  // three rows show at least
    EXPECT_EQ(large.view->itemWidget(0)->geometry(), large.view->itemRect(0));

    // Anywhere in the list: still only the widgets near the viewport, and
    // every item shown has its widget, bound to it, at its place.
    for (int offset : {large.view->maximumScrollOffset() / 2, large.view->maximumScrollOffset()}) {
        large.view->setScrollOffset(offset);
        EXPECT_LE(large.view->itemWidgetCount(), 40);
        EXPECT_EQ(large.created, large.view->itemWidgetCount());
        const QRect shown = large.view->viewport()->rect();
        for (int y = 0; y < shown.height(); y += 50) {
            for (int x = 30; x < shown.width(); x += 100) {
                const int index = large.view->indexAt(QPoint(x, y));
                if (index < 0) continue;
                auto* item = static_cast<PlainItem*>(large.view->itemWidget(index));
                ASSERT_NE(item, nullptr) << "item " << index << " is shown but not built";
                EXPECT_EQ(item->index, index);
                EXPECT_TRUE(item->isVisible());
                EXPECT_EQ(item->geometry(), large.view->itemRect(index));
            }
        }
    }
    EXPECT_NE(large.view->itemWidget(49999), nullptr);
}

struct ArrowCase {
    int start;
    Qt::Key key;
    int expected;  // -1: the key travels on to the screen
};

// Cases run on one view; each starts with the focus on `start`.
template <class Window>
void runArrowCases(Window& w, const std::vector<ArrowCase>& cases) {
    QSignalSpy activated(w.view, &VirtualView::activated);
    for (const ArrowCase& c : cases) {
        SCOPED_TRACE(::testing::Message()
                     << "from " << c.start << " key 0x" << std::hex << int(c.key));
        w.view->focusIndex(c.start);
        ASSERT_EQ(w.focusedItemIndex(), c.start);
        w.window()->keys.clear();
        press(c.key);
        if (c.expected < 0) {
            EXPECT_EQ(w.window()->keys, QList<int>{c.key})
                << "the edge key should reach the screen";
            EXPECT_EQ(w.view->currentIndex(), c.start);
            EXPECT_EQ(w.focusedItemIndex(), c.start);
        } else {
            EXPECT_TRUE(w.window()->keys.isEmpty());
            EXPECT_EQ(w.view->currentIndex(), c.expected);
            EXPECT_EQ(w.focusedItemIndex(), c.expected);
        }
    }
    EXPECT_EQ(activated.count(), 0);
}

TEST(VirtualGridTest, TheCacheExtentSetsHowFarAheadItemsAreBuilt) {
    // Cells of 177 x 208 and gaps of 16 in a 1000 x 600 view: three rows
    // show, and the extent adds the rows it reaches below.
    struct Case {
        int extent;
        int rows;
    };
    for (const Case c : {Case{0, 3}, Case{250, 4}, Case{600, 6}}) {
        GridWindow w;
        w.useItems<PlainItem>();
        w.view->setCacheExtent(c.extent);
        w.view->reset(50000);
        ASSERT_TRUE(w.show());
        EXPECT_EQ(w.view->itemWidgetCount(), c.rows * 5) << c.extent;
    }
}

TEST(VirtualGridTest, ArrowKeysMoveTheCurrentIndexAndLeaveTheEdgesToTheScreen) {
    // 23 items in 5 columns: rows of 5, 5, 5, 5 and 3.
    GridWindow w(QSize(1000, 1300));
    w.useItems<PlainItem>();
    w.view->reset(23);
    ASSERT_TRUE(w.show());
    runArrowCases(w, {
                         {0, Qt::Key_Right, 1},
                         {0, Qt::Key_Down, 5},
                         {0, Qt::Key_Left, -1},
                         {0, Qt::Key_Up, -1},
                         {4, Qt::Key_Right, -1},  // last column: no wrap to the next row
                         {4, Qt::Key_Down, 9},
                         {5, Qt::Key_Left, -1},  // first column: no wrap to the previous row
                         {7, Qt::Key_Up, 2},
                         {17, Qt::Key_Down, 22},
                         {19, Qt::Key_Down, 22},  // the short last row lacks that column
                         {21, Qt::Key_Up, 16},
                         {22, Qt::Key_Right, -1},  // last item
                         {22, Qt::Key_Down, -1},
                         {20, Qt::Key_Left, -1},
                     });
}

TEST(VirtualListTest, ArrowKeysMoveTheCurrentIndexAndLeaveTheEdgesToTheScreen) {
    ViewWindow<VirtualList> w(QSize(400, 300));
    w.useItems<PlainItem>();
    w.view->reset(40);
    ASSERT_TRUE(w.show());
    runArrowCases(w, {
                         {0, Qt::Key_Down, 1},
                         {0, Qt::Key_Up, -1},
                         {5, Qt::Key_Up, 4},
                         {5, Qt::Key_Left, -1},
                         {5, Qt::Key_Right, -1},
                         {39, Qt::Key_Down, -1},
                         {39, Qt::Key_Up, 38},
                     });
}

TEST(VirtualListTest, SingleRowLeavesUpAndDownToTheScreen) {
    ViewWindow<VirtualList> w(QSize(400, 300));
    w.useItems<PlainItem>();
    w.view->reset(1);
    ASSERT_TRUE(w.show());
    runArrowCases(w, {{0, Qt::Key_Up, -1}, {0, Qt::Key_Down, -1}});
}

TEST(VirtualGridTest, HeldArrowScrollsTheCurrentItemIntoViewAndTheFocusFollowsIt) {
    GridWindow w;
    w.useItems<PlainItem>();
    w.view->reset(50000);
    ASSERT_TRUE(w.show());
    w.view->focusIndex(0);

    // Down through 60 rows, then right and back up a few: every step is
    // shown whole, focused, and bound to the right widget.
    auto step = [&](int key, int times) {
        for (int i = 0; i < times; ++i) {
            pressRepeated(key, 1);
            const int current = w.view->currentIndex();
            ASSERT_EQ(w.focusedItemIndex(), current);
            ASSERT_TRUE(w.fullyVisible(current))
                << "item " << current << " at " << w.view->itemRect(current).y();
        }
    };
    step(Qt::Key_Down, 60);
    EXPECT_EQ(w.view->currentIndex(), 300);
    step(Qt::Key_Right, 3);
    step(Qt::Key_Up, 10);
    EXPECT_EQ(w.view->currentIndex(), 253);
    EXPECT_GT(w.view->scrollOffset(), 0);
    EXPECT_LE(w.view->itemWidgetCount(), 40);
}

TEST(VirtualGridTest, FocusStaysOnTheIndexWhenTheWheelRecyclesItsWidget) {
    GridWindow w;
    w.useItems<PlainItem>();
    w.view->reset(5000);
    ASSERT_TRUE(w.show());
    w.view->focusIndex(2);
    QWidget* first = w.view->itemWidget(2);
    ASSERT_EQ(QApplication::focusWidget(), first);

    // Scroll far away: the widget of item 2 now shows another item, and it
    // must not carry the focus there.
    for (int i = 0; i < 30; ++i) wheel(w.view, QPoint(500, 300), -1);
    ASSERT_GT(w.view->scrollOffset(), 3000);
    EXPECT_EQ(w.view->itemWidget(2), nullptr);
    EXPECT_EQ(w.view->currentIndex(), 2);
    EXPECT_NE(static_cast<PlainItem*>(first)->index, 2);
    EXPECT_FALSE(first->hasFocus());
    EXPECT_EQ(QApplication::focusWidget(), w.view);

    // The next key moves on from item 2, which comes back into view.
    press(Qt::Key_Down);
    EXPECT_EQ(w.view->currentIndex(), 7);
    EXPECT_TRUE(w.fullyVisible(7));
    EXPECT_EQ(w.focusedItemIndex(), 7);

    // Scrolling away and back by wheel alone returns the focus to the item.
    for (int i = 0; i < 30; ++i) wheel(w.view, QPoint(500, 300), -1);
    EXPECT_EQ(QApplication::focusWidget(), w.view);
    for (int i = 0; i < 60; ++i) wheel(w.view, QPoint(500, 300), 1);
    EXPECT_EQ(w.view->scrollOffset(), 0);
    EXPECT_EQ(w.focusedItemIndex(), 7);
}

TEST(VirtualGridTest, TheWheelScrollsWithoutMovingTheCurrentIndex) {
    GridWindow w;
    w.useItems<PlainItem>();
    w.view->reset(500);
    ASSERT_TRUE(w.show());
    QSignalSpy offsets(w.view, &VirtualView::scrollOffsetChanged);
    wheel(w.view, QPoint(500, 300), -2);
    EXPECT_GT(w.view->scrollOffset(), 0);
    EXPECT_FALSE(offsets.isEmpty());
    EXPECT_EQ(offsets.last().at(0).toInt(), w.view->scrollOffset());
    EXPECT_EQ(w.view->currentIndex(), 0);
    wheel(w.view, QPoint(500, 300), 5);
    EXPECT_EQ(w.view->scrollOffset(), 0);
}

struct ActivationCase {
    const char* name;
    bool controlItems;
    std::optional<ActivationSet> viewSet;
    Qt::Key key;
    Qt::KeyboardModifiers modifiers;
    bool activates;
};

TEST(VirtualGridTest, ActivationKeysEmitTheCurrentIndexOnce) {
    const std::vector<ActivationCase> cases = {
        {"plain item, Enter", false, ActivationSet::Full, Qt::Key_Return, Qt::NoModifier, true},
        {"plain item, Space", false, ActivationSet::Full, Qt::Key_Space, Qt::NoModifier, true},
        {"plain item, Numpad Enter", false, ActivationSet::Full, Qt::Key_Enter, Qt::KeypadModifier,
         true},
        {"plain item, Select", false, ActivationSet::Full, Qt::Key_Select, Qt::NoModifier, true},
        {"plain item, Space, short set", false, ActivationSet::Short, Qt::Key_Space, Qt::NoModifier,
         false},
        {"plain item, no set", false, std::nullopt, Qt::Key_Return, Qt::NoModifier, false},
        {"plain item, Escape", false, ActivationSet::Full, Qt::Key_Escape, Qt::NoModifier, false},
        // The control's own short set decides; the view's full set must not
        // take the keys it declined.
        {"control item, Enter", true, ActivationSet::Full, Qt::Key_Return, Qt::NoModifier, true},
        {"control item, Space", true, ActivationSet::Full, Qt::Key_Space, Qt::NoModifier, false},
        {"control item, Numpad Enter", true, ActivationSet::Full, Qt::Key_Enter, Qt::KeypadModifier,
         false},
    };
    for (const ActivationCase& c : cases) {
        SCOPED_TRACE(c.name);
        GridWindow w;
        if (c.controlItems) {
            w.useItems<ControlItem>();
        } else {
            w.useItems<PlainItem>();
        }
        w.view->setActivationSet(c.viewSet);
        w.view->reset(300);
        ASSERT_TRUE(w.show());
        w.view->focusIndex(42);
        ASSERT_EQ(w.focusedItemIndex(), 42);
        QSignalSpy activated(w.view, &VirtualView::activated);
        press(c.key, c.modifiers);
        if (c.activates) {
            ASSERT_EQ(activated.count(), 1);
            EXPECT_EQ(activated.at(0).at(0).toInt(), 42);
            EXPECT_TRUE(w.window()->keys.isEmpty());
        } else {
            EXPECT_EQ(activated.count(), 0);
            EXPECT_EQ(w.window()->keys, QList<int>{c.key})
                << "an unused key should reach the screen";
        }
    }
}

TEST(VirtualGridTest, ClickMakesTheItemCurrentAndActivatesIt) {
    for (bool controlItems : {false, true}) {
        SCOPED_TRACE(controlItems ? "control items" : "plain items");
        GridWindow w;
        if (controlItems) {
            w.useItems<ControlItem>();
        } else {
            w.useItems<PlainItem>();
        }
        w.view->reset(300);
        ASSERT_TRUE(w.show());
        w.view->setScrollOffset(1000);
        const int index = w.view->indexAt(QPoint(300, 300));
        ASSERT_GT(index, 0);
        QSignalSpy activated(w.view, &VirtualView::activated);
        QTest::mouseClick(w.view->itemWidget(index), Qt::LeftButton);
        ASSERT_EQ(activated.count(), 1);
        EXPECT_EQ(activated.at(0).at(0).toInt(), index);
        EXPECT_EQ(w.view->currentIndex(), index);
        EXPECT_EQ(w.focusedItemIndex(), index);

        // A click in the gap between cards activates nothing.
        const QRect cell = w.view->itemRect(index);
        QTest::mouseClick(w.view->viewport(), Qt::LeftButton, {},
                          QPoint(cell.right() + 8, cell.center().y()));
        EXPECT_EQ(activated.count(), 1);
    }
}

TEST(VirtualGridTest, HoverMarksTheItemUnderThePointer) {
    GridWindow w;
    w.useItems<PlainItem>();
    w.view->reset(300);
    ASSERT_TRUE(w.show());
    QSignalSpy hovered(w.view, &VirtualView::hoveredChanged);
    const QPoint over7 = w.view->itemRect(7).center();
    QTest::mouseMove(w.window(), w.view->viewport()->mapTo(w.window(), over7));
    ASSERT_TRUE(QTest::qWaitFor([&] { return w.view->hoveredIndex() == 7; }, 1000));
    EXPECT_EQ(hovered.last().at(0).toInt(), 7);
    const QPoint over8 = w.view->itemRect(8).center();
    QTest::mouseMove(w.window(), w.view->viewport()->mapTo(w.window(), over8));
    ASSERT_TRUE(QTest::qWaitFor([&] { return w.view->hoveredIndex() == 8; }, 1000));
    // Hover does not take the focus or move the current index.
    EXPECT_EQ(w.view->currentIndex(), 0);

    // Scrolled away, the hovered widget is recycled: nothing stays marked.
    w.view->setScrollOffset(5000);
    EXPECT_NE(w.view->hoveredIndex(), 8);
}

TEST(VirtualGridTest, ResetShowsNewDataFromTheTopWithTheSameWidgets) {
    GridWindow w;
    w.useItems<PlainItem>();
    w.view->reset(50000);
    ASSERT_TRUE(w.show());
    w.view->focusIndex(30000);
    const int widgets = w.view->itemWidgetCount();
    QSignalSpy current(w.view, &VirtualView::currentChanged);

    w.binds = 0;
    w.view->reset(12);
    EXPECT_EQ(w.view->count(), 12);
    EXPECT_EQ(w.view->currentIndex(), 0);
    EXPECT_EQ(w.view->scrollOffset(), 0);
    ASSERT_EQ(current.count(), 1);
    EXPECT_EQ(current.at(0).at(0).toInt(), 0);
    EXPECT_EQ(current.at(0).at(1).toInt(), 30000);
    // No new widgets; each of the 12 bound once; the rest hidden.
    EXPECT_EQ(w.view->itemWidgetCount(), widgets);
    EXPECT_EQ(w.binds, 12);
    std::set<int> bound;
    for (QObject* child : w.view->viewport()->children()) {
        auto* item = dynamic_cast<PlainItem*>(child);
        if (item && item->isVisible()) bound.insert(item->index);
    }
    EXPECT_EQ(bound, (std::set<int>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11}));
    // The focus was in the grid: it is on the first item now.
    EXPECT_EQ(w.focusedItemIndex(), 0);

    // Emptied: nothing current, nothing shown, keys go to the screen.
    w.view->reset(0);
    EXPECT_EQ(w.view->currentIndex(), -1);
    EXPECT_EQ(w.view->itemWidget(0), nullptr);
    w.window()->keys.clear();
    press(Qt::Key_Down);
    press(Qt::Key_Return);
    EXPECT_EQ(w.window()->keys, (QList<int>{Qt::Key_Down, Qt::Key_Return}));
}

TEST(VirtualGridTest, SetCountKeepsThePlaceAndTheFocusedWidget) {
    GridWindow w;
    w.useItems<PlainItem>();
    w.view->reset(1000);
    ASSERT_TRUE(w.show());
    w.view->focusIndex(402);
    const int offset = w.view->scrollOffset();
    QWidget* focused = QApplication::focusWidget();
    std::vector<int> focusChanges;
    const auto watch =
        QObject::connect(qApp, &QApplication::focusChanged, w.view,
                         [&](QWidget*, QWidget* now) { focusChanges.push_back(now ? 1 : 0); });

    // A card removed further up (a favourite cleared): same place, same
    // focused widget, bound again to the new data of its index.
    w.binds = 0;
    w.view->setCount(999);
    EXPECT_EQ(w.view->scrollOffset(), offset);
    EXPECT_EQ(w.view->currentIndex(), 402);
    EXPECT_EQ(QApplication::focusWidget(), focused);
    EXPECT_TRUE(focusChanges.empty()) << "the focused card should not lose and regain the focus";
    QObject::disconnect(watch);
    EXPECT_GT(w.binds, 0);

    // The current item itself is gone: the last one becomes current.
    w.view->setCount(300);
    EXPECT_EQ(w.view->currentIndex(), 299);
    EXPECT_TRUE(w.fullyVisible(299));
    EXPECT_EQ(w.focusedItemIndex(), 299);
}

TEST(VirtualGridTest, ColumnsFollowTheWidthAndKeepTheCurrentItemShown) {
    ViewWindow<VirtualGrid> w(QSize(1000, 600));
    w.view->setMinimumItemWidth(200);
    w.view->setSpacing(10);
    w.view->setItemAspectRatio(1.0);
    w.useItems<PlainItem>();
    w.view->reset(1000);
    ASSERT_TRUE(w.show());
    EXPECT_EQ(w.view->columnCount(), 4);  // (1000 + 10) / (200 + 10)
    EXPECT_EQ(w.view->itemRect(1).x(), w.view->itemRect(0).right() + 1 + 10);
    EXPECT_GE(w.view->itemRect(0).width(), 200);

    w.view->focusIndex(200);
    w.window()->resize(640, 600);
    QApplication::processEvents();
    EXPECT_EQ(w.view->columnCount(), 3);
    EXPECT_TRUE(w.fullyVisible(200));
    EXPECT_EQ(w.focusedItemIndex(), 200);

    // A fixed column count ignores the width.
    w.view->setColumnCount(5);
    EXPECT_EQ(w.view->columnCount(), 5);
    EXPECT_TRUE(w.fullyVisible(200));
}

TEST(VirtualListTest, OffsetAndFocusCanBeSetForAnOpeningPosition) {
    ViewWindow<VirtualList> w(QSize(400, 500));
    w.view->setRowHeight(56);
    w.useItems<PlainItem>();
    w.view->reset(400);
    ASSERT_TRUE(w.show());
    // The playing channel third from the top.
    w.view->setScrollOffset((10 - 2) * 56);
    w.view->focusIndex(10);
    EXPECT_EQ(w.view->scrollOffset(), 448);
    EXPECT_EQ(w.view->itemRect(10).top(), 2 * 56);
    EXPECT_EQ(w.focusedItemIndex(), 10);

    // Wrapping from the first row to the last, as a screen does it.
    w.view->setScrollOffset(w.view->maximumScrollOffset());
    w.view->focusIndex(399);
    EXPECT_EQ(w.view->maximumScrollOffset(), 400 * 56 - w.view->viewport()->height());
    EXPECT_TRUE(w.fullyVisible(399));
    EXPECT_EQ(w.focusedItemIndex(), 399);
}

TEST(VirtualViewTest, ItemsBoundBeforeTheViewIsShownAppearWhenItIs) {
    ViewWindow<VirtualList> w(QSize(400, 500));
    w.useItems<PlainItem>();
    w.view->reset(100);
    w.view->focusIndex(50);
    EXPECT_EQ(w.created, 0) << "nothing is built for a view not shown";
    ASSERT_TRUE(w.show());
    QApplication::processEvents();
    EXPECT_GT(w.created, 0);
    EXPECT_TRUE(w.fullyVisible(50));
    EXPECT_EQ(w.focusedItemIndex(), 50);
}

}  // namespace
}  // namespace kit::ui::testing
