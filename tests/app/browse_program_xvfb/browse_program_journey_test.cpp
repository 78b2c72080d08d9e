#include <gtest/gtest.h>

#include <QJsonObject>
#include <QStringList>
#include <algorithm>
#include <cmath>
#include <tuple>

#include "tests/support/journey/catalogue_journey.h"
#include "tests/support/journey/kept_shots.h"
#include "tests/support/run_task.h"
#include "tests/support/x11/x11_window.h"
#include "tests/support/x_input.h"

namespace {

using kit::testing::waitUntil;
using tavrin::testing::CatalogueJourney;
using tavrin::testing::FakeCatalogue;
using tavrin::testing::keep;
using tavrin::testing::screenShot;
using tavrin::testing::settledScreen;
using tavrin::testing::shown;
using tavrin::testing::StagedProgram;
using tavrin::testing::xType;

// Where a browser puts things, in shares of the screen: the category list
// on the left third, the header and the grid on the right.
QRect grid() {
    return CatalogueJourney::share(0.35, 0.1, 0.65, 0.9);
}
QRect rowColumn() {
    return CatalogueJourney::share(0.03, 0.06, 0.27, 0.9);
}
QRect detailsPoster() {
    return CatalogueJourney::share(0, 0.1, 0.3, 0.5);
}

// The home screen: its logo's cyan frame at the top left, above where a
// browser's first row begins at any screen size.
bool atHome(const QImage& s) {
    return CatalogueJourney::cyanPixels(s, QRect(0, 0, 90, 80)) > 500;
}

// A search field with the focus: its cyan border along the area.
bool fieldFocused(const QImage& s, const QRect& area) {
    return CatalogueJourney::cyanPixels(s, area) > 600;
}

// The top edge of the focused row's cyan border; -1 when no row has it.
int focusedRowTop(const QImage& s) {
    const QRect column = rowColumn();
    for (int y = column.top(); y <= column.bottom(); ++y) {
        if (CatalogueJourney::cyanPixels(s, QRect(column.left(), y, column.width(), 1)) > 100)
            return y;
    }
    return -1;
}

// The bounds of the grid's pixels that show an item's picture.
QRect pictureBounds(const QImage& s, int hue) {
    const QRect area = grid() & s.rect();
    QRect bounds;
    for (int y = area.top(); y <= area.bottom(); ++y) {
        for (int x = area.left(); x <= area.right(); ++x) {
            if (CatalogueJourney::picturePixels(s, QRect(x, y, 1, 1), hue) > 0)
                bounds |= QRect(x, y, 1, 1);
        }
    }
    return bounds;
}

class BrowseProgramJourney : public CatalogueJourney {
protected:
    void SetUp() override {
        CatalogueJourney::SetUp();
        if (IsSkipped()) return;
        panel.serveLiveChannels(FakeCatalogue::kUsername.toStdString(),
                                FakeCatalogue::kPassword.toStdString(),
                                std::stoi(catalogue.channels().back().id));
    }

    // What the screen showed when the journey went wrong.
    void TearDown() override {
        if (HasFailure()) keep(screenShot(), "failure");
    }

    int hue(const std::string& id) const { return catalogue.imageHue(id); }
    bool showsItem(const QImage& s, const std::string& id) const {
        return picturePixels(s, grid(), hue(id)) > 800;
    }
    bool lacksItem(const QImage& s, const std::string& id) const {
        return picturePixels(s, grid(), hue(id)) < 50;
    }
    // The grid shows these items and none of the others named.
    std::optional<QImage> gridShows(std::initializer_list<std::string> shown,
                                    std::initializer_list<std::string> hidden) {
        return settledScreen([&](const QImage& s) {
            for (const auto& id : shown) {
                if (!showsItem(s, id)) return false;
            }
            for (const auto& id : hidden) {
                if (!lacksItem(s, id)) return false;
            }
            return true;
        });
    }

    // The category search field and the grid's header, above the first row.
    QRect categoryField() const {
        const QRect pane = share(0.04, 0, 0.3, 1);
        return QRect(pane.left(), 0, pane.width(), firstRowTop - 4);
    }
    QRect gridHeader() const {
        const QRect pane = share(0.35, 0, 0.65, 1);
        return QRect(pane.left(), 0, pane.width(), firstRowTop - 10);
    }

