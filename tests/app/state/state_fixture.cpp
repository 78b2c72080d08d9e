/*
 * Builds each AppStateTest on the application's real wiring. A database is opened once per program
 * in a static temporary folder and cleared at the start of every test. Preferences, the key folder
 * and the device identity are placed in the test's own folder, and an environment variable points
 * the portal address at the fake panel. Each test gets a fresh provider container, from which the
 * database service is read. The helpers write accounts and rows straight through that service and
 * block on the result with runTask, count what the fake panel received, and drain outstanding
 * work; TearDown undoes SetUp in reverse.
 */
#include "tests/app/state/state_fixture.h"

#include <QDir>

#include "app/config/operator_settings.h"
#include "app/providers/playlist_provider.h"
#include "app/services/remote_playlist_service.h"
#include "app/utils/device_utils.h"
#include "kit/security/data_protection.h"
#include "kit/storage/object_db.h"
#include "kit/storage/preferences.h"

using kit::testing::runTask;
using tavrin::testing::FakePanel;

namespace {

// The default database lives for the whole test program, like the one of
// the application; each test empties it.
QTemporaryDir& databaseDir() {
    // A function-local static is built on the first call and removed only at program exit, so the
    // database opened inside it outlives every test.
    static QTemporaryDir folder;
    return folder;
}

// A request without a username parameter counts as user "", so it never matches a named user in
// requests().
std::string userOf(const FakePanel::Request& request) {
    return request.param("username").value_or("");
}

// A small catalogue whose names carry the user, so that each playlist's data
// is recognisable: live 101 and 102 in "1", movie 201 in "10", series 4711.
void routeCatalogue(FakePanel& panel, const std::string& api) {
    // The category lists ignore the user; only the stream and info names carry it.
    panel.route(api, "get_live_categories", [](const FakePanel::Request&) {
        return FakePanel::json(R"([{"category_id":"1","category_name":"News"}])");
    });
    panel.route(api, "get_live_streams", [](const FakePanel::Request& r) {
        const std::string u = userOf(r);
        // Asked for one category, the panel answers with stream 101 only; unfiltered, it answers
        // with 101 and 102. For user "bob" the filtered reply is one channel "bob One" and the
        // full one adds "bob Two", so a test can tell the two fetches apart.
        if (r.param("category_id")) {
            return FakePanel::json(R"([{"stream_id":101,"name":")" + u +
                                   R"( One","category_id":"1"}])");
        }
        return FakePanel::json(R"([{"stream_id":101,"name":")" + u +
                               R"( One","category_id":"1"},{"stream_id":102,"name":")" + u +
                               R"( Two","category_id":"1"}])");
    });
    panel.route(api, "get_vod_categories", [](const FakePanel::Request&) {
        return FakePanel::json(R"([{"category_id":"10","category_name":"Films"}])");
    });
    panel.route(api, "get_vod_streams", [](const FakePanel::Request& r) {
        return FakePanel::json(R"([{"stream_id":201,"name":")" + userOf(r) +
                               R"( Movie","category_id":"10","container_extension":"mkv"}])");
    });
    panel.route(api, "get_vod_info", [](const FakePanel::Request& r) {
        return FakePanel::json(R"({"info":{"name":")" + userOf(r) + R"("}})");
    });
    panel.route(api, "get_series_categories", [](const FakePanel::Request&) {
        return FakePanel::json(R"([{"category_id":"20","category_name":"Shows"}])");
    });
    panel.route(api, "get_series", [](const FakePanel::Request& r) {
        return FakePanel::json(R"([{"series_id":4711,"name":")" + userOf(r) +
                               R"( Show","category_id":"20"}])");
    });
    panel.route(api, "get_series_info", [](const FakePanel::Request& r) {
        return FakePanel::json(R"({"info":{"name":")" + userOf(r) + R"("}})");
    });
    panel.route(api, "get_short_epg", [](const FakePanel::Request&) {
        return FakePanel::json(R"({"epg_listings":[]})");
    });
}

}  // namespace

void AppStateTest::SetUp() {
    ASSERT_TRUE(dir.isValid());
    ASSERT_TRUE(databaseDir().isValid());
    // Only the first test of the program finds no open database. It sets the folder and opens it,
    // and every later test reuses that database.
    if (!IsarService::openDatabase()) {
        IsarService::setDatabaseFolder(databaseDir().path());
        runTask(IsarService::initIsar());
    }
    auto empty = [](kit::storage::WriteTxn& txn) { txn.clearAll(); };
    // Clears every collection, so rows and accounts of an earlier test cannot reach this one.
    runTask(IsarService::openDatabase()->writeTxn(empty));

    // Keys go to this test's folder, which is removed with it.
    kit::security::setKeyFolder(dir.filePath("keys"));
    kit::storage::Preferences& prefs =
        kit::storage::Preferences::openInstance(dir.filePath("preferences.json"));
    prefs.setString(DeviceUtils::kVirtualMacKey, QStringLiteral("02:11:22:33:44:55"));
    prefs.setString(DeviceUtils::kDeviceKeyKey, QStringLiteral("123456"));
    // Drops any identity cached by an earlier test, so the two values just written are the ones
    // read.
    DeviceUtils::forgetCachedIdentity();
    // Set before the container exists, so the portal address points at the fake panel: its url
    // followed by kPortal.
    qputenv(operatorSettings::portalEndpointVariable,
            (panel.url() + QString::fromStdString(kPortal)).toUtf8());
    // By default the portal offers no playlists; a test that needs some calls portalOffers again.
    portalOffers("[]");

    routeCatalogue(panel, kApi);
    // A new container per test starts every provider from scratch; isar is the service that
    // container's provider hands out.
    container = std::make_unique<kit::state::ProviderContainer>();
    isar = container->read(isarServiceProvider);
}

