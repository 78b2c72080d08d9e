/*
 * Tests the channel picker overlay through its static choose() coroutine, driving it only by keys
 * and clicks on a shown 1280 x 720 window. Each test fills the fixture's channel list, calls
 * open() to start choose() and find the routed dialog, then acts on the focused row and waits for
 * the task to finish. The task leaves the picked row index in result, or no value when the overlay
 * is dismissed. open() can be called again after a close, because it resets result and done and
 * picks the dialog that still holds a route.
 */
#include "app/screens/live_player/channels_list_dialog.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QTest>

#include "kit/ui/dialog.h"
#include "kit/ui/virtual_list.h"
#include "tests/kit/ui/ui_test_support.h"
#include "tests/support/run_task.h"

using kit::testing::waitUntil;
using kit::ui::KeyPhase;
using kit::ui::testing::sendKey;

namespace {

// Builds count channels whose names and addresses are numbered from 1, so row i shows "Channel
// i+1".
QList<Channel> numberedChannels(int count) {
    QList<Channel> channels;
    channels.reserve(count);
    for (int i = 0; i < count; ++i) {
        Channel c;
        c.name = QStringLiteral("Channel %1").arg(i + 1);
        c.url = QStringLiteral("http://127.0.0.1/live/u/p/%1.ts").arg(i + 1);
        channels.append(c);
    }
    return channels;
}

// A fixture instance serves every open() in a test, so its fields are reset per opening rather
// than per test.
class OverlayFixture : public ::testing::Test {
protected:
    void SetUp() override {
        // The 1280 x 720 size fixes the panel's size in pixels: 45 % by 75 % gives 576 x 540.
        window->resize(1280, 720);
        ASSERT_TRUE(window.show());
    }

    // Opens the overlay and waits until the playing row has the focus.
    void open(int currentIndex) {
        // Cleared first, so a later check never sees the previous opening's pick or completion.
        result.reset();
        done = false;
        // The lambda captures nothing and takes self and index as parameters: a coroutine keeps
        // its parameters in its own frame, while captures would live in the temporary lambda that
        // dies at the end of this statement; running holds the Task so the coroutine keeps going.
        running.emplace([](OverlayFixture* self, int index) -> QCoro::Task<void> {
            auto chosen = ChannelsListDialog::choose(self->window.get(), self->channels, index);
            self->result = co_await std::move(chosen);
            self->done = true;
        }(this, currentIndex));
        // A dialog closed just before may still wait for its deletion.
        dialog = nullptr;
        // When several routed dialogs are found, the last one found is kept.
        for (ChannelsListDialog* d : window->findChildren<ChannelsListDialog*>()) {
            if (kit::ui::dialogRouteOf(d)) dialog = d;
        }
        ASSERT_TRUE(dialog);
        ASSERT_TRUE(waitUntil([&] { return focusedRow() == currentIndex; }));
    }

    // Gives -1 when there is no dialog or nothing has the focus.
    int focusedRow() const {
        QWidget* w = QApplication::focusWidget();
        return dialog && w ? dialog->list()->indexOf(w) : -1;
    }
    ChannelsListRow* row(int index) const {
        // Null when the list has no row widget for that index or the widget there is not a
        // ChannelsListRow.
        return qobject_cast<ChannelsListRow*>(dialog->list()->itemWidget(index));
    }
    void press(int key) { sendKey(QApplication::focusWidget(), key, KeyPhase::Down); }

    kit::ui::testing::ShownWindow window;
    QList<Channel> channels;
    ChannelsListDialog* dialog = nullptr;
    std::optional<QCoro::Task<void>> running;
    std::optional<int> result;
    bool done = false;
};

}  // namespace

