/*
 * Exercises search in two layers. SearchIndex::filter is tested directly on hand-built hit lists.
 * SearchState then tests the query, index and results providers of the app state against the fake
 * panel. Typing writes the query notifier. The index is built from the active playlist's live,
 * movie and series sources, and results come from filtering that index by the trimmed text. The
 * tests check that short texts fetch nothing and that each catalogue is indexed once. They also
 * check that stored rows or API calls supply hits depending on the playlist kind, and that a
 * playlist switch clears the text and sources.
 */
#include <functional>

#include "app/providers/playlist_provider.h"
#include "app/providers/search_provider.h"
#include "app/providers/sync_data.h"
#include "tests/app/state/state_fixture.h"

using kit::testing::runTask;
using kit::testing::waitUntil;
using tavrin::testing::FakePanel;

namespace {

// A live hit whose id and title are both the given title.
SearchResultItem hit(const QString& title) {
    SearchResultItem item;
    item.id = title;
    item.title = title;
    item.type = QStringLiteral("live");
    return item;
}

QStringList titlesOf(const QList<SearchResultItem>& hits) {
    QStringList titles;
    for (const SearchResultItem& h : hits) titles.append(h.title);
    return titles;
}

// "type:title" lines, so a check covers both the section and the title of each hit in order.
QStringList describe(const QList<SearchResultItem>& hits) {
    QStringList lines;
    for (const SearchResultItem& h : hits) lines.append(h.type + ":" + h.title);
    return lines;
}

struct FilterCase {
    const char* name;
    QString text;
    QStringList expected;
};

// Uses no app state; the index is constructed directly from source lists.
class SearchFilter : public ::testing::TestWithParam<FilterCase> {};

// The titles lie back to back in the index: a match must not run from one
// title into the next, nor from one source into the next, and a title
// matching twice is one hit.
TEST_P(SearchFilter, KeepsTitlesContainingTheTextInLowerCase) {
    // Four sources, the second empty, each holding titles in a fixed order; the results keep
    // source order, then title order.
    const SearchIndex index({{hit("Alpha One"), hit(""), hit("beta")},
                             {},
                             {hit("ÉCOLE"), hit("école"), hit("noël"), hit("noel"), hit("abc")},
                             {hit("def"), hit("xyzxyz"), hit("İstanbul"), hit("[Z@]")}});
    EXPECT_EQ(titlesOf(index.filter(GetParam().text)), GetParam().expected);
}

// Matching is case-insensitive but not accent-insensitive: "noe" misses "noël". "cde" would only
// match across "abc" and "def". "i̇st" carries a combining dot, the lower case of the whole
// "İstanbul". "[" and "@" match only themselves, so "{z`" finds nothing. Empty text keeps every
// hit, the empty title included. The last lambda names each instance after its name field.
INSTANTIATE_TEST_SUITE_P(
    Cases, SearchFilter,
    ::testing::Values(FilterCase{"CapitalsFindLowerCase", "ALP", {"Alpha One"}},
                      FilterCase{"LowerCaseFindsCapitals", "éco", {"ÉCOLE", "école"}},
                      FilterCase{"AtTheEndOfATitle", "one", {"Alpha One"}},
                      FilterCase{"AfterAnEmptyTitle", "bet", {"beta"}},
                      FilterCase{"PlainLetterIsNotAccented", "noe", {"noel"}},
                      FilterCase{"AccentedLetterMatchesItself", "noë", {"noël"}},
                      FilterCase{"NotAcrossTwoTitles", "cde", {}},
                      FilterCase{"WholeNextTitle", "def", {"def"}},
                      FilterCase{"TwiceInOneTitleIsOneHit", "xyz", {"xyzxyz"}},
                      FilterCase{"LowerCaseOfTheWholeTitle", "i̇st", {"İstanbul"}},
                      FilterCase{"NothingMatches", "zzz", {}},
                      FilterCase{"SignsBesideTheCapitalsStayThemselves", "[z@", {"[Z@]"}},
                      FilterCase{"NoSignTurnsIntoAnother", "{z`", {}},
                      FilterCase{"EmptyTextKeepsEveryHitInOrder",
                                 "",
                                 {"Alpha One", "", "beta", "ÉCOLE", "école", "noël", "noel", "abc",
                                  "def", "xyzxyz", "İstanbul", "[Z@]"}}),
    [](const auto& info) { return info.param.name; });

class SearchState : public AppStateTest {
protected:
    // Sets the query notifier's state directly, as a keystroke would.
    void type(const QString& text) {
        container->read(searchQueryProvider.notifier())->setState(text);
    }
    kit::state::AsyncValue<QList<SearchResultItem>> results() {
        return container->read(searchResultsProvider);
    }
    // Waits until the results stop loading; on an error it records a failure with the error
    // message and returns no hits.
    QList<SearchResultItem> settledResults() {
        // EXPECT rather than ASSERT, since ASSERT cannot be used in a function that returns a
        // value.
        EXPECT_TRUE(waitUntil([&] { return !results().isLoading(); }));
        const auto value = results();
        if (!value.hasValue()) {
            ADD_FAILURE() << "no hits: " << value.errorMessage().toStdString();
            return {};
        }
        return value.value();
    }
    // Makes the playlist active and waits for the active id to settle before any search.
    void activate(const Account& account) {
        runTask(
            container->read(activePlaylistIdProvider.notifier())->setActive(account.playlistId()));
        settleActiveId();
    }
};

// Texts shorter than three characters after trimming yield an empty value at once and reach the
// panel with no request. "  Mov " trims to three characters and fetches each source once, and
// later texts only filter the same index.
TEST_F(SearchState, ShortTextsFetchNothingAndTheThirdCharacterStartsTheSources) {
    activate(saveXtream("Panel", "u"));
    for (const char* text : {"", "u", "mo", "  mo  ", "\tmo\n"}) {
        type(text);
        const auto value = results();
        ASSERT_TRUE(value.hasValue()) << text;
        EXPECT_TRUE(value.value().isEmpty()) << text;
    }
    drain();
    EXPECT_TRUE(panel.requests().empty());

    type("  Mov ");
    // Loading right after typing, because the sources are still being fetched.
    EXPECT_TRUE(results().isLoading());
    EXPECT_EQ(describe(settledResults()), QStringList({"movie:u Movie"}));
    EXPECT_EQ(requests("get_live_streams", "u"), 1u);
    EXPECT_EQ(requests("get_vod_streams", "u"), 1u);
    EXPECT_EQ(requests("get_series", "u"), 1u);

    // Further keystrokes only filter.
    type("Movi");
    EXPECT_EQ(describe(settledResults()), QStringList({"movie:u Movie"}));
    // "u " trims to one character, so it yields no hits and fetches nothing.
    type("u ");
    EXPECT_TRUE(settledResults().isEmpty());
    type("u O");
    EXPECT_EQ(describe(settledResults()), QStringList({"live:u One"}));
    drain();
    // Still only the three requests from the first search.
    EXPECT_EQ(panel.requests().size(), 3u);
}

// A synchronised Xtream playlist stores its movies and series as rows beside
// its channels; each is found once, by its own section.
TEST_F(SearchState, SynchronisedXtreamPlaylistFindsEachItemInItsOwnSectionOnly) {
    const Account account = saveXtream("Panel", "u");
    activate(account);
    // An empty listener keeps a subscription on the sync provider while the synchronisation runs.
    auto watched = container->listen(syncDataProvider, [](const auto&) {});
    runTask(container->read(syncDataProvider.notifier())->syncPlaylist(account.playlistId()));
    ASSERT_FALSE(container->read(syncDataProvider).hasError());
    ASSERT_EQ(runTask(isar->getAllChannels(account.playlistId())).size(), 4)
        << "two channels, the movie and the series stored as rows";
    // Cleared so the final request check covers only the searches.
    panel.clearRequests();

    // Each text finds exactly one item, in the section it belongs to.
    const struct {
        const char* text;
        QStringList hits;
    } cases[] = {
        {"movie", {"movie:u Movie"}},
        {"show", {"series:u Show"}},
        {"u o", {"live:u One"}},
        {"u t", {"live:u Two"}},
    };
    for (const auto& c : cases) {
        type(c.text);
        EXPECT_EQ(describe(settledResults()), c.hits) << c.text;
    }
    type("u one");
    const QList<SearchResultItem> live = settledResults();
    ASSERT_EQ(live.size(), 1);
    ASSERT_TRUE(live[0].channel);
    // The id is the live stream address built from the stored channel.
    EXPECT_EQ(live[0].id, panel.url() + "/live/u/~password~/101.ts");
    // The stored channels stand in for the provider's live list.
    EXPECT_EQ(requests("get_live_streams", "u"), 0u);
}

// Without stored rows, live hits come from one get_live_streams request, and their ids are stream
// addresses.
TEST_F(SearchState, NeverSynchronisedXtreamPlaylistTakesLiveHitsFromTheApi) {
    const Account account = saveXtream("Panel", "u");
    activate(account);
    type("one");
    const QList<SearchResultItem> hits = settledResults();
    ASSERT_EQ(describe(hits), QStringList({"live:u One"}));
    EXPECT_EQ(hits[0].id, panel.url() + "/live/u/~password~/101.ts");
    EXPECT_EQ(requests("get_live_streams", "u"), 1u);
}

// An M3U playlist searches only its stored channels and makes no panel request.
TEST_F(SearchState, M3uPlaylistHasOnlyStoredLiveHits) {
    const Account account = saveM3uUrl("List", panel.url() + "/list.m3u");
    // Addresses shaped like an Xtream movie or series row are still channels here.
    storeRows(account.playlistId(), {},
              {channel("http://a/1", "News One"), channel("", "News Two"),
               channel(panel.url() + "/movie/u/secret/201.mkv", "News Three"),
               channel("4711", "News Four")});
    activate(account);
    type("news");
    const QList<SearchResultItem> hits = settledResults();
    ASSERT_EQ(describe(hits), QStringList({"live:News One", "live:News Two", "live:News Three",
                                           "live:News Four"}));
    // A hit's id is its channel address when it has one; hits[1], whose address is empty, takes
    // its channel's numeric id instead.
    EXPECT_EQ(hits[0].id, "http://a/1");
    ASSERT_TRUE(hits[1].channel);
    EXPECT_EQ(hits[1].id, QString::number(hits[1].channel->id));
    EXPECT_TRUE(panel.requests().empty());
}

// A series source answering 500 leaves the live and movie hits in place, live first, while the
// series provider alone holds the error.
TEST_F(SearchState, FailedSeriesRequestLeavesLiveAndMovieHits) {
    panel.route(kApi, "get_series", FakePanel::status(500));
    panel.route(kApi, "get_vod_streams",
                FakePanel::json(R"([{"stream_id":201,"name":"Shared name"}])"));
    panel.route(kApi, "get_live_streams",
                FakePanel::json(R"([{"stream_id":101,"name":"Shared name"}])"));
    activate(saveXtream("Panel", "u"));
    type("shared");
    EXPECT_EQ(describe(settledResults()), QStringList({"live:Shared name", "movie:Shared name"}));
    EXPECT_TRUE(container->read(allSeriesSearchProvider).hasError());
}

// The search screen keeps the index as it opens: the sources are fetched and
// joined before the first search, and every search of that catalogue filters
// the same index, a search that comes while it is made waiting for it.
TEST_F(SearchState, TheIndexIsMadeOncePerCatalogueAndAnEarlySearchWaitsForIt) {
    // The series answer is held back until panel.release(), so the index cannot finish before
    // then.
    panel.route(kApi, "get_series",
                FakePanel::json(R"([{"series_id":4711,"name":"u Show"}])").heldBack());
    const Account first = saveXtream("First", "u");
    const Account second = saveXtream("Second", "b");
    activate(first);
    // Held, so that a new index never takes the address of a freed one.
    QList<std::shared_ptr<const SearchIndex>> made;
    // Records each distinct index once it has settled with a value.
    const auto kept = container->listen(searchIndexProvider, [&](const auto& index) {
        if (!index.isLoading() && index.hasValue() && !made.contains(index.value()))
            made.append(index.value());
    });
    // The index starts fetching when a playlist is active, before any text is typed.
    ASSERT_TRUE(waitUntil([&] { return requests("get_series", "u") == 1; }))
        << "the sources start before any search";

    type("show");
    // The first search waits for the index rather than filtering a partial one.
    EXPECT_TRUE(results().isLoading()) << "the index waits for the held series";
    panel.release();
    EXPECT_EQ(describe(settledResults()), QStringList({"series:u Show"}));
    // Once the index is ready, new texts filter it without entering a loading state.
    for (const char* text : {"u o", "u one", "movie", "u t"}) {
        type(text);
        EXPECT_FALSE(results().isLoading()) << text << ": the index is ready";
    }
    EXPECT_EQ(describe(settledResults()), QStringList({"live:u Two"}));
    drain();
    // All the searches above shared one index.
    EXPECT_EQ(made.size(), 1);

    // A source read again and a playlist switch each make a new index.
    const struct {
        const char* name;
        std::function<void()> change;
        const char* text;
        QStringList hits;
    } changes[] = {
        {"series read again",
         [&] {
             panel.route(kApi, "get_series",
                         FakePanel::json(R"([{"series_id":4712,"name":"u Saga"}])"));
             // Invalidating the series source after rerouting it makes the index read the new
             // answer.
             container->invalidate(allSeriesSearchProvider);
         },
         "saga",
         {"series:u Saga"}},
        {"playlist switch",
         [&] {
             runTask(container->read(savedPlaylistsProvider.notifier())
                         ->switchPlaylist(second.playlistId()));
         },
         "b mo",
         {"movie:b Movie"}},
    };
    for (const auto& c : changes) {
        const qsizetype before = made.size();
        c.change();
        // Waits for the new index before typing, so the search filters it and not the old one.
        ASSERT_TRUE(waitUntil([&] { return made.size() > before; })) << c.name;
        type(c.text);
        EXPECT_EQ(describe(settledResults()), c.hits) << c.name;
        drain();
        // Exactly one new index for each change.
        EXPECT_EQ(made.size(), before + 1) << c.name;
    }
}

// A switch empties the query and results and fetches nothing for the new playlist until its next
// search; each playlist's series is then fetched once.
TEST_F(SearchState, PlaylistSwitchDropsTheSourcesAndTheText) {
    const Account first = saveXtream("First", "a");
    const Account second = saveXtream("Second", "b");
    activate(first);
    type("show");
    EXPECT_EQ(describe(settledResults()), QStringList({"series:a Show"}));

    runTask(
        container->read(savedPlaylistsProvider.notifier())->switchPlaylist(second.playlistId()));
    EXPECT_EQ(container->read(searchQueryProvider), "");
    EXPECT_TRUE(settledResults().isEmpty());
    drain();
    EXPECT_EQ(requests("get_series", "b"), 0u) << "nothing is fetched before the next search";

    type("show");
    EXPECT_EQ(describe(settledResults()), QStringList({"series:b Show"}));
    EXPECT_EQ(requests("get_series", "a"), 1u);
    EXPECT_EQ(requests("get_series", "b"), 1u);
}

}  // namespace
