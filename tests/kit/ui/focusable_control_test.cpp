/*
 * Tests FocusableControl's key activation, pointer clicks, highlight rules and highlight
 * animation. ControlFixture puts a KeyRecorder between the window and two SolidControls. Any key
 * the control does not consume propagates to the recorder and shows up in its keys list.
 * Table-driven tests reuse one control, so they reset its activations counter and the recorder's
 * keys before each row. Key tests send events with an explicit phase through sendKey, while QTest
 * clicks drive the real event path. Highlight tests first move the focus to the second control, or
 * the pointer to a far corner, so each case starts from a known state.
 */
#include "kit/ui/focusable_control.h"

#include <gtest/gtest.h>

#include <QHBoxLayout>
#include <QLineEdit>
#include <QTest>

#include "tests/support/run_task.h"
#include "ui_test_support.h"

using kit::testing::waitUntil;
using kit::ui::ActivationSet;
using kit::ui::FocusableControl;
using kit::ui::HighlightSource;
using kit::ui::KeyPhase;
using kit::ui::testing::sendKey;
using kit::ui::testing::ShownWindow;
using kit::ui::testing::SolidControl;

namespace {

// A window with a recorder between it and one control, which has the focus.
class ControlFixture : public ::testing::Test {
protected:
    void SetUp() override {
        // The recorder is the direct parent of both controls, so an ignored key press travels from
        // the control straight to it.
        parent = new kit::ui::testing::KeyRecorder(window.get());
        parent->setGeometry(0, 0, 400, 300);
        control = new SolidControl(QStringLiteral("control"), Qt::red, parent);
        // Window point (100, 80), used by the hover tests, falls inside this 100x60 rect at (50,
        // 50). Point (390, 290) falls outside both controls but still inside the 400x300 recorder.
        control->setGeometry(50, 50, 100, 60);
        other = new SolidControl(QStringLiteral("other"), Qt::blue, parent);
        other->setGeometry(200, 50, 100, 60);
        // Focus can only be given to a shown window, so the test aborts here if showing fails.
        ASSERT_TRUE(window.show());
        control->setFocus();
        ASSERT_TRUE(control->hasFocus());
    }

    ShownWindow window;
    kit::ui::testing::KeyRecorder* parent = nullptr;
    SolidControl* control = nullptr;
    SolidControl* other = nullptr;
};

// One row of the activation table. An empty set means the control has no activation set at all,
// and activates says whether exactly one activation is expected.
struct ActivationCase {
    const char* name;
    std::optional<ActivationSet> set;
    int key;
    Qt::KeyboardModifiers modifiers;
    KeyPhase phase;
    bool activates;
};

}  // namespace

TEST_F(ControlFixture, ActivatesOnKeyDownOfItsSetAndPassesEverythingElseOn) {
    // The Short set accepts Select but not Space or keypad Enter. Repeat and Up phases never
    // activate, even for a key in the set.
    const ActivationCase cases[] = {
        {"Enter, full", ActivationSet::Full, Qt::Key_Return, Qt::NoModifier, KeyPhase::Down, true},
        {"Space, full", ActivationSet::Full, Qt::Key_Space, Qt::NoModifier, KeyPhase::Down, true},
        {"Numpad Enter, full", ActivationSet::Full, Qt::Key_Enter, Qt::KeypadModifier,
         KeyPhase::Down, true},
        {"Select, short", ActivationSet::Short, Qt::Key_Select, Qt::NoModifier, KeyPhase::Down,
         true},
        {"Space, short", ActivationSet::Short, Qt::Key_Space, Qt::NoModifier, KeyPhase::Down,
         false},
        {"Numpad Enter, short", ActivationSet::Short, Qt::Key_Enter, Qt::KeypadModifier,
         KeyPhase::Down, false},
        {"Select repeat", ActivationSet::Full, Qt::Key_Select, Qt::NoModifier, KeyPhase::Repeat,
         false},
        {"Select up", ActivationSet::Full, Qt::Key_Select, Qt::NoModifier, KeyPhase::Up, false},
        {"Enter, no set", std::nullopt, Qt::Key_Return, Qt::NoModifier, KeyPhase::Down, false},
        {"arrow", ActivationSet::Full, Qt::Key_Right, Qt::NoModifier, KeyPhase::Down, false},
        {"Escape", ActivationSet::Full, Qt::Key_Escape, Qt::NoModifier, KeyPhase::Down, false},
    };
    for (const auto& c : cases) {
        control->setActivationSet(c.set);
        // All rows share one control, so a count left over from an earlier row would break the
        // next expectation.
        control->activations = 0;
        parent->keys.clear();
        sendKey(control, c.key, c.phase, c.modifiers);
        EXPECT_EQ(control->activations, c.activates ? 1 : 0) << c.name;
        // A press the control leaves alone reaches the enclosing widget.
        const bool reachesParent = c.phase != KeyPhase::Up && !c.activates;
        EXPECT_EQ(parent->keys.contains(c.key), reachesParent) << c.name;
    }
}