    // The row at this place (from the first) has the focus.
    bool rowFocusedAt(const QImage& s, int index) const {
        const int top = focusedRowTop(s);
        return top >= 0 && std::abs(top - (firstRowTop + index * rowPitch)) <= 2;
    }
    std::optional<QImage> waitForRow(int index) {
        return settledScreen([&](const QImage& s) { return rowFocusedAt(s, index); });
    }
    // Moves the focus from one row to another and selects it.
    void selectRow(int from, int to) {
        for (int i = from; i != to; i += from < to ? 1 : -1) press({from < to ? "Down" : "Up"});
        ASSERT_TRUE(waitForRow(to)) << "row " << to << " takes the focus";
        press({"Return"});
    }

    // A channel card, found by its logo: the logo fills the width of the
    // card's white panel (inset by 14) and sits in the middle of its height
    // (the panel is the card less the name's 46, inset by 14 and 10).
    static QRect card(const QRect& logo) {
        const int width = logo.width() + 28;
        const int height = int(std::lround(width / 0.85));
        return QRect(logo.left() - 14, logo.center().y() - (height - 70) / 2 - 14, width, height);
    }
    // The card with room for its focus scale and border.
    static QRect cardArea(const QRect& logo) { return card(logo).adjusted(-8, -8, 8, 8); }
    // The heart at the card's top right, the card drawn at this scale about
    // its centre (the focus look's 1.05 stays while its heart has the focus).
    static QRect heartArea(const QRect& logo, qreal cardScale) {
        const QRectF c = card(logo);
        const QRectF heart(c.right() - 36, c.top() + 6, 30, 30);
        const QPointF from = c.center() + (heart.topLeft() - c.center()) * cardScale;
        return QRectF(from, heart.size() * cardScale).toAlignedRect().adjusted(-2, -2, 2, 2);
    }

    // Waits until the program logs the route's next push after `before` of them.
    bool waitForPush(const QByteArray& route, qsizetype before) {
        return waitUntil([&] { return pushes(route) > before; }, 20000);
    }
    qsizetype pushes(const QByteArray& route) {
        return program.log().count("[router] push " + route);
    }

    // Opens a browser from the home screen with these keys, and learns where
    // its first row lies.
    void openBrowser(const QByteArray& route, std::initializer_list<const char*> keys) {
        const qsizetype before = pushes(route);
        press(keys);
        ASSERT_TRUE(waitForPush(route, before))
            << route.toStdString() << " after the keys (screen kept as failed_"
            << shown("keys_at_home") << "); the program "
            << (program.process().state() == QProcess::Running ? "runs" : "has ended")
            << (windowTitledHasFocus(StagedProgram::kWindowTitle) ? ", its window has"
                                                                   : ", its window has not")
            << " the keyboard focus, its log:\n"
            << program.log().toStdString();
        const auto opened =
            settledScreen([](const QImage& s) { return !atHome(s) && focusedRowTop(s) >= 0; });
        ASSERT_TRUE(opened) << "the browser opens with its first row focused";
        firstRowTop = focusedRowTop(*opened);
    }

    // The preference entry of a list kept per playlist: its base key, "_"
    // and the active playlist's id.
    QStringList storedList(const QString& baseKey) const {
        const QJsonObject prefs = program.preferences();
        const QString id = prefs.value("active_playlist_id").toString();
        if (id.isEmpty()) return {"no active playlist"};
        return prefs.value(baseKey + "_" + id).toVariant().toStringList();
    }

    int firstRowTop = -1;
    int rowPitch = 0;
};

}  // namespace

