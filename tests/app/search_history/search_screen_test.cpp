/*
 * Drives the search page over the saved catalogue playlist served by the fake panel. openSearch
 * pushes a fresh SearchScreen over home and spies on the field's keyboard requests. search types
 * at the focused field and waits until the result area reflects exactly that text. The query text
 * lives in searchQueryProvider and outlives a page, so tests that open several pages close the
 * window and clear the provider between cases. The tests cover the shared search index, messages
 * for short or unmatched text, arrow and back handling, and which page each kind of hit opens.
 */
#include <gtest/gtest.h>

#include <QSignalSpy>
#include <QTest>

#include "app/providers/history_provider.h"
#include "app/providers/search_provider.h"
#include "app/screens/search/search_controls.h"
#include "app/screens/search/search_screen.h"
#include "tests/support/run_task.h"
#include "kit/state/container.h"
#include "kit/ui/text_field.h"
#include "kit/ui/virtual_list.h"
#include "tests/app/search_history/screens_fixture.h"

using kit::testing::waitUntil;

namespace {

class SearchScreenTest : public ScreensFixture {
protected:
    // Home, then the search page on top, as the home screen's Search button does.
    SearchScreen* openSearch() {
        // The spy is made before the push so a keyboard request sent when the field takes the
        // focus on opening is counted.
        if (!window) open();
        auto* screen = new SearchScreen(*container);
        keyboardRequests = std::make_unique<QSignalSpy>(screen->searchField(),
                                                        &kit::ui::TextField::keyboardRequested);
        router().pushPage(screen);
        EXPECT_TRUE(focusIs(screen->searchField()));
        return screen;
    }
    // Types into the field and waits until the result area shows that text's outcome.
    void search(SearchScreen* screen, const QString& text) {
        // Waits up to 10 seconds until the shown query equals the field's text and loading is
        // over. A check then sees the outcome of this text, not of an earlier keystroke.
        type(text);
        ASSERT_TRUE(waitUntil([&] {
            return screen->shownQuery() == screen->searchField()->text() && !screen->isLoading();
        }, 10000));
    }
    // The titles of the hits now shown, in display order.
    QStringList shownTitles(SearchScreen* screen) const {
        QStringList titles;
        for (const SearchResultItem& hit : screen->shownHits()) titles.append(hit.title);
        return titles;
    }
    // The provider holds the text that later openings of the page show again.
    QString query() const { return container->read(searchQueryProvider); }

    std::unique_ptr<QSignalSpy> keyboardRequests;
};

}  // namespace

TEST_F(SearchScreenTest, OpensInTheFieldAndAsksForTheKeyboard) {
    saveCataloguePlaylist();
    SearchScreen* screen = openSearch();
    EXPECT_EQ(screen->searchField()->placeholderText(), "Search...");
    EXPECT_GE(keyboardRequests->count(), 1);
    EXPECT_EQ(screen->message(), "Type at least 3 characters to search...");
}

TEST_F(SearchScreenTest, OpeningPreparesTheIndexThatEverySearchThenFilters) {
    saveCataloguePlaylist();
    SearchScreen* screen = openSearch();
    // Nothing but the screen asks for the index before the first search.
    ASSERT_TRUE(waitUntil([&] {
        return container->exists(searchIndexProvider) &&
               container->read(searchIndexProvider).hasValue();
    })) << "made before anything is typed";
    // The index pointer is kept so the test can later check that searches reuse this same object.
    const SearchIndex* made = container->read(searchIndexProvider).value().get();
    // One entry for every live channel, movie and series in the catalogue.
    EXPECT_EQ(made->size(), catalogue->channels().size() + catalogue->movies().size() +
                                       catalogue->series().size());
    search(screen, "harbour");
    EXPECT_EQ(shownTitles(screen), QStringList({"Iron Harbour", "Harbour Police"}));
    // The field is cleared first so "news" is not appended to "harbour".
    screen->searchField()->clear();
    search(screen, "news");
    EXPECT_EQ(shownTitles(screen), QStringList({"World News 24", "City News"}));
    // The same index object after two searches, and one panel request per list, show that searches
    // filter the prepared index instead of fetching again.
    EXPECT_EQ(container->read(searchIndexProvider).value().get(), made);
    for (const char* action : {"get_live_streams", "get_vod_streams", "get_series"})
        EXPECT_EQ(panel.requests("/player_api.php", action).size(), 1u) << action;
}

