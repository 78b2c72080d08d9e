#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include "tests/support/journey/catalogue_journey.h"
#include "tests/support/journey/kept_shots.h"
#include "tests/support/run_task.h"
#include "tests/support/test_media.h"
#include "tests/support/x_input.h"

namespace {

using kit::testing::waitUntil;
using tavrin::testing::CatalogueJourney;
using tavrin::testing::FakeCatalogue;
using tavrin::testing::keep;
using tavrin::testing::screenShot;
using tavrin::testing::settledScreen;
using tavrin::testing::xKey;

// The search field with the focus: its cyan border across the top.
bool fieldFocused(const QImage& s) {
    return CatalogueJourney::cyanPixels(s, CatalogueJourney::share(0.04, 0, 0.96, 0.12)) > 1000;
}
QRect results() { return CatalogueJourney::share(0, 0.12, 1, 0.8); }

// The home screen: its logo's cyan at the top left.
bool atHome(const QImage& s) {
    return CatalogueJourney::cyanPixels(s, CatalogueJourney::share(0, 0, 0.1, 0.14)) > 500;
}

// The first line, from the top, that shows a picture of this hue; -1 for none.
int pictureTop(const QImage& s, int hue) {
    const QRect list = CatalogueJourney::share(0, 0.1, 1, 0.9);
    for (int y = list.top(); y <= list.bottom(); ++y) {
        // Wider than a kind badge, which may share the hue.
        if (CatalogueJourney::picturePixels(s, QRect(list.left(), y, list.width(), 1), hue) > 80)
            return y;
    }
    return -1;
}

// Whether the row that shows a picture of this hue has the cyan focus border
// (just above the picture).
bool rowFocused(const QImage& s, int hue) {
    const int top = pictureTop(s, hue);
    if (top < 0) return false;
    const QRect band(0, top - 24, s.width(), 20);
    return CatalogueJourney::cyanPixels(s, band) > 400;
}

class SearchHistoryJourney : public CatalogueJourney {
protected:
    void SetUp() override {
        CatalogueJourney::SetUp();
        if (IsSkipped()) return;
        panel.serveLiveChannels(FakeCatalogue::kUsername.toStdString(),
                                FakeCatalogue::kPassword.toStdString(),
                                std::stoi(catalogue.channels().back().id));
    }

    // The history's rows lie at a fixed pitch below the first; the row
    // whose cyan border is topmost has the focus.
    int focusedRow(const QImage& s) const {
        const QRect list = share(0, 0.1, 1, 0.9);
        for (int y = list.top(); y <= list.bottom(); ++y) {
            if (cyanPixels(s, QRect(0, y, s.width(), 1)) > 400)
                return int(std::lround(double(y - firstBorder) / rowPitch));
        }
        return -1;
    }
    // Moves along the rows until the one at that place has the focus.
    void focusRow(int row) {
        auto s = settledScreen([&](const QImage& s) { return focusedRow(s) >= 0; });
        ASSERT_TRUE(s) << "the history with a row focused";
        int focused = focusedRow(*s);
        for (int step = 0; focused != row && step < 3; ++step) {
            press({focused < row ? "Down" : "Up"});
            const int from = focused;
            s = settledScreen([&](const QImage& s) {
                const int now = focusedRow(s);
                return now >= 0 && now != from;
            });
            ASSERT_TRUE(s) << "the focus moves on from row " << from;
            focused = focusedRow(*s);
        }
        ASSERT_EQ(focused, row);
    }
    int firstBorder = 0;
    double rowPitch = 1;

    // The history's key in the preference file: "user_watch_history_" and
    // the active playlist's id.
    QString historyKey() const {
        const QJsonObject prefs = program.preferences();
        const QString id = prefs.value("active_playlist_id").toString();
        return id.isEmpty() ? QString() : "user_watch_history_" + id;
    }

    // What the screen showed when the journey went wrong.
    void TearDown() override {
        if (HasFailure()) keep(screenShot(), "failure");
    }

