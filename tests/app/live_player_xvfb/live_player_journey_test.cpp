#include <gtest/gtest.h>

#include <QDateTime>
#include <QGuiApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <functional>
#include <vector>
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
        std::vector<int> ids;
        for (int id = 1; id <= kChannels; ++id) ids.push_back(id);
        listChannels(ids);
        panel.route("/player_api.php", FakePanel::kNoAction,
                    FakePanel::json(R"({"user_info":{"auth":1,"status":"Active"},"server_info":{}})"));
        panel.route("/player_api.php", "get_live_categories",
                    FakePanel::json(R"([{"category_id":"1","category_name":"Everything"}])"));
        for (const char* empty : {"get_vod_categories", "get_vod_streams", "get_series_categories",
                                  "get_series"}) {
            panel.route("/player_api.php", empty, FakePanel::json("[]"));
        }
        program.storeXtreamPlaylist("Journey", panel.url(), QString::fromStdString(kUser),
                                    QString::fromStdString(kPassword));
    }

    // The playlist's channels, "Channel <id>" in this order.
    void listChannels(const std::vector<int>& ids) {
        std::string streams = "[";
        for (const int id : ids) {
            if (streams.size() > 1) streams += ",";
            streams += R"({"stream_id":)" + std::to_string(id) + R"(,"name":"Channel )" +
                       std::to_string(id) + R"(","category_id":"1"})";
        }
        streams += "]";
        panel.route("/player_api.php", "get_live_streams", FakePanel::json(streams));
    }

    QString channelUrl(int id) const { return panel.liveUrl(kUser, kPassword, id); }
    std::string streamPath(int id) const {
        return channelUrl(id).mid(panel.url().size()).toStdString();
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
    // Over a black picture the layer shows by the top bar's white icons and name.
    bool layerShownOnBlack(const QImage& shot) const {
        return pixelsNear(shot, area(0, 0, 1280, 90), white, 60) > 100;
    }
    // Black but for the spinner in the middle: no picture and no controls.
    bool blackWithSpinner(const QImage& shot) const {
        const QRect window = area(0, 0, 1280, 720) & shot.rect();
        const QRect middle = area(600, 320, 80, 80);
        const auto lit = [&](const QRect& r) { return r.width() * r.height() - pixelsNear(shot, r, Qt::black, 24); };
        return lit(window) - lit(middle) < 20 && pixelsNear(shot, middle, cyan, 60) > 40;
    }
    // The bottom area: the programme panel and the Channels List control.
    QImage bottomArea(const QImage& shot) const { return shot.copy(area(0, 520, 1280, 200)); }
    // The panel's ring while the guide loads, where the bar's cyan part
    // (the programmes below have barely begun) does not reach.
    bool guideLoading(const QImage& shot) const {
        return pixelsNear(shot, area(600, 580, 80, 60), cyan, 60) > 0;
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

    // Lock (left of Settings, the last top-bar button); a key shows the
    // unlock button, which unlocks.
    ASSERT_NO_FATAL_FAILURE(wakeOnPlayPause(101));
    xKey("Up");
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
    ASSERT_NO_FATAL_FAILURE(wakeOnPlayPause(101));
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

TEST_F(LivePlayerJourney, TheGuideShowsNowAndNextWhenItArrivesWithTheControlsShown) {
    // Now and next for every channel, each answer held until the test lets
    // it go. The programmes are long, so the bar does not move meanwhile.
    const qint64 now = QDateTime::currentSecsSinceEpoch();
    const qint64 switchover = now + 100000;
    const auto programme = [](const std::string& title, qint64 start, qint64 stop) {
        return R"({"title":")" + title + R"(","start_timestamp":")" + std::to_string(start) +
               R"(","stop_timestamp":")" + std::to_string(stop) + R"("})";
    };
    panel.route("/player_api.php", "get_short_epg",
                FakePanel::json(R"({"epg_listings":[)" +
                                programme("Morning News", now - 3600, switchover) + "," +
                                programme("Weather Tonight", switchover, switchover + 3600) + "]}")
                    .heldBack());
    const auto guideAsked = [&](int streamId) {
        return waitUntil([&] {
            for (const auto& request : panel.requests("/player_api.php", "get_short_epg")) {
                if (request.param("stream_id") == std::to_string(streamId)) return true;
            }
            return false;
        });
    };
    // The guide's answer comes while the controls are shown, the focus on
    // `focusKey`'s target (a key also restarts their hide timer); the bottom
    // area must be as it is when the controls are shown again later. The
    // picture may outlast the controls shown at the opening: they are woken
    // from hidden once it plays.
    const auto answerWhileShown = [&](int streamId, const char* focusKey) {
        ASSERT_TRUE(guideAsked(streamId)) << shown(QStringLiteral("guide_asked_%1").arg(streamId));
        ASSERT_NO_FATAL_FAILURE(wakeOnPlayPause(streamId));
        xKey(focusKey);
        panel.release();
        const auto arrived = settledScreen([&](const QImage& s) {
            return playing(s, streamId) && layerShown(s) && !guideLoading(s);
        });
        ASSERT_TRUE(arrived) << shown(QStringLiteral("guide_arrives_%1").arg(streamId));
        keep(*arrived, QStringLiteral("live_guide_arrives_%1").arg(streamId));
        ASSERT_NO_FATAL_FAILURE(wakeOnPlayPause(streamId));
        const auto again = settledScreen([&](const QImage& s) {
            return playing(s, streamId) && layerShown(s) && !guideLoading(s);
        });
        ASSERT_TRUE(again) << shown(QStringLiteral("guide_shown_again_%1").arg(streamId));
        const QImage first = bottomArea(*arrived);
        const QImage later = bottomArea(*again);
        int differing = 0;
        for (int y = 0; y < first.height(); ++y) {
            for (int x = 0; x < first.width(); ++x) {
                if (colourDistance(first.pixelColor(x, y), later.pixelColor(x, y)) > 40) ++differing;
            }
        }
        EXPECT_LT(differing, 20) << "channel " << streamId << ": the rows as first shown differ";
    };

    // The first opening.
    openFirstChannel();
    if (HasFatalFailure()) return;
    ASSERT_NO_FATAL_FAILURE(answerWhileShown(1, "Up"));

    // A switch to a channel whose guide was not fetched yet.
    panel.hold();
    ASSERT_NO_FATAL_FAILURE(wakeOnPlayPause(1));
    xKey("Right");
    xKey("Return");
    ASSERT_NO_FATAL_FAILURE(answerWhileShown(2, "Left"));
    EXPECT_EQ(program.closeAndWait(), 0);
}

