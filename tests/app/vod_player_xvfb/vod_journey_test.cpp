/*
 * Drives the video-on-demand player on a real X display with synthesized keys and pointer clicks.
 * A movie is scrubbed by holding Right, then seeked by a click, and a series is then opened and
 * advanced to its next episode. The VodJourney fixture builds on BrowseFixture: it saves a
 * catalogue playlist and serves fake media. Its helpers read the top router page as the player,
 * grab the whole screen, and crop the video's picture box once the controls have hidden. On-screen
 * state is proved by reading the second shown in that crop and by sampling a colour. The test ends
 * by reading the preference file for recents and watch history.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QScreen>
#include <QTest>
#include <vector>

#include "app/screens/vod_player/seek_bar.h"
#include "app/screens/vod_player/seek_scrubber.h"
#include "app/screens/vod_player/vod_video_player_screen.h"
#include "tests/support/run_task.h"
#include "kit/playback/player.h"
#include "kit/playback/video_view.h"
#include "kit/ui/focus.h"
#include "tests/support/app/browse_fixture.h"
#include "tests/support/test_media.h"
#include "tests/support/wrapped_run.h"
#include "tests/support/x_input.h"

using kit::testing::waitUntil;
using tavrin::testing::FakeCatalogue;
using vod_player::SeekScrubber;

namespace {

// Creates the folder first. A failed save records a fatal failure, which ends this helper but not
// the calling test.
void keep(const QImage& image, const QString& name) {
    QDir().mkpath(TAVRIN_SCREENSHOT_DIR);
    ASSERT_TRUE(image.save(QDir(TAVRIN_SCREENSHOT_DIR).filePath(name)));
}

class VodJourney : public BrowseFixture {
protected:
    // Skips before the base setup runs when there is no X display. The saved account is kept so
    // the last checks can build preference keys from its playlist id.
    void SetUp() override {
        TAVRIN_REQUIRE_X_DISPLAY();
        BrowseFixture::SetUp();
        account = saveCataloguePlaylist();
        catalogue->serveVodMedia(panel);
    }

    VodVideoPlayerScreen* player() const {
        // Null when the top page is not a player screen. This is the case after Back, and for a
        // moment after a push, which the waits that call it must allow for.
        return dynamic_cast<VodVideoPlayerScreen*>(router().topPage());
    }

    // The screen as the X server shows it.
    QImage screenShot() const {
        // Window id 0 grabs the whole root window. Converting to RGB32 gives every shot the same
        // pixel format for cropping, sampling and saving.
        return QGuiApplication::primaryScreen()->grabWindow(0).toImage().convertToFormat(
            QImage::Format_RGB32);
    }
    // The picture's box of the shot, once the control layer has gone.
    QImage picture() {
        // The controls would cover the picture, so the crop waits for them to hide. A timeout
        // after 8 s only records a failure, and the crop is still taken.
        EXPECT_TRUE(waitUntil([&] { return !player()->controlsVisible(); }, 8000));
        kit::playback::VideoView* view = player()->videoView();
        // pictureBox is in the view's own coordinates. Mapping its top-left to global coordinates
        // places the crop correctly on the full-screen grab.
        const QRect box(view->mapToGlobal(view->pictureBox().topLeft()), view->pictureBox().size());
        return screenShot().copy(box);
    }
    // Waits until the shown picture tells this second.
    bool showsSecond(int second) {
        // Each try grabs and crops a fresh shot, so the wait ends as soon as the decoded frame
        // shows this second, or fails after 10 s.
        return waitUntil([&] { return tavrin::testing::burnedInSecond(picture()) == second; },
                         10000);
    }
    // Shows the control layer, hidden after 3 s without a key, with the
    // focus on Play/Pause. From the hidden layer: a shown one may hide
    // between a look at it and the next key.
    void wakeControls() {
        // Starting from hidden controls makes sure this Down press is the one that shows them, and
        // not a focus move inside a layer about to vanish.
        ASSERT_TRUE(waitUntil([&] { return !player()->controlsVisible(); }, 8000));
        ASSERT_TRUE(tavrin::testing::xKey("Down"));
        ASSERT_TRUE(focusIs(kit::ui::findFocusStop(player(), "VodPlayPause")));
    }
    // Returns an empty object when the file cannot be opened. Malformed JSON also yields an empty
    // object, so the later lookups simply fail to match.
    QJsonObject preferenceFile() const {
        QFile file(prefsPath());
        if (!file.open(QIODevice::ReadOnly)) return {};
        return QJsonDocument::fromJson(file.readAll()).object();
    }

    // Set in SetUp. Its playlist id suffixes the preference keys checked at the end of the
    // journey.
    Account account;
};

}  // namespace

TEST_F(VodJourney, ScrubClickNextEpisodeAndBack) {
    open(QStringLiteral("/movies_dashboard"));
    ASSERT_TRUE(waitForRows());
    // Without a window manager the keyboard follows the pointer: it rests on
    // the window's left edge, where it marks nothing.
    ASSERT_TRUE(tavrin::testing::xMovePointer(window->mapToGlobal(QPoint(2, 360))));

    // Remembered so each Back can be checked to return to exactly this page.
    QWidget* below = router().topPage();
    // The first fake movie. Its id, name and image fill the player arguments, and its id is
    // expected later in recents and history.
    const FakeCatalogue::Item& film = catalogue->movies().front();

    // The movie, as its details screen opens it.
    router().pushPage(new VodVideoPlayerScreen(
        *container, {.id = QString::fromStdString(film.id),
                     .title = QString::fromStdString(film.name),
                     .containerExtension = QStringLiteral("mp4"),
                     .streamType = QStringLiteral("movie"),
                     .coverUrl = panel.url() + QString::fromStdString(film.image),
                     .episodes = std::nullopt,
                     .episodeIndex = std::nullopt,
                     .seriesId = std::nullopt}));
    VodVideoPlayerScreen* screen = player();
    ASSERT_TRUE(screen);
    // The first OpenGL view makes Qt create the window's native window again;
    // without a window manager nobody gives that one the focus.
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    // The player must open the address the catalogue derives for this film before the duration is
    // awaited.
    ASSERT_TRUE(waitUntil([&] { return screen->openedAddress() == catalogue->movieUrl(panel, film); }));
    // The duration only arrives once the media has loaded, hence the 15 s wait. Integer division
    // by 1000 drops the milliseconds before comparing.
    ASSERT_TRUE(waitUntil([&] {
        return screen->scrubber()->durationMs() / 1000 == tavrin::testing::kMovieSeconds;
    }, 15000));
    EXPECT_EQ(screen->durationText(), "10:00");

    // Paused, so the picture stays on the frame of each seek.
    wakeControls();
    // Return on Play/Pause pauses playback. The wait confirms playback has stopped before focus
    // moves on.
    ASSERT_TRUE(tavrin::testing::xKey("Return"));
    ASSERT_TRUE(waitUntil([&] { return !screen->isPlaying(); }));
    // Down from Play/Pause moves focus to the seek bar, where Right steps the scrubber.
    ASSERT_TRUE(tavrin::testing::xKey("Down"));
    ASSERT_TRUE(focusIs(screen->seekBar()));
    // The whole second the scrub starts from. Each expected step value is added to it.
    const int startSecond = int(screen->scrubber()->positionMs() / 1000);

    // Right held for 3 s: steps by the timeline, one seek at the release.
    struct Step {
        // Milliseconds since the first step.
        qint64 at;
        // Slider position in seconds right after this step.
        double value;
    };
    std::vector<Step> steps;
    std::vector<qint64> seeks;
    // Set at the first stepped signal, so every `at` value is relative to the first step and
    // steps[0].at is 0.
    qint64 began = 0;
    // The screen is the context object, so Qt drops both connections when the screen is deleted.
    QObject::connect(screen->scrubber(), &SeekScrubber::stepped, screen, [&] {
        const qint64 now = kit::productClock().nowMs();
        if (steps.empty()) began = now;
        steps.push_back({now - began, screen->scrubber()->sliderSeconds()});
    });
    QObject::connect(screen->scrubber(), &SeekScrubber::seekRequested, screen,
                     [&](qint64 ms) { seeks.push_back(ms); });
    ASSERT_TRUE(tavrin::testing::xKeyDown("Right"));
    // The hold lasts until 3 s after the first step, not after the key press, so the span of
    // recorded steps is fixed.
    ASSERT_TRUE(waitUntil([&] {
        return !steps.empty() && kit::productClock().nowMs() - began >= 3000;
    }));
    ASSERT_TRUE(tavrin::testing::xKeyUp("Right"));
    // The seek comes on release, so this waits for it instead of checking straight away.
    ASSERT_TRUE(waitUntil([&] { return !seeks.empty(); }));
    ASSERT_GE(steps.size(), 10u);
    double expected = startSecond;
    for (std::size_t i = 0; i < steps.size(); ++i) {
        // The first step and every step earlier than 2 s into the hold move 10 s; later steps move
        // 30 s. For example, from 100 s, steps at 0 ms, 1 s and 2.5 s give 110, 120 and 150.
        const int step = i == 0 || steps[i].at < 2000 ? 10 : 30;
        if (i > 0) {
            // Consecutive steps must be at least kMinStepGapMs apart, however fast the key
            // repeats.
            EXPECT_GE(steps[i].at - steps[i - 1].at, SeekScrubber::kMinStepGapMs) << i;
        }
        expected += step;
        // An exact double comparison works because every value is a whole number of seconds.
        EXPECT_EQ(steps[i].value, expected) << "step " << i << " at " << steps[i].at << " ms";
    }
    // Proves the hold reached the 30 s phase.
    EXPECT_GT(steps.back().at, 2000) << "30 s steps came";
    // One seek for the whole hold: the steps only move the slider.
    ASSERT_EQ(seeks.size(), 1u);
    // The seek carries the final slider second, converted to milliseconds.
    EXPECT_EQ(seeks[0], qint64(expected) * 1000);
    // Playback is paused, so the picture stays on the seeked frame.
    ASSERT_TRUE(showsSecond(int(expected)));
    keep(picture(), "after_scrub.png");

    // A click on the seek bar seeks there.
    wakeControls();
    vod_player::SeekBar* bar = screen->seekBar();
    // The spot is where 123.5 s lies on the bar, at half its height. valueAt maps that whole pixel
    // back to seconds, so the expected second is whatever the bar reports for the pixel, not a
    // fixed 123.
    const QPoint spot(int(bar->xOf(123.5)), bar->height() / 2);
    const int clicked = int(bar->valueAt(spot.x()));
    // Button 1 is the left mouse button.
    ASSERT_TRUE(tavrin::testing::xClick(bar->mapToGlobal(spot), 1));
    // The click adds a second seek to the vector, which is still connected from the scrub.
    ASSERT_TRUE(waitUntil([&] { return seeks.size() == 2; }));
    EXPECT_EQ(seeks[1], clicked * 1000LL);
    ASSERT_TRUE(showsSecond(clicked));
    keep(screenShot(), "movie_paused.png");

    // Back to the browser, then the first episode of a season.
    ASSERT_TRUE(tavrin::testing::xKey("XF86Back"));
    // Back pops the movie player, returning to the remembered browser page.
    ASSERT_TRUE(waitUntil([&] { return router().topPage() == below; }));
    QJsonArray season;
    // Builds the season the player receives: each entry takes its id from the fake catalogue's
    // episode ids, a title from Episode 1 onward, and mp4.
    for (int n = 1; n <= tavrin::testing::kEpisodeCount; ++n) {
        season.append(QJsonObject{{"id", QString::fromStdString(FakeCatalogue::episodeIds()[n - 1])},
                                  {"title", QStringLiteral("Episode %1").arg(n)},
                                  {"container_extension", "mp4"}});
    }
    const FakeCatalogue::Item& show = catalogue->series().front();
    // Opened as the first episode together with the whole season, so the player can step to the
    // next one.
    router().pushPage(new VodVideoPlayerScreen(
        *container, {.id = season[0].toObject().value("id").toString(),
                     .title = QStringLiteral("Episode 1"),
                     .containerExtension = QStringLiteral("mp4"),
                     .streamType = QStringLiteral("series"),
                     .coverUrl = std::nullopt,
                     .episodes = season,
                     .episodeIndex = 0,
                     .seriesId = QString::fromStdString(show.id)}));
    ASSERT_TRUE(waitUntil([&] {
        return player() && player()->openedAddress() == catalogue->episodeUrl(panel, 1);
    }));
    wakeControls();
    // From Play/Pause, two Downs and a Right are expected to reach the next-episode button. The
    // focus check below confirms it.
    for (const char* key : {"Down", "Down", "Right"}) {
        ASSERT_TRUE(tavrin::testing::xKey(key));
    }
    ASSERT_TRUE(focusIs(kit::ui::findFocusStop(player(), "VodNextEpisode")));
    ASSERT_TRUE(tavrin::testing::xKey("Return"));
    ASSERT_TRUE(waitUntil([&] {
        return player() && player()->openedAddress() == catalogue->episodeUrl(panel, 2);
    }));
    // The page count is the same as after the first episode's push, because the next episode
    // replaced the player page.
    EXPECT_EQ(router().pages().size(), 3) << "replaced, not pushed";
    // Each episode's media has its own colour. The second episode's colour is sampled to prove its
    // frames are on screen.
    const QColor second = tavrin::testing::episodeLook(2).colour;
    ASSERT_TRUE(waitUntil([&] {
        // The sample point is the middle column, three quarters of the way down the picture. The
        // wait allows 15 s for the new media to load.
        const QImage shot = picture();
        return !shot.isNull() &&
               tavrin::testing::nearColour(shot.pixelColor(shot.width() / 2, shot.height() * 3 / 4), second);
    }, 15000));
    keep(screenShot(), "second_episode.png");

    ASSERT_TRUE(tavrin::testing::xKey("XF86Back"));
    ASSERT_TRUE(waitUntil([&] { return router().topPage() == below; }));

    // What the three openings left in the preference file.
    const QString id = account.playlistId();
    // Three openings led here: the movie, episode 1, and episode 2 through next episode.
    const QJsonObject prefs = preferenceFile();
    // Recents hold one id per kind. For series that is the series id, not an episode id.
    EXPECT_EQ(prefs.value("recents_movie_" + id).toArray(), QJsonArray{QString::fromStdString(film.id)});
    EXPECT_EQ(prefs.value("recents_series_" + id).toArray(), QJsonArray{QString::fromStdString(show.id)});
    // The watch history is stored as a JSON string inside the preference object, so it is parsed a
    // second time.
    const QJsonArray history =
        QJsonDocument::fromJson(prefs.value("user_watch_history_" + id).toString().toUtf8()).array();
    ASSERT_EQ(history.size(), 3);
    QStringList ids;
    for (const QJsonValue& entry : history) ids << entry.toObject().value("id").toString();
    // One entry per opening. The film, opened first, comes last.
    EXPECT_EQ(ids, (QStringList{"9002", "9001", QString::fromStdString(film.id)})) << "newest first";
    EXPECT_EQ(history[2].toObject().value("streamType").toString(), "movie");
    EXPECT_EQ(history[0].toObject().value("streamType").toString(), "series");
}
