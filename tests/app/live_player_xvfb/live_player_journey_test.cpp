#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <functional>
#include <optional>
#include <string>

#include "tests/support/fake_panel.h"
#include "tests/support/journey/kept_shots.h"
#include "tests/support/journey/program_home.h"
#include "tests/support/journey/staged_program.h"
#include "tests/support/run_task.h"
#include "tests/support/test_media.h"
#include "tests/support/wrapped_run.h"
#include "tests/support/x11/x11_window.h"
#include "tests/support/x_input.h"

namespace {

using kit::testing::waitUntil;
using tavrin::testing::channelLook;
using tavrin::testing::colourDistance;
using tavrin::testing::FakePanel;
using tavrin::testing::keep;
using tavrin::testing::pixelsNear;
using tavrin::testing::screenShot;
using tavrin::testing::settledScreen;
using tavrin::testing::waitForScreen;
using tavrin::testing::shown;
using tavrin::testing::startOnHome;
using tavrin::testing::StagedProgram;
using tavrin::testing::xKey;

const std::string kUser = "viewer";
const std::string kPassword = "Zap-Pa55w0rd";
constexpr int kChannels = 120;
const QColor cyan(0, 255, 255);
const QColor white(255, 255, 255);
// The settings dialog's background, nearly opaque over the picture.
const QColor settingsBackground(0x10, 0x14, 0x1D);

int brightness(const QColor& c) {
    return std::max({c.red(), c.green(), c.blue()});
}

// The staged program over an Xtream playlist of 120 live channels, each a
// stream of its own colour from the fake panel; positions are those of the
// program's 1280 x 720 window.
class LivePlayerJourney : public ::testing::Test {
protected:
    void SetUp() override {
        TAVRIN_REQUIRE_X_DISPLAY();
        panel.serveLiveChannels(kUser, kPassword, kChannels);
        std::string streams = "[";
        for (int id = 1; id <= kChannels; ++id) {
            if (id > 1) streams += ",";
            streams += R"({"stream_id":)" + std::to_string(id) + R"(,"name":"Channel )" +
                       std::to_string(id) + R"(","category_id":"1"})";
        }
        streams += "]";
        panel.route("/player_api.php", FakePanel::kNoAction,
                    FakePanel::json(R"({"user_info":{"auth":1,"status":"Active"},"server_info":{}})"));
        panel.route("/player_api.php", "get_live_categories",
                    FakePanel::json(R"([{"category_id":"1","category_name":"Everything"}])"));
        panel.route("/player_api.php", "get_live_streams", FakePanel::json(streams));
        for (const char* empty : {"get_vod_categories", "get_vod_streams", "get_series_categories",
                                  "get_series"}) {
            panel.route("/player_api.php", empty, FakePanel::json("[]"));
        }
        program.storeXtreamPlaylist("Journey", panel.url(), QString::fromStdString(kUser),
                                    QString::fromStdString(kPassword));
    }

    // A channel's address as the program keeps it: the mark in the password's place.
    QString storedChannelUrl(int id) const { return panel.liveUrl(kUser, "~password~", id); }

    // A point and an area of the window on the screen.
    QPoint at(int x, int y) const { return origin + QPoint(x, y); }
    QRect area(int x, int y, int width, int height) const {
        return QRect(at(x, y), QSize(width, height));
    }
    // The picture beside the controls, inside a 4:3 box too.
    QColor picture(const QImage& shot) const { return shot.pixelColor(at(300, 400)); }
    bool playing(const QImage& shot, int streamId) const {
        return colourDistance(picture(shot), channelLook(streamId).colour) <= 40;
    }
    // The top bar's gradient darkens the top of the picture.
    bool layerShown(const QImage& shot) const {
        return brightness(shot.pixelColor(at(640, 4))) + 60 < brightness(picture(shot));
    }
    bool settingsShown(const QImage& shot) const {
        // The header between the title and the close button.
        return pixelsNear(shot, area(580, 235, 200, 10), settingsBackground, 24) > 1800;
    }
    // The right end of the cyan part of a settings slider whose track runs
    // along the row `y`: where its thumb is.
    int sliderEnd(const QImage& shot, int y) const {
        int end = -1;
        for (int x = at(470, 0).x(); x < at(800, 0).x(); ++x) {
            if (colourDistance(shot.pixelColor(x, at(0, y).y()), cyan) <= 60) end = x;
        }
        return end;
    }

    // Lets the control layer hide, then wakes it with Select: the focus is
    // then on Play/Pause, whatever had it before.
    void wakeOnPlayPause(int streamId) {
        ASSERT_TRUE(waitForScreen([&](const QImage& s) { return playing(s, streamId) && !layerShown(s); }))
            << shown(QStringLiteral("layer_hides_%1").arg(streamId));
        xKey("Return");
        ASSERT_TRUE(waitForScreen([&](const QImage& s) { return layerShown(s); }))
            << shown(QStringLiteral("layer_shows_%1").arg(streamId));
    }

    // Home, then Live TV, "All Channels" and its first card.
    void openFirstChannel() {
        ASSERT_NO_FATAL_FAILURE(startOnHome(program, origin));
        xKey("Return");
        ASSERT_TRUE(program.waitForLog("[router] push /live_tv_dashboard"));
        // The first row (Favourites) takes the focus; two rows down, Select.
        // A focused row has a cyan frame; its top edge tells.
        const QRect allChannelsRow = area(100, 202, 300, 5);
        const QRect firstCard = area(445, 82, 160, 186);
        ASSERT_TRUE(settledScreen([&](const QImage& s) {
            return pixelsNear(s, area(100, 82, 300, 5), cyan, 40) > 200;
        })) << shown("browser_first_row");
        xKey("Down");
        xKey("Down");
        ASSERT_TRUE(settledScreen([&](const QImage& s) {
            return pixelsNear(s, allChannelsRow, cyan, 40) > 200;
        })) << shown("browser_all_channels_row");
        xKey("Return");
        const auto browser = settledScreen([&](const QImage& s) {
            return pixelsNear(s, allChannelsRow, cyan, 40) > 200 &&
                   pixelsNear(s, area(460, 100, 120, 100), white, 8) > 5000;
        });
        ASSERT_TRUE(browser) << shown("browser_all_channels");
        keep(*browser, "browser_all_channels");
        xKey("Right");
        ASSERT_TRUE(settledScreen([&](const QImage& s) {
            return pixelsNear(s, firstCard, cyan, 40) > 200;
        })) << shown("browser_first_card");
        xKey("Return");
        ASSERT_TRUE(program.waitForLog("[router] push /live_player")) << shown("player_opens");
    }

    // The first stored entry whose key starts so.
    QJsonValue stored(const QString& prefix) const {
        const QJsonObject prefs = program.preferences();
        for (auto it = prefs.begin(); it != prefs.end(); ++it) {
            if (it.key().startsWith(prefix)) return it.value();
        }
        return {};
    }

    FakePanel panel;
    StagedProgram program;
    QPoint origin;
};

}  // namespace