TEST_F(ControlFixture, GameButtonAActivatesBothSets) {
    for (ActivationSet set : {ActivationSet::Full, ActivationSet::Short}) {
        control->setActivationSet(set);
        control->activations = 0;
        // The Qt key carries nothing here, so only the native key can identify game button A, and
        // it must activate under both sets.
        sendKey(control, Qt::Key_unknown, KeyPhase::Down, Qt::NoModifier,
                kit::ui::gameButtonANativeKey);
        EXPECT_EQ(control->activations, 1);
    }
}

TEST_F(ControlFixture, RealKeyClicksActivate) {
    QTest::keyClick(control, Qt::Key_Space);
    QTest::keyClick(control, Qt::Key_Return);
    // keyClick sends a press and a release, so a count of 2 for two clicks shows that releases add
    // no activation. The default activation set is used here, since this test never sets one.
    EXPECT_EQ(control->activations, 2);
}

TEST_F(ControlFixture, TheScreensKeyMapSeesEveryEventFirst) {
    QList<KeyPhase> seen;
    // A true return claims the event. The handler is called for all three phases of Return, not
    // only for presses.
    control->setKeyHandler([&](QKeyEvent* e) {
        seen.append(kit::ui::keyPhase(e));
        return e->key() == Qt::Key_Return || e->key() == Qt::Key_Left;
    });
    sendKey(control, Qt::Key_Return, KeyPhase::Down);
    sendKey(control, Qt::Key_Return, KeyPhase::Repeat);
    sendKey(control, Qt::Key_Return, KeyPhase::Up);
    // The claimed Return press never reaches the activation set, even though Return belongs to the
    // default set.
    EXPECT_EQ(control->activations, 0) << "a handled Enter must not run the action";
    EXPECT_EQ(seen, (QList<KeyPhase>{KeyPhase::Down, KeyPhase::Repeat, KeyPhase::Up}));

    sendKey(control, Qt::Key_Left, KeyPhase::Down);
    EXPECT_FALSE(parent->keys.contains(Qt::Key_Left)) << "a handled key stops at the control";
    // The handler returns false for Space, so it falls through to the activation set and counts
    // once.
    sendKey(control, Qt::Key_Space, KeyPhase::Down);
    EXPECT_EQ(control->activations, 1) << "keys the map leaves go on to the activation set";
}

TEST_F(ControlFixture, PrimaryClickInsideActivates) {
    QTest::mouseClick(control, Qt::LeftButton);
    EXPECT_EQ(control->activations, 1);
    // A right click leaves the count at 1, so only the primary button activates.
    QTest::mouseClick(control, Qt::RightButton);
    EXPECT_EQ(control->activations, 1);
    // Pressed inside, released outside: no click.
    QTest::mousePress(control, Qt::LeftButton, Qt::NoModifier, QPoint(10, 10));
    // Point (300, 10) in control coordinates lies beyond its 100-pixel width, so the press and
    // release do not form a click.
    QTest::mouseRelease(control, Qt::LeftButton, Qt::NoModifier, QPoint(300, 10));
    EXPECT_EQ(control->activations, 1);
    EXPECT_EQ(control->cursor().shape(), Qt::PointingHandCursor);
}

TEST_F(ControlFixture, DisabledControlIgnoresClicks) {
    control->setEnabled(false);
    QTest::mouseClick(control, Qt::LeftButton);
    EXPECT_EQ(control->activations, 0);
}

