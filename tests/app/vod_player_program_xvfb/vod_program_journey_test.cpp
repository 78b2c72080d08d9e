#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <optional>
#include <string>

#include "tests/support/fake_catalogue.h"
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
using tavrin::testing::colourDistance;
using tavrin::testing::FakeCatalogue;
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

const QColor cyan(0, 255, 255);
// The timecoded movie's background.
const QColor movieBackground(0x22, 0x30, 0x50);

// The seconds of the program's "seek to <s> s" lines, in order.
std::vector<int> seeksIn(const QByteArray& log) {
    std::vector<int> seconds;
    static const QRegularExpression line(QStringLiteral("\\[player\\] seek to (\\d+) s"));
    auto it = line.globalMatch(QString::fromUtf8(log));
    while (it.hasNext()) seconds.push_back(it.next().captured(1).toInt());
    return seconds;
}

// The staged program over the fake catalogue, whose movies play the
// timecoded movie; positions are those of the program's 1280 x 720 window.
class VodProgramJourney : public ::testing::Test {
protected:
    void SetUp() override {
        TAVRIN_REQUIRE_X_DISPLAY();
        catalogue.emplace(panel);
        catalogue->serveVodMedia(panel);
        program.storeXtreamPlaylist("Journey", panel.url(), FakeCatalogue::kUsername,
                                    FakeCatalogue::kPassword);
    }

    QPoint at(int x, int y) const { return origin + QPoint(x, y); }
    QRect area(int x, int y, int width, int height) const {
        return QRect(at(x, y), QSize(width, height));
    }
    // The movie fills the window; without the control layer's gradients
    // its background shows at the top and at the foot.
    bool movieBare(const QImage& shot) const {
        return colourDistance(shot.pixelColor(at(100, 300)), background) <= 30 &&
               colourDistance(shot.pixelColor(at(100, 690)), background) <= 30;
    }
    bool layerShown(const QImage& shot) const {
        return colourDistance(shot.pixelColor(at(100, 300)), background) <= 30 &&
               colourDistance(shot.pixelColor(at(100, 690)), background) > 30;
    }
    // The share of the seek bar's track (x 103 to 1178 along y 623) that is
    // filled, the focus elsewhere.
    double seekBarFilled(const QImage& shot) const {
        const QRect track = area(103, 623, 1075, 2);
        return double(pixelsNear(shot, track, cyan, 50)) / double(track.width() * track.height());
    }
    std::optional<int> second(const QImage& shot) const {
        if (!movieBare(shot)) return std::nullopt;
        return tavrin::testing::burnedInSecond(shot.copy(area(0, 0, 1280, 720)));
    }
    bool showsSecond(int wanted) {
        return waitUntil([&] { return second(screenShot()) == wanted; }, 15000);
    }
    // A requests count of one file of the panel.
    std::size_t requestsTo(const QString& url) const {
        return panel.requests(url.mid(panel.url().size()).toStdString()).size();
    }

    // From the home screen: the browser `tilesRight` tiles along, its "All"
    // row and its first card, whose details page opens with the request
    // `infoAction`. `name` names the steps' screenshots on a failure.
    void openFirstCardOfAll(int tilesRight, const QByteArray& route, const char* listAction,
                            const char* infoAction, const QString& name) {
        ASSERT_NO_FATAL_FAILURE(startOnHome(program, origin));
        for (int i = 0; i < tilesRight; ++i) xKey("Right");
        xKey("Return");
        ASSERT_TRUE(program.waitForLog("[router] push " + route)) << shown(name);
        ASSERT_TRUE(settledScreen([&](const QImage& s) {
            return pixelsNear(s, area(100, 82, 300, 5), cyan, 40) > 200;
        })) << shown(name + "_first_row");
        xKey("Down");
        xKey("Down");
        ASSERT_TRUE(settledScreen([&](const QImage& s) {
            return pixelsNear(s, area(100, 202, 300, 5), cyan, 40) > 200;
        })) << shown(name + "_all_row");
        xKey("Return");
        // The focused card's frame, along its top edge.
        const QRect firstCard = area(440, 60, 200, 12);
        ASSERT_TRUE(waitUntil([&] { return !panel.requests("/player_api.php", listAction).empty(); }));
        // Right reaches the grid only once its cards are there: the first
        // card's white name, low on the card.
        ASSERT_TRUE(settledScreen([&](const QImage& s) {
            return pixelsNear(s, area(437, 335, 200, 25), Qt::white, 60) > 30;
        })) << shown(name + "_grid");
        xKey("Right");
        ASSERT_TRUE(settledScreen([&](const QImage& s) { return pixelsNear(s, firstCard, cyan, 40) > 200; }))
            << shown(name + "_first_card");
        xKey("Return");
        ASSERT_TRUE(waitUntil([&] { return !panel.requests("/player_api.php", infoAction).empty(); }))
            << shown(name + "_details");
    }