    // From the field: the text replaced; the hits once the first one's
    // picture shows.
    std::optional<QImage> search(const QString& text, const std::string& firstHit) {
        EXPECT_TRUE(xKey("ctrl+a"));
        EXPECT_TRUE(tavrin::testing::xType(text));
        const int hue = catalogue.imageHue(firstHit);
        auto hits = settledScreen([&](const QImage& s) {
            return fieldFocused(s) && picturePixels(s, results(), hue) > 1000;
        });
        EXPECT_TRUE(hits) << "the hits of " << text.toStdString();
        return hits;
    }
    // The hit at that place of the list.
    void openHit(int index) {
        press({"Down"});
        for (int i = 0; i < index; ++i) press({"Down"});
        press({"Return"});
    }
    // Back from a player or page opened from the hit at that place, which
    // keeps the focus, up into the field.
    void backToField(int hit, bool live = false) {
        if (live) {
            ASSERT_NO_FATAL_FAILURE(leaveLivePlayer());
        } else {
            press({"XF86Back"});
        }
        ASSERT_TRUE(settledScreen([](const QImage& s) {
            return CatalogueJourney::cyanPixels(s, share(0.04, 0, 0.1, 0.12)) > 15;
        })) << "the search page again";
        for (int i = 0; i <= hit; ++i) press({"Up"});
        ASSERT_TRUE(settledScreen(fieldFocused)) << "the field has the focus";
    }
};

}  // namespace