TEST_F(LivePlayerJourney, PlaysSwitchesChoosesSetsLocksAndLeavesWithKeysOnly) {
    openFirstChannel();
    if (HasFatalFailure()) return;

    // The first frame, then Next and Previous.
    const auto first = waitForScreen([&](const QImage& s) { return playing(s, 1); });
    ASSERT_TRUE(first) << shown("first_frame");
    keep(*first, "live_first_frame");
    wakeOnPlayPause(1);
    xKey("Right");
    xKey("Return");
    const auto next = waitForScreen([&](const QImage& s) { return playing(s, 2); });
    ASSERT_TRUE(next) << shown("next");
    keep(*next, "live_next");
    wakeOnPlayPause(2);
    xKey("Left");
    xKey("Return");
    ASSERT_TRUE(waitForScreen([&](const QImage& s) { return playing(s, 1); })) << shown("previous");

    // The overlay, 100 rows down: row 101.
    wakeOnPlayPause(1);
    xKey("Down");
    xKey("Return");
    ASSERT_TRUE(waitForScreen([&](const QImage& s) { return brightness(s.pixelColor(at(640, 120))) < 60; }))
        << shown("overlay_opens");
    for (int i = 0; i < 100; ++i) xKey("Down");
    // Row 101 is the focused one at the overlay's foot.
    const auto overlay = settledScreen([&](const QImage& s) {
        return pixelsNear(s, area(380, 570, 520, 40), QColor(0x10, 0x50, 0x55), 24) > 10000;
    });
    ASSERT_TRUE(overlay) << shown("overlay_row_101");
    keep(*overlay, "live_overlay_row_101");
    xKey("Return");
    const auto chosen = waitForScreen([&](const QImage& s) { return playing(s, 101); });
    ASSERT_TRUE(chosen) << shown("channel_101");
    keep(*chosen, "live_channel_101");

    // Settings: the volume two steps down, the picture in 4:3.
    wakeOnPlayPause(101);
    xKey("Up");
    xKey("Return");
    ASSERT_TRUE(settledScreen([&](const QImage& s) { return settingsShown(s); })) << shown("settings");
    xKey("Down");
    // The volume row's slider, along the row's middle.
    constexpr int volumeTrack = 392;
    const auto volumeBefore = settledScreen([&](const QImage& s) { return sliderEnd(s, volumeTrack) > 0; });
    ASSERT_TRUE(volumeBefore) << shown("volume_row");
    const int fullEnd = sliderEnd(*volumeBefore, volumeTrack);
    xKey("Left");
    xKey("Left");
    const auto volumeAfter = settledScreen([&](const QImage& s) {
        const int end = sliderEnd(s, volumeTrack);
        return end > 0 && end < fullEnd - 15;
    });
    ASSERT_TRUE(volumeAfter) << shown("volume_down") << " from " << fullEnd;
    keep(*volumeAfter, "live_settings_volume_90");
    xKey("Down");
    xKey("Right");
    xKey("Right");
    xKey("Return");
    ASSERT_TRUE(waitUntil([&] {
        return program.preferences().value("video_aspect_ratio").toString() == "4:3";
    })) << shown("format_stored");
    xKey("Escape");
    const auto boxed = waitForScreen([&](const QImage& s) {
        return !settingsShown(s) && playing(s, 101) && brightness(s.pixelColor(at(40, 400))) < 20;
    });
    ASSERT_TRUE(boxed) << shown("four_by_three");
    keep(*boxed, "live_four_by_three");

    // Lock (left of Settings, which has the focus again); a key shows the
    // unlock button, which unlocks.
    ASSERT_TRUE(waitForScreen([&](const QImage& s) { return layerShown(s); })) << shown("after_settings");
    xKey("Left");
    xKey("Return");
    ASSERT_TRUE(waitForScreen([&](const QImage& s) { return playing(s, 101) && !layerShown(s); }))
        << shown("locked");
    xKey("Down");
    const auto unlock = waitForScreen([&](const QImage& s) {
        return colourDistance(s.pixelColor(at(640, 360)), picture(s)) > 60 && !layerShown(s);
    });
    ASSERT_TRUE(unlock) << shown("unlock_button");
    keep(*unlock, "live_locked_unlock_button");
    xKey("Return");
    ASSERT_TRUE(waitForScreen([&](const QImage& s) { return layerShown(s); })) << shown("unlocked");

    // Back: from Play/Pause up to Lock, the last top-bar button, then left twice.
    xKey("Up");
    xKey("Left");
    xKey("Left");
    xKey("Return");
    const auto left = settledScreen([&](const QImage& s) {
        return pixelsNear(s, area(0, 0, 1270, 710), channelLook(101).colour, 30) < 2000 &&
               pixelsNear(s, area(460, 100, 120, 100), white, 8) > 5000;
    });
    ASSERT_TRUE(left) << shown("back_in_browser");
    keep(*left, "live_back_in_browser");

    // The first channel only, in the recents and the history.
    EXPECT_EQ(stored("recents_live_").toArray(), QJsonArray{storedChannelUrl(1)});
    const QJsonArray history =
        QJsonDocument::fromJson(stored("user_watch_history").toString().toUtf8()).array();
    ASSERT_EQ(history.size(), 1);
    EXPECT_EQ(history[0]["id"].toString(), storedChannelUrl(1));
    EXPECT_EQ(history[0]["name"].toString(), "Channel 1");
    EXPECT_EQ(history[0]["streamType"].toString(), "live");
    EXPECT_FALSE(program.log().contains(QByteArray::fromStdString(kPassword))) << "no password in the log";
    EXPECT_EQ(program.closeAndWait(), 0);
}
