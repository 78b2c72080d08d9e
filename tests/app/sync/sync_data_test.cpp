// Playlist synchronisation against a fake panel and a real database: the
// states and messages of a run, what is stored, what a failed run keeps,
// favourites across a refresh, overlapping requests and M3U sources.
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QUrl>
#include <algorithm>

#include "tests/support/run_task.h"
#include "app/models/stream_address.h"
#include "kit/net/http_client.h"
#include "kit/net/url.h"
#include "sync_fixture.h"
#include "tests/support/log_capture.h"
#include "tests/support/param_name.h"

namespace {

using kit::testing::runTask;
using tavrin::testing::FakePanel;
using tavrin::testing::LogCapture;

// Database order is kept, so comparisons of these lists also check the order of the stored rows.
std::vector<QString> urlsOf(const std::vector<Channel>& channels) {
    std::vector<QString> urls;
    for (const Channel& c : channels) urls.push_back(c.url);
    return urls;
}

// Keeps only the rows with the favourite flag, in database order.
std::vector<QString> favouriteUrlsOf(const std::vector<Channel>& channels) {
    std::vector<QString> urls;
    for (const Channel& c : channels) {
        if (c.isFavorite) urls.push_back(c.url);
    }
    return urls;
}

TEST_F(SyncFixture, ProviderRunStoresTheFreshCatalogueAndStampsTheAccount) {
    routeCatalogue();
    Account account = saveXtreamAccount();
    // Moves the account's stamp into the past, so a fresh stamp can be told from it.
    backdate(account);
    const QString id = account.playlistId();
    // These stale rows must be gone after the run.
    storeRows({category("stale", 0, id)}, {channel("http://stale/1.ts", id)});

    // Before any run, the provider is in its initial Ready state.
    EXPECT_EQ(describe(container->read(syncDataProvider)), "data: Ready");
    // The listener keeps the auto-disposing provider, and the state the run writes into it, alive
    // until the end of the test.
    auto keepAlive = container->listen(syncDataProvider, [](const auto&) {});
    auto notifier = container->read(syncDataProvider.notifier());
    // The run starts but is not awaited yet, so the read just below sees it in progress.
    auto running = notifier->syncPlaylist(id);
    const auto during = container->read(syncDataProvider);
    EXPECT_TRUE(during.isLoading());
    EXPECT_FALSE(during.hasValue());  // loading without the previous value
    // Taken before the run is awaited; the stamp is checked against it with one second of leeway.
    const QDateTime started = QDateTime::currentDateTime();
    runTask(std::move(running));
    EXPECT_EQ(describe(container->read(syncDataProvider)), "data: Sync Complete");

    std::vector<std::string> actions;
    // Records every request of the run in order: the six list calls, with no info or guide request
    // among them.
    for (const auto& request : panel.requests()) actions.push_back(*request.param("action"));
    EXPECT_EQ(actions, (std::vector<std::string>{"get_live_categories", "get_live_streams",
                                                 "get_vod_categories", "get_vod_streams",
                                                 "get_series_categories", "get_series"}));

    const auto categories = categoriesInDb();
    std::vector<std::pair<QString, qint64>> kinds;
    for (const Category& c : categories) {
        EXPECT_EQ(c.playlistId, id);
        kinds.emplace_back(c.apiId.value_or("-"), qint64(c.type));
    }
    // Categories "1" and "2" are live, "10" is movies and "20" is series; the stale category is
    // gone.
    EXPECT_EQ(kinds,
              (std::vector<std::pair<QString, qint64>>{{"1", 0}, {"2", 0}, {"10", 1}, {"20", 2}}));
    const auto channels = channelsInDb();
    // A series is stored as a row whose url is its series id, not a stream address.
    EXPECT_EQ(urlsOf(channels), (std::vector<QString>{liveUrl("101"), liveUrl("102"),
                                                      movieUrl("201", "mkv"), "4711"}));
    for (const Channel& c : channels) EXPECT_EQ(c.playlistId, id);
    // The series row takes its logo from the series entry and uses its category id as the group
    // title.
    EXPECT_EQ(channels[3].logo, "http://c/1.jpg");
    EXPECT_EQ(channels[3].groupTitle, "20");

    const auto stored = accountInDb(account.id);
    ASSERT_TRUE(stored && stored->lastUpdated);
    EXPECT_GE(*stored->lastUpdated, started.addSecs(-1));
}

// A sync of one playlist replaces only that playlist's rows.
TEST_F(SyncFixture, OtherPlaylistsKeepTheirRows) {
    routeCatalogue();
    const Account other = saveXtreamAccount("Other");
    const Account account = saveXtreamAccount("This");
    // The other playlist's channel is a favourite, so the check also covers its flag.
    storeRows({category("o", 0, other.playlistId()), category("t", 0, account.playlistId())},
              {channel("http://other/1.ts", other.playlistId(), true),
               channel("http://this/1.ts", account.playlistId())});

    EXPECT_EQ(describe(sync(account.playlistId())), "data: Sync Complete");

    int otherChannels = 0;
    for (const Channel& c : channelsInDb()) {
        // This playlist's old row is replaced, not kept alongside the fresh ones.
        EXPECT_NE(c.url, "http://this/1.ts");
        if (c.playlistId == other.playlistId()) {
            ++otherChannels;
            EXPECT_TRUE(c.isFavorite);
        }
    }
    EXPECT_EQ(otherChannels, 1);
    const auto categories = categoriesInDb();
    EXPECT_EQ(std::count_if(categories.begin(), categories.end(),
                            [&](const Category& c) { return c.playlistId == other.playlistId(); }),
              1);
}

TEST_F(SyncFixture, AbsentIdRefreshesTheActivePlaylist) {
    routeCatalogue();
    saveXtreamAccount("First");
    const Account active = saveXtreamAccount("Second");  // saved last, so active
    EXPECT_EQ(describe(sync()), "data: Sync Complete");
    const auto channels = channelsInDb();
    ASSERT_FALSE(channels.empty());
    // Every stored row belongs to the active playlist; the first account's playlist got none.
    for (const Channel& c : channels) EXPECT_EQ(c.playlistId, active.playlistId());
}

TEST_F(SyncFixture, NoPlaylistChangesNothing) {
    routeCatalogue();
    // Legacy rows without an owner belong to playlist "1"; nothing may delete them.
    Category legacyCategory = category("legacy", 0, QString());
    // Resetting the owner leaves the category without a playlist, like the legacy rows.
    legacyCategory.playlistId.reset();
    Channel legacyChannel = channel("http://legacy/1.ts", QString(), true);
    legacyChannel.playlistId.reset();
    storeRows({legacyCategory}, {legacyChannel});

    // No account exists yet, so there is no playlist to refresh.
    const auto none = sync();
    EXPECT_EQ(describe(none), "error: No playlist found");
    // errorText gives the message alone; describe adds the "error: " prefix.
    EXPECT_EQ(errorText(none.error()), "No playlist found") << "the bare text, no prefix";
    saveXtreamAccount();
    // With an account saved, an id that matches no playlist fails the same way, whether it is
    // numeric or not.
    EXPECT_EQ(describe(sync("42")), "error: No playlist found");
    EXPECT_EQ(describe(sync("not a number")), "error: No playlist found");

    // The unowned rows survive all three failed runs, and no request reached the panel.
    EXPECT_EQ(channelsInDb().size(), 1u);
    EXPECT_EQ(categoriesInDb().size(), 1u);
    EXPECT_TRUE(panel.requests().empty());
}

// One way a run can fail partway: the replies swapped into the good catalogue, and the start of
// the error message the run must give.
struct MidwayFailure {
    const char* label;
    // The replies that replace the good catalogue's, by action.
    std::vector<std::pair<const char*, FakePanel::Reply>> replies;
    // Matched as a prefix, so the text after it, such as a parser's detail, is not pinned.
    const char* message;
};

// Each case breaks one list call, or a live list together with a later call. Every case must fail
// the whole run.
const MidwayFailure kMidwayFailures[] = {
    {"first list unavailable", {{"get_live_categories", FakePanel::status(500)}}, "HTTP 500"},
    {"live streams refused", {{"get_live_streams", FakePanel::status(403)}}, "HTTP 403"},
    {"movie list cut short",
     {{"get_vod_streams",
       FakePanel::json(R"([{"stream_id":1},{"stream_id":2},{"stream_id":3}])").truncated(12)}},
     "Connection closed"},
    {"movie list chunked and cut at a chunk boundary",
     {{"get_vod_streams",
       FakePanel::json(R"([{"stream_id":1},{"stream_id":2},{"stream_id":3}])").cutAtChunkBoundary()}},
     "Connection closed"},
    // Not a JSON type, which the server would compress: the cap's worth
    // goes out in a moment.
    {"live list that never ends",
     {{"get_live_streams",
       FakePanel::text(R"({"stream_id":1},)", "application/octet-stream").endless()}},
     "Reply larger than 256 MiB"},
    {"movie list broken JSON", {{"get_vod_streams", FakePanel::json(R"([{"stream_id":1},)")}},
     "Invalid JSON in reply: "},
    // The live list decodes while the later lists download: its failure is
    // still the run's, as the earlier step.
    {"broken live list then refused movies",
     {{"get_live_streams", FakePanel::json(R"([{"stream_id":1},)")},
      {"get_vod_streams", FakePanel::status(500)}},
     "Invalid JSON in reply: "},
    {"live element not an object then refused movie categories",
     {{"get_live_streams", FakePanel::json(R"([{"stream_id":1},7])")},
      {"get_vod_categories", FakePanel::status(500)}},
     "Expected a JSON object in the list, but received: number"},
    {"broken live list and series unavailable",
     {{"get_live_streams", FakePanel::json(R"([{"stream_id":1},)")},
      {"get_series", FakePanel::status(500)}},
     "Invalid JSON in reply: "},
};

// Names the case in test output (gtest would otherwise dump its bytes).
void PrintTo(const MidwayFailure& c, std::ostream* out) {
    *out << c.label;
}

class SyncMidwayFailure : public SyncFixture,
                          public ::testing::WithParamInterface<MidwayFailure> {};

TEST_P(SyncMidwayFailure, KeepsTheOldCatalogueAndItsFavourites) {
    const MidwayFailure& c = GetParam();
    routeCatalogue();
    // Routes set after routeCatalogue take over their action, so only the named actions fail.
    for (const auto& [action, reply] : c.replies) panel.route("/player_api.php", action, reply);
    Account account = saveXtreamAccount();
    backdate(account);
    const QString id = account.playlistId();
    // Two favourites: live 101, which the good catalogue returns again, and series 4711.
    storeRows({category("old-live", 0, id), category("old-series", 2, id)},
              {channel(liveUrl("101"), id, true), channel("http://old/2.ts", id),
               channel("4711", id, true)});
    const auto categoriesBefore = categoriesInDb();
    const auto channelsBefore = channelsInDb();

    const auto state = sync(id);

    // describe(state) is printed on failure to show what the run did instead.
    ASSERT_TRUE(state.hasError()) << describe(state);
    EXPECT_TRUE(state.errorMessage().startsWith(c.message)) << describe(state);
    // Nothing of the failed run reaches the database: the rows, the flags and the stamp all stay
    // the same.
    EXPECT_EQ(categoriesInDb(), categoriesBefore);
    EXPECT_EQ(channelsInDb(), channelsBefore);
    EXPECT_EQ(accountInDb(account.id)->lastUpdated, account.lastUpdated);

    // The favourites survive to the next good run.
    routeCatalogue();
    EXPECT_EQ(describe(sync(id)), "data: Sync Complete");
    EXPECT_EQ(favouriteUrlsOf(channelsInDb()), (std::vector<QString>{liveUrl("101"), "4711"}));
}

// Test names come from the labels with spaces turned into underscores, for example
// "live_streams_refused".
INSTANTIATE_TEST_SUITE_P(Steps, SyncMidwayFailure, ::testing::ValuesIn(kMidwayFailures),
                         [](const auto& info) {
                             std::string name = info.param.label;
                             std::replace(name.begin(), name.end(), ' ', '_');
                             return name;
                         });

// A panel whose series list is broken still refreshes its channels and
// movies; the stored series and their favourites stay as they were.
const MidwayFailure kSeriesFailures[] = {
    {"series categories unavailable", {{"get_series_categories", FakePanel::status(500)}}, ""},
    {"series streams unavailable", {{"get_series", FakePanel::status(500)}}, ""},
    {"series streams cut short",
     {{"get_series", FakePanel::json(R"([{"series_id":1},{"series_id":2}])").truncated(9)}}, ""},
    {"series streams broken JSON", {{"get_series", FakePanel::json(R"([{"series_id":1},)")}}, ""},
    {"series streams not objects", {{"get_series", FakePanel::json(R"([{"series_id":1},7])")}}, ""},
};

// These cases leave the message field empty, and every one expects the same outcome.
class SyncSeriesFailure : public SyncFixture,
                          public ::testing::WithParamInterface<MidwayFailure> {};

TEST_P(SyncSeriesFailure, RefreshesChannelsAndMoviesAndKeepsTheStoredSeries) {
    routeCatalogue();
    // Only the series calls fail; the live and movie calls keep their good replies.
    for (const auto& [action, reply] : GetParam().replies) panel.route("/player_api.php", action, reply);
    Account account = saveXtreamAccount();
    backdate(account);
    const QString id = account.playlistId();
    // Copied before the run, because account itself is not reloaded.
    const QDateTime before = *account.lastUpdated;
    storeRows({category("old-live", 0, id), category("old-series", 2, id)},
              {channel(liveUrl("101"), id, true), channel("http://old/2.ts", id),
               channel("4711", id, true), channel("4712", id)});
    // Keeps the stored series categories and rows as they were before the run, to compare with
    // afterwards.
    std::vector<Category> oldSeriesCategories;
    for (const Category& c : categoriesInDb()) {
        if (c.type == CategoryType::Series) oldSeriesCategories.push_back(c);
    }
    std::vector<Channel> oldSeriesRows;
    for (const Channel& c : channelsInDb()) {
        if (c.url == "4711" || c.url == "4712") oldSeriesRows.push_back(c);
    }

    // The run succeeds, and its message says the series could not be refreshed.
    EXPECT_EQ(describe(sync(id)),
              "data: Sync Complete. The series list could not be refreshed.");

    std::vector<Category> seriesCategories;
    std::vector<qint64> kinds;
    for (const Category& c : categoriesInDb()) {
        kinds.push_back(qint64(c.type));
        if (c.type == CategoryType::Series) seriesCategories.push_back(c);
    }
    // The old series categories stay exactly as they were stored.
    EXPECT_EQ(seriesCategories, oldSeriesCategories);
    // The old live and movie categories are replaced by the fresh ones.
    EXPECT_EQ(std::count(kinds.begin(), kinds.end(), 0), 2) << "the fresh live categories";
    EXPECT_EQ(std::count(kinds.begin(), kinds.end(), 1), 1) << "the fresh movie category";
    std::vector<Channel> seriesRows;
    std::vector<QString> others;
    for (const Channel& c : channelsInDb()) {
        if (isSeriesRow(c)) {
            seriesRows.push_back(c);
        } else {
            others.push_back(c.url);
        }
    }
    EXPECT_EQ(seriesRows, oldSeriesRows) << "same rows, same favourite flags";
    EXPECT_EQ(others, (std::vector<QString>{liveUrl("101"), liveUrl("102"), movieUrl("201", "mkv")}));
    // The kept series row comes before the fresh rows in database order, and live 101 keeps its
    // flag through the refresh.
    EXPECT_EQ(favouriteUrlsOf(channelsInDb()), (std::vector<QString>{"4711", liveUrl("101")}));
    // A run that keeps only the series still counts as a refresh, so the stamp moves on.
    EXPECT_GT(*accountInDb(account.id)->lastUpdated, before);
}

// With nothing stored, a broken series list leaves the playlist with no series at all.
TEST_P(SyncSeriesFailure, FirstRunStoresNoSeries) {
    routeCatalogue();
    for (const auto& [action, reply] : GetParam().replies) panel.route("/player_api.php", action, reply);
    const QString id = saveXtreamAccount().playlistId();

    EXPECT_EQ(describe(sync(id)),
              "data: Sync Complete. The series list could not be refreshed.");
    // Not even a series category is stored when the series list fails.
    for (const Category& c : categoriesInDb()) EXPECT_NE(c.type, CategoryType::Series) << c.name.toStdString();
    EXPECT_EQ(urlsOf(channelsInDb()),
              (std::vector<QString>{liveUrl("101"), liveUrl("102"), movieUrl("201", "mkv")}));
}

INSTANTIATE_TEST_SUITE_P(Steps, SyncSeriesFailure, ::testing::ValuesIn(kSeriesFailures),
                         [](const auto& info) {
                             std::string name = info.param.label;
                             std::replace(name.begin(), name.end(), ' ', '_');
                             return name;
                         });

// Each of the six list calls answered with a reply that holds no list: the
// run fails, saying why, and the stored catalogue, its favourite flags and
// the account's stamp stay as they were. A real array, even an empty one,
// is that list.
struct ListCall {
    const char* action;
    // As the messages name it.
    const char* list;
    // The category type whose categories or rows this call refreshes.
    CategoryType type;
    // The rows of that type rather than its categories.
    bool rows;
};

// The six list calls a sync makes, in the order of the run.
const ListCall kListCalls[] = {
    {"get_live_categories", "live categories", CategoryType::Live, false},
    {"get_live_streams", "live channels", CategoryType::Live, true},
    {"get_vod_categories", "movie categories", CategoryType::Movies, false},
    {"get_vod_streams", "movies", CategoryType::Movies, true},
    {"get_series_categories", "series categories", CategoryType::Series, false},
    {"get_series", "series", CategoryType::Series, true},
};

struct ListReply {
    const char* label;
    FakePanel::Reply reply;
    // What the run's error says after "The server did not send the list of
    // <list>: "; a whole message when it starts with "The"; nothing when the
    // reply is a list.
    const char* message;
};

// A whole message, used as it is because it starts with "The".
const char* const kRefused =
    "The server refused the account: check its user name and password, and that its "
    "subscription is still active.";

// Four replies that hold no list, and one empty array, which counts as a list.
const ListReply kListReplies[] = {
    {"HTML page",
     FakePanel::text("<html><body><h1>Service Unavailable</h1></body></html>", "text/html"),
     "the reply is not JSON."},
    {"JSON object", FakePanel::json(R"({"error":"unknown action"})"),
     "the reply is a JSON object, not a list."},
    {"refused account", FakePanel::json(R"({"user_info":{"auth":0}})"), kRefused},
    {"empty body", FakePanel::json(""), "the reply is empty."},
    {"empty array", FakePanel::json("[]"), nullptr},
};

void PrintTo(const ListCall& c, std::ostream* out) {
    *out << c.action;
}

void PrintTo(const ListReply& c, std::ostream* out) {
    *out << c.label;
}

class SyncListReply : public SyncFixture,
                      public ::testing::WithParamInterface<std::tuple<ListCall, ListReply>> {};

TEST_P(SyncListReply, OnlyAnArrayReplacesTheList) {
    // Each test combines one list call with one reply.
    const auto& [call, reply] = GetParam();
    routeCatalogue();
    Account account = saveXtreamAccount();
    backdate(account);
    const QString id = account.playlistId();
    storeRows({category("old-live", 0, id), category("old-movies", 1, id),
               category("old-series", 2, id)},
              {channel(liveUrl("101"), id, true), channel("http://old/2.ts", id),
               channel(movieUrl("201", "mkv"), id, true), channel("4711", id, true)});
    const auto categoriesBefore = categoriesInDb();
    const auto channelsBefore = channelsInDb();
    // Replaces only this call's reply, after the rows have been stored.
    panel.route("/player_api.php", call.action, reply.reply);

    const auto state = sync(id);

    if (reply.message) {
        // rfind("The", 0) == 0 tests for a leading "The". For example, get_vod_streams with an
        // empty body expects "The server did not send the list of movies: the reply is empty."
        const std::string expected = std::string(reply.message).rfind("The", 0) == 0
                                         ? std::string(reply.message)
                                         : std::string("The server did not send the list of ") +
                                               call.list + ": " + reply.message;
        EXPECT_EQ(describe(state), "error: " + expected);
        EXPECT_EQ(categoriesInDb(), categoriesBefore);
        EXPECT_EQ(channelsInDb(), channelsBefore) << "the same rows and favourite flags";
        // The stamp is compared with the backdated value still held in account.
        EXPECT_EQ(accountInDb(account.id)->lastUpdated, account.lastUpdated);
        return;
    }
    // The good catalogue without the one list that came back empty.
    EXPECT_EQ(describe(state), "data: Sync Complete");
    std::vector<QString> categoryIds;
    for (const Category& c : categoriesInDb()) categoryIds.push_back(c.apiId.value_or("-"));
    std::vector<QString> expectedIds;
    // For a categories call, the categories of that type drop out; for a rows call, every category
    // stays. For example, get_vod_categories leaves {"1", "2", "20"}.
    for (const auto& [apiId, type] : {std::pair{"1", CategoryType::Live}, {"2", CategoryType::Live},
                                      {"10", CategoryType::Movies}, {"20", CategoryType::Series}}) {
        if (call.rows || type != call.type) expectedIds.push_back(apiId);
    }
    EXPECT_EQ(categoryIds, expectedIds);
    std::vector<QString> urls;
    for (const Channel& c : channelsInDb()) urls.push_back(c.url);
    std::vector<QString> expectedUrls;
    for (const auto& [url, type] : {std::pair{liveUrl("101"), CategoryType::Live},
                                    {liveUrl("102"), CategoryType::Live},
                                    {movieUrl("201", "mkv"), CategoryType::Movies},
                                    {QStringLiteral("4711"), CategoryType::Series}}) {
        // For a rows call, the rows of that type drop out; for a categories call, every row stays.
        // For example, get_series leaves live 101 and 102 and movie 201.
        if (!call.rows || type != call.type) expectedUrls.push_back(url);
    }
    EXPECT_EQ(urls, expectedUrls);
    // An empty list is a good reply, so the stamp moves on.
    EXPECT_GT(accountInDb(account.id)->lastUpdated, account.lastUpdated);
}

// Six calls times five replies give 30 tests, named by action and then label, for example
// "get_series_empty_array".
INSTANTIATE_TEST_SUITE_P(
    Calls, SyncListReply,
    ::testing::Combine(::testing::ValuesIn(kListCalls), ::testing::ValuesIn(kListReplies)),
    [](const auto& info) {
        std::string name = std::string(std::get<0>(info.param).action) + "_" +
                           std::get<1>(info.param).label;
        std::replace(name.begin(), name.end(), ' ', '_');
        return name;
    });

TEST_F(SyncFixture, PlaylistDeletedDuringItsRefreshStaysDeleted) {
    routeCatalogue();
    // The series reply waits until panel.release(), which holds the run at its last list call.
    panel.route("/player_api.php", "get_series",
                FakePanel::json(R"([{"series_id":4711,"category_id":"20"}])").heldBack());
    const Account other = saveXtreamAccount("Other");
    const Account account = saveXtreamAccount();
    const QString id = account.playlistId();
    storeRows({category("old", 0, id)}, {channel(liveUrl("101"), id, true)});

    auto keepAlive = container->listen(syncDataProvider, [](const auto&) {});
    auto running = container->read(syncDataProvider.notifier())->syncPlaylist(id);
    // Once get_series has been asked for, the run has fetched every other list and is waiting on
    // this reply.
    ASSERT_TRUE(kit::testing::waitUntil(
        [&] { return panel.requests("/player_api.php", "get_series").size() == 1; }));
    // Deleting the playlist returns the other playlist's id, which the test checks.
    EXPECT_EQ(runTask(isar->deletePlaylist(id)), other.playlistId());
    panel.release();
    // The run now gets its last reply, with a catalogue it could store.
    runTask(std::move(running));

    // The run reports the deletion instead of success.
    EXPECT_EQ(describe(container->read(syncDataProvider)),
              "error: The playlist was deleted while it was being refreshed.");
    EXPECT_FALSE(accountInDb(account.id));
    // Nothing of the deleted playlist is written back: every row left belongs to the other
    // playlist.
    for (const Channel& c : channelsInDb()) EXPECT_EQ(c.playlistId, other.playlistId());
    for (const Category& c : categoriesInDb()) EXPECT_EQ(c.playlistId, other.playlistId());
    const QList<Account> left = runTask(isar->getAllPlaylists());
    ASSERT_EQ(left.size(), 1);
    EXPECT_EQ(left[0].id, other.id);
    // The saved playlist list in the preferences no longer holds an entry with the deleted
    // account's id.
    EXPECT_FALSE(prefs->getString("saved_playlists_v1")->contains(QString("\"id\":%1,").arg(account.id)));
}

TEST_F(SyncFixture, UnreadablePasswordFailsTheRunWithoutAsking) {
    routeCatalogue();
    Account account = saveXtreamAccount();
    // The password is emptied and an unreadable one is set in its place.
    account.password = QString();
    account.unreadablePassword = QStringLiteral("enc:v1:c2VhbGVkIGVsc2V3aGVyZQ==");
    // Written straight through a transaction rather than saveAccount, so the account is stored
    // exactly as built here.
    runTask(db->writeTxn([&account](kit::storage::WriteTxn& txn) { txn.put(account); }));
    storeRows({category("old", 0, account.playlistId())},
              {channel(liveUrl("101"), account.playlistId(), true)});
    const auto channelsBefore = channelsInDb();

    EXPECT_EQ(describe(sync(account.playlistId())),
              "error: The saved password of this playlist cannot be read on this computer. "
              "Sign in again.");
    // The run stops before any request, and the stored rows stay.
    EXPECT_TRUE(panel.requests().empty());
    EXPECT_EQ(channelsInDb(), channelsBefore);
}

TEST_F(SyncFixture, FavouritesFollowTheirAddress) {
    routeCatalogue();
    const Account account = saveXtreamAccount();
    const QString id = account.playlistId();
    storeRows({}, {channel(liveUrl("101"), id, true),          // comes back
                   channel(movieUrl("201", "mp4"), id, true),  // now mkv: a new address
                   channel("4711", id, true),                  // series rows match by id
                   channel(liveUrl("102"), id, false)});

    EXPECT_EQ(describe(sync(id)), "data: Sync Complete");

    // Only the addresses that come back keep their flag, here live 101 and series 4711; the mp4
    // movie's flag is lost.
    EXPECT_EQ(favouriteUrlsOf(channelsInDb()), (std::vector<QString>{liveUrl("101"), "4711"}));
    // Four rows make up the fresh catalogue; the old mp4 row is not kept alongside it.
    EXPECT_EQ(channelsInDb().size(), 4u);
}

// A stored address holds no password, so the favourites, recents and
// history keyed by it outlive a new password.
TEST_F(SyncFixture, FavouritesSurviveAPasswordChange) {
    routeCatalogue();
    Account account = saveXtreamAccount();
    const QString id = account.playlistId();
    EXPECT_EQ(describe(sync(id)), "data: Sync Complete");
    const QString favourite = liveUrl("101");
    // The favourite is held both as a flag on the row and in the favourites list of the
    // preferences.
    markStoredFavourite(favourite);
    prefs->setStringList("favorite_stream_ids_" + id, {favourite});

    // A new password with a slash and a space, so its encoded form differs from the raw text.
    account.password = QStringLiteral("n3w/pa ss");
    account = saveAccount(account);
    EXPECT_EQ(describe(sync(id)), "data: Sync Complete");

    EXPECT_EQ(favouriteUrlsOf(channelsInDb()), std::vector<QString>{favourite});
    EXPECT_EQ(prefs->getStringList("favorite_stream_ids_" + id), QStringList{favourite});
    // playable fills the new password into the kept address, percent-encoded: "n3w/pa ss" becomes
    // "n3w%2Fpa%20ss".
    EXPECT_EQ(stream_address::playable(favourite, *account.password),
              panel.url() + "/live/user/n3w%2Fpa%20ss/101.ts");
    // The last live-streams request carried the new password, encoded, in its query.
    EXPECT_EQ(panel.requests("/player_api.php", "get_live_streams").back().query,
              "username=user&password=n3w%2Fpa%20ss&action=get_live_streams");
}

// Data of an earlier version: rows, favourites, recents and history hold
// the full address with the password.
TEST_F(SyncFixture, AnEarlierVersionsDataIsRewrittenAndStillPlays) {
    routeCatalogue();
    const Account account = saveXtreamAccount();
    const QString id = account.playlistId();
    // An address in the earlier form, holding the password itself.
    const QString earlier = earlierLiveUrl("101");
    storeRows({}, {channel(earlier, id, true), channel(earlierLiveUrl("102"), id)});
    // The second favourite is on another host and must stay as it is; "201" and "4711" are ids,
    // not addresses.
    prefs->setStringList("favorite_stream_ids_" + id, {earlier, "http://other/1.ts"});
    prefs->setStringList("favorite_vod_ids_" + id, {"201"});
    prefs->setStringList("recents_live_" + id, {earlierLiveUrl("102"), earlier});
    prefs->setStringList("recents_series_" + id, {"4711"});
    const QString history =
        R"([{"id":")" + earlier + R"(","name":"One","streamType":"live","coverUrl":null,)"
        R"("containerExtension":null,"viewedAt":"2024-03-05T06:07:08.009"},)"
        R"({"id":"201","name":"Movie","streamType":"movie","coverUrl":null,)"
        R"("containerExtension":"mkv","viewedAt":"2024-03-04T06:07:08.009"}])";
    prefs->setString("user_watch_history_" + id, history);

    // Until the next sync the old rows play as they are.
    EXPECT_EQ(stream_address::playable(earlier, kSyncPassword), earlier);

    // The first read of the playlists rewrites the lists.
    runTask(isar->getAllPlaylists());
    EXPECT_EQ(prefs->getStringList("favorite_stream_ids_" + id),
              (QStringList{liveUrl("101"), "http://other/1.ts"}));
    EXPECT_EQ(prefs->getStringList("favorite_vod_ids_" + id), QStringList{"201"});
    EXPECT_EQ(prefs->getStringList("recents_live_" + id), (QStringList{liveUrl("102"), liveUrl("101")}));
    EXPECT_EQ(prefs->getStringList("recents_series_" + id), QStringList{"4711"});
    QStringList historyIds;
    const QJsonArray entries =
        QJsonDocument::fromJson(prefs->getString("user_watch_history_" + id)->toUtf8()).array();
    for (const QJsonValue& entry : entries) historyIds << entry["id"].toString();
    // The live entry is rewritten, while the movie entry, an id, is not.
    EXPECT_EQ(historyIds, (QStringList{liveUrl("101"), "201"}));

    // The sync rewrites the rows; the favourite flag follows.
    EXPECT_EQ(describe(sync(id)), "data: Sync Complete");
    // The earlier row's flag lands on the fresh row with the marked address.
    EXPECT_EQ(favouriteUrlsOf(channelsInDb()), (std::vector<QString>{liveUrl("101")}));
}

TEST_F(SyncFixture, OverlappingRequestsShareOneRun) {
    routeCatalogue();
    panel.route("/player_api.php", "get_live_categories",
                FakePanel::json(R"([{"category_id":"1","category_name":"News"}])").heldBack());
    const Account account = saveXtreamAccount();
    const auto categoryRequests = [&] {
        return panel.requests("/player_api.php", "get_live_categories").size();
    };
    // The database answers in order: a lookup of the active account started
    // after a joining caller's own ends after it, so that caller has then
    // found the run it joins.
    const auto letTheCallerJoin = [&] { runTask(isar->getAccount(std::nullopt)); };

    // A second container on the same service, so both containers' notifiers reach one database.
    auto second = containerFor(isar);
    auto keepFirst = container->listen(syncDataProvider, [](const auto&) {});
    auto keepSecond = second->listen(syncDataProvider, [](const auto&) {});
    auto first = container->read(syncDataProvider.notifier())->syncPlaylist(account.playlistId());
    // The first run is under way once it has asked for the live categories.
    ASSERT_TRUE(kit::testing::waitUntil([&] { return categoryRequests() == 1; }));
    // Asked without an id, this caller refreshes the active playlist, which is the same one, and
    // so joins the running run.
    auto joined = second->read(syncDataProvider.notifier())->syncPlaylist();  // the active one
    EXPECT_TRUE(second->read(syncDataProvider).isLoading());
    // Runs a lookup that ends after the joining caller's own lookup, so that caller has found the
    // run before the panel answers.
    letTheCallerJoin();
    panel.release();
    runTask(std::move(first));
    runTask(std::move(joined));

    EXPECT_EQ(describe(container->read(syncDataProvider)), "data: Sync Complete");
    EXPECT_EQ(describe(second->read(syncDataProvider)), "data: Sync Complete");
    // There is one request for the live categories, so the second caller did not start a run of
    // its own.
    EXPECT_EQ(categoryRequests(), 1u);
    EXPECT_EQ(panel.requests("/player_api.php", "get_series").size(), 1u);
    EXPECT_EQ(channelsInDb().size(), 4u);  // stored once, not twice

    // A later request starts a run of its own, and a shared failure reaches both.
    panel.hold();
    panel.route("/player_api.php", "get_live_categories", FakePanel::status(500).heldBack());
    auto failing = container->read(syncDataProvider.notifier())->syncPlaylist();
    // A second live-categories request shows that a new run started, rather than the finished one
    // being reused.
    ASSERT_TRUE(kit::testing::waitUntil([&] { return categoryRequests() == 2; }));
    auto joinedFailing = second->read(syncDataProvider.notifier())->syncPlaylist();
    EXPECT_TRUE(second->read(syncDataProvider).isLoading());
    letTheCallerJoin();
    panel.release();
    runTask(std::move(failing));
    runTask(std::move(joinedFailing));
    EXPECT_EQ(describe(container->read(syncDataProvider)), "error: HTTP 500");
    EXPECT_EQ(describe(second->read(syncDataProvider)), "error: HTTP 500");
    // The shared failing run still made only one request.
    EXPECT_EQ(categoryRequests(), 2u);
}

TEST_F(SyncFixture, RunFinishesWhenNothingWatchesTheNotifier) {
    routeCatalogue();
    const Account account = saveXtreamAccount();
    // No listener: the auto-disposing notifier goes away during the run, but
    // the run still stores what it fetched.
    runTask(container->read(syncDataProvider.notifier())->syncPlaylist(account.playlistId()));
    // The rows were stored even though nothing watched the notifier.
    EXPECT_EQ(channelsInDb().size(), 4u);
}

// Two entries: one in group "News" with a logo, and one in "Films" with an .mkv address.
const char* const kPlaylist =
    "#EXTM3U\n"
    "#EXTINF:-1 tvg-logo=\"http://l/1.png\" group-title=\"News\",First\n"
    "http://stream/1.ts\n"
    "#EXTINF:-1 group-title=\"Films\",Film\n"
    "http://stream/2.mkv\n";

struct M3uCase {
    const char* label;
    // Builds the account from the fixture's file path and panel address.
    std::function<Account(const QString& file, const QString& url)> account;
    // The expected start of describe's text; some cases pin only "error: " when the detail is not
    // fixed.
    const char* outcome;
    // Whether the run stores the file's rows; if not, the stored rows and the stamp must stay.
    bool expectsRows;
};

Account m3uAccount(const char* kind) {
    Account a;
    a.name = QStringLiteral("M3U");
    // The kind text goes through normalizeType; the cases use four kind texts between them.
    a.loginType = Account::normalizeType(QString::fromLatin1(kind));
    return a;
}

// Each source kind gets its address in either field, plus empty, missing and broken sources.
const M3uCase kM3uCases[] = {
    {"local file",
     [](const QString& file, const QString&) {
         Account a = m3uAccount("local_file");
         a.filePath = file;
         return a;
     },
     "data: Sync Complete", true},
    {"local file path in serverUrl",
     [](const QString& file, const QString&) {
         Account a = m3uAccount("local_m3u");
         a.serverUrl = file;
         return a;
     },
     "data: Sync Complete", true},
    {"local file empty path",
     [](const QString& file, const QString&) {
         Account a = m3uAccount("local_file");
         // filePath is set but empty while serverUrl holds the file; the expected result is the
         // missing-path error, unlike the local_m3u case above.
         a.filePath = QString();
         a.serverUrl = file;
         return a;
     },
     "error: Local M3U file path is missing.", false},
    {"local file missing",
     [](const QString& file, const QString&) {
         Account a = m3uAccount("local_file");
         // A name next to the written file that is never created; only the "error: " prefix is
         // checked.
         a.filePath = file + ".gone";
         return a;
     },
     "error: ", false},
    {"remote address",
     [](const QString&, const QString& url) {
         Account a = m3uAccount("m3u_url");
         a.m3uUrl = url + "/list.m3u";
         return a;
     },
     "data: Sync Complete", true},
    {"remote address in serverUrl",
     [](const QString&, const QString& url) {
         Account a = m3uAccount("m3u");
         a.serverUrl = url + "/list.m3u";
         return a;
     },
     "data: Sync Complete", true},
    {"remote address empty",
     [](const QString&, const QString&) {
         Account a = m3uAccount("m3u_url");
         a.m3uUrl = QString();
         return a;
     },
     "error: M3U URL is missing.", false},
    {"remote address not found",
     [](const QString&, const QString& url) {
         Account a = m3uAccount("m3u_url");
         // No route serves this path, and the expected outcome is a 404 error.
         a.m3uUrl = url + "/missing.m3u";
         return a;
     },
     "error: Server Error 404: ", false},
    {"remote file chunked and cut at a chunk boundary",
     [](const QString&, const QString& url) {
         Account a = m3uAccount("m3u_url");
         // Served below with a body cut at a chunk boundary.
         a.m3uUrl = url + "/cut.m3u";
         return a;
     },
     "error: Connection closed", false},
    {"remote file without header",
     [](const QString&, const QString& url) {
         Account a = m3uAccount("m3u_url");
         // Served below as text that does not start with #EXTM3U.
         a.m3uUrl = url + "/not-m3u.txt";
         return a;
     },
     "error: Invalid M3U file format. Must start with #EXTM3U.", false},
};

void PrintTo(const M3uCase& c, std::ostream* out) {
    *out << c.label;
}

class SyncM3u : public SyncFixture, public ::testing::WithParamInterface<M3uCase> {};

TEST_P(SyncM3u, ReadsTheSourceOrKeepsTheOldRows) {
    const M3uCase& c = GetParam();
    const QString file = dir.filePath("list.m3u");
    {
        QFile out(file);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(kPlaylist);
    }
    // The same file is served over HTTP for the remote cases.
    panel.serveFile("/list.m3u", file.toStdString(), "audio/x-mpegurl");
    panel.route("/not-m3u.txt", FakePanel::text("hello"));
    panel.route("/cut.m3u", FakePanel::text(kPlaylist, "audio/x-mpegurl").cutAtChunkBoundary());
    Account account = saveAccount(c.account(file, panel.url()));
    backdate(account);
    const QString id = account.playlistId();
    // Two favourites: 1.ts appears in the file again, while 9.ts does not.
    storeRows({category("old", 0, id)},
              {channel("http://stream/1.ts", id, true), channel("http://old/9.ts", id, true)});
    const auto channelsBefore = channelsInDb();

    const auto state = sync(id);

    // rfind(c.outcome, 0) == 0 means the text starts with the expected outcome.
    EXPECT_EQ(describe(state).rfind(c.outcome, 0), 0u) << describe(state);
    if (!c.expectsRows) {
        EXPECT_EQ(channelsInDb(), channelsBefore);
        EXPECT_EQ(accountInDb(account.id)->lastUpdated, account.lastUpdated);
        return;
    }
    const auto channels = channelsInDb();
    EXPECT_EQ(urlsOf(channels),
              (std::vector<QString>{"http://stream/1.ts", "http://stream/2.mkv"}));
    // Only 1.ts keeps its flag; 9.ts is gone, and its flag with it.
    EXPECT_EQ(favouriteUrlsOf(channels), (std::vector<QString>{"http://stream/1.ts"}));
    std::vector<std::pair<QString, qint64>> kinds;
    for (const Category& category : categoriesInDb()) {
        EXPECT_EQ(category.playlistId, id);
        kinds.emplace_back(category.name, qint64(category.type));
    }
    // The file's groups become categories, "Films" as a movie category, followed by an "All"
    // category of type live.
    EXPECT_EQ(kinds,
              (std::vector<std::pair<QString, qint64>>{{"News", 0}, {"Films", 1}, {"All", 0}}));
    EXPECT_GT(accountInDb(account.id)->lastUpdated, account.lastUpdated);
    // Local and remote M3U sources make no provider API request.
    EXPECT_TRUE(panel.requests("/player_api.php").empty());
}

INSTANTIATE_TEST_SUITE_P(Sources, SyncM3u, ::testing::ValuesIn(kM3uCases), [](const auto& info) {
    std::string name = info.param.label;
    std::replace(name.begin(), name.end(), ' ', '_');
    return name;
});

TEST_F(SyncFixture, RemoteM3uWithPanelCredentialsGoesThroughTheProviderApi) {
    routeCatalogue();
    Account account = m3uAccount("m3u_url");
    // The list address names a user but no password; the account itself carries serverUrl,
    // username and password.
    account.m3uUrl = panel.url() + "/get.php?username=user&type=m3u_plus";
    account.serverUrl = panel.url();
    account.username = QStringLiteral("user");
    account.password = kSyncPassword;
    account = saveAccount(account);

    EXPECT_EQ(describe(sync(account.playlistId())), "data: Sync Complete");
    // The list address is never fetched; the run uses the panel API instead, series included.
    EXPECT_EQ(panel.requests("/get.php").size(), 0u);
    EXPECT_EQ(panel.requests("/player_api.php", "get_series").size(), 1u);
    // The series row comes last, as in the panel catalogue.
    EXPECT_EQ(urlsOf(channelsInDb()).back(), "4711");
}

TEST_F(SyncFixture, LogNeverHoldsThePassword) {
    LogCapture log;
    routeCatalogue();
    const Account xtream = saveXtreamAccount();
    EXPECT_EQ(describe(sync(xtream.playlistId())), "data: Sync Complete");
    // A one-byte body breaks the movie list, so this run fails and logs its error.
    panel.route("/player_api.php", "get_vod_streams", FakePanel::json("[{").truncated(1));
    EXPECT_TRUE(sync(xtream.playlistId()).hasError());

    // An M3U address of a panel carries the credentials in its query.
    Account m3u = m3uAccount("m3u_url");
    // The credentials sit in the query, with the password percent-encoded.
    m3u.m3uUrl = panel.url() +
                 "/get.php?username=user&password=" + kit::net::percentEncode(kSyncPassword) +
                 "&type=m3u";
    panel.route("/get.php", FakePanel::text(kPlaylist, "audio/x-mpegurl"));
    m3u = saveAccount(m3u);
    EXPECT_EQ(describe(sync(m3u.playlistId())), "data: Sync Complete");
    // A refusal with status 401, so the list run's failure is logged too.
    panel.route("/get.php", FakePanel::text("denied", "text/plain", 401));
    EXPECT_TRUE(sync(m3u.playlistId()).hasError());

    // The capture caught something, so the checks below are not empty.
    EXPECT_FALSE(log.lines().isEmpty());
    // The raw password, its percent-encoding and the two encodings of its space are all checked.
    EXPECT_FALSE(log.contains(kSyncPassword));
    EXPECT_FALSE(log.contains(kit::net::percentEncode(kSyncPassword)));
    EXPECT_FALSE(log.contains(QStringLiteral("pa%20ss")));
    EXPECT_FALSE(log.contains(QStringLiteral("pa+ss")));
}

}  // namespace

