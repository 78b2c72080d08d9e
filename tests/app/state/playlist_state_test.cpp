/*
 * Exercises the saved-playlist and active-playlist-id notifiers as they are read through the app
 * state container. The covered operations are loading, choosing the active playlist with its
 * fallback, adding, deleting, refreshing, importing remote playlists and switching. The fixture
 * builds on AppStateTest, which supplies the container, fake panel, database and helpers such as
 * saveXtream, storeRows, drain and settleActiveId. Each test drives notifier methods through
 * runTask, then checks the published provider state, the stored preference and the requests the
 * fake panel received. Tests that act after the first load call settleLoad first, so the
 * notifier's own load cannot overwrite what they then check.
 */
#include <QDir>
#include <QFile>
#include <future>

#include "app/models/catalogue_db.h"
#include "app/providers/playlist_provider.h"
#include "app/providers/sync_data.h"
#include "kit/security/data_protection.h"
#include "kit/storage/object_db.h"
#include "kit/storage/preferences.h"
#include "tests/app/state/state_fixture.h"

using kit::testing::runTask;
using kit::testing::waitUntil;
using tavrin::testing::FakePanel;

namespace {

// Small readers over the container, so each test states its checks in terms of published state
// rather than notifier internals.
class PlaylistState : public AppStateTest {
protected:
    // Reads the notifier again from the container on every call instead of caching it.
    std::shared_ptr<SavedPlaylistsNotifier> saved() {
        return container->read(savedPlaylistsProvider.notifier());
    }
    std::shared_ptr<ActivePlaylistIdNotifier> active() {
        return container->read(activePlaylistIdProvider.notifier());
    }
    // Flattens the published playlists to their names; a missing name becomes an empty string.
    QStringList publishedNames() {
        QStringList names;
        const auto state = container->read(savedPlaylistsProvider);
        // A single marker entry instead of an empty list, so "nothing published" never compares
        // equal to "an empty list published".
        if (!state.hasValue()) return {QStringLiteral("<no list>")};
        for (const Account& a : state.value()) names.append(a.name.value_or(QString()));
        return names;
    }
    std::optional<QString> activeId() { return container->read(activePlaylistIdProvider); }
    // Reads the persisted preference directly, so tests can compare what was stored with what the
    // provider published.
    std::optional<QString> storedActiveId() {
        return kit::storage::Preferences::instance().getString(
            QStringLiteral("active_playlist_id"));
    }
    // The notifier's own first load has ended.
    void settleLoad() {
        // ASSERT_TRUE in a void helper only returns from the helper, so the calling test keeps
        // running after a timeout, with the failure recorded.
        ASSERT_TRUE(
            waitUntil([&] { return !container->read(savedPlaylistsProvider).isLoading(); }));
        // The active id is derived after the list, so it is settled too before a test acts.
        settleActiveId();
    }
    // Counts every request the fake panel received for the M3U path, across the whole test.
    std::size_t m3uRequests() const { return panel.requests("/list.m3u").size(); }
    void serveM3u() {
        panel.route("/list.m3u", FakePanel::text("#EXTM3U\n#EXTINF:-1 group-title=\"News\",One\n"
                                                 "http://streams/one\n",
                                                 "audio/x-mpegurl"));
    }
};

// With no playlists saved, loading yields an empty list and the active playlist and id stay empty,
// both while loading and afterwards.
TEST_F(PlaylistState, WithoutAnyPlaylistTheListIsEmptyAndNothingIsActive) {
    // Read before any load has finished, so this covers the loading state.
    EXPECT_FALSE(container->read(activePlaylistProvider)) << "none while loading";
    EXPECT_TRUE(runTask(saved()->loadPlaylists()).isEmpty());
    const auto state = container->read(savedPlaylistsProvider);
    ASSERT_TRUE(state.hasValue());
    EXPECT_TRUE(state.value().isEmpty());
    EXPECT_FALSE(container->read(activePlaylistProvider));
    // Lets pending work finish, so a late write of the active id would show up in the next check.
    drain();
    EXPECT_FALSE(activeId());
}

// An id that matches no saved playlist ("999999") and no id at all both fall back to the first
// saved playlist.
TEST_F(PlaylistState, ActiveAccountFollowsTheIdAndFallsBackToTheFirst) {
    const Account first = saveXtream("First", "a");
    const Account second = saveXtream("Second", "b");
    settleLoad();
    struct Case {
        std::optional<QString> id;
        QString expected;
    };
    // Runs in order, so each setActive starts from the choice the previous case made.
    const std::vector<Case> cases{{second.playlistId(), "Second"},
                                  {first.playlistId(), "First"},
                                  {QStringLiteral("999999"), "First"},
                                  {std::nullopt, "First"}};
    for (const Case& c : cases) {
        runTask(active()->setActive(c.id));
        const std::optional<Account> account = container->read(activePlaylistProvider);
        ASSERT_TRUE(account) << c.id.value_or("none").toStdString();
        EXPECT_EQ(account->name, c.expected) << c.id.value_or("none").toStdString();
    }
}

// The listener records the stored preference at the moment it is notified, so the id must be
// persisted before watchers run.
TEST_F(PlaylistState, SetActiveStoresTheIdBeforeWatchersSeeIt) {
    const Account first = saveXtream("First", "a");
    const Account second = saveXtream("Second", "b");
    settleActiveId();
    std::vector<std::optional<QString>> storedWhenSeen;
    auto subscription = container->listen(
        activePlaylistIdProvider, [&](const auto&) { storedWhenSeen.push_back(storedActiveId()); });
    runTask(active()->setActive(second.playlistId()));
    drain();
    // Exactly one notification for one change; the playlist's name is stored beside its id.
    ASSERT_EQ(storedWhenSeen.size(), 1u);
    EXPECT_EQ(storedWhenSeen[0], second.playlistId());
    EXPECT_EQ(kit::storage::Preferences::instance().getString(QStringLiteral("playlist_name")),
              "Second");
}

// Watchers must not see the id flap back to an older choice: each flap
// recomputes every catalogue list.
TEST_F(PlaylistState, OverlappingChoicesPublishOnlyTheLatest) {
    // The two setActive calls are issued while the database thread is blocked, so both are pending
    // at once.
    const Account first = saveXtream("First", "a");
    const Account second = saveXtream("Second", "b");
    std::vector<std::optional<QString>> seen;
    auto subscription =
        container->listen(activePlaylistIdProvider, [&](const auto& id) { seen.push_back(id); });
    // The database thread is held until both choices wait behind it.
    std::promise<void> release;
    // The lambda holds a shared future and waits on it, blocking the database thread until release
    // is set.
    auto busy = IsarService::openDatabase()->writeTxn(
        [held = release.get_future().share()](kit::storage::WriteTxn&) { held.wait(); });
    auto toFirst = active()->setActive(first.playlistId());
    auto toSecond = active()->setActive(second.playlistId());
    // Released before awaiting busy; awaiting it first would wait forever.
    release.set_value();
    runTask(std::move(busy));
    runTask(std::move(toFirst));
    runTask(std::move(toSecond));
    drain();
    // A single notification carrying the later choice, with no intermediate value for the first.
    EXPECT_EQ(seen, std::vector<std::optional<QString>>({second.playlistId()}));
    EXPECT_EQ(activeId(), second.playlistId());
    EXPECT_EQ(storedActiveId(), second.playlistId());
}

// One row of the add table. Both lists use nullopt to mean "not given" and an empty list to mean
// "given empty"; synchronised means exactly one get_live_streams request for user "u" is expected.
struct AddCase {
    const char* name;
    std::optional<QList<Category>> categories;
    std::optional<QList<Channel>> channels;
    // Passed as AddPlaylistOptions::syncRemote.
    bool syncRemote;
    // Names of the rows the new playlist holds afterwards.
    QStringList names;
    bool synchronised;
};

class AddPlaylist : public PlaylistState, public ::testing::WithParamInterface<AddCase> {};

// Adding stores the playlist, makes it active, persists its id, republishes the list, and leaves
// the rows the case expects.
TEST_P(AddPlaylist, StoresActivatesAndReloads) {
    const AddCase& c = GetParam();
    saveXtream("Old", "old");
    settleLoad();
    // Rows left over under the id the new playlist will get must not survive
    // a given (even empty) list.
    const Account probe = saveXtream("Probe", "probe");
    runTask(saved()->deletePlaylist(probe.playlistId()));
    const QString nextId = QString::number(probe.id + 1);
    // Rows planted under nextId before the playlist exists; each case says whether they survive.
    storeRows(nextId, {}, {channel("http://left/over", "Left over")});

    Account account;
    account.name = QStringLiteral("New");
    account.serverUrl = panel.url();
    account.username = QStringLiteral("u");
    account.password = QStringLiteral("p");
    AddPlaylistOptions options;
    options.initialCategories = c.categories;
    options.initialChannels = c.channels;
    options.syncRemote = c.syncRemote;
    const Account stored = runTask(saved()->addPlaylist(account, options));

    ASSERT_EQ(stored.playlistId(), nextId);
    EXPECT_EQ(activeId(), nextId);
    EXPECT_EQ(storedActiveId(), nextId);
    // The new playlist is published after the one saved earlier.
    EXPECT_EQ(publishedNames(), QStringList({"Old", "New"}));
    EXPECT_EQ(container->read(activePlaylistProvider)->name, "New");
    // Compares a boolean, so any request count other than one counts as not synchronised.
    EXPECT_EQ(requests("get_live_streams", "u") == 1, c.synchronised);
    EXPECT_EQ(namesOf(runTask(isar->getAllChannels(nextId))), c.names);
}

// Shared lists for the table; both channels belong to the one category.
const QList<Category> kOneCategory{category("News", "News", 0)};
const QList<Channel> kTwoChannels{channel("http://a", "A", "News"),
                                  channel("http://b", "B", "News")};

// A given channel list, even empty, wins over syncRemote and replaces the planted rows. A given
// empty category list alone also clears them. syncRemote with nothing given fetches four rows from
// the panel. With nothing asked, the planted row stays. The last lambda names each instance after
// its name field.
INSTANTIATE_TEST_SUITE_P(
    Cases, AddPlaylist,
    ::testing::Values(
        AddCase{"EmptyChannelsClearAndNeverSync", std::nullopt, QList<Channel>(), true, {}, false},
        AddCase{
            "GivenListsAreStoredWithoutSync", kOneCategory, kTwoChannels, true, {"A", "B"}, false},
        AddCase{"EmptyCategoriesAloneClear", QList<Category>(), std::nullopt, false, {}, false},
        AddCase{"SyncRemoteFetchesTheCatalogue",
                std::nullopt,
                std::nullopt,
                true,
                {"u One", "u Two", "u Movie", "u Show"},
                true},
        AddCase{
            "NothingAskedKeepsTheRows", std::nullopt, std::nullopt, false, {"Left over"}, false}),
    [](const auto& info) { return info.param.name; });

// With syncRemote, the account published after the reload must carry the timestamp the
// synchronisation wrote.
TEST_F(PlaylistState, AddPlaylistSynchronisesBeforeTheReload) {
    settleLoad();
    Account account;
    account.name = QStringLiteral("New");
    account.serverUrl = panel.url();
    account.username = QStringLiteral("u");
    account.password = QStringLiteral("p");
    AddPlaylistOptions options;
    options.syncRemote = true;
    const Account stored = runTask(saved()->addPlaylist(account, options));
    // Synchronised before the reload: the published account carries the
    // time stamped by the synchronisation.
    const std::optional<Account> inDb = runTask(isar->getAccount(stored.playlistId()));
    ASSERT_TRUE(inDb);
    EXPECT_EQ(container->read(activePlaylistProvider)->lastUpdated, inDb->lastUpdated);
    // Both optionals are dereferenced, so both stamps must be set; the stored one must be strictly
    // later than the one addPlaylist returned.
    EXPECT_GT(*inDb->lastUpdated, *stored.lastUpdated);
}

// A failure while protecting the password reaches the caller as ProtectionError, and neither an
// account nor an active id is left behind.
TEST_F(PlaylistState, AddPlaylistFailureReachesTheCallerAndStoresNothing) {
    settleLoad();
    // The password cannot be protected: the key folder cannot be created.
    QFile blocker(dir.filePath("blocked"));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    kit::security::setKeyFolder(dir.filePath("blocked/keys"));
    Account account;
    account.name = QStringLiteral("New");
    account.password = QStringLiteral("p");
    EXPECT_THROW(runTask(saved()->addPlaylist(account)), kit::security::ProtectionError);
    // Reads the database directly, bypassing the notifier, to prove no account row was written.
    EXPECT_TRUE(runTask(IsarService::openDatabase()->getAll<Account>()).empty());
    EXPECT_FALSE(activeId());
}

// One row of the delete table; activeIndex and deleteIndex index into playlists.
struct DeleteCase {
    const char* name;
    std::vector<QString> playlists;
    int activeIndex;
    int deleteIndex;
    // Index into playlists of the one active afterwards; -1: none.
    int expectedActive;
};

class DeletePlaylist : public PlaylistState, public ::testing::WithParamInterface<DeleteCase> {};

TEST_P(DeletePlaylist, ActivatesWhatTheDatabaseServiceReturns) {
    const DeleteCase& c = GetParam();
    std::vector<Account> accounts;
    for (const QString& name : c.playlists) accounts.push_back(saveXtream(name, name));
    // Stored before the first load, so the notifier starts with that playlist active.
    runTask(isar->setActivePlaylistId(accounts[c.activeIndex].playlistId()));
    settleLoad();

    // deletePlaylist returns the id now active, which must match both the provider and the
    // published active playlist.
    const std::optional<QString> after =
        runTask(saved()->deletePlaylist(accounts[c.deleteIndex].playlistId()));
    // -1 maps to no active playlist.
    const std::optional<QString> expected =
        c.expectedActive < 0 ? std::nullopt
                             : std::optional<QString>(accounts[c.expectedActive].playlistId());
    EXPECT_EQ(after, expected);
    EXPECT_EQ(activeId(), expected);
    QStringList remaining;
    // The expected names are the saved ones in order, minus the deleted one.
    for (std::size_t i = 0; i < accounts.size(); ++i) {
        if (int(i) != c.deleteIndex) remaining.append(c.playlists[i]);
    }
    EXPECT_EQ(publishedNames(), remaining);
    const std::optional<Account> shown = container->read(activePlaylistProvider);
    EXPECT_EQ(shown ? std::optional<QString>(shown->playlistId()) : std::nullopt, expected);
}

// Deleting the active one of two activates the other. Deleting the inactive one keeps the active
// one, which is index 1 of the original list. Deleting the only playlist leaves none active.
INSTANTIATE_TEST_SUITE_P(Cases, DeletePlaylist,
                         ::testing::Values(DeleteCase{"ActiveOfTwo", {"a", "b"}, 0, 0, 1},
                                           DeleteCase{"InactiveOfTwo", {"a", "b"}, 1, 0, 1},
                                           DeleteCase{"TheLastOne", {"a"}, 0, 0, -1}),
                         [](const auto& info) { return info.param.name; });

// A failing refresh raises the sync error, with its message mentioning 500, does not ask the
// portal for remote playlists, and imports nothing. An unknown id raises NoPlaylistError.
TEST_F(PlaylistState, RefreshFailsWithTheSyncErrorAndDoesNotImport) {
    const Account account = saveXtream("Panel", "u");
    settleLoad();
    portalOffers(R"([{"id":"r1","playlist_name":"Remote","server_url":"http://remote.example",
                      "username":"x","password":"y"}])");
    // Set after portalOffers, so the remote playlist is offered but the panel's own requests fail.
    failEverything();
    // Nothing else watches the synchronisation: its outcome must still be there.
    try {
        runTask(saved()->refreshPlaylist(account.playlistId()));
        // Reached only if refreshPlaylist returned without throwing.
        FAIL() << "the refresh succeeded";
    } catch (const std::exception& e) {
        EXPECT_NE(std::string(e.what()).find("500"), std::string::npos) << e.what();
    }
    EXPECT_EQ(portalRequests(), 0u);
    EXPECT_EQ(publishedNames(), QStringList({"Panel"}));

    EXPECT_THROW(runTask(saved()->refreshPlaylist(QStringLiteral("999999"))), NoPlaylistError);
}

