/*
 * Tests the player's settings dialog, which holds a brightness row, a volume row, a row of
 * picture-format chips and a close button, all driven by keys. The fixture opens the dialog over a
 * shown window and wires its request signals straight back into its setters, as a player would, so
 * levels() and the row texts show the effect of each key. The route returned by open is held in a
 * QPointer, so it reads as null once the route object is gone after closing.
 */
#include "app/screens/player/player_settings_dialog.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QSignalSpy>
#include <QTest>

#include "tests/support/run_task.h"
#include "kit/ui/dialog.h"
#include "kit/ui/dialog_box.h"
#include "kit/ui/focus.h"
#include "tests/kit/ui/ui_test_support.h"

using kit::testing::waitUntil;
using kit::ui::KeyPhase;
using kit::ui::testing::sendKey;
using player::PlayerSettingsDialog;

namespace {

// A window with the dialog open over it; the values asked for are applied
// back, as a player does.
class SettingsFixture : public ::testing::Test {
protected:
    // Returns only once the brightness row has the focus, so every test starts from the same focus
    // stop.
    void open(player::PlayerLevels levels, QSize size = QSize(1280, 720)) {
        window->resize(size);
        ASSERT_TRUE(window.show());
        dialog = new PlayerSettingsDialog("Live", levels);
        // Each request is applied back through the dialog's own setter, which lets the tests check
        // levels() and valueText after each key.
        QObject::connect(dialog, &PlayerSettingsDialog::brightnessStepped, dialog,
                         [this](double v) { dialog->setBrightness(v); });
        QObject::connect(dialog, &PlayerSettingsDialog::volumeChanged, dialog,
                         [this](double v) { dialog->setVolume(v); });
        QObject::connect(dialog, &PlayerSettingsDialog::pictureFormatChosen, dialog,
                         [this](const QString& f) { dialog->setPictureFormat(f); });
        route = PlayerSettingsDialog::open(window.get(), dialog);
        ASSERT_TRUE(waitUntil([&] { return focused() == "LiveSettingsBrightness"; }));
    }

    // Gives an empty string when nothing has the focus, so comparisons fail instead of
    // dereferencing null.
    static QString focused() {
        QWidget* w = QApplication::focusWidget();
        return w ? w->objectName() : QString();
    }
    // Sends the key to whatever has the focus at that moment, as a remote's key would arrive.
    void press(int key, KeyPhase phase = KeyPhase::Down) {
        sendKey(QApplication::focusWidget(), key, phase);
    }
    kit::ui::DialogBox* box() const {
        return window->findChild<kit::ui::DialogBox*>();
    }

    kit::ui::testing::ShownWindow window;
    PlayerSettingsDialog* dialog = nullptr;
    QPointer<kit::ui::DialogRoute> route;
};

}  // namespace

TEST_F(SettingsFixture, ArrowsWalkTheFixedMapAndRowsStepTheirLevels) {
    // A brightness of 0.37 shows as 37%; Right steps to 0.40, then Left and a held Left step down
    // twice to 0.30.
    open({0.37, 37, "4:3"});
    EXPECT_EQ(dialog->brightnessRow()->valueText(), "37%");
    press(Qt::Key_Right);
    EXPECT_DOUBLE_EQ(dialog->levels().brightness, 0.40);
    press(Qt::Key_Left);
    press(Qt::Key_Left, KeyPhase::Repeat);  // holding the key goes on stepping
    EXPECT_DOUBLE_EQ(dialog->levels().brightness, 0.30);
    EXPECT_EQ(dialog->brightnessRow()->valueText(), "30%");
    // Up from the brightness row reaches Close; from there Up, Left and Right lead nowhere.
    press(Qt::Key_Up);
    EXPECT_EQ(focused(), "LiveSettingsClose");
    for (int key : {Qt::Key_Up, Qt::Key_Left, Qt::Key_Right}) {
        press(key);
        EXPECT_EQ(focused(), "LiveSettingsClose");
    }
    // Two Downs go from Close to Brightness and then to Volume.
    press(Qt::Key_Down);
    press(Qt::Key_Down);
    EXPECT_EQ(focused(), "LiveSettingsVolume");
    press(Qt::Key_Right);
    EXPECT_DOUBLE_EQ(dialog->levels().volume, 40);
    EXPECT_EQ(dialog->volumeRow()->valueText(), "40");
    // Down goes to the chip of the format in force.
    press(Qt::Key_Down);
    EXPECT_EQ(focused(), "LiveAspect_4:3");
    // Right moves along the chips; at the last chip Right and Down stay put, and four Lefts from
    // index 3 end on Auto at index 0.
    press(Qt::Key_Right);
    EXPECT_EQ(focused(), "LiveAspect_Fill / Zoom");
    press(Qt::Key_Right);
    press(Qt::Key_Down);
    EXPECT_EQ(focused(), "LiveAspect_Fill / Zoom");
    for (int i = 0; i < 4; ++i) press(Qt::Key_Left);
    EXPECT_EQ(focused(), "LiveAspect_Auto");
    // Up from any chip returns to the volume row.
    press(Qt::Key_Up);
    EXPECT_EQ(focused(), "LiveSettingsVolume");
    press(Qt::Key_Up);
    EXPECT_EQ(focused(), "LiveSettingsBrightness");
}

