/*
 * Sets up each sync test over real storage in a temporary folder and a container wired to it.
 * SetUp points the key folder into that folder, opens the preferences file and the catalogue
 * database, and wraps both in one IsarService. It then builds a provider container whose
 * isarServiceProvider yields that service. TearDown releases the container, the service and the
 * database in that order, then clears the key folder. The helpers seed the fake panel, save
 * accounts, and write or read rows straight through the database, each blocking on runTask. sync
 * drives the notifier's syncPlaylist, and the URL helpers build expected stream addresses from
 * panel.url().
 */
#include "sync_fixture.h"

#include "tests/support/run_task.h"
#include "kit/net/url.h"
#include "kit/security/data_protection.h"

using kit::storage::WriteTxn;
using kit::testing::runTask;

void SyncFixture::SetUp() {
    ASSERT_TRUE(dir.isValid());
    // Sends key files into the test's own folder; TearDown resets this with an empty QString so no
    // later test inherits the path.
    kit::security::setKeyFolder(dir.filePath("keys"));
    prefs = std::make_unique<kit::storage::Preferences>(dir.filePath("preferences.json"));
    db =
        runTask(kit::storage::ObjectDb::open(dir.filePath("catalogue.sqlite"), catalogueSchemas()));
    isar = std::make_shared<IsarService>(*db, *prefs);
    container = containerFor(isar);
}

// The container holds a copy of the service pointer through its override, and the service was
// built over *db and *prefs, so both go before db; prefs and dir are destroyed later with the
// fixture.
void SyncFixture::TearDown() {
    container.reset();
    isar.reset();
    db.reset();
    kit::security::setKeyFolder(QString());
}

// The override makes every read of isarServiceProvider in the new container return this same
// service, so two containers act on one database.
std::unique_ptr<kit::state::ProviderContainer> containerFor(std::shared_ptr<IsarService> isar) {
    std::vector<kit::state::Override> overrides;
    overrides.push_back(isarServiceProvider.overrideWithValue(std::move(isar)));
    return std::make_unique<kit::state::ProviderContainer>(std::move(overrides));
}

void SyncFixture::routeCatalogue() {
    using tavrin::testing::FakePanel;
    // The ids mix quoted and bare numbers, e.g. category "1" and 2, stream 101 and "102", and the
    // second live stream has no icon, so a sync meets both forms of id and a missing field.
    panel.route("/player_api.php", "get_live_categories",
                FakePanel::json(R"([{"category_id":"1","category_name":"News"},
                                    {"category_id":2,"category_name":"Sport"}])"));
    panel.route("/player_api.php", "get_live_streams",
                FakePanel::json(R"([{"stream_id":101,"name":"One","stream_icon":"http://i/1.png",
                                     "category_id":"1"},
                                    {"stream_id":"102","name":"Two","category_id":2}])"));
    panel.route("/player_api.php", "get_vod_categories",
                FakePanel::json(R"([{"category_id":"10","category_name":"Films"}])"));
    panel.route("/player_api.php", "get_vod_streams",
                FakePanel::json(R"([{"stream_id":201,"name":"Movie","category_id":"10",
                                     "container_extension":"mkv"}])"));
    panel.route("/player_api.php", "get_series_categories",
                FakePanel::json(R"([{"category_id":"20","category_name":"Shows"}])"));
    panel.route("/player_api.php", "get_series",
                FakePanel::json(R"([{"series_id":4711,"name":"Show","cover":"http://c/1.jpg",
                                     "category_id":"20"}])"));
}

Account SyncFixture::saveXtreamAccount(const QString& name) {
    Account account;
    account.name = name;
    account.loginType = PlaylistKind::Xtream;
    // Points the account at the fake panel so sync requests go there.
    account.serverUrl = panel.url();
    account.username = QStringLiteral("user");
    account.password = kSyncPassword;
    return saveAccount(account);
}

Account SyncFixture::saveAccount(Account account, bool active) {
    return runTask(isar->saveAccount(account, active));
}

void SyncFixture::storeRows(std::vector<Category> categories, std::vector<Channel> channels) {
    // The lambda captures by reference, which holds only because runTask blocks until the
    // transaction has finished.
    runTask(db->writeTxn([&](WriteTxn& txn) {
        txn.putAll(categories);
        txn.putAll(channels);
    }));
}

void SyncFixture::backdate(Account& account) {
    account.lastUpdated = QDateTime::currentDateTime().addDays(-3);
    runTask(db->writeTxn([&account](WriteTxn& txn) { txn.put(account); }));
    // Reloads the row so the caller's copy holds exactly what was stored; it dereferences without
    // a check, so the account must already exist.
    account = *accountInDb(account.id);
}

std::vector<Category> SyncFixture::categoriesInDb() {
    return runTask(db->getAll<Category>());
}

std::vector<Channel> SyncFixture::channelsInDb() {
    return runTask(db->getAll<Channel>());
}

std::optional<Account> SyncFixture::accountInDb(qint64 id) {
    return runTask(db->get<Account>(id));
}

void SyncFixture::markStoredFavourite(const QString& url) {
    runTask(db->writeTxn([&](WriteTxn& txn) {
        // row is a copy, so a change lasts only through put; every stored row with this address is
        // marked, whatever its playlist.
        for (Channel row : txn.getAll<Channel>()) {
            if (row.url != url) continue;
            row.isFavorite = true;
            txn.put(row);
        }
    }));
}

kit::state::AsyncValue<QString> SyncFixture::sync(std::optional<QString> playlistId) {
    // keepAlive lives until the function returns, so the state read on the last line comes from
    // the notifier that ran the sync.
    auto keepAlive = container->listen(syncDataProvider, [](const auto&) {});
    runTask(container->read(syncDataProvider.notifier())->syncPlaylist(std::move(playlistId)));
    return container->read(syncDataProvider);
}

Channel SyncFixture::channel(const QString& url, const QString& owner, bool favorite) {
    Channel c;
    c.name = url;
    c.url = url;
    c.groupTitle = QStringLiteral("old");
    c.isFavorite = favorite;
    c.playlistId = owner;
    return c;
}

Category SyncFixture::category(const QString& apiId, qint64 type, const QString& owner) {
    Category c;
    c.name = apiId;
    c.apiId = apiId;
    c.type = CategoryType(type);
    c.playlistId = owner;
    return c;
}

QString SyncFixture::liveUrl(const QString& streamId) const {
    // For stream "101" this gives panel.url() + "/live/user/~password~/101.ts".
    return panel.url() + "/live/user/~password~/" + streamId + ".ts";
}

QString SyncFixture::movieUrl(const QString& streamId, const QString& extension) const {
    return panel.url() + "/movie/user/~password~/" + streamId + "." + extension;
}

QString SyncFixture::earlierLiveUrl(const QString& streamId) const {
    return panel.url() + "/live/user/" + kit::net::percentEncode(kSyncPassword) + "/" + streamId +
           ".ts";
}

// Loading is checked before error, and the value is read only when neither holds.
std::string describe(const kit::state::AsyncValue<QString>& state) {
    if (state.isLoading()) return "loading";
    if (state.hasError()) return "error: " + state.errorMessage().toStdString();
    return "data: " + state.value().toStdString();
}
