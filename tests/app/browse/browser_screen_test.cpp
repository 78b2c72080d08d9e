/*
 * Tests for the category browser screens, run through BrowseFixture: each test stores a playlist,
 * opens a browser route, waits for its rows and grid, then drives it with keys, typed text, mouse
 * clicks and wheel events. It checks focus, titles, messages, row counts and provider state.
 * LiveBrowser wraps the live route: openLive waits until the favourites entry is selected and its
 * grid is shown, and selectRow selects a named row by key and waits for its cards. PosterBrowsers
 * runs the same kind of checks for the movie and series routes, up to their details pages. The
 * expected names, ids and counts come from the fake catalogue the fixture serves.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QScrollBar>
#include <QTest>
#include <QWheelEvent>
#include <algorithm>

#include "app/providers/favorites_provider.h"
#include "app/providers/playlist_provider.h"
#include "app/providers/recents_provider.h"
#include "app/screens/browse/grid_filter.h"
#include "app/screens/details/series_details_screen.h"
#include "app/screens/details/vod_details_screen.h"
#include "tests/support/run_task.h"
#include "kit/ui/focusable_control.h"
#include "kit/ui/network_image.h"
#include "kit/ui/text_field.h"
#include "kit/ui/virtual_grid.h"
#include "kit/ui/virtual_list.h"
#include "tests/support/app/browse_fixture.h"

using kit::testing::runTask;
using kit::testing::waitUntil;
using tavrin::testing::FakeCatalogue;

namespace {

// Collects the names of the categories the screen currently shows, in order, so a test can compare
// the whole visible list, virtual entries included.
QStringList rowNames(const CategoryBrowserScreen* screen) {
    QStringList names;
    for (const auto& entry : screen->shownCategories()) names.append(entry.name);
    return names;
}

// A channel without a name becomes an empty string rather than being dropped, so the result keeps
// one entry per channel and its indices line up with the player's initialIndex.
QStringList channelNames(const QList<Channel>& channels) {
    QStringList names;
    for (const Channel& c : channels) names.append(c.name.value_or(QString()));
    return names;
}

// Fixture for the live browser; every test in it starts with the catalogue playlist already stored
// by SetUp.
class LiveBrowser : public BrowseFixture {
protected:
    void SetUp() override {
        BrowseFixture::SetUp();
        // The playlist is stored before any test opens a screen, so the browser finds its
        // categories on the first load.
        playlist = saveCataloguePlaylist();
    }

    // Opens the live browser and waits for its rows, the focus on the first.
    void openLive(QSize size = QSize(1280, 720)) {
        open(QStringLiteral("/live_tv_dashboard"), size);
        ASSERT_TRUE(waitForRows());
        ASSERT_TRUE(rowFocused(0));
        // The selection provider may settle after the rows appear, so it is awaited; "fav_001" is
        // the id the tests expect for the favourites entry, and the title is awaited after it.
        ASSERT_TRUE(waitUntil([&] {
            const auto selected = container->read(selectedLiveCategoryProvider);
            return selected && selected->id == "fav_001";
        }));
        ASSERT_TRUE(waitUntil([&] { return screen()->titleText() == "Favorites"; }));
        ASSERT_TRUE(waitForGrid());
    }

    // Selects the row named `name` with keys and waits for its grid.
    void selectRow(const QString& name, int cards) {
        ASSERT_TRUE(focusRowNamed(name)) << name.toStdString();
        // The id is read before Return from the row that has the focus, so the wait below checks
        // that exactly this row became the selection.
        const QString id = row(screen()->categoryList()->currentIndex())->category().id;
        press(Qt::Key_Return);
        ASSERT_TRUE(waitUntil([&] { return screen()->selectedId() == id; }));
        ASSERT_TRUE(waitForGrid());
        // A count of zero is valid here, for rows such as News under a search text that matches
        // none of its channels.
        ASSERT_TRUE(waitForCards(cards)) << name.toStdString() << " shows "
                                         << screen()->shownItemCount();
    }

    // The stored favourites of the active playlist, as channel URLs; tests compare them with
    // storedChannelUrl values.
    QStringList favourites() { return container->read(favoritesProvider); }

    Account playlist;
};

}  // namespace

TEST_F(LiveBrowser, OpensOnFavouritesWithTheVirtualEntriesFirst) {
    openLive();
    EXPECT_EQ(rowNames(screen()),
              (QStringList{"Favorites", "Recents", "All Channels", "News", "Sports",
                           "Kids & Family", "Music"}));
    EXPECT_EQ(screen()->titleText(), "Favorites");
    EXPECT_EQ(screen()->gridMessage(),
              "No favorites yet. Tap the heart icon on any channel to add it here.");
    // Favourites and recents count their lists, "all" the whole catalogue.
    EXPECT_EQ(row(0)->numberText(), "0");
    EXPECT_EQ(row(1)->numberText(), "0");
    // The count of all channels is awaited rather than read, because it can show after the rows
    // themselves.
    ASSERT_TRUE(waitUntil([&] { return row(2)->numberText() == "14"; }));
    // The provider gives no counts: the real rows show none.
    EXPECT_EQ(row(3)->numberText(), "");
    EXPECT_TRUE(row(0)->isSelected());
    EXPECT_TRUE(row(0)->isHighlighted());
}

TEST_F(LiveBrowser, KeysMoveThroughRowsCardsAndTheFieldsFixedEdges) {
    openLive();
    selectRow("Sports", 4);
    EXPECT_EQ(screen()->titleText(), "Sports");
    // Selecting by key keeps the focus on the row.
    EXPECT_TRUE(rowFocused(4));

    press(Qt::Key_Right);
    ASSERT_TRUE(cardFocused(0));
    press(Qt::Key_Right);
    // Each card takes two Right presses: first the card, then its heart, then the next card.
    ASSERT_TRUE(focusIs(card(0)->heart())) << "the heart is the card's own stop";
    press(Qt::Key_Right);
    ASSERT_TRUE(cardFocused(1));
    press(Qt::Key_Left);
    ASSERT_TRUE(cardFocused(0));
    press(Qt::Key_Left);
    // From card 0, Left skips its own heart and leaves the grid for a category tile.
    ASSERT_TRUE(focused() && qobject_cast<browse::CategoryListTile*>(focused()))
        << "Left from the first column reaches the list";

    ASSERT_TRUE(focusRowNamed("Favorites"));
    press(Qt::Key_Up);
    ASSERT_TRUE(focusIs(screen()->categorySearchField()));
    press(Qt::Key_Down);
    ASSERT_TRUE(rowFocused(0));
    // Favourites shows no card: Right leads to the grid's header.
    press(Qt::Key_Return);
    // The favourites grid has no card, so a non-empty message is the sign that its empty state is
    // shown.
    ASSERT_TRUE(waitUntil([&] { return !screen()->gridMessage().isEmpty(); }));
    press(Qt::Key_Right);
    EXPECT_TRUE(focusIs(screen()->searchToggle()));
    press(Qt::Key_Return);
    ASSERT_TRUE(focusIs(screen()->gridSearchField()));
    ASSERT_TRUE(focusRowNamed("Favorites"));
    press(Qt::Key_Right);
    EXPECT_TRUE(focusIs(screen()->gridSearchField())) << "or to its open search field";

    // Up from the category search field reaches the back arrow, and so
    // does Left before the field's text.
    ASSERT_TRUE(focusRowNamed("Favorites"));
    // The first Up moves from row 0 to the category field, the second from the field to the back
    // arrow.
    press(Qt::Key_Up);
    press(Qt::Key_Up);
    ASSERT_TRUE(focusIs(screen()->backButton()));
    press(Qt::Key_Right);
    ASSERT_TRUE(focusIs(screen()->categorySearchField()));
    // With "sp" typed the cursor is at position 2; the next Left moves it to 1 and keeps the
    // focus, another moves it to 0, and only the third leaves the field.
    type("sp");
    press(Qt::Key_Left);
    EXPECT_TRUE(focusIs(screen()->categorySearchField())) << "inside the text Left moves the cursor";
    press(Qt::Key_Left);
    press(Qt::Key_Left);
    EXPECT_TRUE(focusIs(screen()->backButton()));
    press(Qt::Key_Down);
    EXPECT_TRUE(rowFocused(0));
}

TEST_F(LiveBrowser, CategorySearchFiltersRowsAndItsKeysNeverStrandTheFocus) {
    openLive();
    press(Qt::Key_Up);
    ASSERT_TRUE(focusIs(screen()->categorySearchField()));
    // Matching ignores case: "FAV" keeps Favorites as the only row.
    type("FAV");
    ASSERT_TRUE(waitUntil([&] { return rowNames(screen()) == QStringList{"Favorites"}; }));
    // Typing appends, so the field now holds "FAVzzz", which matches no category.
    type("zzz");
    ASSERT_TRUE(waitUntil([&] { return screen()->categoryMessage() == "No categories found"; }));
    // No row and no card (favourites is empty): the keys lead to the back arrow.
    press(Qt::Key_Down);
    EXPECT_TRUE(focusIs(screen()->backButton())) << "Down";
    press(Qt::Key_Right);
    ASSERT_TRUE(focusIs(screen()->categorySearchField()));
    press(Qt::Key_Escape);
    EXPECT_TRUE(focusIs(screen()->backButton())) << "a back key";

    press(Qt::Key_Right);
    ASSERT_TRUE(focusIs(screen()->categorySearchField()));
    // The field is cleared first, so "ort" alone filters the rows and leaves only Sports.
    screen()->categorySearchField()->clear();
    type("ort");
    ASSERT_TRUE(waitUntil([&] { return rowNames(screen()) == QStringList{"Sports"}; }));
    // The filtered list's first row leads up to the field.
    press(Qt::Key_Down);
    ASSERT_TRUE(rowFocused(0));
    press(Qt::Key_Return);
    ASSERT_TRUE(waitForCards(4));
    press(Qt::Key_Up);
    ASSERT_TRUE(focusIs(screen()->categorySearchField()));
    press(Qt::Key_Escape);
    EXPECT_TRUE(cardFocused(0)) << "Escape hands the focus to the first card";
}

TEST_F(LiveBrowser, GridSearchFiltersTheCategoryAndOpensTheShownList) {
    openLive();
    selectRow("All Channels", 14);
    screen()->searchToggle()->setFocus();
    press(Qt::Key_Return);
    ASSERT_TRUE(focusIs(screen()->gridSearchField()));
    EXPECT_TRUE(screen()->isGridSearchOpen());
    // Upper-case "SPORTS" keeps two of the fourteen channels, Sports Arena 1 first.
    type("SPORTS");
    ASSERT_TRUE(waitForCards(2));
    EXPECT_EQ(card(0)->nameText(), "Sports Arena 1");
    // The filter stays when the selection changes.
    selectRow("News", 0);
    EXPECT_EQ(screen()->gridMessage(), "No channels found.");
    selectRow("Sports", 2);

    screen()->gridSearchField()->setFocus();
    press(Qt::Key_Down);
    ASSERT_TRUE(cardFocused(0)) << "the live field leads down to the grid";
    // Two Rights go from card 0 through its heart to card 1.
    press(Qt::Key_Right);
    press(Qt::Key_Right);
    ASSERT_TRUE(cardFocused(1));
    press(Qt::Key_Return);
    // The fixture records the player route's match when it is pushed; its extra map carries the
    // channel list and start index.
    ASSERT_TRUE(waitUntil([&] { return playerMatch.has_value(); }));
    EXPECT_EQ(router().location(), "/live_player");
    const auto arguments = playerMatch->extra.toMap();
    const auto channels = arguments.value("channels").value<QList<Channel>>();
    EXPECT_EQ(channelNames(channels), (QStringList{"Sports Arena 1", "Sports Arena 2"}));
    // initialIndex counts within the filtered list: index 1 there is catalogue channel 5, as the
    // URL check below confirms.
    EXPECT_EQ(arguments.value("initialIndex").toInt(), 1);
    EXPECT_EQ(channels[1].url, catalogue->storedChannelUrl(panel, catalogue->channels()[5]));

    // Back from the player finds the browser as it was.
    router().pop();
    ASSERT_TRUE(waitUntil([&] { return screen() != nullptr; }));
    EXPECT_EQ(screen()->shownItemCount(), 2);

    // Closing the field clears the search.
    screen()->searchToggle()->setFocus();
    press(Qt::Key_Return);
    EXPECT_FALSE(screen()->isGridSearchOpen());
    ASSERT_TRUE(waitForCards(4));
    // Closing the field also empties the shared query provider, not only the visible text.
    EXPECT_EQ(container->read(gridSearchQueryProvider), "");
}

TEST_F(LiveBrowser, EmptyTextsFollowTheSelectedVirtualEntry) {
    openLive();
    screen()->searchToggle()->setFocus();
    press(Qt::Key_Return);
    ASSERT_TRUE(focusIs(screen()->gridSearchField()));
    // The text stays in the grid field while rows are selected, so each empty message below is
    // chosen with the text present or cleared.
    type("nothing like this");
    selectRow("Recents", 0);
    EXPECT_EQ(screen()->gridMessage(), "No channels found.") << "a search text wins over recents";
    selectRow("Favorites", 0);
    EXPECT_EQ(screen()->gridMessage(),
              "No favorites yet. Tap the heart icon on any channel to add it here.");
    screen()->gridSearchField()->clear();
    selectRow("Recents", 0);
    EXPECT_EQ(screen()->gridMessage(), "No recently watched items yet");
    // Keys in the grid field while no card is shown lead to the selected row.
    for (const Qt::Key key : {Qt::Key_Escape, Qt::Key_Down}) {
        screen()->gridSearchField()->setFocus();
        ASSERT_TRUE(focusIs(screen()->gridSearchField()));
        press(key);
        // Recents is row 1 and is the selected row at this point, so both keys must land there.
        EXPECT_TRUE(rowFocused(1)) << key;
    }
}

TEST_F(LiveBrowser, HeartsToggleByKeyAndClickAndLeaveTheFavouritesAtOnce) {
    openLive();
    selectRow("News", 4);
    press(Qt::Key_Right);
    ASSERT_TRUE(cardFocused(0));
    press(Qt::Key_Right);
    ASSERT_TRUE(focusIs(card(0)->heart()));
    press(Qt::Key_Space);
    // Favourites are keyed by the stored channel URL, so the expected list is built from the first
    // News channel's URL.
    const QString first = catalogue->storedChannelUrl(panel, catalogue->channels()[0]);
    ASSERT_TRUE(waitUntil([&] { return favourites() == QStringList{first}; }));
    ASSERT_TRUE(waitUntil([&] { return card(0)->heart()->isFavorite(); }));
    EXPECT_FALSE(playerMatch) << "the heart does not open the channel";

    // A click on the second card's heart toggles it without opening.
    QTest::mouseClick(card(1)->heart(), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return favourites().size() == 2; }));
    EXPECT_FALSE(playerMatch);
    // The favourites row counts its list, so two toggles raise it to "2".
    ASSERT_TRUE(waitUntil([&] { return row(0)->numberText() == "2"; }));

    selectRow("Favorites", 2);
    // Clearing a heart inside the favourites grid removes that card straight away, leaving City
    // News alone.
    QTest::mouseClick(card(0)->heart(), Qt::LeftButton);
    ASSERT_TRUE(waitForCards(1)) << "the cleared card leaves the grid at once";
    EXPECT_EQ(card(0)->nameText(), "City News");
}

TEST_F(LiveBrowser, FavouritesArePerPlaylistAndSurviveARestart) {
    const QString url = catalogue->storedChannelUrl(panel, catalogue->channels()[4]);
    // The favourite is toggled through the provider before the screen exists; after restart the
    // browser must read it back from storage.
    runTask(container->read(favoritesProvider.notifier())->toggleFavorite(url));
    restart();
    openLive();
    ASSERT_TRUE(waitForCards(1));
    EXPECT_EQ(card(0)->nameText(), "Sports Arena 1");
    EXPECT_EQ(row(0)->numberText(), "1");
    // The window is closed before switching playlists so the next open builds a fresh screen for
    // the other playlist.
    closeWindow();

    // Another playlist has favourites of its own.
    Account other;
    other.name = QStringLiteral("Other");
    other.serverUrl = panel.url();
    other.username = FakeCatalogue::kUsername;
    other.password = FakeCatalogue::kPassword;
    // saveAccount returns the stored account; it is reassigned so that playlistId below reflects
    // what was saved.
    other = runTask(isar->saveAccount(other, false));
    runTask(container->read(activePlaylistIdProvider.notifier())->setActive(other.playlistId()));
    open();
    ASSERT_TRUE(waitForRows());
    ASSERT_TRUE(waitForGrid());
    // The second playlist starts with its own empty favourites, although the first has one.
    EXPECT_EQ(row(0)->numberText(), "0");
    EXPECT_EQ(screen()->shownItemCount(), 0);
}

TEST_F(LiveBrowser, MouseSelectsRowsOpensCardsAndScrollsTheGrid) {
    // Low enough for the fourteen channels to scroll.
    openLive(QSize(1024, 480));
    // Clicking a row focuses it before selecting it.
    ASSERT_TRUE(waitUntil([&] { return row(6) != nullptr; }));
    QTest::mouseClick(row(6), Qt::LeftButton);
    ASSERT_TRUE(waitForCards(4));
    EXPECT_EQ(screen()->selectedId(), "4");
    EXPECT_TRUE(rowFocused(6));

    // The pointer mark lights an unselected row, not the selected one.
    QTest::mouseMove(row(4));
    ASSERT_TRUE(waitUntil([&] { return screen()->hoveredCategoryId() == "2"; }));
    EXPECT_TRUE(row(4)->isHighlighted());

    selectRow("All Channels", 14);
    const int before = screen()->grid()->scrollOffset();
    QWidget* viewport = screen()->grid()->viewport();
    // The wheel event is aimed at the middle of the viewport so it falls on the grid.
    const QPoint at(viewport->width() / 2, viewport->height() / 2);
    // An angle delta of -120 is one wheel notch downward, which should raise the scroll offset.
    QWheelEvent wheel(at, viewport->mapToGlobal(at), QPoint(), QPoint(0, -120), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(viewport, &wheel);
    EXPECT_GT(screen()->grid()->scrollOffset(), before);

    QTest::mouseClick(card(2), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return playerMatch.has_value(); }));
    EXPECT_EQ(playerMatch->extra.toMap().value("initialIndex").toInt(), 2);
    // A mouse-opened card passes the whole unfiltered list of 14 channels with its own index.
    EXPECT_EQ(playerMatch->extra.toMap().value("channels").value<QList<Channel>>().size(), 14);
}

TEST_F(LiveBrowser, BackRequestsAreRefusedWhileASearchFieldHasTheFocus) {
    openLive();
    press(Qt::Key_Up);
    ASSERT_TRUE(focusIs(screen()->categorySearchField()));
    // While a search field has the focus the back request does not close the screen; the focus
    // moves to the first row instead.
    router().back();
    EXPECT_NE(screen(), nullptr);
    EXPECT_TRUE(rowFocused(0)) << "the refused request moves to the first row";

    selectRow("Music", 4);
    screen()->searchToggle()->setFocus();
    press(Qt::Key_Return);
    ASSERT_TRUE(focusIs(screen()->gridSearchField()));
    router().back();
    ASSERT_NE(screen(), nullptr);
    EXPECT_TRUE(cardFocused(0));

    // With a card focused no field holds the focus, so this back request closes the browser.
    router().back();
    EXPECT_TRUE(waitUntil([&] { return screen() == nullptr; }));
    EXPECT_EQ(router().topPage()->objectName(), "DashboardScreen");
}

TEST_F(LiveBrowser, ASecondVisitSelectsFavouritesAndStartsUnfiltered) {
    openLive();
    selectRow("Kids & Family", 2);
    screen()->searchToggle()->setFocus();
    press(Qt::Key_Return);
    ASSERT_TRUE(focusIs(screen()->gridSearchField()));
    type("club");
    ASSERT_TRUE(waitForCards(1));
    screen()->backButton()->setFocus();
    press(Qt::Key_Return);
    ASSERT_TRUE(waitUntil([&] { return screen() == nullptr; }));

    // A new push builds the browser again; it must start on favourites with the grid search closed
    // and its query empty.
    router().push(QStringLiteral("/live_tv_dashboard"));
    ASSERT_TRUE(waitForRows());
    ASSERT_TRUE(rowFocused(0));
    ASSERT_TRUE(waitUntil([&] { return screen()->selectedId() == "fav_001"; }));
    EXPECT_FALSE(screen()->isGridSearchOpen());
    EXPECT_EQ(container->read(gridSearchQueryProvider), "");
}

TEST_F(LiveBrowser, LogosThatFailShowTheTelevisionAndNeverHoldTheGrid) {
    openLive();
    selectRow("All Channels", 14);
    using State = kit::ui::NetworkImage::State;
    // 101 draws, 104 is missing, 108 is no image, 114 has no logo, 112 answers late.
    ASSERT_TRUE(waitUntil([&] { return card(0)->image()->state() == State::Ready; }));
    // Card 3 is channel 104 and card 7 is 108, both expected to fail, while card 13 (114) never
    // starts a load.
    ASSERT_TRUE(waitUntil([&] { return card(3)->image()->state() == State::Failed; }));
    ASSERT_TRUE(waitUntil([&] { return card(7)->image()->state() == State::Failed; }));
    EXPECT_EQ(card(13)->image()->state(), State::Empty);
    EXPECT_EQ(card(11)->image()->state(), State::Loading);
    // The slow one does not stop the keys or the scroll.
    press(Qt::Key_Right);
    ASSERT_TRUE(cardFocused(0));
    // Two Downs from card 0 reach card 10, so at this window size the test expects rows of five
    // cards.
    for (int i = 0; i < 2; ++i) press(Qt::Key_Down);
    ASSERT_TRUE(cardFocused(10));
    for (int i = 0; i < 3; ++i) press(Qt::Key_Right);  // its heart, the slow card, its heart
    ASSERT_TRUE(focusIs(card(11)->heart()));
    press(Qt::Key_Right);
    ASSERT_TRUE(cardFocused(12));
}

// Stored rows of a playlist without the provider API: a category without
// apiId is counted and listed by its name.
TEST_F(BrowseFixture, ACategoryWithoutApiIdShowsTheItemsItCounts) {
    // A local playlist gives stored rows with no provider API behind them.
    Account local = saveLocalPlaylist(QStringLiteral("Films at home"), "films.m3u");
    const auto category = [](const QString& name, std::optional<QString> apiId) {
        Category c;
        c.name = name;
        c.apiId = std::move(apiId);
        return c;
    };
    const auto channel = [](const QString& name, const QString& group) {
        Channel c;
        c.name = name;
        c.url = QStringLiteral("file:///%1.ts").arg(name);
        c.groupTitle = group;
        return c;
    };
    QList<Category> categories{category("Films", std::nullopt), category("Docs", "Docs")};
    // The first channel's group title is padded with spaces; the test still expects it counted
    // under Films, giving three.
    QList<Channel> channels{channel("One", " Films "), channel("Two", "Films"),
                            channel("Three", "Films"), channel("Planet", "Docs")};
    runTask(isar->replacePlaylistData(local, categories, channels));

    open();
    ASSERT_TRUE(waitForRows());
    ASSERT_TRUE(rowFocused(0));
    ASSERT_TRUE(focusRowNamed("Films"));
    // Films is row 3, after the three virtual entries at the top of the list.
    EXPECT_EQ(row(3)->numberText(), "3");
    press(Qt::Key_Return);
    ASSERT_TRUE(waitForCards(3));
    EXPECT_EQ(card(2)->nameText(), "Three");
}

// A list long enough to be indexed and filtered on the worker: typing starts
// as soon as "all" shows, while its index may still be being made, and every
// keystroke shows the cards of its own text.
TEST_F(BrowseFixture, GridSearchOverALongListTypedAsSoonAsAllShows) {
    Account local = saveLocalPlaylist(QStringLiteral("Many channels"), "many.m3u");
    // The list exceeds kBackgroundFilterSize by 1000 channels, so its search goes through the
    // background filtering path.
    const int count = int(browse::kBackgroundFilterSize) + 1000;
    Category group;
    group.name = QStringLiteral("Everything");
    QList<Category> categories{group};
    QList<Channel> channels;
    for (int i = 1; i <= count; ++i) {
        Channel c;
        c.name = QStringLiteral("Channel %1").arg(i);
        c.url = QStringLiteral("file:///%1.ts").arg(i);
        c.groupTitle = group.name;
        channels.append(c);
    }
    runTask(isar->replacePlaylistData(local, categories, channels));
    // Counts names containing the text after lower-casing, e.g. "12" matches Channel 12, 112 and
    // 120 to 129 and more, mirroring what the grid should show.
    const auto matching = [&](const QString& text) {
        return int(std::count_if(channels.cbegin(), channels.cend(), [&](const Channel& c) {
            return c.name->toLower().contains(text);
        }));
    };

    open();
    ASSERT_TRUE(waitForRows());
    ASSERT_TRUE(focusRowNamed("All Channels"));
    press(Qt::Key_Return);
    ASSERT_TRUE(waitForCards(count));
    screen()->searchToggle()->setFocus();
    press(Qt::Key_Return);
    ASSERT_TRUE(focusIs(screen()->gridSearchField()));
    // A step without a character is a Backspace.
    const struct {
        const char* typed;
        const char* text;
        const char* first;
    } steps[] = {
        {"1", "1", "Channel 1"},       {"2", "12", "Channel 12"},  {"3", "123", "Channel 123"},
        {nullptr, "12", "Channel 12"}, {nullptr, "1", "Channel 1"}, {nullptr, "", "Channel 1"},
    };
    for (const auto& step : steps) {
        if (step.typed) {
            type(step.typed);
        } else {
            press(Qt::Key_Backspace);
        }
        // An empty field text means no filter, so the full count is expected again.
        ASSERT_TRUE(waitForCards(step.text[0] ? matching(step.text) : count))
            << step.text << " shows " << screen()->shownItemCount();
        ASSERT_TRUE(waitUntil([&] { return card(0) != nullptr; })) << step.text;
        EXPECT_EQ(card(0)->nameText(), step.first) << step.text;
    }
}

namespace {

// Fixture parameterised by the browser route, one run for movies and one for series.
class PosterBrowsers : public BrowseFixture,
                       public ::testing::WithParamInterface<const char*> {};

}  // namespace

TEST_P(PosterBrowsers, PostersBadgesAndTheGridSearchFieldKeepingArrowDown) {
    saveCataloguePlaylist();
    const bool movies = QString(GetParam()) == "/movies_dashboard";
    open(GetParam());
    ASSERT_TRUE(waitForRows());
    ASSERT_TRUE(rowFocused(0));
    EXPECT_EQ(rowNames(screen()).mid(0, 3),
              (QStringList{"Favorites", "Recents", movies ? "All Movies" : "All Series"}));
    ASSERT_TRUE(focusRowNamed(movies ? "All Movies" : "All Series"));
    press(Qt::Key_Return);
    ASSERT_TRUE(waitForCards(movies ? 8 : 6));
    auto* first = qobject_cast<browse::PosterGridItem*>(card(0));
    ASSERT_NE(first, nullptr);
    // The first poster's rating badge differs by kind: "7.0" for movies, "8.0" for series.
    EXPECT_EQ(first->badgeText(), movies ? std::optional<QString>("7.0") : "8.0");
    ASSERT_TRUE(waitUntil(
        [&] { return first->image()->state() == kit::ui::NetworkImage::State::Ready; }));
    if (movies) {
        EXPECT_EQ(qobject_cast<browse::PosterGridItem*>(card(2))->badgeText(), std::nullopt);
        EXPECT_EQ(qobject_cast<browse::PosterGridItem*>(card(5))->badgeText(), "n/a");
        ASSERT_TRUE(waitUntil([&] {
            return card(5)->image()->state() == kit::ui::NetworkImage::State::Failed;
        }));
    }

    screen()->searchToggle()->setFocus();
    press(Qt::Key_Return);
    ASSERT_TRUE(focusIs(screen()->gridSearchField()));
    // Unlike the live grid field, Down here keeps the focus in the field; Escape then hands it to
    // the first poster.
    press(Qt::Key_Down);
    EXPECT_TRUE(focusIs(screen()->gridSearchField()));
    press(Qt::Key_Escape);
    ASSERT_TRUE(cardFocused(0));
    press(Qt::Key_Return);
    ASSERT_TRUE(waitUntil([&] {
        return router().topPage()->objectName() ==
               (movies ? "VodDetailsScreen" : "SeriesDetailsScreen");
    }));
    if (movies) {
        auto* details = qobject_cast<VodDetailsScreen*>(router().topPage());
        ASSERT_NE(details, nullptr);
        EXPECT_EQ(details->movie().streamId, "501");
        EXPECT_EQ(details->movie().added, "1589470183");
        EXPECT_EQ(details->titleText(), "Night Chase");
    } else {
        auto* details = qobject_cast<SeriesDetailsScreen*>(router().topPage());
        ASSERT_NE(details, nullptr);
        EXPECT_EQ(details->series().seriesId, "801");
        EXPECT_EQ(details->series().lastModified, "1700000000");
        EXPECT_EQ(details->titleText(), "Harbour Police");
    }
}

INSTANTIATE_TEST_SUITE_P(Kinds, PosterBrowsers,
                         ::testing::Values("/movies_dashboard", "/series_dashboard"),
                         [](const auto& info) {
                             // Names each run from the route without its slash:
                             // "/movies_dashboard" gives "movies", "/series_dashboard" gives
                             // "series".
                             return std::string(info.param).substr(1, 6);
                         });