    // What the playing media shows below its timecode band.
    QColor background = movieBackground;
    FakePanel panel;
    std::optional<FakeCatalogue> catalogue;
    StagedProgram program;
    QPoint origin;
};

}  // namespace

TEST_F(VodProgramJourney, ScrubClickAndBackToTheDetails) {
    // Movies, "All", the first card, its details.
    ASSERT_NO_FATAL_FAILURE(openFirstCardOfAll(1, "/movies_dashboard", "get_vod_streams", "get_vod_info", "movies"));
    // The page takes the focus; Down reaches Back, then Play.
    const QRect playButton = area(265, 332, 100, 50);
    ASSERT_TRUE(settledScreen([](const QImage&) { return true; }));
    xKey("Down");
    xKey("Down");
    const auto details = settledScreen([&](const QImage& s) { return pixelsNear(s, playButton, cyan, 40) > 2000; });
    ASSERT_TRUE(details) << shown("details_play");
    keep(*details, "details_play_focused");

    // The movie plays; paused, its picture stays on one frame.
    const FakeCatalogue::Item& film = catalogue->movies().front();
    const QString movieUrl = catalogue->movieUrl(panel, film);
    xKey("Return");
    ASSERT_TRUE(waitUntil([&] { return requestsTo(movieUrl) > 0; })) << shown("movie_requested");
    ASSERT_TRUE(waitUntil([&] { return second(screenShot()).value_or(0) >= 1; }, 20000)) << shown("movie_plays");
    xKey("Down");
    ASSERT_TRUE(settledScreen([&](const QImage& s) { return layerShown(s); })) << shown("layer_shows");
    keep(screenShot(), "movie_controls");
    xKey("Return");
    std::optional<int> start;
    ASSERT_TRUE(waitUntil([&] {
        start = second(screenShot());
        return start.has_value();
    }, 15000)) << shown("paused");
    EXPECT_EQ(second(screenShot()), start) << "paused";

    // Right held for 3 s on the seek bar: one seek, at the release.
    xKey("Down");
    ASSERT_TRUE(settledScreen([&](const QImage& s) { return layerShown(s); })) << shown("layer_again");
    xKey("Down");
    ASSERT_TRUE(settledScreen([&](const QImage& s) { return layerShown(s); }));
    keep(screenShot(), "seek_bar_focused");
    const std::size_t seeksBefore = seeksIn(program.log()).size();
    QElapsedTimer held;
    ASSERT_TRUE(tavrin::testing::xKeyDown("Right"));
    held.start();
    ASSERT_TRUE(waitUntil([&] { return held.elapsed() >= 3000; }));
    ASSERT_TRUE(tavrin::testing::xKeyUp("Right"));
    const qint64 heldMs = held.elapsed();
    ASSERT_TRUE(waitUntil([&] { return seeksIn(program.log()).size() > seeksBefore; })) << shown("scrub_seek");
    // Let the layer go: no second seek comes after the release.
    ASSERT_TRUE(waitUntil([&] { return movieBare(screenShot()); }, 15000)) << shown("scrub_layer_hides");
    std::vector<int> seeks = seeksIn(program.log());
    ASSERT_EQ(seeks.size(), seeksBefore + 1) << "exactly one seek";
    const int target = seeks.back();
    // The steps: 10 s at least 90 ms apart for 2 s (the first at the press),
    // then 30 s; a step at least every 150 ms once the repeat has begun.
    const int fastest = std::min(tavrin::testing::kMovieSeconds,
                                 *start + 10 * (2000 / 90 + 1) + 30 * int((heldMs - 2000) / 90 + 2));
    const int slowest = *start + 10 * (1 + (2000 - 250) / 150) + 30 * int((heldMs - 2000) / 150 - 1);
    EXPECT_GE(target, slowest) << "held " << heldMs << " ms from " << *start;
    EXPECT_LE(target, fastest) << "held " << heldMs << " ms from " << *start;
    EXPECT_EQ((target - *start) % 10, 0) << "whole steps";
    ASSERT_TRUE(showsSecond(target)) << shown("scrub_target");
    keep(screenShot(), "after_scrub");

    // A click halfway along the seek bar (its track runs from x 103 to 1178
    // along y 620) seeks to the middle of the ten minutes.
    xKey("Down");
    ASSERT_TRUE(settledScreen([&](const QImage& s) { return layerShown(s); })) << shown("layer_for_click");
    ASSERT_TRUE(tavrin::testing::xClick(at(640, 620), 1));
    ASSERT_TRUE(waitUntil([&] { return seeksIn(program.log()).size() == seeksBefore + 2; })) << shown("click_seek");
    const int clicked = seeksIn(program.log()).back();
    EXPECT_NEAR(clicked, tavrin::testing::kMovieSeconds / 2, 10);
    ASSERT_TRUE(showsSecond(clicked)) << shown("click_target");
    keep(screenShot(), "after_click");

    // Back: the details page again.
    const QRect poster = area(45, 100, 180, 280);
    xKey("XF86Back");
    ASSERT_TRUE(settledScreen([&](const QImage& s) {
        return s.copy(poster) == details->copy(poster);
    })) << shown("back_to_details");

    // The movie in the recents and the history.
    const auto stored = [&](const QString& prefix) -> QJsonValue {
        const QJsonObject prefs = program.preferences();
        for (auto it = prefs.begin(); it != prefs.end(); ++it) {
            if (it.key().startsWith(prefix)) return it.value();
        }
        return QJsonValue();
    };
    EXPECT_EQ(stored("recents_movie_").toArray(), QJsonArray{QString::fromStdString(film.id)});
    const QJsonArray history =
        QJsonDocument::fromJson(stored("user_watch_history").toString().toUtf8()).array();
    ASSERT_EQ(history.size(), 1);
    EXPECT_EQ(history[0]["id"].toString(), QString::fromStdString(film.id));
    EXPECT_EQ(history[0]["name"].toString(), QString::fromStdString(film.name));
    EXPECT_EQ(history[0]["streamType"].toString(), "movie");
    EXPECT_FALSE(program.log().contains(FakeCatalogue::kPassword.toUtf8())) << "no password in the log";
    EXPECT_EQ(program.closeAndWait(), 0);
}