TEST_F(SearchScreenTest, ResultAreaFollowsTheRawText) {
    saveCataloguePlaylist();
    struct Case {
        const char* language;
        const char* text;
        const char* message;  // empty: hits are listed
        QStringList titles;
    };
    // Each case gets a fresh window, and an empty message means hits are listed. "NEWS" finds the
    // same hits as "news", and "ne " shows "No results found." rather than the short-text hint.
    const Case cases[] = {
        {"en", "ne", "Type at least 3 characters to search...", {}},
        // Three characters as typed, two as searched: nothing found, no hint.
        {"en", "ne ", "No results found.", {}},
        {"en", "NEWS", "", {"World News 24", "City News"}},
        {"en", "harbour", "", {"Iron Harbour", "Harbour Police"}},
        {"en", "zebra", "No results found.", {}},
        {"fr", "zebra", "Aucun résultat trouvé.", {}},
    };
    for (const Case& c : cases) {
        setLanguage(c.language);
        SearchScreen* screen = openSearch();
        search(screen, c.text);
        EXPECT_EQ(screen->message(), c.message) << c.language << " " << c.text;
        EXPECT_EQ(shownTitles(screen), c.titles) << c.text;
        // The provider stores the text as typed, capitals and trailing space included.
        EXPECT_EQ(query(), c.text) << "the text is written unchanged";
        // Closing the window and clearing the query let the next case open with an empty field.
        closeWindow();
        container->read(searchQueryProvider.notifier())->setState(QString());
    }
}

TEST_F(SearchScreenTest, CardsShowTheKindAndArrowsMoveBetweenFieldAndCards) {
    saveCataloguePlaylist();
    SearchScreen* screen = openSearch();
    search(screen, "harbour");
    ASSERT_TRUE(waitUntil([&] { return screen->card(1) != nullptr; }));
    EXPECT_EQ(screen->card(0)->titleText(), "Iron Harbour");
    // Cards carry a label for their hit's type. The live label is checked through hitKind directly
    // because no live hit appears for "harbour".
    EXPECT_EQ(screen->card(0)->kindLabel(), "MOVIE");
    EXPECT_EQ(screen->card(1)->kindLabel(), "SERIES");
    EXPECT_EQ(search::hitKind("live").label, "LIVE");

    // Down from the field enters the first card, and each further Down moves one card on.
    press(Qt::Key_Down);
    ASSERT_TRUE(focusIs(screen->card(0)));
    press(Qt::Key_Down);
    ASSERT_TRUE(focusIs(screen->card(1)));
    press(Qt::Key_Up);
    ASSERT_TRUE(focusIs(screen->card(0))) << "Up on a later card stays in the list";
    press(Qt::Key_Up);
    ASSERT_TRUE(focusIs(screen->searchField())) << "Up on the first card returns to the field";
    // None of these moves closes the search page.
    EXPECT_EQ(router().topPage(), screen);
}

TEST_F(SearchScreenTest, ArrowDownWithoutHitsIsLeftAlone) {
    saveCataloguePlaylist();
    SearchScreen* screen = openSearch();
    search(screen, "zebra");
    // With no cards, Down keeps the focus in the field.
    press(Qt::Key_Down);
    EXPECT_EQ(focused(), screen->searchField());
}

TEST_F(SearchScreenTest, BackLeavesTheFieldFirstThenClosesKeepingTheText) {
    saveCataloguePlaylist();
    SearchScreen* screen = openSearch();
    search(screen, "news");
    // Escape and Back while the field has the focus only move the focus out of it; the page stays
    // on top.
    for (Qt::Key key : {Qt::Key_Escape, Qt::Key_Back}) {
        screen->searchField()->setFocus();
        ASSERT_TRUE(focusIs(screen->searchField()));
        press(key);
        ASSERT_TRUE(waitUntil([&] { return focused() != screen->searchField(); })) << key;
        EXPECT_EQ(router().topPage(), screen) << key;
    }
    // The mouse's back button is a back request the field lets through: the
    // page refuses it while the field has the focus.
    screen->searchField()->setFocus();
    ASSERT_TRUE(focusIs(screen->searchField()));
    QTest::mouseClick(screen->searchField(), Qt::BackButton);
    ASSERT_TRUE(waitUntil([&] { return focused() != screen->searchField(); }));
    EXPECT_EQ(router().topPage(), screen);

    // With the focus outside the field, Back closes the page down to home and keeps the query.
    press(Qt::Key_Back);
    ASSERT_TRUE(waitUntil([&] { return router().pages().size() == 1; }));
    EXPECT_EQ(query(), "news") << "a back request keeps the text";

    // A new opening starts from the kept text and lists its two hits again.
    SearchScreen* again = openSearch();
    ASSERT_TRUE(waitUntil([&] { return again->searchField()->text() == "news"; }));
    ASSERT_TRUE(waitUntil([&] { return again->shownHits().size() == 2; }))
        << "the next opening shows the old text and its hits";
}

TEST_F(SearchScreenTest, TheBackButtonAndTheClearButtonEmptyTheText) {
    saveCataloguePlaylist();
    SearchScreen* screen = openSearch();
    search(screen, "news");
    // The clear button empties both the field and the provider, then hides itself once the text is
    // empty.
    QTest::mouseClick(screen->searchBox()->clearButton(), Qt::LeftButton);
    EXPECT_EQ(screen->searchField()->text(), "");
    EXPECT_EQ(query(), "");
    ASSERT_TRUE(waitUntil([&] { return !screen->searchBox()->clearButton()->isVisible(); }));

    search(screen, "news");
    screen->backButton()->setFocus();
    ASSERT_TRUE(focusIs(screen->backButton()));
    // Space does not trigger the Back button but Return does, and leaving this way empties the
    // query, unlike a back request.
    press(Qt::Key_Space);
    EXPECT_EQ(router().topPage(), screen) << "Space is not in the Back button's set";
    press(Qt::Key_Return);
    ASSERT_TRUE(waitUntil([&] { return router().pages().size() == 1; }));
    EXPECT_EQ(query(), "");
}