// A password equal to another part of the address (the user name, the port,
// the kind word, a stream id) or holding its separators: stored, synced,
// changed, then played and matched by the next sync.
namespace {

// Xtream gives the password as an account field; PanelList hands it over in a list address whose
// entries hold it.
enum class Source { Xtream, PanelList };
// How the panel writes the password into its list entries.
enum class Form { Raw, Percent, FormEncoded };

// For "e f", Percent gives "e%20f" and FormEncoded gives "e+f".
QString inForm(const QString& password, Form form) {
    switch (form) {
        case Form::Raw:
            return password;
        case Form::Percent:
            return kit::net::percentEncode(password);
        case Form::FormEncoded:
            return kit::net::percentEncode(password).replace(QLatin1String("%20"), QLatin1String("+"));
    }
    // Reached only for a value outside the enum.
    return password;
}

struct PasswordCase {
    const char* label;
    Source source;
    QString user;
    // "{port}" stands for the panel's port.
    QString password;
    QString newPassword;
    // A panel list's entries: {user}, {P} and {id} filled in, after the panel's address.
    QString entry = {};
    // Read only when the panel builds its list.
    Form form = Form::Percent;
};

void PrintTo(const PasswordCase& c, std::ostream* out) {
    *out << c.label;
}

// In each case the old or new password equals another part of the address, or holds URL
// separators.
const PasswordCase kPasswordCases[] = {
    {"user name equal to the password", Source::Xtream, "alice", "alice", "n3w"},
    {"user name equal to the new password", Source::Xtream, "alice", "old", "alice"},
    {"password equal to the port", Source::Xtream, "alice", "{port}", "n3w"},
    {"password equal to the kind word", Source::Xtream, "alice", "live", "n3w"},
    {"password equal to a stream id", Source::Xtream, "alice", "101", "102"},
    {"password with separators", Source::Xtream, "alice", "a/b=c@d:e", "f:g@h=i/j"},
    {"list entry without a kind word, password equal to a stream id", Source::PanelList, "alice",
     "101", "n3w", "/{user}/{P}/{id}"},
    {"list entry, user name equal to the password", Source::PanelList, "alice", "alice", "n3w",
     "/live/{user}/{P}/{id}.ts"},
    {"list entry, raw password with separators", Source::PanelList, "alice", "a/b=c@d:e",
     "f:g@h=i/j", "/live/{user}/{P}/{id}.ts", Form::Raw},
    {"list entry, percent-encoded password", Source::PanelList, "alice", "a/b=c@d:e f",
     "g h:i@j=k/l", "/live/{user}/{P}/{id}.ts", Form::Percent},
    {"list entry, form-encoded password", Source::PanelList, "alice", "a/b=c@d:e f",
     "g h:i@j=k/l", "/live/{user}/{P}/{id}.ts", Form::FormEncoded},
};

class SyncPasswordParts : public SyncFixture, public ::testing::WithParamInterface<PasswordCase> {
protected:
    QString password(const QString& text) const {
        // Fills in the panel's port: on port 40123, "{port}" becomes "40123".
        return QString(text).replace("{port}", QString::number(panel.port()));
    }
    QString entry(const QString& passwordText, const QString& id) const {
        const PasswordCase& c = GetParam();
        // For example, entry "/live/{user}/{P}/{id}.ts" with user "alice", text "~password~" and
        // id "101" gives the panel address followed by "/live/alice/~password~/101.ts".
        return panel.url() + QString(c.entry)
                                 .replace("{user}", c.user)
                                 .replace("{P}", passwordText)
                                 .replace("{id}", id);
    }
    // The panel's list names its entries with the password it was asked with.
    void routePanelList() {
        panel.route("/get.php", FakePanel::kAnyAction, [this](const FakePanel::Request& request) {
            // The password the request was made with, or "" if it carried none.
            const QString asked = QString::fromStdString(request.param("password").value_or(""));
            // Written in the case's form: raw with its separators, percent-encoded or
            // form-encoded.
            const QString form = inForm(asked, GetParam().form);
            const std::string list = ("#EXTM3U\n#EXTINF:-1,One\n" + entry(form, "101") +
                                      "\n#EXTINF:-1,Two\n" + entry(form, "102") + "\n")
                                         .toStdString();
            return FakePanel::text(list, "audio/x-mpegurl");
        });
    }
    Account withPassword(Account account, const QString& secret) const {
        if (GetParam().source == Source::Xtream) {
            account.password = secret;
        } else {
            // For a panel list, the password travels percent-encoded in the list's query.
            account.m3uUrl = panel.url() + "/get.php?username=" + GetParam().user +
                             "&password=" + kit::net::percentEncode(secret) + "&type=m3u_plus";
        }
        return account;
    }
    // Where the panel serves stream 101 to the holder of the password (the
    // panel routes by the decoded path).
    void routeStream(const QString& secret) {
        const PasswordCase& c = GetParam();
        // Xtream streams use the live path shape; list entries use the case's own shape.
        const QString shape = c.source == Source::Xtream ? "/live/{user}/{P}/{id}.ts" : c.entry;
        const QString path = QString(shape)
                                 .replace("{user}", c.user)
                                 .replace("{P}", secret)
                                 .replace("{id}", "101");
        // The route takes the secret unencoded, since the panel matches the decoded path.
        panel.route(path.toStdString(), FakePanel::text("stream 101", "video/mp2t"));
    }
};

}  // namespace