TEST_F(BrowseProgramJourney, LiveBrowserWithKeysThenMoviesAndSeries) {
    ASSERT_NO_FATAL_FAILURE(startAndSync());
    const std::string news = "101", sports = "105", hits = "111", jazz = "113";
    const QString hitsUrl = catalogue.storedChannelUrl(panel, catalogue.channels()[10]);

    // From Sync down to Series, left past Movies to Live TV. The browser
    // opens on the favourites: none yet.
    ASSERT_NO_FATAL_FAILURE(openBrowser("/live_tv_dashboard", {"Down", "Left", "Left", "Return"}));
    ASSERT_TRUE(gridShows({}, {news, sports, hits, jazz})) << "no favourites yet";

    // The recents: none yet either. The rows' pitch from the first two.
    press({"Down"});
    const auto second =
        settledScreen([&](const QImage& s) { return focusedRowTop(s) > firstRowTop + 10; });
    ASSERT_TRUE(second) << "the second row takes the focus";
    rowPitch = focusedRowTop(*second) - firstRowTop;
    press({"Return"});
    ASSERT_TRUE(gridShows({}, {news, sports, hits, jazz})) << "no recents yet";

    // "All", then News and Sports.
    ASSERT_NO_FATAL_FAILURE(selectRow(1, 2));
    auto all = gridShows({news, sports, hits, jazz}, {});
    ASSERT_TRUE(all) << "all channels";
    keep(*all, "live_all_row_focused");
    ASSERT_NO_FATAL_FAILURE(selectRow(2, 3));
    ASSERT_TRUE(gridShows({news}, {sports, hits})) << "the news";
    ASSERT_NO_FATAL_FAILURE(selectRow(3, 4));
    ASSERT_TRUE(gridShows({sports}, {news, hits})) << "the sports";

    // The category search above the first row: "mus" leaves Music alone,
    // first in the list.
    for (int i = 0; i < 5; ++i) press({"Up"});
    ASSERT_TRUE(settledScreen([&](const QImage& s) { return fieldFocused(s, categoryField()); }))
        << "the category search takes the focus";
    ASSERT_TRUE(xType("mus"));
    press({"Down"});
    ASSERT_TRUE(waitForRow(0)) << "the first row found";
    press({"Return"});
    auto music = gridShows({hits, jazz}, {news, sports});
    ASSERT_TRUE(music) << "the music channels";
    keep(*music, "live_category_search");

    // The first card (Music Hits), its heart, Space.
    press({"Right"});
    const QRect logo = pictureBounds(*music, hue(hits));
    ASSERT_TRUE(settledScreen([&](const QImage& s) { return cyanPixels(s, cardArea(logo)) > 600; }))
        << "the first card takes the focus";
    keep(screenShot(), "live_card_focused");
    press({"Right"});
    ASSERT_TRUE(settledScreen([&](const QImage& s) {
        return cyanPixels(s, heartArea(logo, 1.05)) > 60;
    })) << "the heart takes the focus";
    press({"space"});
    ASSERT_TRUE(waitUntil([&] {
        return storedList("favorite_stream_ids") == QStringList{hitsUrl};
    })) << "the favourite is stored for the playlist: "
        << storedList("favorite_stream_ids").join(' ').toStdString();
    // On to the next card: the heart stays filled.
    press({"Right"});
    const auto favourite = settledScreen([&](const QImage& s) {
        return cyanPixels(s, heartArea(logo, 1)) > 60 && cyanPixels(s, cardArea(logo)) < 400;
    });
    ASSERT_TRUE(favourite) << "the heart fills";
    keep(*favourite, "live_favourite");

    // Along the row to its last card, up to the header's search toggle,
    // "jazz" in the grid search.
    press({"Right", "Right", "Right", "Right", "Up"});
    ASSERT_TRUE(settledScreen([&](const QImage& s) {
        return cyanPixels(s, gridHeader()) > 100 && !fieldFocused(s, gridHeader());
    })) << "the search toggle takes the focus";
    press({"Return"});
    ASSERT_TRUE(settledScreen([&](const QImage& s) { return fieldFocused(s, gridHeader()); }))
        << "the grid search opens";
    ASSERT_TRUE(xType("jazz"));
    const auto found = gridShows({jazz}, {hits});
    ASSERT_TRUE(found) << "the grid search keeps Jazz Lounge alone";
    keep(*found, "live_grid_search");

    // Down to the card, Select: the live player shows the channel.
    press({"Down", "Return"});
    ASSERT_TRUE(waitForPush("/live_player", 0));
    ASSERT_TRUE(waitForRequest("/live/viewer/s3cret/113.ts"));
    ASSERT_TRUE(showsChannel(113)) << "the channel plays";
    ASSERT_TRUE(focusProgramWindow());
    keep(screenShot(), "live_player");
    ASSERT_NO_FATAL_FAILURE(leaveLivePlayer());
    ASSERT_TRUE(gridShows({jazz}, {hits})) << "back in the browser as it was left";
    EXPECT_EQ(program.closeAndWait(), 0);

    // Started again: the favourite and the recent channel are still there.
    ASSERT_NO_FATAL_FAILURE(startAtHome());
    EXPECT_EQ(storedList("favorite_stream_ids"), QStringList{hitsUrl});
    EXPECT_FALSE(program.preferences().contains("favorite_stream_ids"))
        << "nothing under the key of no playlist";
    ASSERT_NO_FATAL_FAILURE(openBrowser("/live_tv_dashboard", {"Return"}));
    const auto favourites = gridShows({hits}, {news, jazz});
    ASSERT_TRUE(favourites) << "the favourites after a restart";
    keep(*favourites, "live_favourites_after_restart");
    ASSERT_NO_FATAL_FAILURE(selectRow(0, 1));
    ASSERT_TRUE(gridShows({jazz}, {news, hits})) << "the recents after a restart";

    // The movie and series browsers: back home, right to Movies, its "all"
    // entry and first poster to the details page; then the same for Series.
    for (const auto& [kind, route, id, action, parameter] :
         {std::tuple{"movies", "/movies_dashboard", catalogue.movies().front().id, "get_vod_info",
                     "vod_id"},
          std::tuple{"series", "/series_dashboard", catalogue.series().front().id,
                     "get_series_info", "series_id"}}) {
        SCOPED_TRACE(kind);
        press({"XF86Back"});
        ASSERT_TRUE(settledScreen(atHome)) << "the home screen";
        ASSERT_NO_FATAL_FAILURE(openBrowser(route, {"Right", "Return"}));
        ASSERT_NO_FATAL_FAILURE(selectRow(0, 2));
        ASSERT_TRUE(showsPicture(id, grid(), 2000)) << "the posters of all";
        press({"Right"});
        const auto poster =
            settledScreen([](const QImage& s) { return cyanPixels(s, grid()) > 200; });
        ASSERT_TRUE(poster) << "the first poster takes the focus";
        keep(*poster, QStringLiteral("%1_card_focused").arg(QLatin1String(kind)));
        press({"Return"});
        ASSERT_TRUE(waitForApi(action, parameter, id));
        const auto details = showsPicture(id, detailsPoster(), 2000);
        ASSERT_TRUE(details) << "the details page";
        keep(*details, QStringLiteral("%1_details").arg(QLatin1String(kind)));
        press({"XF86Back"});
        ASSERT_TRUE(showsPicture(id, grid(), 2000)) << "back in the browser";
    }
    EXPECT_EQ(program.closeAndWait(), 0);
}