TEST_F(LivePlayerJourney, AChannelThatCannotPlayShowsBlackWithTheSpinnerAndTheControlsStillWork) {
    // Between two channels that play: one whose server answers, once let go,
    // with bytes that are no video, and one it does not know (404).
    constexpr int garbled = kChannels + 1;
    listChannels({1, garbled, FakePanel::kMissingStreamId});
    panel.route(streamPath(garbled), FakePanel::text("no video here", "video/mp2t").heldBack());
    const auto failures = [&] { return program.log().count("[mpv] playback failed"); };

    openFirstChannel();
    if (HasFatalFailure()) return;
    ASSERT_TRUE(waitForScreen([&](const QImage& s) { return playing(s, 1); })) << shown("first_frame");
    wakeOnPlayPause(1);
    xKey("Right");
    xKey("Return");
    // The old picture goes at once, while the new channel is not answered.
    ASSERT_TRUE(waitUntil([&] { return !panel.requests(streamPath(garbled)).empty(); }));
    const auto switched = waitForScreen([&](const QImage& s) {
        return pixelsNear(s, area(0, 100, 1280, 450), channelLook(1).colour, 40) == 0 && layerShownOnBlack(s);
    });
    ASSERT_TRUE(switched) << shown("old_picture_gone");
    keep(*switched, "live_switch_unanswered");
    const auto waiting = waitForScreen([&](const QImage& s) { return blackWithSpinner(s); });
    ASSERT_TRUE(waiting) << shown("unanswered_spinner");
    keep(*waiting, "live_unanswered_spinner");

    // Answered with no video: still black with the spinner, also once the
    // controls have been woken and have hidden again.
    panel.release();
    ASSERT_TRUE(waitUntil([&] { return failures() == 1; })) << shown("garbled_fails");
    const auto wakeAndHide = [&](const QString& step) {
        xKey("Return");
        ASSERT_TRUE(waitForScreen([&](const QImage& s) { return layerShownOnBlack(s); }))
            << shown(step + "_woken");
        const auto hidden = waitForScreen([&](const QImage& s) { return blackWithSpinner(s); });
        ASSERT_TRUE(hidden) << shown(step + "_spinner");
        keep(*hidden, "live_" + step);
    };
    ASSERT_NO_FATAL_FAILURE(wakeAndHide("garbled"));

    // Next works from there: the unknown channel, just the same.
    xKey("Return");
    ASSERT_TRUE(waitForScreen([&](const QImage& s) { return layerShownOnBlack(s); })) << shown("woken");
    xKey("Right");
    xKey("Return");
    ASSERT_TRUE(waitUntil([&] { return failures() == 2; })) << shown("missing_fails");
    ASSERT_NO_FATAL_FAILURE(wakeAndHide("missing"));

    // Back: Up to Settings, left three times.
    xKey("Return");
    ASSERT_TRUE(waitForScreen([&](const QImage& s) { return layerShownOnBlack(s); })) << shown("woken_for_back");
    for (const char* key : {"Up", "Left", "Left", "Left", "Return"}) xKey(key);
    const auto left = settledScreen([&](const QImage& s) {
        return pixelsNear(s, area(460, 100, 120, 100), white, 8) > 5000;
    });
    ASSERT_TRUE(left) << shown("back_in_browser");
    EXPECT_EQ(program.closeAndWait(), 0);
}
