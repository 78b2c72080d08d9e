#include <gtest/gtest.h>

#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QTemporaryDir>
#include <future>

#include "app/config/operator_settings.h"
#include "tests/support/run_task.h"
#include "tests/support/fake_panel.h"
#include "tests/support/journey/kept_shots.h"
#include "tests/support/journey/staged_program.h"
#include "tests/support/wrapped_run.h"
#include "tests/support/x_input.h"

namespace {

using kit::testing::waitUntil;
using tavrin::testing::FakePanel;
using tavrin::testing::keep;
using tavrin::testing::pixelsNear;
using tavrin::testing::settledScreen;
using tavrin::testing::StagedProgram;
using tavrin::testing::xKey;

const QColor cyan(0, 255, 255);
// A strip along the left edge of each home card in a 1280 x 720 window.
QRect cardEdge(int index) {
    return QRect(40 + index * 306, 300, 30, 200);
}
// The middle of the screen, where dialogs open.
const QRect centre(440, 160, 400, 400);
const QColor profileBackground(0x20, 0x20, 0x20);
const QColor settingsBackground(0x21, 0x21, 0x21);

bool dialogShown(const QImage& shot, const QColor& background) {
    return pixelsNear(shot, centre, background, 2) > 20000;
}
bool noDialog(const QImage& shot, const QColor& background) {
    return pixelsNear(shot, centre, background, 2) < 1000;
}

int brightest(const QImage& image, const QRect& area) {
    int most = 0;
    for (int y = area.top(); y <= area.bottom(); ++y) {
        for (int x = area.left(); x <= area.right(); ++x) {
            const QColor c = image.pixelColor(x, y);
            most = std::max({most, c.red(), c.green(), c.blue()});
        }
    }
    return most;
}
const QRect logoArea(0, 0, 200, 100);

// The staged program with a saved Xtream playlist on the fake panel. The
// panel holds its category reply until the test lets it go, so that the
// sync overlay can be seen.
class HomeJourney : public ::testing::Test {
protected:
    void SetUp() override {
        TAVRIN_REQUIRE_X_DISPLAY();
        routePanel();
        program.storeXtreamPlaylist("Journey", panel.url(), "user", "secret");
    }

    void TearDown() override { release(); }

    void routePanel() {
        panel.route("/player_api.php", FakePanel::kNoAction,
                    FakePanel::json(R"({"user_info":{"username":"journey","exp_date":"1741132800",
                                        "status":"Active"}})"));
        panel.route("/player_api.php", "get_live_categories",
                    [gate = gate](const FakePanel::Request&) {
                        gate.wait();
                        return FakePanel::json(R"([{"category_id":"1","category_name":"News"}])");
                    });
        panel.route("/player_api.php", "get_live_streams",
                    FakePanel::json(R"([{"stream_id":101,"name":"One","category_id":"1"}])"));
        for (const char* empty : {"get_vod_categories", "get_vod_streams",
                                  "get_series_categories", "get_series"}) {
            panel.route("/player_api.php", empty, FakePanel::json("[]"));
        }
    }

    // Starts the program and waits for the home screen with the Live TV card focused.
    QImage startAtHome(const QProcessEnvironment& environment = {}) {
        EXPECT_TRUE(program.start(environment));
        EXPECT_TRUE(program.waitForLog("[router] go /dashboard")) << program.log().toStdString();
        EXPECT_TRUE(program.waitForWindow());
        const auto shot = settledScreen([](const QImage& s) {
            return pixelsNear(s, cardEdge(0), cyan, 40) > 200 &&
                   pixelsNear(s, cardEdge(1), cyan, 40) == 0;
        });
        EXPECT_TRUE(shot) << "the home screen with its first card focused";
        return shot.value_or(QImage());
    }

    // The settings dialog from the home screen: up to the top bar, to its
    // right end (profile), then one left.
    void openSettings() {
        xKey("Up");
        for (int i = 0; i < 4; ++i) xKey("Right");
        xKey("Left");
        xKey("Return");
        ASSERT_TRUE(settledScreen([](const QImage& s) {
            return dialogShown(s, settingsBackground);
        })) << "the settings dialog opens";
    }

    QString storedLanguage() const {
        return program.preferences().value("app_lang").toString();
    }

    void release() {
        if (!released) {
            released = true;
            opened.set_value();
        }
    }

    FakePanel panel;
    std::promise<void> opened;
    std::shared_future<void> gate = opened.get_future().share();
    bool released = false;
    StagedProgram program;
};

}  // namespace

