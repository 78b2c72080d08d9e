/*
 * Tests the free key-classification functions: key phase, activation and back key sets,
 * phase-checked activation and arrow directions. keyEvent builds a QKeyEvent with a zero scan code
 * and empty text. This lets each case vary only the key, modifiers, native virtual key, event type
 * and auto-repeat flag.
 */
#include "kit/ui/keys.h"

#include <gtest/gtest.h>

#include <QKeyEvent>
#include <optional>

using kit::ui::ActivationSet;
using kit::ui::Direction;
using kit::ui::KeyPhase;

namespace {

QKeyEvent keyEvent(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier, quint32 nativeKey = 0,
                   QEvent::Type type = QEvent::KeyPress, bool autoRepeat = false) {
    // The nativeKey argument goes into the event's native virtual key slot; the scan code and
    // native modifiers stay 0.
    return QKeyEvent(type, key, modifiers, 0, nativeKey, 0, QString(), autoRepeat);
}

struct PhaseCase {
    const char* name;
    QEvent::Type type;
    bool autoRepeat;
    KeyPhase phase;
};

}  // namespace

TEST(KeyPhase, PressesRepeatsAndReleasesAreTold) {
    // Each combination of event type and auto-repeat flag maps to its own phase. An auto-repeated
    // release maps to None, not Up.
    const PhaseCase cases[] = {
        {"press", QEvent::KeyPress, false, KeyPhase::Down},
        {"auto-repeated press", QEvent::KeyPress, true, KeyPhase::Repeat},
        {"release", QEvent::KeyRelease, false, KeyPhase::Up},
        // X11 sends a release before every repeated press; the key is still held.
        {"auto-repeat release", QEvent::KeyRelease, true, KeyPhase::None},
    };
    for (const auto& c : cases) {
        const QKeyEvent e = keyEvent(Qt::Key_Return, Qt::NoModifier, 0, c.type, c.autoRepeat);
        EXPECT_EQ(kit::ui::keyPhase(&e), c.phase) << c.name;
    }
}

namespace {
struct KeySetCase {
    const char* name;
    int key;
    Qt::KeyboardModifiers modifiers;
    quint32 nativeKey;
    bool full;
    bool shortSet;
    bool back;
};
}  // namespace

TEST(KeySets, ActivationAndBackKeys) {
    // Full adds Space and keypad Enter to the keys both sets share. The Back set is Escape and
    // Key_Back, never Backspace.
    const KeySetCase cases[] = {
        {"Select", Qt::Key_Select, Qt::NoModifier, 0, true, true, false},
        {"Return", Qt::Key_Return, Qt::NoModifier, 0, true, true, false},
        {"Enter without keypad", Qt::Key_Enter, Qt::NoModifier, 0, true, true, false},
        {"Numpad Enter", Qt::Key_Enter, Qt::KeypadModifier, 0, true, false, false},
        {"Space", Qt::Key_Space, Qt::NoModifier, 0, true, false, false},
        {"game button A", Qt::Key_unknown, Qt::NoModifier, kit::ui::gameButtonANativeKey, true,
         true, false},
        {"X11 Atilde shares the native code", Qt::Key_Atilde, Qt::NoModifier, 0xC3, false, false,
         false},
        {"another unnamed key", Qt::Key_unknown, Qt::NoModifier, 0xC4, false, false, false},
        {"Escape", Qt::Key_Escape, Qt::NoModifier, 0, false, false, true},
        {"remote and browser Back", Qt::Key_Back, Qt::NoModifier, 0, false, false, true},
        {"Backspace is no Back key", Qt::Key_Backspace, Qt::NoModifier, 0, false, false, false},
        {"letter A", Qt::Key_A, Qt::NoModifier, 0x41, false, false, false},
        {"arrow", Qt::Key_Left, Qt::NoModifier, 0, false, false, false},
    };
    for (const auto& c : cases) {
        const QKeyEvent e = keyEvent(c.key, c.modifiers, c.nativeKey);
        EXPECT_EQ(kit::ui::isActivationKey(&e, ActivationSet::Full), c.full) << c.name;
        EXPECT_EQ(kit::ui::isActivationKey(&e, ActivationSet::Short), c.shortSet) << c.name;
        EXPECT_EQ(kit::ui::isBackKey(&e), c.back) << c.name;
    }
}

TEST(KeySets, OnlyAKeyDownActivates) {
    // isActivation adds a phase check to the Full set: of the three Space events, only the plain
    // press counts.
    const QKeyEvent down = keyEvent(Qt::Key_Space);
    const QKeyEvent repeat = keyEvent(Qt::Key_Space, Qt::NoModifier, 0, QEvent::KeyPress, true);
    const QKeyEvent up = keyEvent(Qt::Key_Space, Qt::NoModifier, 0, QEvent::KeyRelease);
    EXPECT_TRUE(kit::ui::isActivation(&down, ActivationSet::Full));
    EXPECT_FALSE(kit::ui::isActivation(&repeat, ActivationSet::Full));
    EXPECT_FALSE(kit::ui::isActivation(&up, ActivationSet::Full));
}

TEST(KeySets, ArrowDirections) {
    // Only the four arrow keys give a direction; Tab and PageDown give none.
    const std::pair<int, std::optional<Direction>> cases[] = {
        {Qt::Key_Left, Direction::Left}, {Qt::Key_Right, Direction::Right},
        {Qt::Key_Up, Direction::Up},     {Qt::Key_Down, Direction::Down},
        {Qt::Key_Tab, std::nullopt},     {Qt::Key_PageDown, std::nullopt},
    };
    for (const auto& [key, direction] : cases) {
        const QKeyEvent e = keyEvent(key);
        EXPECT_EQ(kit::ui::arrowDirection(&e), direction) << key;
    }
}