TEST_F(SearchHistoryJourney, SearchPlayHistoryReplayAndClear) {
    ASSERT_NO_FATAL_FAILURE(startAndSync());

    // The search from the home screen's top bar, left of Sync.
    press({"Left", "Return"});
    ASSERT_TRUE(settledScreen(fieldFocused)) << "the search opens with the field focused";

    // A live channel.
    auto hits = search("Jazz", "113");
    ASSERT_TRUE(hits);
    keep(*hits, "search_live_hit");
    openHit(0);
    ASSERT_TRUE(program.waitForLog("[router] push /live_player"));
    ASSERT_TRUE(waitForRequest("/live/viewer/s3cret/113.ts"));
    ASSERT_TRUE(showsChannel(113)) << "the channel plays";
    ASSERT_TRUE(focusProgramWindow());
    ASSERT_NO_FATAL_FAILURE(backToField(0, true));

    // A movie: the synchronised playlist stores its movies as rows too, yet
    // the movie is found once, as a movie.
    hits = search("Chase", "501");
    ASSERT_TRUE(hits);
    keep(*hits, "search_movie_hit");
    const int poster = pictureTop(*hits, catalogue.imageHue("501"));
    ASSERT_GE(poster, 0);
    // Below the first hit's picture (70 high) no second one.
    EXPECT_LT(picturePixels(*hits, QRect(0, poster + 80, hits->width(), hits->height()),
                            catalogue.imageHue("501")),
              50)
        << "one hit, not a live copy above the movie's own";
    openHit(0);
    ASSERT_TRUE(waitForRequest("/movie/viewer/s3cret/501.mp4"));
    ASSERT_TRUE(showsMovie()) << "the movie plays";
    ASSERT_TRUE(focusProgramWindow());
    ASSERT_NO_FATAL_FAILURE(backToField(0));

    // A series: its details page, and its first episode from there.
    hits = search("Police", "801");
    ASSERT_TRUE(hits);
    keep(*hits, "search_series_hit");
    openHit(0);
    ASSERT_TRUE(waitForApi("get_series_info", "series_id", "801"));
    ASSERT_TRUE(showsPicture("801", CatalogueJourney::share(0, 0.1, 0.3, 0.5), 1000))
        << "the series' details page";
    // The heart, down to the first episode's play icon.
    press({"Left", "Down", "Return"});
    ASSERT_TRUE(waitForRequest(episodePath("90101")));
    ASSERT_TRUE(showsEpisode(1));
    ASSERT_TRUE(focusProgramWindow());

    // Back through the details and the hits to the home screen.
    press({"XF86Back"});
    ASSERT_TRUE(showsPicture("801", CatalogueJourney::share(0, 0.1, 0.3, 0.5), 1000));
    press({"XF86Back"});
    ASSERT_TRUE(showsPicture("801", results(), 1000));
    press({"XF86Back"});
    ASSERT_TRUE(settledScreen(atHome)) << "the home screen";

    // The history: from Search down to Movies, right to the History card.
    // Newest first: the episode (with its series' cover), the movie, the
    // channel.
    press({"Down", "Right", "Right", "Return"});
    ASSERT_TRUE(program.waitForLog("[router] push /history"));
    const int episode = catalogue.imageHue("801");
    const int movie = catalogue.imageHue("501");
    const int channel = catalogue.imageHue("113");
    // The movie's entry has no cover: the search hands the player none.
    auto history = settledScreen([&](const QImage& s) {
        return rowFocused(s, episode) && pictureTop(s, episode) >= 0 &&
               pictureTop(s, channel) > pictureTop(s, episode) && pictureTop(s, movie) < 0;
    });
    ASSERT_TRUE(history) << "the three entries, newest first, the first focused";
    keep(*history, "history");
    rowPitch = (pictureTop(*history, channel) - pictureTop(*history, episode)) / 2.0;
    firstBorder = pictureTop(*history, episode) - 24;
    for (int y = firstBorder; y < pictureTop(*history, episode); ++y) {
        if (cyanPixels(*history, QRect(0, y, history->width(), 1)) > 400) {
            firstBorder = y;
            break;
        }
    }

    // Each entry plays again, and goes to the top: the episode, then the
    // movie (second), then the channel (third).
    press({"Return"});
    ASSERT_TRUE(waitUntil([&] { return panel.requests(episodePath("90101")).size() == 2; }));
    ASSERT_TRUE(showsEpisode(1));
    ASSERT_TRUE(focusProgramWindow());
    press({"XF86Back"});
    ASSERT_NO_FATAL_FAILURE(focusRow(1));
    press({"Return"});
    ASSERT_TRUE(waitUntil([&] { return panel.requests("/movie/viewer/s3cret/501.mp4").size() == 2; }));
    ASSERT_TRUE(showsMovie());
    ASSERT_TRUE(focusProgramWindow());
    press({"XF86Back"});
    ASSERT_TRUE(settledScreen([&](const QImage& s) { return focusedRow(s) == 0; }))
        << "the focus follows the replayed movie to the top";
    ASSERT_NO_FATAL_FAILURE(focusRow(2));
    press({"Return"});
    ASSERT_TRUE(waitUntil([&] { return panel.requests("/live/viewer/s3cret/113.ts").size() == 2; }));
    ASSERT_TRUE(showsChannel(113));
    ASSERT_TRUE(focusProgramWindow());
    ASSERT_NO_FATAL_FAILURE(leaveLivePlayer());
    history = settledScreen([&](const QImage& s) {
        return pictureTop(s, channel) >= 0 && pictureTop(s, episode) > pictureTop(s, channel) &&
               focusedRow(s) >= 0;
    });
    ASSERT_TRUE(history) << "the history again: the channel, the movie, the episode";
    EXPECT_EQ(std::lround((pictureTop(*history, episode) - pictureTop(*history, channel)) / rowPitch), 2);
    keep(*history, "history_replayed");

    // Clear it: from the first row up to the bar, right to the bin, Delete
    // (right of Cancel) in the dialog.
    const QString key = historyKey();
    ASSERT_FALSE(key.isEmpty());
    EXPECT_EQ(QJsonDocument::fromJson(program.preferences().value(key).toString().toUtf8())
                  .array()
                  .size(),
              3);
    const QJsonObject beforeClear = program.preferences();
    ASSERT_NO_FATAL_FAILURE(focusRow(0));
    press({"Up", "Right"});
    ASSERT_TRUE(settledScreen([&](const QImage& s) {
        return focusedRow(s) < 0 && cyanPixels(s, share(0.93, 0, 0.07, 0.1)) > 50;
    })) << "the bin takes the focus";
    press({"Return"});
    const QColor dialogBackground(0x18, 0x1D, 0x27);
    const auto dialog = settledScreen([&](const QImage& s) {
        return tavrin::testing::pixelsNear(s, share(0.35, 0.3, 0.3, 0.3), dialogBackground, 3) >
               20000;
    });
    ASSERT_TRUE(dialog) << "the confirmation";
    keep(*dialog, "history_clear_dialog");
    press({"Right", "Return"});
    ASSERT_TRUE(waitUntil([&] {
        return QJsonDocument::fromJson(program.preferences().value(key).toString().toUtf8())
            .array()
            .isEmpty();
    })) << "the history is emptied";
    QJsonObject afterClear = program.preferences();
    QJsonObject expected = beforeClear;
    expected.remove(key);
    afterClear.remove(key);
    EXPECT_EQ(afterClear, expected) << "no other key changes";
    const auto empty = settledScreen([&](const QImage& s) {
        return pictureTop(s, episode) < 0 && pictureTop(s, movie) < 0 && pictureTop(s, channel) < 0;
    });
    ASSERT_TRUE(empty) << "the empty history";
    keep(*empty, "history_cleared");
    EXPECT_EQ(program.closeAndWait(), 0);
}