TEST_F(SettingsFixture, AChipChoosesItsFormatAndTheDialogStaysOpen) {
    open({1.0, 100, "Auto"});
    QSignalSpy chosen(dialog, &PlayerSettingsDialog::pictureFormatChosen);
    // Two Downs from brightness land on the chip of the current format "Auto", and three Rights
    // reach chip 3.
    press(Qt::Key_Down);
    press(Qt::Key_Down);
    EXPECT_EQ(focused(), "LiveAspect_Auto");
    press(Qt::Key_Right);
    press(Qt::Key_Right);
    press(Qt::Key_Right);
    press(Qt::Key_Return);
    ASSERT_EQ(chosen.size(), 1);
    EXPECT_EQ(chosen.first().first().toString(), "Fill / Zoom");
    // Choosing a chip marks only that chip as selected, and the route stays open.
    EXPECT_TRUE(dialog->chip(3)->isSelected());
    EXPECT_FALSE(dialog->chip(0)->isSelected());
    ASSERT_TRUE(route);
    EXPECT_TRUE(route->isOpen());
    // A stored text that is no format focuses the first chip.
    dialog->setPictureFormat("21:9");
    // Up then Down leaves the chips and enters them again, which is where the focus falls back to
    // the first chip.
    press(Qt::Key_Up);
    press(Qt::Key_Down);
    EXPECT_EQ(focused(), "LiveAspect_Auto");
}

TEST_F(SettingsFixture, BackKeysAndTheCloseButtonClose) {
    // Each round opens a fresh dialog; waiting for the route to become null makes sure the
    // previous dialog is gone before the next one opens.
    for (int key : {Qt::Key_Escape, Qt::Key_Back}) {
        open({1.0, 100, "Auto"});
        press(key);
        EXPECT_FALSE(route && route->isOpen()) << key;
        ASSERT_TRUE(waitUntil([&] { return !route; }));
    }
    open({1.0, 100, "Auto"});
    // Up from brightness reaches Close, and Space activates it.
    press(Qt::Key_Up);
    press(Qt::Key_Space);
    EXPECT_FALSE(route && route->isOpen());
}

TEST_F(SettingsFixture, VolumeStepsStayOnTheGridOfFives) {
    // A volume of 2 steps left to 0, and from 100 a step right stays at 100.
    open({1.0, 2, "Auto"});
    press(Qt::Key_Down);
    press(Qt::Key_Left);
    EXPECT_DOUBLE_EQ(dialog->levels().volume, 0);
    dialog->setVolume(100);
    press(Qt::Key_Right);
    EXPECT_DOUBLE_EQ(dialog->levels().volume, 100);
    // A held Up is not the row's: it travels on to the dialog's traversal
    // and changes no level.
    press(Qt::Key_Up, KeyPhase::Repeat);
    EXPECT_EQ(focused(), "LiveSettingsBrightness");
    EXPECT_DOUBLE_EQ(dialog->levels().volume, 100);
    EXPECT_DOUBLE_EQ(dialog->levels().brightness, 1.0);
}

TEST(SettingsMetrics, ScaleAndPanelHeightFollowTheWindow) {
    struct Case {
        int height;
        qreal scale;
        int panelMax;
    };
    // The panel never reaches past the window's 10 px margins, however low it is.
    const Case cases[] = {{300, 0.75, 280}, {1080, 1.0, 540}, {420, 1.0, 400},
                          {378, 0.9, 358},  {200, 0.75, 180}, {10, 0.75, 0}};
    for (const Case& c : cases) {
        EXPECT_DOUBLE_EQ(player::settingsScale(c.height), c.scale) << c.height;
        EXPECT_EQ(player::settingsPanelMaxHeight(c.height), c.panelMax) << c.height;
    }
}

TEST_F(SettingsFixture, ThePanelFitsALowWindowAndScrolls) {
    // In a 200 px window the panel must stay between the 10 px margins, at most 180 high, and no
    // wider than 450.
    open({1.0, 100, "Auto"}, QSize(800, 200));
    ASSERT_TRUE(box());
    ASSERT_TRUE(waitUntil([&] { return box()->height() <= 180 && box()->height() > 0; }));
    EXPECT_GE(box()->y(), 10);
    EXPECT_LE(box()->geometry().bottom(), 190);
    EXPECT_LE(box()->width(), 450);
    // Focus moving down scrolls the rows into view; the keys still work.
    press(Qt::Key_Down);
    press(Qt::Key_Down);
    EXPECT_EQ(focused(), "LiveAspect_Auto");
}