TEST_F(SearchScreenTest, EachKindOfHitOpensItsPage) {
    const Account account = saveCataloguePlaylist();
    // The expected stream url of the catalogue's second channel, in the form stored for this
    // panel.
    const QString liveUrl = catalogue->storedChannelUrl(panel, catalogue->channels()[1]);
    struct Case {
        const char* text;
        const char* page;
        QVariantMap arguments;  // what the page was handed
    };
    const Case cases[] = {
        {"city news", "LiveVideoPlayerScreen", {}},
        {"night chase", "VodVideoPlayerScreen",
         {{"id", "501"}, {"title", "Night Chase"}, {"containerExtension", "mp4"},
          {"streamType", "movie"}}},
        // A series opens its details, where an episode is chosen.
        {"harbour police", "SeriesDetailsScreen",
         {{"seriesId", "801"}, {"name", "Harbour Police"},
          {"cover", panel.url() + "/covers/801.png"}}},
    };
    for (const Case& c : cases) {
        // The match is reset so one left by an earlier case cannot satisfy the live check.
        liveMatch.reset();
        SearchScreen* screen = openSearch();
        search(screen, c.text);
        ASSERT_EQ(screen->shownHits().size(), 1) << c.text;
        // Down moves to the single card and Return opens it.
        press(Qt::Key_Down);
        press(Qt::Key_Return);
        ASSERT_TRUE(waitUntil([&] { return router().topPage() != screen; })) << c.text;
        EXPECT_EQ(top()->objectName(), c.page) << c.text;
        // Each page is read in its own way: the movie player and series details from the page on
        // top, and the live player from its recorded match, which holds one channel at index 0.
        if (std::string(c.page) == "VodVideoPlayerScreen") {
            EXPECT_EQ(vodArguments(), c.arguments) << c.text;
        } else if (std::string(c.page) == "LiveVideoPlayerScreen") {
            ASSERT_TRUE(liveMatch);
            const LiveVideoPlayerArguments a = liveVideoPlayerArguments(*liveMatch);
            ASSERT_EQ(a.channels.size(), 1);
            EXPECT_EQ(a.channels[0].url, liveUrl);
            EXPECT_EQ(a.initialIndex, 0);
        } else {
            EXPECT_EQ(seriesArguments(), c.arguments) << c.text;
        }
        router().pop();
        ASSERT_TRUE(waitUntil([&] { return router().topPage() == screen; }));
        // Popping returns to the same search page with its hit list intact.
        EXPECT_EQ(screen->shownHits().size(), 1) << "the list is kept behind the page";
        closeWindow();
        container->read(searchQueryProvider.notifier())->setState(QString());
    }
    // After every case has run, no history entry may be a series, since a series opens details
    // instead of playing.
    for (const HistoryItem& item : container->read(historyProvider))
        EXPECT_NE(item.streamType, "series") << "opening a series records nothing";
}

TEST_F(SearchScreenTest, HitsWithoutTheirChannelOrExtension) {
    const Account account = saveCataloguePlaylist();
    // One channel is stored on its own, and saving writes its id back for use as the hit's id.
    QList<Channel> stored(1);
    stored[0].name = QStringLiteral("Stored One");
    stored[0].url = QStringLiteral("http://stored/one.ts");
    storeChannels(stored, account.playlistId());
    SearchScreen* screen = openSearch();

    SearchResultItem live;
    live.type = QStringLiteral("live");
    live.id = QString::number(stored[0].id);
    // The hit carries only a type and an id, so the screen must load the channel by that id to
    // open the player.
    screen->openHit(live);
    ASSERT_TRUE(liveMatch) << "a live hit without its channel reads it by id";
    EXPECT_EQ(liveVideoPlayerArguments(*liveMatch).channels, QList<Channel>{stored[0]});
    router().pop();
    ASSERT_TRUE(waitUntil([&] { return router().topPage() == screen; }));

    // An id with no stored channel and an id that is not a number both leave the search page on
    // top.
    for (const char* id : {"999", "not a number"}) {
        live.id = QString::fromLatin1(id);
        screen->openHit(live);
        EXPECT_EQ(router().topPage(), screen) << id << ": no channel, nothing opens";
    }

    SearchResultItem movie;
    movie.type = QStringLiteral("movie");
    movie.id = QStringLiteral("77");
    movie.title = QStringLiteral("Bare");
    // A missing extension and an empty one both give the movie player "mp4".
    for (const std::optional<QString>& extension : {std::optional<QString>(), std::optional<QString>("")}) {
        movie.containerExtension = extension;
        screen->openHit(movie);
        EXPECT_EQ(vodArguments().value("containerExtension"), "mp4");
        router().pop();
        ASSERT_TRUE(waitUntil([&] { return router().topPage() == screen; }));
    }
}