void AppStateTest::TearDown() {
    // Listeners go before the container they listen to, and the container goes before the
    // fixture's last reference to the service.
    subscriptions.clear();
    container.reset();
    isar.reset();
    // Lets rebuilds and computations started by the disposal finish, so none of them runs into the
    // next test's cleared database.
    drain();
    qunsetenv(operatorSettings::portalEndpointVariable);
    DeviceUtils::forgetCachedIdentity();
    // An empty folder undoes the key folder set in SetUp.
    kit::security::setKeyFolder(QString());
}

Account AppStateTest::saveXtream(const QString& name, const QString& user) {
    Account account;
    account.name = name;
    account.loginType = PlaylistKind::Xtream;
    // Points at the fake panel, so the catalogue routed in SetUp answers this user's requests.
    account.serverUrl = panel.url();
    account.username = user;
    account.password = QStringLiteral("secret");
    return saveAccount(account);
}

Account AppStateTest::saveM3uUrl(const QString& name, const QString& address) {
    Account account;
    account.name = name;
    account.loginType = PlaylistKind::M3uUrl;
    account.m3uUrl = address;
    return saveAccount(account);
}

Account AppStateTest::saveAccount(Account account, bool active) {
    // Blocks until the service has stored the account, then returns the account it gave back;
    // tests use it for its id.
    return runTask(isar->saveAccount(std::move(account), active));
}

void AppStateTest::storeRows(const QString& playlistId, QList<Category> categories,
                             QList<Channel> channels) {
    // Two separate writes, categories first; each one finishes before the next starts.
    runTask(isar->saveCategories(categories, playlistId));
    runTask(isar->saveChannels(channels, playlistId));
}

std::optional<QString> AppStateTest::settleActiveId() {
    // The stored value is read first. The wait then succeeds once the provider reports the same
    // id, std::nullopt included. On a timeout the test fails, but the stored value is still
    // returned.
    const std::optional<QString> stored = runTask(isar->getActivePlaylistId());
    EXPECT_TRUE(kit::testing::waitUntil(
        [&] { return container->read(activePlaylistIdProvider) == stored; }));
    return stored;
}

void AppStateTest::drain() {
    // A posted rebuild can start a computation and a computation's end can post
    // a rebuild: idle means no task left after the posted events ran.
    do {
        // Each pass waits for running tasks, then runs the posted events; if those events start
        // new tasks, the loop goes round again.
        ASSERT_TRUE(kit::testing::waitForTasks()) << "a task or provider computation never ended";
        kit::testing::handlePostedEvents();
    } while (kit::runningTaskCount() > 0);
}

std::size_t AppStateTest::requests(const std::string& action, const std::string& user,
                                   std::optional<std::string> categoryId) const {
    // With std::nullopt every request of the user counts. With "" only those without a category_id
    // count, and with "1" only those with category_id "1".
    std::size_t count = 0;
    for (const FakePanel::Request& r : panel.requests(kApi, action)) {
        if (userOf(r) != user) continue;
        const std::optional<std::string> category = r.param("category_id");
        // With an empty filter, any request that names a category is skipped.
        if (categoryId && categoryId->empty() && category) continue;
        if (categoryId && !categoryId->empty() && category != categoryId) continue;
        ++count;
    }
    return count;
}

// Counts portal requests of every kind and every user.
std::size_t AppStateTest::portalRequests() const {
    return panel.requests(kPortal).size();
}

void AppStateTest::portalOffers(const std::string& playlists) {
    // The given text is spliced in as the playlists value: "[]" gives
    // {"success":true,"playlists":[]}.
    panel.route(kPortal, FakePanel::json(R"({"success":true,"playlists":)" + playlists + "}"));
}

void AppStateTest::failEverything() {
    // Covers all nine actions that routeCatalogue answers, the info and guide actions included.
    for (const char* action : {"get_live_categories", "get_live_streams", "get_vod_categories",
                               "get_vod_streams", "get_vod_info", "get_series_categories",
                               "get_series", "get_series_info", "get_short_epg"}) {
        panel.route(kApi, action, FakePanel::status(500));
    }
}

Channel channel(const QString& url, const QString& name, std::optional<QString> group) {
    Channel c;
    c.url = url;
    c.name = name;
    c.groupTitle = std::move(group);
    return c;
}

Category category(const QString& name, std::optional<QString> apiId, qint64 type) {
    Category c;
    c.name = name;
    c.apiId = std::move(apiId);
    // The number is cast as given; the sync tests use 0 for live, 1 for movies and 2 for series.
    c.type = CategoryType(type);
    return c;
}

QStringList namesOf(const QList<Channel>& channels) {
    QStringList names;
    // A channel without a name adds an empty string, so the list keeps one entry per channel, in
    // order.
    for (const Channel& c : channels) names.append(c.name.value_or(QString()));
    return names;
}

QStringList urlsOf(const QList<Channel>& channels) {
    QStringList urls;
    for (const Channel& c : channels) urls.append(c.url);
    return urls;
}