TEST_F(ControlFixture, HighlightFollowsItsSource) {
    // Pointer over the control, focus elsewhere.
    auto hover = [&](bool inside) {
        QTest::mouseMove(window.get(), inside ? QPoint(100, 80) : QPoint(390, 290));
        QApplication::processEvents();
    };
    struct Case {
        const char* name;
        HighlightSource source;
        bool focused;
        bool hovered;
        bool highlighted;
    };
    const Case cases[] = {
        {"focus or hover: focus", HighlightSource::FocusOrHover, true, false, true},
        {"focus or hover: hover", HighlightSource::FocusOrHover, false, true, true},
        {"focus or hover: neither", HighlightSource::FocusOrHover, false, false, false},
        {"focus only: hover", HighlightSource::FocusOnly, false, true, false},
        {"focus only: focus", HighlightSource::FocusOnly, true, false, true},
    };
    // Each row starts with the pointer outside and the focus on the other control, then applies
    // focus before hover.
    for (const auto& c : cases) {
        control->setHighlightSource(c.source);
        hover(false);
        other->setFocus();
        if (c.focused) control->setFocus();
        hover(c.hovered);
        EXPECT_EQ(control->isHovered(), c.hovered) << c.name;
        EXPECT_EQ(control->isHighlighted(), c.highlighted) << c.name;
    }
}

TEST_F(ControlFixture, LatestEventDecidesTheHighlight) {
    control->setHighlightSource(HighlightSource::LatestEvent);
    other->setFocus();
    // The pointer enters first and the focus arrives afterwards, so under LatestEvent the focus is
    // the deciding event.
    QTest::mouseMove(window.get(), QPoint(100, 80));
    control->setFocus();
    EXPECT_TRUE(control->isHighlighted());
    // The pointer leaving clears the highlight although the focus stays.
    QTest::mouseMove(window.get(), QPoint(390, 290));
    QApplication::processEvents();
    EXPECT_TRUE(control->hasFocus());
    // The pointer leaving is now the latest event, so the highlight is cleared even though the
    // control kept its focus.
    EXPECT_FALSE(control->isHighlighted());
    // The next focus change sets it again.
    other->setFocus();
    control->setFocus();
    EXPECT_TRUE(control->isHighlighted());
}

TEST_F(ControlFixture, ManualHighlightIgnoresFocusAndPointer) {
    // Under Manual, only setHighlighted changes the state; focus in and out below must not touch
    // it.
    control->setHighlightSource(HighlightSource::Manual);
    control->setHighlighted(false);
    other->setFocus();
    control->setFocus();
    EXPECT_FALSE(control->isHighlighted());
    control->setHighlighted(true);
    other->setFocus();
    EXPECT_TRUE(control->isHighlighted());
}

TEST_F(ControlFixture, FocusOfAChildCountsAsFocusWithin) {
    // A focusable child inside the control; its focus must count as the control's own for
    // highlighting.
    auto* field = new QLineEdit(control);
    field->setGeometry(5, 5, 60, 20);
    field->show();
    other->setFocus();
    EXPECT_FALSE(control->isHighlighted());
    field->setFocus();
    EXPECT_TRUE(control->hasFocusWithin());
    EXPECT_TRUE(control->isHighlighted());
}

TEST_F(ControlFixture, ProgressAnimatesOverTheLooksDurationAndReversesFromWhereItIs) {
    kit::ui::FocusLook look;
    look.durationMs = 400;
    control->setFocusLook(look);
    other->setFocus();
    // The fixture gave the control focus, so the test waits for the highlight to fade fully before
    // starting from zero.
    ASSERT_TRUE(waitUntil([&] { return control->highlightProgress() == 0.0; }));

    control->setFocus();
    // Read right after setFocus, before any animation tick has run.
    EXPECT_EQ(control->highlightProgress(), 0.0) << "the change animates, it does not jump";
    ASSERT_TRUE(waitUntil([&] { return control->highlightProgress() > 0.2; }));
    other->setFocus();
    // Reversal is triggered mid-flight, somewhere above 0.2 and below 1.0.
    const qreal atReversal = control->highlightProgress();
    EXPECT_LT(atReversal, 1.0);
    // Waits for at least one tick after the reversal before comparing the values.
    ASSERT_TRUE(waitUntil([&] { return control->highlightProgress() != atReversal; }));
    const qreal next = control->highlightProgress();
    EXPECT_LT(next, atReversal) << "reversal starts from the current value";
    EXPECT_GT(next, 0.0);
    EXPECT_TRUE(waitUntil([&] { return control->highlightProgress() == 0.0; }));
}
