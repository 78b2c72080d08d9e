/*
 * Tests a text field placed in a three-field form whose parent records every key press left
 * unhandled. Editing keys stay in the field, and keys it has no use for travel on to the parent.
 * When asked to, Enter and Select also request an on-screen keyboard. A key handler supplied by
 * the screen can move the focus between fields, and focus changes are signalled. The fixture first
 * shows an active window so that focus changes are real, then focuses the first field.
 */
#include "kit/ui/text_field.h"

#include <gtest/gtest.h>

#include <QSignalSpy>
#include <QTest>

#include "kit/ui/focus.h"
#include "ui_test_support.h"

using kit::ui::KeyPhase;
using kit::ui::TextField;
using kit::ui::testing::KeyRecorder;
using kit::ui::testing::sendKey;
using kit::ui::testing::ShownWindow;

namespace {

// A form of three fields under a recorder, as on the login screens.
class FormFixture : public ::testing::Test {
protected:
    void SetUp() override {
        // The form is a KeyRecorder, so any key the fields leave unhandled ends up in form->keys,
        // which the tests check.
        form = new KeyRecorder(window.get());
        form->setGeometry(0, 0, 400, 300);
        for (int i = 0; i < 3; ++i) {
            auto* field = new TextField(QStringLiteral("field%1").arg(i), form);
            field->setGeometry(10, 10 + i * 40, 200, 30);
            fields.append(field);
        }
        // Focus only moves in an active window, so a failed activation stops the test here.
        ASSERT_TRUE(window.show());
        fields[0]->setFocus();
    }

    ShownWindow window;
    KeyRecorder* form = nullptr;
    QList<TextField*> fields;
};

}  // namespace

TEST_F(FormFixture, TypingAndEditingKeysStayInTheField) {
    QTest::keyClicks(fields[0], QStringLiteral("ab"));
    QTest::keyClick(fields[0], Qt::Key_Left);
    // "ab" leaves the cursor after b, Left puts it between a and b, and Backspace deletes a,
    // leaving "b".
    QTest::keyClick(fields[0], Qt::Key_Backspace);
    EXPECT_EQ(fields[0]->text(), QStringLiteral("b"));
    EXPECT_TRUE(form->keys.isEmpty());
}

TEST_F(FormFixture, KeysTheFieldHasNoUseForTravelOn) {
    for (int key : {Qt::Key_Up, Qt::Key_Down, Qt::Key_Escape, Qt::Key_Back, Qt::Key_Select}) {
        form->keys.clear();
        sendKey(fields[0], key, KeyPhase::Down);
        // Each key, sent down once, must arrive at the recorder exactly once, showing that the
        // field left it unhandled.
        EXPECT_EQ(form->keys, QList<int>{key}) << key;
    }
    EXPECT_TRUE(fields[0]->hasFocus());
}

TEST_F(FormFixture, SelectAndEnterAskForTheKeyboardAndStillReachTheField) {
    QSignalSpy requests(fields[0], &TextField::keyboardRequested);
    QSignalSpy submitted(fields[0], &QLineEdit::returnPressed);
    sendKey(fields[0], Qt::Key_Return, KeyPhase::Down);
    EXPECT_EQ(requests.count(), 0) << "only when asked to";

    fields[0]->setKeyboardOnActivation(true);
    sendKey(fields[0], Qt::Key_Return, KeyPhase::Down);
    EXPECT_EQ(requests.count(), 1);
    // There are two submissions, one from each Return press: the first was sent before activation
    // requests were enabled, the second after.
    EXPECT_EQ(submitted.count(), 2) << "Enter still reaches the field";
    sendKey(fields[0], Qt::Key_Select, KeyPhase::Down);
    EXPECT_EQ(requests.count(), 2);
    sendKey(fields[0], Qt::Key_Return, KeyPhase::Repeat);
    sendKey(fields[0], Qt::Key_Space, KeyPhase::Down);
    // Only a fresh press (Down phase) of Return or Select requests the keyboard.
    EXPECT_EQ(requests.count(), 2) << "a repeat or another key asks nothing";
}

TEST_F(FormFixture, TheScreensKeyMapMovesBetweenFields) {
    for (TextField* field : fields) {
        // Returning true marks the key as handled, which keeps it from reaching the recorder, as
        // the final check confirms.
        field->setKeyHandler([field](QKeyEvent* e) {
            if (kit::ui::keyPhase(e) != KeyPhase::Down) return false;
            if (e->key() == Qt::Key_Down) return kit::ui::focusNextStop(field) != nullptr;
            if (e->key() == Qt::Key_Up) return kit::ui::focusPreviousStop(field) != nullptr;
            return false;
        });
    }
    fields[0]->setText(QStringLiteral("name"));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down);
    EXPECT_TRUE(fields[1]->hasFocus());
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down);
    EXPECT_TRUE(fields[2]->hasFocus());
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Up);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Up);
    EXPECT_TRUE(fields[0]->hasFocus());
    EXPECT_FALSE(fields[0]->hasSelectedText())
        << "moving in does not select the text for replacing";
    EXPECT_TRUE(form->keys.isEmpty());
}

TEST_F(FormFixture, ReportsFocusChanges) {
    QSignalSpy changes(fields[1], &TextField::focusChanged);
    fields[1]->setFocus();
    fields[2]->setFocus();
    // fields[1] gains the focus and then loses it to fields[2]; the signal's bool argument is true
    // on gain and false on loss.
    ASSERT_EQ(changes.count(), 2);
    EXPECT_TRUE(changes[0][0].toBool());
    EXPECT_FALSE(changes[1][0].toBool());
}
