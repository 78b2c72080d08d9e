/*
 * Tests the player's round icon button: how it routes keys, how it looks when focused or hovered,
 * and how its size hint is built. The fixture puts two buttons into one shown window and gives the
 * first one the focus. That way the highlight test starts from a focused button and has a resting
 * one to compare with. The key test installs a screen key map on the focused button and sends each
 * key with a given phase through sendKey.
 */
#include "app/screens/player/focused_icon_button.h"

#include <gtest/gtest.h>

#include <QSignalSpy>
#include <QTest>

#include "tests/support/run_task.h"
#include "tests/kit/ui/ui_test_support.h"

using kit::testing::waitUntil;
using kit::ui::KeyPhase;
using kit::ui::testing::sendKey;
using player::FocusedIconButton;

namespace {

// The glyph colour a fully highlighted button is expected to reach; a resting button stays white.
const QColor cyan(0, 255, 255);

class IconButtonFixture : public ::testing::Test {
protected:
    void SetUp() override {
        button = new FocusedIconButton("LiveBack", {.icon = kit::ui::Icon::ArrowBack}, window.get());
        button->move(100, 100);
        other = new FocusedIconButton("LiveFav", {.icon = kit::ui::Icon::Favorite}, window.get());
        other->move(300, 100);
        // The window is shown first so that the setFocus call below can be confirmed with
        // hasFocus.
        ASSERT_TRUE(window.show());
        button->setFocus();
        ASSERT_TRUE(button->hasFocus());
    }

    kit::ui::testing::ShownWindow window;
    FocusedIconButton* button = nullptr;
    FocusedIconButton* other = nullptr;
};

}  // namespace

TEST_F(IconButtonFixture, TheScreensKeyMapRunsFirstAndActivationIsKeyDownOnly) {
    QSignalSpy activated(button, &kit::ui::FocusableControl::activated);
    QList<int> seen;
    // The map records every key it sees and returns true only for Return, so Return counts as
    // handled by the map and must not also activate the button.
    button->setKeyHandler([&](QKeyEvent* e) {
        seen.append(e->key());
        return e->key() == Qt::Key_Return;  // the map claims Enter
    });
    struct Case {
        int key;
        Qt::KeyboardModifiers modifiers;
        KeyPhase phase;
        bool activates;
    };
    // Select, Space and keypad Enter activate only on key down; the Repeat and Up phases of Select
    // do nothing; Escape is not an activation key; Return is taken by the map first.
    const Case cases[] = {
        {Qt::Key_Return, Qt::NoModifier, KeyPhase::Down, false},  // claimed by the map
        {Qt::Key_Select, Qt::NoModifier, KeyPhase::Down, true},
        {Qt::Key_Space, Qt::NoModifier, KeyPhase::Down, true},
        {Qt::Key_Enter, Qt::KeypadModifier, KeyPhase::Down, true},
        {Qt::Key_Select, Qt::NoModifier, KeyPhase::Repeat, false},
        {Qt::Key_Select, Qt::NoModifier, KeyPhase::Up, false},
        {Qt::Key_Escape, Qt::NoModifier, KeyPhase::Down, false},
    };
    for (const Case& c : cases) {
        activated.clear();
        seen.clear();
        sendKey(button, c.key, c.phase, c.modifiers);
        EXPECT_EQ(activated.size(), c.activates ? 1 : 0) << c.key << " phase " << int(c.phase);
        // Even keys that go on to activate pass through the map first, so it sees exactly the one
        // key sent each time.
        EXPECT_EQ(seen, QList<int>{c.key}) << "the map sees every event";
    }
}

TEST_F(IconButtonFixture, FocusedAndHoveredLookTheSameAndLeavingKeepsAFocusedButtonActive) {
    // The focus given in SetUp animates the highlight, so the test waits for the progress to reach
    // 1 before reading the colour and the 1.12 scale.
    ASSERT_TRUE(waitUntil([&] { return button->highlightProgress() == 1.0; }));
    EXPECT_EQ(button->currentGlyphColor(), cyan);
    EXPECT_DOUBLE_EQ(button->currentScale(), 1.12);
    QTest::mouseMove(button, button->rect().center());
    ASSERT_TRUE(waitUntil([&] { return button->isHovered(); }));
    EXPECT_EQ(button->highlightProgress(), 1.0);
    // Moving to the window's corner ends the hover, but the button keeps its highlight because it
    // still holds the focus.
    QTest::mouseMove(window.get(), QPoint(5, 5));
    ASSERT_TRUE(waitUntil([&] { return !button->isHovered(); }));
    EXPECT_TRUE(button->isHighlighted());
    // The other one at rest keeps its own colour.
    EXPECT_EQ(other->currentGlyphColor(), QColor(Qt::white));
}

TEST(FocusedIconButtonSizes, PaddingAndGlyphFollowTheirFields) {
    FocusedIconButton plain("a", {.icon = kit::ui::Icon::Lock});
    // 24 glyph, the inner button's 8 around it, then 4 on every side.
    EXPECT_EQ(plain.sizeHint(), QSize(48, 48));
    EXPECT_DOUBLE_EQ(plain.glyphSize(), 24);
    FocusedIconButton play("b", {.icon = kit::ui::Icon::PlayCircleFilled,
                                 .iconSize = 72,
                                 .padding = QMargins(20, 20, 20, 20)});
    EXPECT_DOUBLE_EQ(play.glyphSize(), 72);
    // A 72 glyph, plus 2 × 8 for the inner button, plus 2 × 20 padding, gives 128.
    EXPECT_EQ(play.sizeHint(), QSize(128, 128));
    // With only size set, the glyph takes that size: 28 + 2 × 8 + 2 × 4 default padding = 52.
    FocusedIconButton sized("c", {.icon = kit::ui::Icon::Settings, .size = 28});
    EXPECT_DOUBLE_EQ(sized.glyphSize(), 28);
    EXPECT_EQ(sized.sizeHint(), QSize(52, 52));
}