namespace {

// The rows of the area where a card's name draws its letters (white, dimmed
// while the card has no focus), from the first to the last.
int nameLetterRows(const QImage& s, const QRect& bar) {
    int first = -1, last = -1;
    const QRect inside = bar & s.rect();
    for (int y = inside.top(); y <= inside.bottom(); ++y) {
        int letters = 0;
        for (int x = inside.left(); x <= inside.right(); ++x) {
            const QColor c = s.pixelColor(x, y);
            if (std::min({c.red(), c.green(), c.blue()}) > 120) ++letters;
        }
        // A row of the white logo panel above is no row of letters.
        if (letters < 2 || letters > inside.width() * 6 / 10) continue;
        if (first < 0) first = y;
        last = y;
    }
    return first < 0 ? 0 : last - first + 1;
}

}  // namespace

// With no card or no row to go to, the search fields' keys still lead
// somewhere, the back arrow is reached by the arrows, and a card that the
// grid search gives another channel shows that channel's two-line name whole.
TEST_F(BrowseProgramJourney, SearchFieldsNeverStrandTheFocusAndRefilledCardsShowWholeNames) {
    ASSERT_NO_FATAL_FAILURE(startAndSync());
    const std::string news = "101", junior = "110";
    ASSERT_NO_FATAL_FAILURE(openBrowser("/live_tv_dashboard", {"Down", "Left", "Left", "Return"}));
    const QRect backArrow(0, 0, 70, firstRowTop - 4);
    // Some row has the focus: a line of its cyan border below the field.
    const auto anyRowFocused = [&](const QImage& s) {
        const QRect column = rowColumn();
        for (int y = firstRowTop - 4; y <= column.bottom(); ++y) {
            if (cyanPixels(s, QRect(column.left(), y, column.width(), 1)) > 100) return true;
        }
        return false;
    };
    const auto backArrowFocused = [&](const QImage& s) {
        return cyanPixels(s, backArrow) > 100 && !fieldFocused(s, categoryField()) &&
               !anyRowFocused(s);
    };
    const auto toggleFocused = [&](const QImage& s) {
        return cyanPixels(s, gridHeader()) > 100 && !fieldFocused(s, gridHeader());
    };

    // No favourites yet: Right from their row leads to the grid's header,
    // where the search opens. Nothing matches "zzz"; Back goes to the row.
    press({"Right"});
    ASSERT_TRUE(settledScreen(toggleFocused)) << "the search toggle takes the focus";
    press({"Return"});
    ASSERT_TRUE(settledScreen([&](const QImage& s) { return fieldFocused(s, gridHeader()); }))
        << "the grid search opens";
    ASSERT_TRUE(xType("zzz"));
    press({"XF86Back"});
    ASSERT_TRUE(waitForRow(0)) << "Back from the grid search without a card: the selected row";

    // A category search that matches nothing, and no card either: Down and
    // Back reach the back arrow.
    press({"Up"});
    ASSERT_TRUE(settledScreen([&](const QImage& s) { return fieldFocused(s, categoryField()); }));
    ASSERT_TRUE(xType("qqq"));
    ASSERT_TRUE(settledScreen([&](const QImage& s) {
        return fieldFocused(s, categoryField()) && !anyRowFocused(s);
    })) << "no row left";
    press({"Down"});
    auto arrow = settledScreen(backArrowFocused);
    ASSERT_TRUE(arrow) << "Down leads to the back arrow";
    keep(*arrow, "live_back_arrow_focused");
    press({"Right"});
    ASSERT_TRUE(settledScreen([&](const QImage& s) { return fieldFocused(s, categoryField()); }));
    press({"XF86Back"});
    ASSERT_TRUE(settledScreen(backArrowFocused)) << "Back leads to the back arrow";

    // The rows again; "All" with the grid search still on "zzz", which
    // shows no card: Right leads to the open search field.
    press({"Right"});
    ASSERT_TRUE(settledScreen([&](const QImage& s) { return fieldFocused(s, categoryField()); }));
    press({"ctrl+a", "BackSpace", "Down"});
    ASSERT_TRUE(waitForRow(0)) << "the rows are back";
    press({"Down"});
    const auto second =
        settledScreen([&](const QImage& s) { return focusedRowTop(s) > firstRowTop + 10; });
    ASSERT_TRUE(second);
    rowPitch = focusedRowTop(*second) - firstRowTop;
    ASSERT_NO_FATAL_FAILURE(selectRow(1, 2));
    press({"Right"});
    ASSERT_TRUE(settledScreen([&](const QImage& s) { return fieldFocused(s, gridHeader()); }))
        << "Right from a row without a card: the open grid search";

    // The whole list, then the grid search refills the first card with the
    // long name: two lines, as tall as two of the first name's one.
    press({"ctrl+a", "BackSpace"});
    const auto all = gridShows({news, junior}, {});
    ASSERT_TRUE(all) << "all channels";
    const auto nameBar = [](const QRect& logo) {
        const QRect c = card(logo);
        return QRect(c.left() + 6, c.bottom() - 44, c.width() - 12, 42);
    };
    const int oneLine = nameLetterRows(*all, nameBar(pictureBounds(*all, hue(news))));
    ASSERT_GT(oneLine, 5) << "World News 24 shows";
    ASSERT_TRUE(xType("junior"));
    const auto refilled = gridShows({junior}, {news});
    ASSERT_TRUE(refilled) << "the grid search keeps the long name alone";
    keep(*refilled, "live_refilled_card_name");
    const QRect logo = pictureBounds(*refilled, hue(junior));
    EXPECT_GT(nameLetterRows(*refilled, nameBar(logo)), 2 * oneLine)
        << "two whole lines, not one line's height of both";

    // Back to the first card, left to the rows, up past the field to the
    // back arrow, which closes the browser.
    press({"XF86Back", "Left"});
    ASSERT_TRUE(settledScreen(anyRowFocused)) << "Left from the first card: the rows";
    // Up from any row to the first, the field, the arrow; more stay there.
    for (int i = 0; i < 9; ++i) press({"Up"});
    ASSERT_TRUE(settledScreen(backArrowFocused)) << "Up from the field: the back arrow";
    press({"Return"});
    ASSERT_TRUE(settledScreen(atHome)) << "the back arrow closes the browser";
    EXPECT_EQ(program.closeAndWait(), 0);
}