TEST_F(HomeJourney, ProfileSettingsLanguageSyncAndDoubleBack) {
    const QImage home = startAtHome();
    ASSERT_FALSE(home.isNull());
    keep(home, "home_live_tv_focused");

    // Profile: up to the top bar, right along its buttons.
    xKey("Up");
    for (int i = 0; i < 4; ++i) xKey("Right");
    xKey("Return");
    ASSERT_TRUE(waitUntil([&] {
        return !panel.requests("/player_api.php", FakePanel::kNoAction).empty();
    })) << "the profile asks the panel";
    const auto profile = settledScreen([](const QImage& s) {
        return dialogShown(s, profileBackground);
    });
    ASSERT_TRUE(profile) << "the profile dialog opens";
    keep(*profile, "profile_dialog");
    EXPECT_EQ(panel.requests("/player_api.php", FakePanel::kNoAction).back().query,
              "username=user&password=secret");
    xKey("Down");  // the close button
    xKey("Return");
    ASSERT_TRUE(settledScreen([](const QImage& s) { return noDialog(s, profileBackground); }));

    // Settings: French, then English again.
    xKey("Left");
    xKey("Return");
    const auto settingsShown = [](const QImage& s) { return dialogShown(s, settingsBackground); };
    const auto settingsGone = [](const QImage& s) { return noDialog(s, settingsBackground); };
    const auto settings = settledScreen(settingsShown);
    ASSERT_TRUE(settings) << "the settings dialog opens";
    keep(*settings, "settings_dialog");
    xKey("Down");  // the close control
    xKey("Down");  // the language row
    xKey("Return");
    ASSERT_TRUE(waitUntil([&] { return storedLanguage() == "fr"; })) << "the choice is stored";
    const auto settingsFrench = settledScreen(settingsShown);
    ASSERT_TRUE(settingsFrench);
    keep(*settingsFrench, "settings_dialog_french");
    EXPECT_NE(*settingsFrench, *settings) << "the dialog reads French";
    xKey("Up");
    xKey("Return");
    const auto french = settledScreen(settingsGone);
    ASSERT_TRUE(french);
    keep(*french, "home_french");
    EXPECT_NE(french->copy(0, 150, 1280, 570), home.copy(0, 150, 1280, 570))
        << "the cards read French";
    xKey("Return");
    ASSERT_TRUE(settledScreen(settingsShown));
    xKey("Down");
    xKey("Down");
    xKey("Return");
    ASSERT_TRUE(waitUntil([&] { return storedLanguage() == "en"; }));
    xKey("Up");
    xKey("Return");
    ASSERT_TRUE(settledScreen(settingsGone));

    // A manual sync: the overlay covers the screen while the panel answers,
    // and the Sync button does nothing meanwhile.
    xKey("Left");  // from Settings to Sync
    xKey("Return");
    ASSERT_TRUE(waitUntil([&] {
        return !panel.requests("/player_api.php", "get_live_categories").empty();
    })) << "the sync asks the panel";
    QImage syncing;
    ASSERT_TRUE(waitUntil([&] {
        syncing = tavrin::testing::screenShot();
        return brightest(syncing, logoArea) < 60;
    })) << "the logo lies under the overlay";
    keep(syncing, "home_syncing");
    xKey("Return");
    release();
    ASSERT_TRUE(waitUntil([&] { return !panel.requests("/player_api.php", "get_series").empty(); }));
    ASSERT_TRUE(settledScreen([](const QImage& s) { return brightest(s, logoArea) > 120; }))
        << "the overlay goes";
    EXPECT_EQ(panel.requests("/player_api.php", "get_live_categories").size(), 1u);

    // Two back requests in a row end the program with status 0.
    xKey("XF86Back");
    xKey("XF86Back");
    ASSERT_TRUE(program.process().waitForFinished(10000)) << "the program ends";
    EXPECT_EQ(program.process().exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(program.process().exitCode(), 0);
    EXPECT_FALSE(program.log().contains("secret")) << "no password in the log";
}

// The support row hands the mail address to the desktop's launcher
// (xdg-open); without one on the path, the address goes to the clipboard.
class SupportMail : public HomeJourney, public ::testing::WithParamInterface<bool> {};

TEST_P(SupportMail, GoesToTheDesktopLauncherOrTheClipboard) {
    const bool launcher = GetParam();
    QTemporaryDir bin;
    const QString asked = bin.filePath("asked.txt");
    QProcessEnvironment env;
    if (launcher) {
        QFile script(bin.filePath("xdg-open"));
        ASSERT_TRUE(script.open(QIODevice::WriteOnly));
        // Written aside, then renamed: the test sees the record whole or not at all.
        script.write(QStringLiteral("#!/bin/sh\nprintf '%s' \"$1\" > '%1.part' && mv '%1.part' '%1'\n")
                         .arg(asked)
                         .toUtf8());
        script.close();
        script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        env.insert("PATH", bin.path() + ":" + qEnvironmentVariable("PATH"));
    }
    ASSERT_FALSE(startAtHome(env).isNull());
    QGuiApplication::clipboard()->setText("before");
    openSettings();
    for (int i = 0; i < 4; ++i) xKey("Down");  // close, language, cache, support
    xKey("Return");
    const QString address = QString::fromLatin1(operatorSettings::supportEmail);
    if (launcher) {
        ASSERT_TRUE(waitUntil([&] { return QFile::exists(asked); })) << "xdg-open was started";
        QFile file(asked);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        EXPECT_EQ(file.readAll(), "mailto:" + address.toUtf8() +
                                      "?subject=Tavrin%20IPTV%20Player%20Support");
        EXPECT_EQ(QGuiApplication::clipboard()->text(), "before");
    } else {
        EXPECT_TRUE(waitUntil([&] { return QGuiApplication::clipboard()->text() == address; }))
            << "the address is on the clipboard";
    }
    keep(tavrin::testing::screenShot(),
         launcher ? "support_mail_launched" : "support_mail_copied");
    EXPECT_EQ(program.closeAndWait(), 0);
}

INSTANTIATE_TEST_SUITE_P(Home, SupportMail, ::testing::Bool(),
                         [](const auto& info) { return info.param ? "Launcher" : "NoLauncher"; });