// Each case pairs the playing index with the scroll offset that puts it third from the top:
// indexes 0 and 2 already fit in the first three rows, so the offset is 0, while index 10 puts row
// 8 at the top, and 448 is that offset.
TEST_F(OverlayFixture, OpensAtThePlayingRowThirdFromTheTop) {
    channels = numberedChannels(100);
    struct Case {
        int index;
        int offset;
    };
    for (const Case c : {Case{0, 0}, Case{2, 0}, Case{10, 448}}) {
        open(c.index);
        EXPECT_EQ(dialog->list()->scrollOffset(), c.offset) << c.index;
        ASSERT_TRUE(row(c.index));
        EXPECT_EQ(row(c.index)->number(), c.index + 1);
        EXPECT_TRUE(row(c.index)->isPlaying());
        EXPECT_FALSE(row(c.index + 1)->isPlaying());
        // Escape dismisses, so the task ends with no value.
        press(Qt::Key_Escape);
        ASSERT_TRUE(waitUntil([&] { return done; }));
        EXPECT_FALSE(result.has_value());
    }
    // The panel is 45 % by 75 % of the window.
    open(0);
    // 45 % of 1280 is 576 and 75 % of 720 is 540.
    EXPECT_EQ(dialog->size(), QSize(576, 540));
}

TEST_F(OverlayFixture, FocusWrapsFromTheFirstRowToTheLastAndBack) {
    channels = numberedChannels(30);
    open(0);
    // With 30 rows, Up on row 0 wraps to row 29 and scrolls to the end; later, two Downs go 28 →
    // 29 → 0 and scroll back to the top.
    press(Qt::Key_Up);
    EXPECT_EQ(focusedRow(), 29);
    EXPECT_EQ(dialog->list()->scrollOffset(), dialog->list()->maximumScrollOffset());
    press(Qt::Key_Up);
    EXPECT_EQ(focusedRow(), 28);
    press(Qt::Key_Down);
    press(Qt::Key_Down);
    EXPECT_EQ(focusedRow(), 0);
    EXPECT_EQ(dialog->list()->scrollOffset(), 0);

    // One channel: Up and Down keep it.
    press(Qt::Key_Escape);
    ASSERT_TRUE(waitUntil([&] { return done; }));
    // A single channel is its own first and last row, so wrapping leaves the focus on it.
    channels = numberedChannels(1);
    open(0);
    press(Qt::Key_Up);
    EXPECT_EQ(focusedRow(), 0);
    press(Qt::Key_Down);
    EXPECT_EQ(focusedRow(), 0);
}

TEST_F(OverlayFixture, AHundredThousandChannelsOpenWithAFewRowsAndPickTheRowNotItsTwin) {
    channels = numberedChannels(100000);
    // Equal channels: the result is the row, not the first equal element.
    channels[50000] = channels[40];
    channels[40].name.reset();
    channels[50000].name.reset();
    open(49998);
    // Only rows near the view get widgets, so opening amid 100000 builds fewer than 40.
    EXPECT_LT(dialog->list()->itemWidgetCount(), 40);
    press(Qt::Key_Down);
    press(Qt::Key_Down);
    ASSERT_EQ(focusedRow(), 50000);
    // A channel without a name is titled "Unknown".
    EXPECT_EQ(row(50000)->title(), "Unknown");
    press(Qt::Key_Return);
    ASSERT_TRUE(waitUntil([&] { return done; }));
    EXPECT_EQ(result, 50000);
}

TEST_F(OverlayFixture, AClickOnARowChoosesItAndOneOutsideDismisses) {
    channels = numberedChannels(20);
    open(5);
    QWidget* layer = window->findChild<QWidget*>("dialogLayer");
    ASSERT_TRUE(layer);
    // The point (20, 20) on the dialog layer lies outside the 576 x 540 panel, so the click
    // dismisses with no value.
    QTest::mouseClick(layer, Qt::LeftButton, {}, QPoint(20, 20));
    ASSERT_TRUE(waitUntil([&] { return done; }));
    EXPECT_FALSE(result.has_value());
    open(5);
    ChannelsListRow* target = row(7);
    ASSERT_TRUE(target);
    // A click on row 7 picks it directly, without moving the focus there first.
    QTest::mouseClick(target, Qt::LeftButton, {}, target->rect().center());
    ASSERT_TRUE(waitUntil([&] { return done; }));
    EXPECT_EQ(result, 7);
}