TEST_P(SyncPasswordParts, TheMarkStandsOnlyForThePasswordAndHeartsSurviveItsChange) {
    const PasswordCase& c = GetParam();
    // Both passwords with "{port}" filled in.
    const QString first = password(c.password);
    const QString second = password(c.newPassword);
    Account account;
    account.name = QStringLiteral("Panel");
    if (c.source == Source::Xtream) {
        routeCatalogue();
        account.loginType = PlaylistKind::Xtream;
        account.serverUrl = panel.url();
        account.username = c.user;
    } else {
        routePanelList();
        account.loginType = PlaylistKind::M3uUrl;
    }
    // Saved with the first password, then synced.
    account = saveAccount(withPassword(account, first));
    const QString id = account.playlistId();
    ASSERT_EQ(describe(sync(id)), "data: Sync Complete");

    // The mark stands where the password stands, the rest as the source gave it.
    const QString expected = c.source == Source::Xtream
                                 ? panel.url() + "/live/" + c.user + "/~password~/101.ts"
                                 : entry("~password~", "101");
    const std::vector<QString> urls = urlsOf(channelsInDb());
    // On failure, shows the first stored address.
    ASSERT_NE(std::find(urls.begin(), urls.end(), expected), urls.end())
        << urls.front().toStdString();

    // Kept: a heart, a recent and a history entry.
    markStoredFavourite(expected);
    prefs->setStringList("favorite_stream_ids_" + id, {expected});
    prefs->setStringList("recents_live_" + id, {expected});
    const QString history = R"([{"id":")" + expected +
                            R"(","name":"One","streamType":"live","coverUrl":null,)"
                            R"("containerExtension":null,"viewedAt":"2024-03-05T06:07:08.009"}])";
    prefs->setString("user_watch_history_" + id, history);

    // Saves the second password and then reads the playlists, so any rewrite of the kept lists
    // happens before the sync.
    account = saveAccount(withPassword(account, second));
    runTask(isar->getAllPlaylists());
    ASSERT_EQ(describe(sync(id)), "data: Sync Complete");

    // Nothing kept changes, because the marked address is the same under either password.
    EXPECT_EQ(favouriteUrlsOf(channelsInDb()), std::vector<QString>{expected});
    EXPECT_EQ(prefs->getStringList("favorite_stream_ids_" + id), QStringList{expected});
    EXPECT_EQ(prefs->getStringList("recents_live_" + id), QStringList{expected});
    EXPECT_EQ(prefs->getString("user_watch_history_" + id), history);

    // Played with the new password, the kept address reaches the stream.
    routeStream(second);
    const QString played =
        stream_address::playable(expected, stream_address::playlistSecret(account));
    // A real HTTP request to the fake panel; status 200 and the body show that the right stream
    // was reached.
    const kit::net::HttpResponse reply = runTask(kit::net::HttpClient().get(QUrl(played)));
    EXPECT_EQ(reply.status, 200) << played.toStdString();
    EXPECT_EQ(reply.body, "stream 101");
}