// A successful refresh synchronises the playlist, asks the portal once, imports the offered
// playlist and republishes the list with it.
TEST_F(PlaylistState, RefreshSynchronisesImportsAndReloads) {
    const Account account = saveXtream("Panel", "u");
    settleLoad();
    portalOffers(R"([{"id":"r1","playlist_name":"Remote","server_url":"http://remote.example",
                      "username":"x","password":"y"}])");
    runTask(saved()->refreshPlaylist(account.playlistId()));
    EXPECT_EQ(requests("get_live_streams", "u"), 1u);
    EXPECT_EQ(portalRequests(), 1u);
    EXPECT_EQ(publishedNames(), QStringList({"Panel", "Remote"}));
    // Four stored rows come from the fake panel's catalogue for user "u".
    EXPECT_EQ(runTask(isar->getAllChannels(account.playlistId())).size(), 4);
}

// Returns how many remote playlists were imported: two the first time, none the second, since both
// already exist; the published list is unchanged either way.
TEST_F(PlaylistState, SyncRemotePlaylistsCountsTheImportAndReloads) {
    settleLoad();
    portalOffers(R"([{"id":"r1","playlist_name":"One","server_url":"http://one.example",
                      "username":"x","password":"y"},
                     {"id":"r2","playlist_name":"Two","server_url":"http://two.example",
                      "username":"x","password":"y"}])");
    EXPECT_EQ(runTask(saved()->syncRemotePlaylists()), 2);
    EXPECT_EQ(publishedNames(), QStringList({"One", "Two"}));
    EXPECT_EQ(runTask(saved()->syncRemotePlaylists()), 0);
    EXPECT_EQ(publishedNames(), QStringList({"One", "Two"}));
}

