#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QTest>

#include "tests/support/run_task.h"
#include "kit/ui/focus.h"
#include "tests/support/app/selection_fixture.h"
#include "tests/support/wrapped_run.h"
#include "tests/support/x_input.h"

using kit::testing::waitUntil;
using tavrin::testing::xClick;
using tavrin::testing::xKey;

namespace {

// The selection screen driven by the X server's own key and button events.
class SelectionBackRequests : public SelectionFixture {
protected:
    void SetUp() override {
        TAVRIN_REQUIRE_X_DISPLAY();
        SelectionFixture::SetUp();
    }

    // Into add mode with the keys: from the first tile Up to "Add New Playlist", Select.
    void enterAddMode() {
        QWidget* add = kit::ui::findFocusStop(screen(), "add_new_playlist_button");
        ASSERT_NE(add, nullptr);
        ASSERT_TRUE(focusIs(screen()->tiles().first()->autofocusTarget()));
        ASSERT_TRUE(xKey("Up"));
        ASSERT_TRUE(focusIs(add));
        ASSERT_TRUE(xKey("Return"));
        ASSERT_TRUE(waitUntil([&] { return screen()->isAddMode(); }));
        ASSERT_TRUE(focusIs(kit::ui::findFocusStop(screen(), "xtream_card")));
    }
};

}  // namespace

TEST_F(SelectionBackRequests, BackInAddModeReturnsToTheSavedView) {
    saveXtreamAccount("Living Room");
    saveXtreamAccount("Kitchen");
    open(QStringLiteral("/"));
    ASSERT_TRUE(screen()->showsSavedView());

    // The remote's or keyboard's Back key.
    enterAddMode();
    ASSERT_TRUE(xKey("XF86Back"));
    ASSERT_TRUE(waitUntil([&] { return screen() && screen()->showsSavedView(); }));
    EXPECT_FALSE(screen()->isAddMode());
    EXPECT_TRUE(focusIs(screen()->tiles().first()->autofocusTarget()));

    // The mouse's back button, over a card.
    enterAddMode();
    QWidget* card = kit::ui::findFocusStop(screen(), "m3u_card");
    ASSERT_TRUE(xClick(card->mapToGlobal(card->rect().center()), 8));
    ASSERT_TRUE(waitUntil([&] { return screen() && screen()->showsSavedView(); }));
    EXPECT_EQ(router().location(), "/") << "the refused request left the page in place";
}

TEST_F(SelectionBackRequests, EscapeIsNoBackRequestAndTheOnlyPageStays) {
    saveXtreamAccount("Living Room");
    open(QStringLiteral("/"));
    enterAddMode();
    QWidget* card = kit::ui::findFocusStop(screen(), "xtream_card");
    // Escape, then Right: once the focus has moved, Escape has been handled too.
    ASSERT_TRUE(xKey("Escape"));
    ASSERT_TRUE(xKey("Right"));
    ASSERT_TRUE(waitUntil([&] { return focused() && focused() != card; }));
    EXPECT_TRUE(screen()->isAddMode());

    // In the saved view the screen is the only page: Back changes nothing.
    ASSERT_TRUE(xKey("XF86Back"));
    ASSERT_TRUE(waitUntil([&] { return screen()->showsSavedView(); }));
    QWidget* head = screen()->tiles().first()->autofocusTarget();
    ASSERT_TRUE(focusIs(head));
    ASSERT_TRUE(xKey("XF86Back"));
    ASSERT_TRUE(xKey("Up"));
    ASSERT_TRUE(waitUntil([&] { return focused() != head; }));
    EXPECT_EQ(router().pages().size(), 1);
    EXPECT_TRUE(screen()->showsSavedView());
}