INSTANTIATE_TEST_SUITE_P(Passwords, SyncPasswordParts, ::testing::ValuesIn(kPasswordCases),
                         [](const auto& info) {
                             // paramName turns the label into the test's name.
                             return tavrin::testing::paramName(info.param.label);
                         });

// Lists kept with the mark also where a part only equalled the password are
// rewritten once, and their hearts then match the next sync.
TEST_F(SyncFixture, DoubleMarkedListsAreRewrittenOnce) {
    routeCatalogue();
    const QString port = QString::number(panel.port());
    // Kept lists carry the mark at each place that equalled the password: the user name, the kind
    // word or the port.
    const struct {
        const char* user;
        QString password;
        QString kept;
    } cases[] = {
        {"alice", "alice", panel.url() + "/live/~password~/~password~/101.ts"},
        {"alice", "live", panel.url() + "/~password~/alice/~password~/101.ts"},
        {"alice", port, "http://127.0.0.1:~password~/live/alice/~password~/101.ts"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.password.toStdString());
        Account account;
        account.name = QStringLiteral("Panel");
        account.loginType = PlaylistKind::Xtream;
        account.serverUrl = panel.url();
        account.username = QString::fromUtf8(c.user);
        account.password = c.password;
        account = saveAccount(account);
        const QString id = account.playlistId();
        // The single-mark form that all three cases are rewritten to.
        const QString rewritten = panel.url() + "/live/alice/~password~/101.ts";
        // A stored row with the double-marked address, flagged as a favourite.
        storeRows({}, {channel(c.kept, id, true)});
        prefs->setStringList("favorite_stream_ids_" + id, {c.kept});
        prefs->setStringList("recents_live_" + id, {c.kept, "http://other/1.ts"});
        const QString history =
            R"([{"id":")" + c.kept + R"(","name":"One","streamType":"live","coverUrl":null,)"
            R"("containerExtension":null,"viewedAt":"2024-03-05T06:07:08.009"}])";
        prefs->setString("user_watch_history_" + id, history);

        // The first read rewrites favourites, recents and history, while the other host's recent
        // stays.
        runTask(isar->getAllPlaylists());
        EXPECT_EQ(prefs->getStringList("favorite_stream_ids_" + id), QStringList{rewritten});
        EXPECT_EQ(prefs->getStringList("recents_live_" + id),
                  (QStringList{rewritten, "http://other/1.ts"}));
        const QJsonArray entries =
            QJsonDocument::fromJson(prefs->getString("user_watch_history_" + id)->toUtf8()).array();
        ASSERT_EQ(entries.size(), 1);
        EXPECT_EQ(entries[0]["id"].toString(), rewritten);
        // Once: a second read leaves the file as it is.
        QFile file(dir.filePath("preferences.json"));
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        // The preferences file's bytes before and after a second read must match, so the rewrite
        // happens only once.
        const QByteArray before = file.readAll();
        file.close();
        runTask(isar->getAllPlaylists());
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        EXPECT_EQ(file.readAll(), before);

        // After the sync, the favourite flag sits on the fresh row with the single-mark address.
        ASSERT_EQ(describe(sync(id)), "data: Sync Complete");
        std::vector<QString> hearts;
        for (const Channel& row : channelsInDb()) {
            // Only this case's playlist is counted, since the loop's accounts share the database.
            if (row.playlistId == id && row.isFavorite) hearts.push_back(row.url);
        }
        EXPECT_EQ(hearts, std::vector<QString>{rewritten});
    }
}