// Switching synchronises only an M3U URL playlist that has no rows: the first switch to it fetches
// the list once. Later switches never fetch again, including a switch back to it, which now has
// rows.
TEST_F(PlaylistState, SwitchSynchronisesOnlyAnEmptyRemoteM3u) {
    serveM3u();
    const QString address = panel.url() + "/list.m3u";
    const Account xtream = saveXtream("Panel", "u");
    const Account emptyM3u = saveM3uUrl("Remote", address);
    const Account filledM3u = saveM3uUrl("Filled", address);
    // One stored row makes this M3U playlist count as filled.
    storeRows(filledM3u.playlistId(), {}, {channel("http://kept", "Kept")});
    settleLoad();

    struct Step {
        const Account* target;
        std::size_t m3uRequestsAfter;
    };
    // m3uRequestsAfter is the running total of M3U requests after each step, not a count per step.
    const std::vector<Step> steps{{&emptyM3u, 1}, {&xtream, 1}, {&emptyM3u, 1}, {&filledM3u, 1}};
    for (const Step& step : steps) {
        runTask(saved()->switchPlaylist(step.target->playlistId()));
        EXPECT_EQ(activeId(), step.target->playlistId());
        EXPECT_EQ(storedActiveId(), step.target->playlistId());
        EXPECT_EQ(container->read(activePlaylistProvider)->name, step.target->name);
        EXPECT_EQ(m3uRequests(), step.m3uRequestsAfter) << step.target->name->toStdString();
    }
    EXPECT_EQ(urlsOf(runTask(isar->getAllChannels(emptyM3u.playlistId()))),
              QStringList({"http://streams/one"}));
    EXPECT_EQ(urlsOf(runTask(isar->getAllChannels(filledM3u.playlistId()))),
              QStringList({"http://kept"}));
    // The Xtream playlist has no rows and was still not synchronised.
    EXPECT_EQ(requests("get_live_streams", "u"), 0u);
    EXPECT_TRUE(runTask(isar->getAllChannels(xtream.playlistId())).isEmpty());
}

// A password this computer cannot read (another user's key) blocks nothing:
// the playlist is listed, so it can be reached, deleted or signed in again.
TEST_F(PlaylistState, UnreadablePasswordStillLoadsThePlaylist) {
    // Changing the key folder after saving makes the stored password unreadable; loading still
    // succeeds, with an empty password, the unreadablePassword flag set, no error, and the
    // playlist active.
    saveXtream("Panel", "u");
    settleLoad();
    kit::security::setKeyFolder(dir.filePath("other-keys"));
    const QList<Account> loaded = runTask(saved()->loadPlaylists());
    ASSERT_EQ(loaded.size(), 1);
    EXPECT_EQ(loaded[0].password, "");
    EXPECT_TRUE(loaded[0].unreadablePassword);
    const auto state = container->read(savedPlaylistsProvider);
    EXPECT_FALSE(state.hasError());
    EXPECT_EQ(publishedNames(), QStringList({"Panel"}));
    EXPECT_TRUE(container->read(activePlaylistProvider));
}

}  // namespace
