#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonObject>

#include "tests/support/journey/catalogue_journey.h"
#include "tests/support/journey/kept_shots.h"
#include "tests/support/run_task.h"
#include "tests/support/x_input.h"

namespace {

using kit::testing::waitUntil;
using tavrin::testing::CatalogueJourney;
using tavrin::testing::keep;
using tavrin::testing::screenShot;
using tavrin::testing::settledScreen;
using tavrin::testing::xKey;

// Where the browsers and the details pages put things, in shares of the
// screen.
//
// A browser row with the focus: the cyan bar at its left edge, where the
// home screen shows nothing cyan, and the cyan border around it.
bool rowFocused(const QImage& s) {
    return CatalogueJourney::cyanPixels(s, CatalogueJourney::share(0, 0.08, 0.025, 0.6)) > 60 &&
           CatalogueJourney::cyanPixels(s, CatalogueJourney::share(0.03, 0.08, 0.3, 0.5)) > 400;
}
QRect grid() { return CatalogueJourney::share(0.35, 0.1, 0.65, 0.9); }
QRect detailsPoster() { return CatalogueJourney::share(0, 0.1, 0.3, 0.5); }
QRect titleRowEnd() { return CatalogueJourney::share(0.8, 0.08, 0.2, 0.18); }

// The top edge of the focused row's border.
int focusedRowTop(const QImage& s) {
    const QRect column = CatalogueJourney::share(0.03, 0.06, 0.27, 0.54);
    for (int y = column.top(); y <= column.bottom(); ++y) {
        if (CatalogueJourney::cyanPixels(s, QRect(column.left(), y, column.width(), 1)) > 100)
            return y;
    }
    return -1;
}

class DetailsJourney : public CatalogueJourney {
protected:
    // What the screen showed when the journey went wrong.
    void TearDown() override {
        if (HasFailure()) keep(screenShot(), "failure");
    }

    // The browser at its "all" row (the third), its first card focused.
    void openFirstCardOfAll(const std::string& firstId) {
        const auto opened = settledScreen(rowFocused);
        ASSERT_TRUE(opened) << "the browser opens with its first row focused";
        firstRowTop = focusedRowTop(*opened);
        press({"Down", "Down", "Return"});
        ASSERT_TRUE(showsPicture(firstId, grid(), 2000)) << "the grid lists the catalogue";
        press({"Right"});
        ASSERT_TRUE(settledScreen([](const QImage& s) { return cyanPixels(s, grid()) > 200; }))
            << "the first card takes the focus";
        press({"Return"});
    }
    // Where the browser's first row lies, once seen.
    int firstRowTop = -1;

    // The list of the preference key that starts so (its playlist's id follows).
    QStringList stored(const QString& prefix) const {
        const QJsonObject prefs = program.preferences();
        for (const QString& key : prefs.keys()) {
            if (key.startsWith(prefix)) return prefs.value(key).toVariant().toStringList();
        }
        return {};
    }
};

}  // namespace

TEST_F(DetailsJourney, MovieAndSeriesFromTheBrowsers) {
    ASSERT_NO_FATAL_FAILURE(startAndSync());
    const std::string movie = catalogue.movies().front().id;
    const std::string series = catalogue.series().front().id;

    // The movie browser: from Sync down to Series, left to Movies.
    press({"Down", "Left", "Return"});
    ASSERT_TRUE(program.waitForLog("[router] push /movies_dashboard"));
    ASSERT_NO_FATAL_FAILURE(openFirstCardOfAll(movie));
    ASSERT_TRUE(waitForApi("get_vod_info", "vod_id", movie));
    auto details = showsPicture(movie, detailsPoster(), 2000);
    ASSERT_TRUE(details) << "the movie's details page";
    keep(*details, "movie_details");

    // The heart at the title's end, then Play below the details.
    press({"Left"});
    ASSERT_TRUE(settledScreen([](const QImage& s) { return cyanPixels(s, titleRowEnd()) > 100; }))
        << "the heart takes the focus";
    press({"Return"});
    ASSERT_TRUE(waitUntil([&] {
        return stored("favorite_vod_ids_").contains(QString::fromStdString(movie));
    })) << "the favourite is stored";
    const auto favourite = settledScreen([](const QImage& s) {
        return cyanPixels(s, titleRowEnd()) > 300;
    });
    ASSERT_TRUE(favourite) << "the heart fills";
    keep(*favourite, "movie_details_favourite");
    press({"Down", "Left", "Return"});
    ASSERT_TRUE(waitForRequest("/movie/viewer/s3cret/" + movie + ".mp4")) << "Play opens the movie";
    ASSERT_TRUE(showsMovie()) << "the movie plays";
    keep(screenShot(), "movie_playing");
    ASSERT_TRUE(focusProgramWindow());

    // Back to the details, back to the browser.
    press({"XF86Back"});
    ASSERT_TRUE(showsPicture(movie, detailsPoster(), 2000));
    press({"XF86Back"});
    ASSERT_TRUE(showsPicture(movie, grid(), 2000));
    // Opened again, the browser shows its first row, the favourites: the
    // movie alone.
    press({"XF86Back", "Return"});
    const std::string other = catalogue.movies()[1].id;
    const auto favourites = settledScreen([&](const QImage& s) {
        return rowFocused(s) && focusedRowTop(s) == firstRowTop &&
               picturePixels(s, grid(), catalogue.imageHue(movie)) > 2000 &&
               picturePixels(s, grid(), catalogue.imageHue(other)) == 0;
    });
    ASSERT_TRUE(favourites) << "the favourites show the movie alone";
    keep(*favourites, "movie_favourites");

    // The series browser: back home, right to Series.
    press({"XF86Back", "Right", "Return"});
    ASSERT_TRUE(program.waitForLog("[router] push /series_dashboard"));
    ASSERT_NO_FATAL_FAILURE(openFirstCardOfAll(series));
    ASSERT_TRUE(waitForApi("get_series_info", "series_id", series));
    details = showsPicture(series, detailsPoster(), 2000);
    ASSERT_TRUE(details) << "the series' details page";
    keep(*details, "series_details");
    // The heart, down to the first episode's play icon, left to the last
    // season's chip; its second episode.
    press({"Left", "Down", "Left", "Return", "Down", "Down", "Return"});
    ASSERT_TRUE(waitForRequest(episodePath("90202"))) << "the second episode of season 2 opens";
    ASSERT_TRUE(showsEpisode(2));
    ASSERT_TRUE(focusProgramWindow());
    keep(screenShot(), "episode_2_playing");

    // Next Episode: Play/Pause, the seek bar, the lock, then right.
    ASSERT_NO_FATAL_FAILURE(wakePlayerControls());
    press({"Down", "Down", "Right"});
    ASSERT_TRUE(settledScreen([](const QImage& s) {
        return cyanPixels(s, share(0.7, 0.85, 0.3, 0.15)) > 100;
    })) << "Next Episode takes the focus";
    press({"Return"});
    ASSERT_TRUE(waitForRequest(episodePath("90203"))) << "the season's third episode opens";
    ASSERT_TRUE(showsEpisode(3));
    ASSERT_TRUE(focusProgramWindow());
    keep(screenShot(), "episode_3_playing");
    EXPECT_TRUE(panel.requests(episodePath("90201")).empty());
    EXPECT_TRUE(panel.requests(episodePath("90101")).empty());

    // Back on the details page, season 2 still chosen.
    press({"XF86Back"});
    details = showsPicture(series, detailsPoster(), 2000);
    ASSERT_TRUE(details);
    keep(*details, "series_details_season_2");
    EXPECT_EQ(program.closeAndWait(), 0);
}