TEST_F(VodProgramJourney, NextEpisodeAndBackToTheSeries) {
    // The first season of series 801 plays the timecoded episodes.
    const std::vector<std::string> season = {"90101", "90102", "90103"};
    for (int n = 1; n <= 3; ++n) {
        panel.serveFile("/series/" + FakeCatalogue::kUsername.toStdString() + "/" +
                            FakeCatalogue::kPassword.toStdString() + "/" + season[n - 1] + ".mp4",
                        tavrin::testing::timecodedEpisode(n), "video/mp4");
    }
    const auto playsEpisode = [&](int n) {
        return waitUntil([&] {
            return colourDistance(screenShot().pixelColor(at(300, 400)),
                                  tavrin::testing::episodeLook(n).colour) <= 40;
        }, 20000);
    };
    // Series, "All", the first card: its details.
    ASSERT_NO_FATAL_FAILURE(openFirstCardOfAll(2, "/series_dashboard", "get_series", "get_series_info", "series"));
    // Down: Back, the first season, the first episode's play button.
    const QRect firstEpisodePlay = area(1175, 555, 50, 50);
    ASSERT_TRUE(settledScreen([](const QImage&) { return true; }));
    for (int i = 0; i < 3; ++i) xKey("Down");
    const auto details = settledScreen([&](const QImage& s) {
        return pixelsNear(s, firstEpisodePlay, cyan, 40) > 600 &&
               pixelsNear(s, area(1175, 620, 50, 50), cyan, 40) < 600;
    });
    ASSERT_TRUE(details) << shown("first_episode");
    keep(*details, "series_first_episode");

    xKey("Return");
    ASSERT_TRUE(playsEpisode(1)) << shown("episode_1");
    // From Play/Pause: the seek bar, Lock, then Next Episode beside it. The
    // episode's timecode runs to the millisecond, so the screen never settles
    // while it plays: waiting for that let the layer hide and the episode end.
    xKey("Down");
    ASSERT_TRUE(waitForScreen([&](const QImage& s) {
        return colourDistance(s.pixelColor(at(100, 690)), tavrin::testing::episodeLook(1).colour) > 40;
    })) << shown("episode_layer");
    for (const char* key : {"Down", "Down", "Right"}) xKey(key);
    const auto nextFocused = waitForScreen([&](const QImage& s) {
        return pixelsNear(s, area(1080, 645, 175, 60), cyan, 40) > 150 &&
               pixelsNear(s, area(25, 640, 65, 65), cyan, 40) < 150;
    });
    ASSERT_TRUE(nextFocused) << shown("next_episode_focused");
    keep(*nextFocused, "next_episode_focused");
    xKey("Return");
    ASSERT_TRUE(playsEpisode(2)) << shown("episode_2");
    keep(screenShot(), "second_episode");

    // Back: the series' details, the page below the first player.
    const QRect poster = area(45, 100, 180, 280);
    xKey("XF86Back");
    ASSERT_TRUE(settledScreen([&](const QImage& s) {
        return s.copy(poster) == details->copy(poster);
    })) << shown("back_to_series");

    const auto stored = [&](const QString& prefix) -> QJsonValue {
        const QJsonObject prefs = program.preferences();
        for (auto it = prefs.begin(); it != prefs.end(); ++it) {
            if (it.key().startsWith(prefix)) return it.value();
        }
        return QJsonValue();
    };
    EXPECT_EQ(stored("recents_series_").toArray(), QJsonArray{QStringLiteral("801")});
    const QJsonArray history =
        QJsonDocument::fromJson(stored("user_watch_history").toString().toUtf8()).array();
    ASSERT_EQ(history.size(), 2);
    EXPECT_EQ(history[0]["id"].toString(), "90102") << "newest first";
    EXPECT_EQ(history[1]["id"].toString(), "90101");
    EXPECT_EQ(history[0]["streamType"].toString(), "series");
    EXPECT_EQ(program.closeAndWait(), 0);
}

