/*
 * Tests that the catalogue providers read an Xtream account's live, movie and series lists from a
 * fake panel's API and an M3U account's lists from stored rows, and that the virtual categories
 * (all, recent, favourites) are built from those lists and the user's lists. Each test saves an
 * account, makes it active, then settles providers and compares their names with expected lists
 * and the panel's recorded requests with expected counts. Providers held with keep() stay
 * subscribed, so an invalidation, a user-list change or a playlist switch makes them recompute,
 * and the request counts show which ones asked the panel again. The server-failure suite runs once
 * against a refused address and once against a panel that answers 500.
 */
#include "app/providers/catalogue_providers.h"

#include <QJsonObject>

#include "app/providers/favorites_provider.h"
#include "app/providers/playlist_provider.h"
#include "app/providers/recents_provider.h"
#include "kit/storage/preferences.h"
#include "tests/app/state/state_fixture.h"

using kit::testing::runTask;
using kit::testing::waitUntil;
using tavrin::testing::FakePanel;

namespace {

// Turns a provider's movie list into its names in list order, keeping duplicates, so it can be
// compared with one QStringList.
QStringList movieNames(const QList<VodMovie>& movies) {
    QStringList names;
    for (const VodMovie& m : movies) names.append(m.name);
    return names;
}

// Same as movieNames, for series.
QStringList seriesNames(const QList<TvSeries>& series) {
    QStringList names;
    for (const TvSeries& s : series) names.append(s.name);
    return names;
}

// Adds account activation, preference writing and user-list waiting to the fixture's container and
// fake panel.
class CatalogueProviders : public AppStateTest {
protected:
    // Makes the account active the way the selection screen does.
    void activate(const Account& account) {
        // runTask drives the setActive task to its end, so providers settled afterwards depend on
        // the new active id.
        runTask(
            container->read(activePlaylistIdProvider.notifier())->setActive(account.playlistId()));
    }
    // Writes straight to the Preferences singleton under a playlist-specific key; tests call it
    // before activate, so the user-list notifiers load these values.
    void setPreferenceList(const QString& key, const QStringList& values) {
        kit::storage::Preferences::instance().setStringList(key, values);
    }
    // The user lists are read once their notifiers have loaded them.
    void awaitUserList(const auto& provider, const QStringList& expected) {
        // keep holds the provider subscribed so its notifier can load; the wait polls until the
        // value equals expected or the wait runs out.
        keep(provider);
        ASSERT_TRUE(waitUntil([&] { return container->read(provider) == expected; }));
    }
    void awaitRecents(const QString& kind, const QStringList& expected) {
        // Kinds used here are "live", "series" and "movie".
        awaitUserList(recentsProvider(kind), expected);
    }
    // A channel's key: its address as the program keeps it, the password's
    // place holding the mark.
    QString liveUrl(const Account& account, const QString& id) const {
        // For username u and id 101 this gives the panel URL + "/live/u/~password~/101.ts", the
        // key that recents and favourites hold for a live channel.
        return panel.url() + "/live/" + *account.username + "/~password~/" + id + ".ts";
    }
};

// With no saved account every provider, virtual ids (all_, recent_, fav_) and real ids alike,
// settles to an empty result and the panel sees no request.
TEST_F(CatalogueProviders, WithoutAnyPlaylistEverythingIsEmpty) {
    settleActiveId();
    EXPECT_TRUE(settle(allLiveStreamsProvider).isEmpty());
    EXPECT_TRUE(settle(liveCategoriesProvider).isEmpty());
    for (const char* id : {"all_001", "recent_001", "fav_001", "1"}) {
        EXPECT_TRUE(settle(liveStreamsByCategoryProvider(id)).isEmpty()) << id;
    }
    EXPECT_TRUE(settle(allVodMoviesProvider).isEmpty());
    EXPECT_TRUE(settle(vodCategoriesProvider).isEmpty());
    for (const char* id : {"all_vod", "recent_vod", "fav_vod", "10"}) {
        EXPECT_TRUE(settle(vodMoviesByCategoryProvider(id)).isEmpty()) << id;
    }
    EXPECT_TRUE(settle(vodInfoProvider("201")).isEmpty());
    EXPECT_TRUE(settle(allSeriesProvider).isEmpty());
    EXPECT_TRUE(settle(seriesCategoriesProvider).isEmpty());
    for (const char* id : {"all_series", "recent_series", "fav_series", "20"}) {
        EXPECT_TRUE(settle(seriesByCategoryProvider(id)).isEmpty()) << id;
    }
    EXPECT_TRUE(settle(seriesInfoProvider("4711")).isEmpty());
    EXPECT_TRUE(settle(epgProvider("101")).isEmpty());
    EXPECT_TRUE(panel.requests().empty());
}

// The fake panel prefixes names with the account's username, so "u One" proves the names came from
// the API for user u.
TEST_F(CatalogueProviders, XtreamPlaylistIsReadFromTheProviderApi) {
    const Account account = saveXtream("Panel", "u");
    // Stored rows of an earlier sync are not used while the API answers.
    storeRows(account.playlistId(), {category("Old", "old", 0)},
              {channel("http://old", "Old", "1")});
    // Had the stored rows been used, "Old" would appear among the names and categories.
    activate(account);

    EXPECT_EQ(namesOf(settle(allLiveStreamsProvider)), QStringList({"u One", "u Two"}));
    EXPECT_EQ(urlsOf(settle(allLiveStreamsProvider)).first(), liveUrl(account, "101"));
    const QList<Category> live = settle(liveCategoriesProvider);
    ASSERT_EQ(live.size(), 1);
    EXPECT_EQ(live[0].name, "News");
    // Category "1" holds only "u One" while all_001 holds both, so the all member equals the whole
    // live list.
    EXPECT_EQ(namesOf(settle(liveStreamsByCategoryProvider("1"))), QStringList({"u One"}));
    EXPECT_EQ(namesOf(settle(liveStreamsByCategoryProvider("all_001"))),
              QStringList({"u One", "u Two"}));
    EXPECT_EQ(movieNames(settle(allVodMoviesProvider)), QStringList({"u Movie"}));
    EXPECT_EQ(settle(vodCategoriesProvider).value(0).categoryName, "Films");
    EXPECT_EQ(movieNames(settle(vodMoviesByCategoryProvider("10"))), QStringList({"u Movie"}));
    EXPECT_EQ(settle(vodInfoProvider("201")).value("info").toObject().value("name"), "u");
    EXPECT_EQ(seriesNames(settle(allSeriesProvider)), QStringList({"u Show"}));
    EXPECT_EQ(settle(seriesCategoriesProvider).value(0).categoryName, "Shows");
    EXPECT_EQ(seriesNames(settle(seriesByCategoryProvider("20"))), QStringList({"u Show"}));
    EXPECT_EQ(settle(seriesInfoProvider("4711")).value("info").toObject().value("name"), "u");
    // The EPG comes back empty, yet a request went out, carrying the real password "secret" rather
    // than the mark used in liveUrl keys.
    EXPECT_TRUE(settle(epgProvider("101")).isEmpty());

    const auto epgAsked = panel.requests(kApi, "get_short_epg");
    ASSERT_EQ(epgAsked.size(), 1u);
    EXPECT_EQ(epgAsked[0].param("stream_id"), "101");
    EXPECT_EQ(epgAsked[0].param("password"), "secret");
}

// What each kept provider costs in requests: one per action and user.
struct Expected {
    const char* action;
    // std::nullopt counts requests of the action whatever their category and prints as "(any)"; ""
    // and "1" are counted apart, the all-list and category 1.
    std::optional<std::string> category;
    std::size_t count;
};

// Two accounts a and b; switching from a to b must cost b one request per action and leave a's
// counts unchanged.
TEST_F(CatalogueProviders, PlaylistSwitchRecomputesEveryProviderOnceForTheNewPlaylist) {
    const Account first = saveXtream("First", "a");
    const Account second = saveXtream("Second", "b");
    activate(first);
    settleActiveId();

    // All fifteen providers are kept, so each is subscribed when the playlist switches and the
    // counts for b show that each recomputed once.
    keep(allLiveStreamsProvider);
    keep(liveCategoriesProvider);
    keep(liveStreamsByCategoryProvider("all_001"));
    keep(liveStreamsByCategoryProvider("1"));
    keep(allVodMoviesProvider);
    keep(vodCategoriesProvider);
    keep(vodMoviesByCategoryProvider("all_vod"));
    keep(vodMoviesByCategoryProvider("10"));
    keep(vodInfoProvider("201"));
    keep(allSeriesProvider);
    keep(seriesCategoriesProvider);
    keep(seriesByCategoryProvider("all_series"));
    keep(seriesByCategoryProvider("20"));
    keep(seriesInfoProvider("4711"));
    keep(epgProvider("101"));
    // Checks the user-prefixed names of the six by-category providers and the two details, settles
    // the rest only for their requests, then drains so every request has finished before counts
    // are read.
    const auto settleAll = [&](const QString& user) {
        EXPECT_EQ(namesOf(settle(liveStreamsByCategoryProvider("all_001"))),
                  QStringList({user + " One", user + " Two"}));
        EXPECT_EQ(namesOf(settle(liveStreamsByCategoryProvider("1"))),
                  QStringList({user + " One"}));
        EXPECT_EQ(movieNames(settle(vodMoviesByCategoryProvider("all_vod"))),
                  QStringList({user + " Movie"}));
        EXPECT_EQ(movieNames(settle(vodMoviesByCategoryProvider("10"))),
                  QStringList({user + " Movie"}));
        EXPECT_EQ(seriesNames(settle(seriesByCategoryProvider("all_series"))),
                  QStringList({user + " Show"}));
        EXPECT_EQ(seriesNames(settle(seriesByCategoryProvider("20"))),
                  QStringList({user + " Show"}));
        settle(allLiveStreamsProvider);
        settle(liveCategoriesProvider);
        settle(allVodMoviesProvider);
        settle(vodCategoriesProvider);
        EXPECT_EQ(settle(vodInfoProvider("201")).value("info").toObject().value("name"), user);
        settle(allSeriesProvider);
        settle(seriesCategoriesProvider);
        EXPECT_EQ(settle(seriesInfoProvider("4711")).value("info").toObject().value("name"), user);
        settle(epgProvider("101"));
        drain();
    };
    const auto expectCounts = [&](const std::string& user, const std::vector<Expected>& table) {
        for (const Expected& e : table) {
            EXPECT_EQ(requests(e.action, user, e.category), e.count)
                << user << " " << e.action << " " << e.category.value_or("(any)");
        }
    };
    // The all-lists are shared by the virtual members: one request each.
    const std::vector<Expected> once{{"get_live_categories", std::nullopt, 1},
                                     {"get_live_streams", "", 1},
                                     {"get_live_streams", "1", 1},
                                     {"get_vod_categories", std::nullopt, 1},
                                     {"get_vod_streams", "", 1},
                                     {"get_vod_streams", "10", 1},
                                     {"get_vod_info", std::nullopt, 1},
                                     {"get_series_categories", std::nullopt, 1},
                                     {"get_series", "", 1},
                                     {"get_series", "20", 1},
                                     {"get_series_info", std::nullopt, 1},
                                     {"get_short_epg", std::nullopt, 1}};
    // For a: one request per action; b has none yet.
    settleAll("a");
    expectCounts("a", once);
    expectCounts("b", {});

    // The switch goes through the saved playlists notifier; a's counts staying at once show the
    // old playlist asks nothing more.
    runTask(
        container->read(savedPlaylistsProvider.notifier())->switchPlaylist(second.playlistId()));
    settleAll("b");
    expectCounts("a", once);
    expectCounts("b", once);

    // After a synchronisation the screens invalidate the six lists: those and
    // the virtual members recompute, the real categories and details do not.
    container->invalidate(liveCategoriesProvider);
    container->invalidate(allLiveStreamsProvider);
    container->invalidate(vodCategoriesProvider);
    container->invalidate(allVodMoviesProvider);
    container->invalidate(seriesCategoriesProvider);
    container->invalidate(allSeriesProvider);
    // Worked counts: the six invalidated lists go from 1 to 2, while category "1", "10" and "20"
    // lists, both info calls and the EPG stay at 1; the all members recompute from the new
    // all-list without a third request.
    settleAll("b");
    expectCounts("b", {{"get_live_categories", std::nullopt, 2},
                       {"get_live_streams", "", 2},
                       {"get_live_streams", "1", 1},
                       {"get_vod_categories", std::nullopt, 2},
                       {"get_vod_streams", "", 2},
                       {"get_vod_streams", "10", 1},
                       {"get_vod_info", std::nullopt, 1},
                       {"get_series_categories", std::nullopt, 2},
                       {"get_series", "", 2},
                       {"get_series", "20", 1},
                       {"get_series_info", std::nullopt, 1},
                       {"get_short_epg", std::nullopt, 1}});
    expectCounts("a", once);
}

// Adding a recent and a favourite must change recent_001 and fav_001 without asking the panel
// again for category 1 or the all-list.
TEST_F(CatalogueProviders, UserListChangesRecomputeOnlyTheirVirtualMembers) {
    const Account account = saveXtream("Panel", "u");
    activate(account);
    settleActiveId();
    keep(liveStreamsByCategoryProvider("recent_001"));
    keep(liveStreamsByCategoryProvider("fav_001"));
    keep(liveStreamsByCategoryProvider("1"));
    EXPECT_TRUE(settle(liveStreamsByCategoryProvider("recent_001")).isEmpty());
    EXPECT_TRUE(settle(liveStreamsByCategoryProvider("fav_001")).isEmpty());
    settle(liveStreamsByCategoryProvider("1"));

    // The recent key is channel 102's, so recent_001 becomes "u Two"; the wait is needed because
    // the virtual member recomputes after the notifier's task.
    runTask(container->read(recentsProvider("live").notifier())->add(liveUrl(account, "102")));
    EXPECT_TRUE(waitUntil([&] {
        const auto value = container->read(liveStreamsByCategoryProvider("recent_001"));
        return value.hasValue() && namesOf(value.value()) == QStringList({"u Two"});
    }));
    // Toggling 101 on makes it the only favourite, so fav_001 becomes "u One".
    runTask(container->read(favoritesProvider.notifier())->toggleFavorite(liveUrl(account, "101")));
    EXPECT_TRUE(waitUntil([&] {
        const auto value = container->read(liveStreamsByCategoryProvider("fav_001"));
        return value.hasValue() && namesOf(value.value()) == QStringList({"u One"});
    }));
    drain();
    // Each live list was requested once in the whole test.
    EXPECT_EQ(requests("get_live_streams", "u", "1"), 1u);
    EXPECT_EQ(requests("get_live_streams", "u"), 1u);
}

struct Unreachable {
    // Used as the test-name suffix by the instantiation's name lambda.
    const char* name;
    // Answers every request with 500; otherwise the address refuses connections.
    bool answersWithErrors;
};

class ServerFailure : public CatalogueProviders,
                      public ::testing::WithParamInterface<Unreachable> {};

// The account points at an address that fails; stored rows and user lists then decide what each
// kind shows.
TEST_P(ServerFailure, LiveFallsBackMoviesStayEmptySeriesCarryTheError) {
    Account account;
    account.name = QStringLiteral("Panel");
    // failEverything makes the fake panel answer every request with 500, as the struct's flag
    // describes.
    if (GetParam().answersWithErrors) failEverything();
    // Nothing listens on port 1.
    account.serverUrl =
        GetParam().answersWithErrors ? panel.url() : QStringLiteral("http://127.0.0.1:1");
    account.username = QStringLiteral("u");
    account.password = QStringLiteral("secret");
    account = saveAccount(account);
    // The third argument of category matches the kinds here: "News" 0 is live, "Films" 1 is movies
    // and "Shows" 2 is series; the series row's address is the id 4711.
    storeRows(
        account.playlistId(),
        {category("News", "1", 0), category("Films", "10", 1), category("Shows", "20", 2)},
        {channel("http://live/1", "Stored live", "1"),
         channel("http://movie/1", "Stored movie", "10"), channel("4711", "Stored show", "20")});
    // Keys are the list name plus the playlist id: series recents, series favourites and live
    // recents.
    setPreferenceList("recents_series_" + account.playlistId(), {"4711"});
    setPreferenceList("favorite_series_ids_" + account.playlistId(), {"4711"});
    setPreferenceList("recents_live_" + account.playlistId(), {"http://live/1"});
    activate(account);
    settleActiveId();

    // Live falls back to stored rows: only the kind-0 category is listed, with count 1, yet the
    // all-live list holds all three stored rows whatever their group.
    const QList<Category> live = settle(liveCategoriesProvider);
    ASSERT_EQ(live.size(), 1);
    EXPECT_EQ(live[0].name, "News");
    EXPECT_EQ(live[0].count, 1);
    EXPECT_EQ(namesOf(settle(allLiveStreamsProvider)),
              QStringList({"Stored live", "Stored movie", "Stored show"}));
    EXPECT_EQ(namesOf(settle(liveStreamsByCategoryProvider("1"))), QStringList({"Stored live"}));
    awaitRecents("live", {"http://live/1"});
    EXPECT_EQ(namesOf(settle(liveStreamsByCategoryProvider("recent_001"))),
              QStringList({"Stored live"}));

    // Movies give empty results, with no error, even though a movie category and row are stored.
    EXPECT_TRUE(settle(allVodMoviesProvider).isEmpty());
    EXPECT_TRUE(settle(vodCategoriesProvider).isEmpty());
    EXPECT_TRUE(settle(vodMoviesByCategoryProvider("10")).isEmpty());
    EXPECT_TRUE(settle(vodMoviesByCategoryProvider("all_vod")).isEmpty());
    EXPECT_TRUE(settle(vodInfoProvider("201")).isEmpty());
    EXPECT_TRUE(settle(epgProvider("1")).isEmpty());

    // The series user lists are loaded first, so recent_series and fav_series have the id 4711 to
    // look up; every series provider still throws.
    awaitRecents("series", {"4711"});
    awaitUserList(seriesFavoritesProvider, {"4711"});
    EXPECT_ANY_THROW(settle(allSeriesProvider));
    EXPECT_ANY_THROW(settle(seriesCategoriesProvider));
    EXPECT_ANY_THROW(settle(seriesInfoProvider("4711")));
    for (const char* id : {"all_series", "recent_series", "fav_series", "20"}) {
        EXPECT_ANY_THROW(settle(seriesByCategoryProvider(id))) << id;
        // After the throw the error also stays in the provider's value.
        EXPECT_TRUE(container->read(seriesByCategoryProvider(id)).hasError()) << id;
    }
}

// Runs the suite twice, named Refused and Status500 by the lambda.
INSTANTIATE_TEST_SUITE_P(Kinds, ServerFailure,
                         ::testing::Values(Unreachable{"Refused", false},
                                           Unreachable{"Status500", true}),
                         [](const auto& info) { return info.param.name; });

// An M3U account reads only stored rows: categories and members are matched by trimmed group
// titles, and the panel receives no request.
TEST_F(CatalogueProviders, M3uPlaylistUsesTheStoredRows) {
    const Account account = saveM3uUrl("List", panel.url() + "/list.m3u");
    // A row with neither name nor logo: it shows as "" among live rows and as "Unknown" among
    // movies.
    Channel noName = channel("http://film/2", "", "Films");
    noName.name.reset();
    noName.logo.reset();
    Channel withLogo = channel("http://film/1", "Film", " Films ");
    withLogo.logo = QStringLiteral("http://posters/1.jpg");
    // Keys and titles carry stray spaces: key " News " matches groups " News" and "News "; " Sport
    // " has no key and matches "Sport"; "All" is stored as an ordinary kind-0 category.
    storeRows(account.playlistId(),
              {category("All", "All", 0), category("News", " News ", 0),
               category(" Sport ", std::nullopt, 0), category("Empty", "Empty", 0),
               category("Films", "Films", 1), category("Kids", std::nullopt, 1)},
              {channel("http://n/1", "N1", " News"), channel("http://n/2", "N2", "News "),
               channel("http://s/1", "S1", "Sport"), channel("http://x/1", "X1", "  "),
               channel("http://x/2", "X2", std::nullopt), withLogo, noName});
    activate(account);
    settleActiveId();

    const QList<Category> live = settle(liveCategoriesProvider);
    QStringList listed;
    for (const Category& c : live) {
        listed.append(c.name + "=" + (c.count ? QString::number(*c.count) : QStringLiteral("-")));
    }
    // News counts 2 (N1 and N2 trim to "News"), " Sport " counts 1, "Empty" has no count and
    // prints "-", and the "All" category is not listed.
    EXPECT_EQ(listed, QStringList({"News=2", " Sport =1", "Empty=-"}));
    EXPECT_EQ(settle(allLiveStreamsProvider).size(), 7);
    // A category holds the rows whose trimmed group title is its trimmed key.
    const struct {
        QString id;
        QStringList names;
    } groups[] = {{" News", {"N1", "N2"}},
                  {" Sport ", {"S1"}},
                  {"", {"X1", "X2"}},
                  {"Films", {"Film", ""}},
                  {"Empty", {}},
                  {"All", {"N1", "N2", "S1", "X1", "X2", "Film", ""}}};
    // Id "" gathers X1 (blank group) and X2 (no group); "Films", a movie category, still lists its
    // two rows here; "All" lists all seven rows in stored order.
    for (const auto& g : groups)
        EXPECT_EQ(namesOf(settle(liveStreamsByCategoryProvider(g.id))), g.names)
            << g.id.toStdString();
    // What a row counts is what its grid shows.
    for (const Category& c : live) {
        // liveCategoryKey gives the id a category row opens; Empty's missing count is taken as 0,
        // matching its empty grid.
        EXPECT_EQ(settle(liveStreamsByCategoryProvider(liveCategoryKey(c))).size(),
                  c.count.value_or(0))
            << c.name.toStdString();
    }
    // Rows a refresh adds reach the open categories with the new "all".
    keep(liveStreamsByCategoryProvider(" News"));
    storeRows(account.playlistId(), {}, {channel("http://n/3", "N3", "News")});
    container->invalidate(allLiveStreamsProvider);
    EXPECT_EQ(namesOf(settle(liveStreamsByCategoryProvider(" News"))),
              QStringList({"N1", "N2", "N3"}));

    // Movies come from rows of the kind-1 category: the logo becomes the poster, the unnamed row
    // becomes "Unknown" with an empty poster, and both end in "mp4".
    const QList<VodMovie> movies = settle(allVodMoviesProvider);
    ASSERT_EQ(movies.size(), 2);
    EXPECT_EQ(movies[0],
              (VodMovie{"http://film/1", "Film", "http://posters/1.jpg", "", "", "mp4"}));
    EXPECT_EQ(movies[1], (VodMovie{"http://film/2", "Unknown", "", "", "", "mp4"}));
    EXPECT_EQ(movieNames(settle(vodMoviesByCategoryProvider("Films"))),
              QStringList({"Film", "Unknown"}));
    const QList<VodCategory> vodCategories = settle(vodCategoriesProvider);
    ASSERT_EQ(vodCategories.size(), 2);
    // "Kids" has no stored key and gets its name as its id; the count field is empty for both.
    EXPECT_EQ(vodCategories[0], (VodCategory{"Films", "Films", std::nullopt}));
    EXPECT_EQ(vodCategories[1], (VodCategory{"Kids", "Kids", std::nullopt}));

    // Series, both info providers and the EPG stay empty for an M3U account.
    EXPECT_TRUE(settle(allSeriesProvider).isEmpty());
    EXPECT_TRUE(settle(seriesCategoriesProvider).isEmpty());
    EXPECT_TRUE(settle(seriesByCategoryProvider("all_series")).isEmpty());
    EXPECT_TRUE(settle(seriesInfoProvider("1")).isEmpty());
    EXPECT_TRUE(settle(vodInfoProvider("1")).isEmpty());
    EXPECT_TRUE(settle(epgProvider("http://n/1")).isEmpty());
    EXPECT_TRUE(panel.requests().empty());
}

// A movie-looking row under a live category gives no movies and no movie categories.
TEST_F(CatalogueProviders, StoredMoviesNeedAStoredMovieCategory) {
    const Account account = saveM3uUrl("List", panel.url() + "/list.m3u");
    storeRows(account.playlistId(), {category("News", "News", 0)},
              {channel("http://film/1", "Film", "News")});
    activate(account);
    EXPECT_TRUE(settle(allVodMoviesProvider).isEmpty());
    EXPECT_TRUE(settle(vodCategoriesProvider).isEmpty());
}

struct RecentCase {
    const char* name;
    // Keys: "101"/"102" are the API's live addresses, others stored or unknown.
    QStringList recents;
    QStringList expected;
};

class RecentLive : public CatalogueProviders, public ::testing::WithParamInterface<RecentCase> {};

TEST_P(RecentLive, OrdersByRecentsAndTopsUpFromStoredRows) {
    const Account account = saveXtream("Panel", "u");
    storeRows(account.playlistId(), {},
              {channel(liveUrl(account, "101"), "Stored One"), channel("http://x", "Stored X")});
    QStringList recents;
    for (const QString& key : GetParam().recents) {
        recents.append(key.startsWith("http") ? key : liveUrl(account, key));
    }
    setPreferenceList("recents_live_" + account.playlistId(), recents);
    activate(account);
    settleActiveId();
    // recent_001 is settled after the recents list has loaded the keys.
    awaitRecents("live", recents);
    EXPECT_EQ(namesOf(settle(liveStreamsByCategoryProvider("recent_001"))), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, RecentLive,
    ::testing::Values(RecentCase{"AllInTheList", {"102", "101"}, {"u Two", "u One"}},
                      // The list's channel wins over the stored row of the same address.
                      RecentCase{"ToppedUpFromStoredRows",
                                 {"http://x", "101", "http://gone"},
                                 {"Stored X", "u One"}},
                      RecentCase{"NoneKnown", {"http://gone"}, {}}),
    [](const auto& info) { return info.param.name; });

struct FavouriteCase {
    const char* name;
    // "101"/"102" are the API's live addresses, others are stored rows or unknown.
    QStringList favourites;
    QStringList expected;
};

class FavouriteLive : public CatalogueProviders,
                      public ::testing::WithParamInterface<FavouriteCase> {};

TEST_P(FavouriteLive, StoredRowsFirstThenTheAllLiveList) {
    // The live list answers 101 twice, so the test shows which entry a favourite resolves to.
    panel.route(
        kApi, "get_live_streams",
        FakePanel::json(R"([{"stream_id":101,"name":"One"},{"stream_id":101,"name":"One again"},
                                    {"stream_id":102,"name":"Two"}])"));
    const Account account = saveXtream("Panel", "u");
    // Stored order is "b" then "a".
    storeRows(account.playlistId(), {}, {channel("b", "Stored B"), channel("a", "Stored A")});
    QStringList favourites;
    for (const QString& key : GetParam().favourites) {
        // One-character keys are stored-row addresses; the others become the API's live address.
        favourites.append(key.size() == 1 ? key : liveUrl(account, key));
    }
    setPreferenceList("favorite_stream_ids_" + account.playlistId(), favourites);
    activate(account);
    settleActiveId();
    awaitUserList(favoritesProvider, favourites);
    // With only stored favourites, stored order gives B then A; with 102 among them the all-live
    // list is used in its order, giving its first 101 entry "One" and then "Two", while "a",
    // absent from the list, is dropped.
    EXPECT_EQ(namesOf(settle(liveStreamsByCategoryProvider("fav_001"))), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, FavouriteLive,
    ::testing::Values(
        // Stored order, not the order of adding.
        FavouriteCase{"AllStoredInStoredOrder", {"a", "b"}, {"Stored B", "Stored A"}},
        // Some favourite is not stored: the all-live list, in its order, first
        // of each address; a stored one the list lacks is left out.
        FavouriteCase{"MissingOneFallsBackToTheList", {"102", "a", "101"}, {"One", "Two"}}),
    [](const auto& info) { return info.param.name; });

// Favourites and recents are both 202, 999, 201: favourites follow the list's order (A from the
// first 201 entry, then B), recents follow their own order (B, A), 999 matches nothing, and one
// movie-list request serves both.
TEST_F(CatalogueProviders, MovieRecentsAndFavouritesComeFromTheAllMoviesList) {
    panel.route(kApi, "get_vod_streams",
                FakePanel::json(R"([{"stream_id":201,"name":"A"},{"stream_id":201,"name":"A again"},
                                    {"stream_id":202,"name":"B"}])"));
    const Account account = saveXtream("Panel", "u");
    setPreferenceList("favorite_vod_ids_" + account.playlistId(), {"202", "999", "201"});
    setPreferenceList("recents_movie_" + account.playlistId(), {"202", "999", "201"});
    activate(account);
    settleActiveId();
    awaitUserList(vodFavoritesProvider, {"202", "999", "201"});
    awaitRecents("movie", {"202", "999", "201"});
    EXPECT_EQ(movieNames(settle(vodMoviesByCategoryProvider("fav_vod"))), QStringList({"A", "B"}));
    EXPECT_EQ(movieNames(settle(vodMoviesByCategoryProvider("recent_vod"))),
              QStringList({"B", "A"}));
    EXPECT_EQ(requests("get_vod_streams", "u"), 1u);
}

}  // namespace