TEST_F(VodProgramJourney, AtTheEndTheMovieStaysAndPlaysAgainFromASeekOrFromTheStart) {
    // A movie of 20 s: the first timecoded episode.
    const FakeCatalogue::Item& film = catalogue->movies().front();
    const QString movieUrl = catalogue->movieUrl(panel, film);
    panel.serveFile(movieUrl.mid(panel.url().size()).toStdString(),
                    tavrin::testing::timecodedEpisode(1), "video/mp4");
    background = tavrin::testing::episodeLook(1).colour;
    constexpr int lastSecond = tavrin::testing::kEpisodeSeconds - 1;

    ASSERT_NO_FATAL_FAILURE(openFirstCardOfAll(1, "/movies_dashboard", "get_vod_streams", "get_vod_info", "movies"));
    const QRect playButton = area(265, 332, 100, 50);
    ASSERT_TRUE(settledScreen([](const QImage&) { return true; }));
    xKey("Down");
    xKey("Down");
    ASSERT_TRUE(settledScreen([&](const QImage& s) { return pixelsNear(s, playButton, cyan, 40) > 2000; }))
        << shown("end_details_play");
    xKey("Return");
    ASSERT_TRUE(waitUntil([&] { return requestsTo(movieUrl) > 0; })) << shown("end_movie_requested");
    ASSERT_TRUE(waitUntil([&] { return second(screenShot()).value_or(0) >= 1; }, 20000)) << shown("end_movie_plays");

    // At the end: the controls show the seek bar at its end, Play/Pause focused.
    const auto ended = [&](const QString& step) {
        ASSERT_TRUE(waitUntil([&] { return second(screenShot()) == lastSecond; }, 40000)) << shown(step + "_last_second");
        xKey("Down");
        const auto shot = settledScreen([&](const QImage& s) { return layerShown(s) && seekBarFilled(s) > 0.97; });
        ASSERT_TRUE(shot) << shown(step + "_seek_bar_at_end") << " filled " << seekBarFilled(screenShot());
        keep(*shot, "movie_" + step);
    };
    ASSERT_NO_FATAL_FAILURE(ended("ended"));
    // The last picture stays once the controls have gone.
    ASSERT_TRUE(showsSecond(lastSecond)) << shown("end_last_picture");
    keep(screenShot(), "movie_ended_picture");

    // A seek from the end plays from there: Left on the seek bar, 10 s back.
    const std::size_t seeksBefore = seeksIn(program.log()).size();
    xKey("Down");
    ASSERT_TRUE(settledScreen([&](const QImage& s) { return layerShown(s); })) << shown("end_layer_for_seek");
    xKey("Down");
    xKey("Left");
    ASSERT_TRUE(waitUntil([&] { return seeksIn(program.log()).size() == seeksBefore + 1; })) << shown("end_seek");
    EXPECT_EQ(seeksIn(program.log()).back(), lastSecond + 1 - 10);
    std::optional<int> from;
    ASSERT_TRUE(waitUntil([&] {
        from = second(screenShot());
        return from.has_value();
    }, 15000)) << shown("end_after_seek");
    EXPECT_GE(*from, lastSecond + 1 - 10);
    EXPECT_LT(*from, lastSecond);
    ASSERT_TRUE(waitUntil([&] { return second(screenShot()).value_or(0) > *from; }, 15000)) << shown("end_seek_plays");

    // At the end again, Play starts it from the start.
    ASSERT_NO_FATAL_FAILURE(ended("ended_again"));
    xKey("Return");
    std::optional<int> restarted;
    ASSERT_TRUE(waitUntil([&] {
        restarted = second(screenShot());
        return restarted.has_value() && *restarted < lastSecond;
    }, 15000)) << shown("end_play_again");
    EXPECT_LE(*restarted, 8) << "from the start";
    ASSERT_TRUE(waitUntil([&] { return second(screenShot()).value_or(0) > *restarted; }, 15000))
        << shown("end_plays_again");
    keep(screenShot(), "movie_plays_again");
    EXPECT_EQ(program.closeAndWait(), 0);
}
