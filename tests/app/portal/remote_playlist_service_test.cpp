#include "app/services/remote_playlist_service.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/config/operator_settings.h"
#include "app/models/catalogue_db.h"
#include "app/services/isar_service.h"
#include "app/utils/device_utils.h"
#include "tests/support/run_task.h"
#include "kit/security/data_protection.h"
#include "kit/storage/object_db.h"
#include "kit/storage/preferences.h"
#include "tests/support/fake_panel.h"
#include "tests/support/log_capture.h"

using kit::storage::Preferences;
using kit::testing::runTask;
using tavrin::testing::FakePanel;
using tavrin::testing::LogCapture;

// gtest uses this to print RemotePlaylistItem values when an EXPECT_EQ on item lists fails. Every
// field is printed, password included.
void PrintTo(const RemotePlaylistItem& i, std::ostream* os) {
    *os << "{id=" << i.id.toStdString() << " type=" << i.playlistType.toStdString()
        << " name=" << i.playlistName.toStdString() << " server=" << i.serverUrl.toStdString()
        << " user=" << i.username.toStdString() << " pass=" << i.password.toStdString() << "}";
}

namespace {

using namespace std::chrono_literals;

// The path the fake portal serves and the service is pointed at. Both the route and the endpoint
// variable use it.
const std::string kPortalPath = "/api/playlist_portal.php";
// The identity stored in SetUp. The request body must carry exactly these values unless a test
// removes them.
const QString kMac = "02:11:22:33:44:55";
const QString kKey = "123456";

// Wraps a JSON array in the success envelope the portal normally sends.
std::string offering(const std::string& playlists) {
    return R"({"success":true,"playlists":)" + playlists + "}";
}

// A real database and preference file in a temporary folder, the device
// identity already stored, and a fake portal on 127.0.0.1 that the service
// is pointed at through the documented environment variable.
class PortalImport : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        // Keys for protected data go into the test's own folder. TearDown clears the setting
        // again.
        kit::security::setKeyFolder(dir.filePath("keys"));
        Preferences& preferences = Preferences::openInstance(prefsPath());
        preferences.setString(DeviceUtils::kVirtualMacKey, kMac);
        preferences.setString(DeviceUtils::kDeviceKeyKey, kKey);
        // Drops any identity cached by an earlier test, so the values just stored are the ones
        // read.
        DeviceUtils::forgetCachedIdentity();
        db = runTask(
            kit::storage::ObjectDb::open(dir.filePath("default.sqlite"), catalogueSchemas()));
        isar = std::make_unique<IsarService>(*db, preferences);
        // The service finds the portal through the environment variable named in operatorSettings,
        // set here to the fake portal's URL plus kPortalPath.
        pointPortalAt(portal.url() + QString::fromStdString(kPortalPath));
    }

    void TearDown() override {
        qunsetenv(operatorSettings::portalEndpointVariable);
        // Some cases shorten the time limit, so it is reset to the default for later tests.
        RemotePlaylistService::setRequestLimit(RemotePlaylistService::kRequestLimit);
        // The service is released before the database it was built on.
        isar.reset();
        db.reset();
        DeviceUtils::forgetCachedIdentity();
        kit::security::setKeyFolder(QString());
    }

    QString prefsPath() const { return dir.filePath("preferences.json"); }
    static void pointPortalAt(const QString& url) {
        qputenv(operatorSettings::portalEndpointVariable, url.toUtf8());
    }

    void portalAnswers(FakePanel::Reply reply) { portal.route(kPortalPath, std::move(reply)); }
    void portalOffers(const std::string& playlists) {
        portalAnswers(FakePanel::json(offering(playlists)));
    }

    // Runs one import to its end and returns how many playlists it added.
    int import() { return runTask(RemotePlaylistService::syncRemotePlaylistsToLocal(*isar)); }
    QList<RemotePlaylistItem> fetch() {
        return runTask(RemotePlaylistService::fetchRemotePlaylists());
    }
    QList<Account> saved() { return runTask(isar->getAllPlaylists()); }
    Account saveByHand(Account account) { return runTask(isar->saveAccount(std::move(account))); }

    // The preference file as another process would read it.
    std::optional<QString> storedPref(const QString& key) const {
        return Preferences(prefsPath()).getString(key);
    }
    std::optional<QString> storedIdMap() const {
        return storedPref(RemotePlaylistService::kIdMapKey);
    }
    // A missing or unparsable map reads as an empty object, since QJsonDocument::fromJson gives a
    // null document whose object() is empty.
    QJsonObject idMap() const {
        return QJsonDocument::fromJson(storedIdMap().value_or(QString()).toUtf8()).object();
    }

    QTemporaryDir dir;
    FakePanel portal;
    std::unique_ptr<kit::storage::ObjectDb> db;
    std::unique_ptr<IsarService> isar;
};

Account xtream(const QString& server, const QString& user, const QString& pass) {
    Account a;
    a.loginType = PlaylistKind::Xtream;
    a.serverUrl = server;
    a.username = user;
    a.password = pass;
    return a;
}

// Sets both serverUrl and m3uUrl to the list address, as the import does for a plain list.
Account m3u(const QString& address) {
    Account a;
    a.loginType = PlaylistKind::M3uUrl;
    a.serverUrl = address;
    a.m3uUrl = address;
    return a;
}

// ---- the request ----------------------------------------------------------

TEST_F(PortalImport, RequestIsAJsonPostWithTheDeviceIdentity) {
    portalOffers("[]");
    fetch();
    const auto requests = portal.requests();
    ASSERT_EQ(requests.size(), 1u);
    const FakePanel::Request& request = requests[0];
    EXPECT_EQ(request.method, "POST");
    EXPECT_EQ(request.path, kPortalPath);
    EXPECT_EQ(request.header("Content-Type"), "application/json");
    EXPECT_EQ(request.header("Accept"), "application/json");
    EXPECT_EQ(
        request.body,
        R"({"action":"get_playlists","mac_address":"02:11:22:33:44:55","device_key":"123456"})");
}

TEST_F(PortalImport, RequestCarriesAFreshlyDerivedIdentity) {
    // With the stored MAC removed, the service must derive a new identity, store it, and send that
    // instead of the old kMac.
    Preferences::instance().remove(DeviceUtils::kVirtualMacKey);
    portalOffers("[]");
    fetch();
    const auto requests = portal.requests();
    ASSERT_EQ(requests.size(), 1u);
    const QJsonObject body =
        QJsonDocument::fromJson(QByteArray::fromStdString(requests[0].body)).object();
    EXPECT_EQ(body.value("mac_address").toString(), storedPref(DeviceUtils::kVirtualMacKey));
    EXPECT_EQ(body.value("device_key").toString(), storedPref(DeviceUtils::kDeviceKeyKey));
    EXPECT_NE(body.value("mac_address").toString(), kMac);
}

// ---- the reply ------------------------------------------------------------

TEST_F(PortalImport, ItemsAreTextsTrimmedWithTheirDefaultsAndServerlessOnesDropped) {
    // In order: the numeric id 7 becomes "7"; " m3u " is trimmed; null username becomes ""; the
    // numeric password becomes "1234". x2 gets the default type "xtream". x3, x4 and x5 have no
    // non-blank server and are dropped. Non-object entries are skipped. The last item has no id,
    // so its id is "", and its username and password are trimmed.
    portalAnswers(FakePanel::json(R"([
        {"id": 7, "playlist_type": " m3u ", "playlist_name": "  Sports  ",
         "server_url": " http://a.example/list.m3u ", "username": null, "password": 1234},
        {"id": "x2", "server_url": "http://b.example"},
        {"id": "x3", "playlist_name": "no server"},
        {"id": "x4", "server_url": null},
        {"id": "x5", "server_url": "   "},
        "not an object", 5, null, [1],
        {"server_url": "http://c.example", "playlist_type": null, "username": "  u  ", "password": " p "}
    ])"));
    const QList<RemotePlaylistItem> items = fetch();
    const QList<RemotePlaylistItem> expected{
        {"7", "m3u", "Sports", "http://a.example/list.m3u", "", "1234"},
        {"x2", "xtream", "", "http://b.example", "", ""},
        {"", "xtream", "", "http://c.example", "u", "p"},
    };
    EXPECT_EQ(items, expected);
}

TEST_F(PortalImport, NumbersKeepTheirOwnDigits) {
    portalAnswers(FakePanel::json(R"([
        {"id": 18014398509481985, "server_url": "http://a.example", "password": 12.50},
        {"id": -0.0, "server_url": "http://b.example", "password": 1.5E300}
    ])"));
    const QList<RemotePlaylistItem> items = fetch();
    ASSERT_EQ(items.size(), 2);
    EXPECT_EQ(items[0].id, "18014398509481985");
    EXPECT_EQ(items[1].id, "-0.0");
    EXPECT_EQ(items[1].password, "1.5E300");
    EXPECT_EQ(items[0].password, "12.50");
}

// One reply to fetchRemotePlaylists, with the ids it must give and the single log line it must
// cause.
struct ReplyCase {
    const char* label;
    FakePanel::Reply reply;
    std::vector<QString> ids;
    // Expected portal log line; empty: none at all.
    QString log;
    // The portal's time limit: short only where the case is about it, so that
    // a loaded machine never turns a prompt reply into a time-out.
    std::chrono::milliseconds limit = RemotePlaylistService::kRequestLimit;
};

class PortalReply : public PortalImport, public ::testing::WithParamInterface<ReplyCase> {};

// Two items, ids "a" and "b", each with only a server; the import therefore saves them as Xtream
// accounts.
const std::string kTwo =
    R"([{"id":"a","server_url":"http://a.example"},{"id":"b","server_url":"http://b.example"}])";

// Whatever the reply, fetch returns a list without throwing. It writes at most one log line naming
// the service, or none when the case expects none.
TEST_P(PortalReply, GivesThePlaylistsOrNothingAndNeverFails) {
    RemotePlaylistService::setRequestLimit(GetParam().limit);
    portalAnswers(GetParam().reply);
    LogCapture log;
    const QList<RemotePlaylistItem> items = fetch();
    std::vector<QString> ids;
    for (const RemotePlaylistItem& item : items) ids.push_back(item.id);
    EXPECT_EQ(ids, GetParam().ids);

    // Only log lines naming the service are counted, so unrelated logging does not disturb the
    // check.
    QStringList portalLines = log.lines().filter("RemotePlaylistService");
    if (GetParam().log.isEmpty()) {
        EXPECT_TRUE(portalLines.isEmpty()) << portalLines.join("\n").toStdString();
    } else {
        ASSERT_EQ(portalLines.size(), 1) << log.text().toStdString();
        EXPECT_TRUE(portalLines[0].contains(GetParam().log)) << portalLines[0].toStdString();
    }
}

// The shared prefix of every logged fetch failure. Cases add the reason they expect after it.
const QString kFetchFailed = "RemotePlaylistService: failed to fetch remote playlists: ";

// Only a boolean false for "success" suppresses the list, and it does so without logging; the text
// "false" does not count. The content type is not checked. Any status but 200 is logged as such.
// Unparsable, empty or truncated bodies log "Invalid JSON". The slow and trickled replies run with
// a 500 ms limit and log a time-out.
INSTANTIATE_TEST_SUITE_P(
    PortalImport, PortalReply,
    ::testing::Values(
        ReplyCase{"ObjectWithPlaylists", FakePanel::json(offering(kTwo)), {"a", "b"}, ""},
        ReplyCase{"ObjectWithoutSuccess",
                  FakePanel::json(R"({"playlists":)" + kTwo + "}"),
                  {"a", "b"},
                  ""},
        ReplyCase{"SuccessAsTextIsNotFalse",
                  FakePanel::json(R"({"success":"false","playlists":)" + kTwo + "}"),
                  {"a", "b"},
                  ""},
        ReplyCase{"SuccessFalseOffersNothing",
                  FakePanel::json(R"({"success":false,"playlists":)" + kTwo + "}"),
                  {},
                  ""},
        ReplyCase{"BareArray", FakePanel::json(kTwo), {"a", "b"}, ""},
        ReplyCase{"PlaylistsNotAnArray",
                  FakePanel::json(R"({"playlists":{"id":"a","server_url":"http://a"}})"),
                  {},
                  ""},
        ReplyCase{"EmptyObject", FakePanel::json("{}"), {}, ""},
        ReplyCase{"JsonNumber", FakePanel::json("42"), {}, ""},
        ReplyCase{"JsonNull", FakePanel::json("null"), {}, ""},
        ReplyCase{"JsonWithoutJsonContentType", FakePanel::text(kTwo, "text/html"), {"a", "b"}, ""},
        ReplyCase{"NotJson",
                  FakePanel::text("<html>Maintenance</html>", "text/html"),
                  {},
                  kFetchFailed + "Invalid JSON in reply: "},
        ReplyCase{"EmptyBody", FakePanel::json(""), {}, kFetchFailed + "Invalid JSON in reply: "},
        ReplyCase{"TruncatedJson",
                  FakePanel::json(R"({"playlists":[{"id":"a")"),
                  {},
                  kFetchFailed + "Invalid JSON in reply: "},
        ReplyCase{"Status500",
                  FakePanel::json(offering(kTwo), 500),
                  {},
                  "RemotePlaylistService: portal returned HTTP 500"},
        ReplyCase{"Status201IsNot200",
                  FakePanel::json(offering(kTwo), 201),
                  {},
                  "RemotePlaylistService: portal returned HTTP 201"},
        ReplyCase{"Status404",
                  FakePanel::status(404),
                  {},
                  "RemotePlaylistService: portal returned HTTP 404"},
        ReplyCase{"SlowerThanTheLimit",
                  FakePanel::json(offering(kTwo)).heldBack(),
                  {},
                  kFetchFailed + "Request timed out",
                  500ms},
        ReplyCase{"TrickledPastTheLimit",
                  FakePanel::json(offering(kTwo)).trickled(4, 100ms),
                  {},
                  kFetchFailed + "Request timed out",
                  500ms},
        ReplyCase{"BodyCutShort", FakePanel::json(offering(kTwo)).truncated(20), {}, kFetchFailed}),
    [](const auto& info) { return std::string(info.param.label); });

TEST_F(PortalImport, UnreachablePortalGivesNothing) {
    // The FakePanel is destroyed at the end of the block, so its URL points at a port nothing
    // listens on any more.
    QString closedPort;
    {
        FakePanel gone;
        closedPort = gone.url();
    }
    pointPortalAt(closedPort + QString::fromStdString(kPortalPath));
    LogCapture log;
    EXPECT_TRUE(fetch().isEmpty());
    EXPECT_EQ(import(), 0);
    // Both fetch and import fail quietly: empty list, zero added, a logged failure and nothing
    // saved.
    EXPECT_TRUE(log.contains(kFetchFailed)) << log.text().toStdString();
    EXPECT_TRUE(saved().isEmpty());
}

// ---- one run --------------------------------------------------------------

struct NothingCase {
    const char* label;
    FakePanel::Reply reply;
    std::chrono::milliseconds limit = RemotePlaylistService::kRequestLimit;
};

class PortalOffersNothing : public PortalImport,
                            public ::testing::WithParamInterface<NothingCase> {};

TEST_P(PortalOffersNothing, RunAddsNothingAndTouchesNothing) {
    RemotePlaylistService::setRequestLimit(GetParam().limit);
    // Preset so that any rewrite of the map would be visible afterwards.
    Preferences::instance().setString(RemotePlaylistService::kIdMapKey, "left as it was");
    portalAnswers(GetParam().reply);
    EXPECT_EQ(import(), 0);
    EXPECT_TRUE(saved().isEmpty());
    EXPECT_EQ(storedIdMap(), "left as it was");
    // The saved_playlists_v1 key is never created when nothing is saved.
    EXPECT_FALSE(storedPref("saved_playlists_v1"));
}

INSTANTIATE_TEST_SUITE_P(
    PortalImport, PortalOffersNothing,
    ::testing::Values(NothingCase{"SuccessFalse",
                                  FakePanel::json(R"({"success":false,"playlists":)" + kTwo + "}")},
                      NothingCase{"EmptyList", FakePanel::json(offering("[]"))},
                      NothingCase{"OnlyServerlessItems", FakePanel::json(R"([{"id":"a"}])")},
                      NothingCase{"Status500", FakePanel::status(500)},
                      NothingCase{"NotJson", FakePanel::text("oops")},
                      NothingCase{"Slow", FakePanel::json(kTwo).heldBack(), 500ms}),
    [](const auto& info) { return std::string(info.param.label); });

// One portal item and the account it must be saved as. std::nullopt marks a field left unset.
struct CandidateCase {
    const char* label;
    std::string item;
    QString loginType;
    std::optional<QString> serverUrl;
    std::optional<QString> m3uUrl;
    std::optional<QString> username;
    std::optional<QString> password;
    QString name;
};

class PortalCandidate : public PortalImport, public ::testing::WithParamInterface<CandidateCase> {};

TEST_P(PortalCandidate, IsSavedAsTheMatchingAccount) {
    const CandidateCase& c = GetParam();
    portalOffers("[" + c.item + "]");
    EXPECT_EQ(import(), 1);
    const QList<Account> accounts = saved();
    ASSERT_EQ(accounts.size(), 1);
    const Account& account = accounts[0];
    EXPECT_EQ(playlistKindText(account.loginType), c.loginType);
    EXPECT_EQ(account.serverUrl, c.serverUrl);
    EXPECT_EQ(account.m3uUrl, c.m3uUrl);
    EXPECT_EQ(account.username, c.username);
    EXPECT_EQ(account.password, c.password);
    EXPECT_EQ(account.name, c.name);
}

// A panel playlist address with credentials in its query. s%26cret decodes to s&cret, and the
// mixed-case host is expected back in lower case as the server.
const QString kPanelM3u =
    "http://Panel.Example:8080/get.php?username=alice&password=s%26cret&type=m3u_plus&output=ts";

// Xtream servers lose trailing slashes. A missing type or "local_file" is saved as Xtream. A
// missing name becomes "Playlist 1". A get.php address with username and password keeps scheme,
// host and any non-default port as the server, and takes credentials from the query unless the
// item brings its own; https drops :443, "+" decodes to a space and %2B to "+". Without a password
// it is a plain list. A plain list keeps its address as given, "M3U" counts as m3u, and an empty
// username is left unset.
INSTANTIATE_TEST_SUITE_P(
    PortalImport, PortalCandidate,
    ::testing::Values(
        CandidateCase{"XtreamWithoutTrailingSlashes",
                      R"({"id":"1","playlist_type":"xtream","playlist_name":"Home",
                          "server_url":"http://panel.example:8080//","username":"u","password":"p"})",
                      "xtream", "http://panel.example:8080", std::nullopt, "u", "p", "Home"},
        CandidateCase{"MissingTypeIsXtream",
                      R"({"server_url":"http://panel.example","username":"u","password":"p"})",
                      "xtream", "http://panel.example", std::nullopt, "u", "p", "Playlist 1"},
        CandidateCase{
            "LocalFileTypeIsXtream",
            R"({"playlist_type":"local_file","server_url":"http://panel.example/","username":"u","password":"p"})",
            "xtream", "http://panel.example", std::nullopt, "u", "p", "Playlist 1"},
        CandidateCase{"PanelPlaylistAddressKeepsThePanelAsServer",
                      R"({"playlist_type":"m3u","playlist_name":"Panel","server_url":")" +
                          kPanelM3u.toStdString() + R"("})",
                      "m3u_url", "http://panel.example:8080", kPanelM3u, "alice", "s&cret",
                      "Panel"},
        CandidateCase{"PanelPlaylistAddressWithTheItemsOwnCredentials",
                      R"({"playlist_type":"m3u","server_url":")" + kPanelM3u.toStdString() +
                          R"(","username":"bob","password":"pw"})",
                      "m3u_url", "http://panel.example:8080", kPanelM3u, "bob", "pw", "Playlist 1"},
        CandidateCase{
            "PanelPlaylistAddressDropsTheDefaultPort",
            R"({"playlist_type":"m3u_url","server_url":"https://panel.example:443/get.php?username=a&password=b"})",
            "m3u_url", "https://panel.example",
            "https://panel.example:443/get.php?username=a&password=b", "a", "b", "Playlist 1"},
        CandidateCase{
            "PanelPlaylistQueryDecodesPlusAsSpace",
            R"({"playlist_type":"m3u","server_url":"http://panel.example/get.php?username=a+b&password=c%2Bd"})",
            "m3u_url", "http://panel.example",
            "http://panel.example/get.php?username=a+b&password=c%2Bd", "a b", "c+d", "Playlist 1"},
        CandidateCase{
            "GetPhpWithoutPasswordIsAPlainList",
            R"({"playlist_type":"m3u","server_url":"http://panel.example/get.php?username=a"})",
            "m3u_url", "http://panel.example/get.php?username=a",
            "http://panel.example/get.php?username=a", std::nullopt, std::nullopt, "Playlist 1"},
        CandidateCase{
            "PlainList",
            R"({"playlist_type":"M3U","server_url":"https://lists.example/tv.m3u/","username":"","password":"x"})",
            "m3u_url", "https://lists.example/tv.m3u/", "https://lists.example/tv.m3u/",
            std::nullopt, "x", "Playlist 1"}),
    [](const auto& info) { return std::string(info.param.label); });

TEST_F(PortalImport, PortalPasswordIsStoredProtectedAndNeverLogged) {
    const QString password = "Portal-Secret-42";
    portalOffers(R"([{"id":"p1","server_url":"http://panel.example","username":"u","password":")" +
                 password.toStdString() + R"("}])");
    LogCapture log;
    EXPECT_EQ(import(), 1);
    // Reading back through isar gives the password in plain text.
    EXPECT_EQ(saved().value(0).password, password);
    EXPECT_FALSE(log.contains(password));

    // The database is closed first so its file and write-ahead log hold everything written. The
    // raw bytes of both, and the mirror preference key, must not contain the password.
    isar.reset();
    db.reset();
    QFile file(dir.filePath("default.sqlite"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    QByteArray bytes = file.readAll();
    QFile wal(dir.filePath("default.sqlite-wal"));
    if (wal.open(QIODevice::ReadOnly)) bytes += wal.readAll();
    EXPECT_FALSE(bytes.contains(password.toUtf8()));
    EXPECT_FALSE(storedPref("saved_playlists_v1").value_or("").contains(password));
}

// A playlist saved by hand and a portal item with id "p1"; recognised tells whether the import
// must take them for the same playlist.
struct MatchCase {
    const char* label;
    Account byHand;
    std::string item;
    bool recognised;
};

class PortalMatch : public PortalImport, public ::testing::WithParamInterface<MatchCase> {};

// When recognised, nothing is added, the hand-saved account keeps every field, and the map points
// "p1" at it. Otherwise the item is added as a second account, and the map points at that one.
TEST_P(PortalMatch, SavedPlaylistIsRecognisedOrTheItemIsAdded) {
    const Account existing = saveByHand(GetParam().byHand);
    portalOffers("[" + GetParam().item + "]");
    const int added = import();
    const QList<Account> accounts = saved();
    if (GetParam().recognised) {
        EXPECT_EQ(added, 0);
        ASSERT_EQ(accounts.size(), 1);
        // Left exactly as the user typed it.
        EXPECT_EQ(accounts[0].serverUrl, existing.serverUrl);
        EXPECT_EQ(accounts[0].username, existing.username);
        EXPECT_EQ(accounts[0].password, existing.password);
        EXPECT_EQ(accounts[0].name, existing.name);
        EXPECT_EQ(idMap(), (QJsonObject{{"p1", existing.playlistId()}}));
    } else {
        EXPECT_EQ(added, 1);
        ASSERT_EQ(accounts.size(), 2);
        EXPECT_EQ(idMap(), (QJsonObject{{"p1", accounts[1].playlistId()}}));
    }
}

// Scheme and host letter case, a trailing slash and spaces around server and user do not prevent a
// match, while a different password, user or port does. A panel playlist address matches an Xtream
// account with the same server and credentials. List addresses match apart from a trailing slash,
// but never an Xtream account with that address. An item without credentials matches an Xtream
// account without them on the same server.
INSTANTIATE_TEST_SUITE_P(
    PortalImport, PortalMatch,
    ::testing::Values(
        MatchCase{
            "SameServerDifferingInLetterCaseAndSlash",
            xtream("HTTP://Panel.Example:8080/ ", " u ", "p"),
            R"({"id":"p1","server_url":"http://panel.example:8080","username":"u","password":"p"})",
            true},
        MatchCase{
            "OtherPassword", xtream("http://panel.example:8080", "u", "p"),
            R"({"id":"p1","server_url":"http://panel.example:8080","username":"u","password":"q"})",
            false},
        MatchCase{
            "OtherUser", xtream("http://panel.example:8080", "u", "p"),
            R"({"id":"p1","server_url":"http://panel.example:8080","username":"v","password":"p"})",
            false},
        MatchCase{
            "OtherServer", xtream("http://panel.example:8080", "u", "p"),
            R"({"id":"p1","server_url":"http://panel.example:8081","username":"u","password":"p"})",
            false},
        MatchCase{"PanelPlaylistAddressOfAnXtreamPlaylist",
                  xtream("http://panel.example:8080", "alice", "s&cret"),
                  R"({"id":"p1","playlist_type":"m3u","server_url":")" + kPanelM3u.toStdString() +
                      R"("})",
                  true},
        MatchCase{
            "SameListAddressWithTrailingSlash", m3u("https://lists.example/tv.m3u/"),
            R"({"id":"p1","playlist_type":"m3u","server_url":"https://lists.example/tv.m3u"})",
            true},
        MatchCase{
            "OtherListAddress", m3u("https://lists.example/tv.m3u"),
            R"({"id":"p1","playlist_type":"m3u","server_url":"https://lists.example/radio.m3u"})",
            false},
        MatchCase{
            "ListAddressOfAnXtreamPlaylistIsNotTheSameKind",
            xtream("https://lists.example/tv.m3u", "", ""),
            R"({"id":"p1","playlist_type":"m3u","server_url":"https://lists.example/tv.m3u"})",
            false},
        MatchCase{"XtreamWithoutCredentialsOnTheSameServer",
                  xtream("http://panel.example/", "", ""),
                  R"({"id":"p1","server_url":"http://panel.example"})", true}),
    [](const auto& info) { return std::string(info.param.label); });

// On an empty device the first item becomes active and the others are only saved, in the portal's
// order, each with its own map entry.
TEST_F(PortalImport, FirstPlaylistOnAnEmptyDeviceBecomesActiveTheOthersAreOnlyAdded) {
    portalOffers(
        R"([{"id":"a","playlist_name":"A","server_url":"http://a.example","username":"u","password":"p"},
                     {"id":"b","playlist_name":"B","server_url":"http://b.example","username":"u","password":"p"},
                     {"id":"c","playlist_name":"C","server_url":"http://c.example","username":"u","password":"p"}])");
    EXPECT_EQ(import(), 3);
    const QList<Account> accounts = saved();
    ASSERT_EQ(accounts.size(), 3);
    EXPECT_EQ(accounts[0].name, "A");
    EXPECT_EQ(accounts[2].name, "C");
    EXPECT_EQ(runTask(isar->getActivePlaylistId()), accounts[0].playlistId());
    EXPECT_EQ(idMap(), (QJsonObject{{"a", accounts[0].playlistId()},
                                    {"b", accounts[1].playlistId()},
                                    {"c", accounts[2].playlistId()}}));
}

TEST_F(PortalImport, ImportOnADeviceWithPlaylistsKeepsTheActiveOne) {
    const Account mine = saveByHand(xtream("http://mine.example", "me", "pw"));
    runTask(isar->setActivePlaylistId(mine.playlistId()));
    portalOffers(R"([{"id":"a","server_url":"http://a.example","username":"u","password":"p"}])");
    EXPECT_EQ(import(), 1);
    // The hand-saved active playlist stays active after the import adds one.
    EXPECT_EQ(runTask(isar->getActivePlaylistId()), mine.playlistId());
}

TEST_F(PortalImport, SecondImportOfTheSamePlaylistsAddsNothingAndLeavesTheMapAlone) {
    portalOffers(kTwo);
    EXPECT_EQ(import(), 2);
    ASSERT_EQ(saved().size(), 2);
    ASSERT_EQ(idMap().size(), 2);

    // Same content in another layout: a rewrite would show.
    const QString layout =
        QString::fromUtf8(QJsonDocument(idMap()).toJson(QJsonDocument::Indented));
    Preferences::instance().setString(RemotePlaylistService::kIdMapKey, layout);
    EXPECT_EQ(import(), 0);
    EXPECT_EQ(saved().size(), 2);
    EXPECT_EQ(storedIdMap(), layout);
}

TEST_F(PortalImport, ItemsWithoutIdsAreRecognisedByTheirServerOnTheNextImport) {
    portalOffers(R"([{"server_url":"http://a.example/","username":"u","password":"p"},
                     {"playlist_type":"m3u","server_url":"https://lists.example/tv.m3u"}])");
    EXPECT_EQ(import(), 2);
    EXPECT_EQ(import(), 0);
    EXPECT_EQ(saved().size(), 2);
    // Items without ids never create a map; the second run recognises them by server and address
    // alone.
    EXPECT_FALSE(storedIdMap());
}

TEST_F(PortalImport, DeletedPlaylistLosesItsMapEntryAndIsImportedAgain) {
    portalOffers(kTwo);
    EXPECT_EQ(import(), 2);
    const QList<Account> before = saved();
    // Deleting playlist "a" must drop its map entry, so the next import treats "a" as new rather
    // than pointing at a missing playlist.
    runTask(isar->deletePlaylist(before[0].playlistId()));

    EXPECT_EQ(import(), 1);
    const QList<Account> after = saved();
    ASSERT_EQ(after.size(), 2);
    EXPECT_EQ(after[0].playlistId(), before[1].playlistId());
    // The re-imported playlist has a higher id than the surviving one and comes after it in the
    // list.
    EXPECT_GT(after[1].id, before[1].id);
    EXPECT_EQ(after[1].serverUrl, "http://a.example");
    EXPECT_EQ(idMap(), (QJsonObject{{"a", after[1].playlistId()}, {"b", before[1].playlistId()}}));
}

TEST_F(PortalImport, MapEntriesOfDeletedPlaylistsAreDroppedEvenWhenNothingIsAdded) {
    const Account mine = saveByHand(xtream("http://a.example", "", ""));
    Preferences::instance().setString(RemotePlaylistService::kIdMapKey,
                                      QString(R"({"a":"%1","gone":"99"})").arg(mine.playlistId()));
    portalOffers(kTwo.substr(0, kTwo.find("},") + 1) + "]");
    EXPECT_EQ(import(), 0);
    // "gone" points at "99", which no saved playlist has, so its entry is dropped even though the
    // run adds nothing.
    EXPECT_EQ(idMap(), (QJsonObject{{"a", mine.playlistId()}}));
}

TEST_F(PortalImport, IdMapValuesAreReadAsTexts) {
    const Account mine = saveByHand(xtream("http://elsewhere.example", "x", "y"));
    // The map value is the bare number mine.id, not a quoted text.
    const QString map = QString(R"({"a": %1})").arg(mine.id);
    Preferences::instance().setString(RemotePlaylistService::kIdMapKey, map);
    portalOffers(R"([{"id":"a","server_url":"http://a.example"}])");
    // Item "a" has a server unlike mine's, so only the map can tie them. Zero added shows the
    // number was read, and the unchanged text shows the map was not rewritten.
    EXPECT_EQ(import(), 0) << "the number maps the item to the saved playlist";
    EXPECT_EQ(storedIdMap(), map);
}

class BrokenIdMap : public PortalImport, public ::testing::WithParamInterface<const char*> {};

// Any unusable map (empty, not JSON, an array, a string, truncated, null) counts as empty. "a" is
// then recognised by server and credentials, "b" is added, and a proper map with both is written.
TEST_P(BrokenIdMap, ReadsAsEmptyAndIsReplacedByAGoodOne) {
    const Account mine = saveByHand(xtream("http://a.example", "u", "p"));
    Preferences::instance().setString(RemotePlaylistService::kIdMapKey,
                                      QString::fromUtf8(GetParam()));
    portalOffers(R"([{"id":"a","server_url":"http://a.example","username":"u","password":"p"},
                     {"id":"b","server_url":"http://b.example","username":"u","password":"p"}])");
    EXPECT_EQ(import(), 1);
    const QList<Account> accounts = saved();
    ASSERT_EQ(accounts.size(), 2);
    EXPECT_EQ(idMap(), (QJsonObject{{"a", mine.playlistId()}, {"b", accounts[1].playlistId()}}));
}

INSTANTIATE_TEST_SUITE_P(PortalImport, BrokenIdMap,
                         ::testing::Values("", "not json", R"(["a","1"])", R"("a")", R"({"a":)",
                                           "null"));

// ---- the stored keys --------------------------------------------------------

// Installations in the field keep their identity and what they imported under
// these keys: a renamed key would give every user a new identity on the
// portal and import their playlists again.
TEST_F(PortalImport, FirstRunKeepsTheIdentityAndTheImportUnderTheirKeys) {
    // Deletes the preference file and reopens it empty, so the run must create the identity and
    // every key from scratch.
    QFile::remove(prefsPath());
    Preferences::openInstance(prefsPath());
    DeviceUtils::forgetCachedIdentity();
    portalOffers(kTwo);
    EXPECT_EQ(import(), 2);

    const auto requests = portal.requests();
    ASSERT_EQ(requests.size(), 1u);
    const QJsonObject sent =
        QJsonDocument::fromJson(QByteArray::fromStdString(requests[0].body)).object();
    ASSERT_FALSE(sent.value("mac_address").toString().isEmpty());
    ASSERT_FALSE(sent.value("device_key").toString().isEmpty());
    const QList<Account> accounts = saved();
    ASSERT_EQ(accounts.size(), 2);
    // Anchors the escaped text at both ends with \A and \z, so the stored value must equal it
    // entirely.
    const auto exactly = [](const QString& text) {
        return "\\A" + QRegularExpression::escape(text) + "\\z";
    };
    const struct {
        const char* key;
        QString pattern;
    } keys[] = {
        {"virtual_mac_hw_v1", exactly(sent.value("mac_address").toString())},
        {"virtual_device_key_hw_v1", exactly(sent.value("device_key").toString())},
        // No machine source here: the identity comes from a random seed.
        {"fallback_hardware_seed_v1",
         "\\A[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}\\z"},
        {"remote_playlist_id_map_v1",
         exactly(QString(R"({"a":"%1","b":"%2"})")
                     .arg(accounts[0].playlistId(), accounts[1].playlistId()))},
    };

    // The file itself, one JSON object, as another process reads it.
    QFile file(prefsPath());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QJsonObject stored = QJsonDocument::fromJson(file.readAll()).object();
    // Each key must be a JSON string in the file that matches its pattern. On failure its actual
    // value is printed.
    for (const auto& [key, pattern] : keys) {
        const QJsonValue value = stored.value(QLatin1String(key));
        EXPECT_TRUE(value.isString() &&
                    QRegularExpression(pattern).match(value.toString()).hasMatch())
            << key << " holds " << QJsonDocument(QJsonArray{value}).toJson().toStdString();
    }
}

// ---- runs in flight and failures -------------------------------------------

TEST_F(PortalImport, ConcurrentCallersShareOneRunAndItsCount) {
    // The reply is held, so the first run stays in flight while the second call is made.
    portalAnswers(FakePanel::json(kTwo).heldBack());
    auto first = RemotePlaylistService::syncRemotePlaylistsToLocal(*isar);
    ASSERT_TRUE(kit::testing::waitUntil([&] { return portal.requests().size() == 1; }));
    // Made while the first run waits on the portal. It joins that run instead of starting another.
    auto second = RemotePlaylistService::syncRemotePlaylistsToLocal(*isar);
    portal.release();
    EXPECT_EQ(runTask(std::move(first)), 2);
    EXPECT_EQ(runTask(std::move(second)), 2);
    // One request and two saved playlists: both callers got the same run's count of 2.
    EXPECT_EQ(portal.requests().size(), 1u);
    EXPECT_EQ(saved().size(), 2);

    // That run is over: the next call asks the portal again.
    EXPECT_EQ(import(), 0);
    // A call after the run has ended starts a new one. It asks the portal again, recognises both
    // playlists and adds nothing.
    EXPECT_EQ(portal.requests().size(), 2u);
}

TEST_F(PortalImport, UnreadableIdentityFailsTheRunAndTheNextCallStartsAgain) {
    // "blocker" is a plain file, so a preference file under "blocker/" cannot be written. Deriving
    // and storing a fresh identity there throws PreferencesWriteError.
    QFile blocker(dir.filePath("blocker"));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    Preferences::openInstance(dir.filePath("blocker/preferences.json"));
    portalOffers(kTwo);

    auto first = RemotePlaylistService::syncRemotePlaylistsToLocal(*isar);
    auto second = RemotePlaylistService::syncRemotePlaylistsToLocal(*isar);
    EXPECT_THROW(runTask(std::move(first)), kit::storage::PreferencesWriteError);
    EXPECT_THROW(runTask(std::move(second)), kit::storage::PreferencesWriteError);
    // Both callers get the same failure, and the portal is never asked, since the identity is
    // needed first.
    EXPECT_TRUE(portal.requests().empty());

    // With a writable file back, the next call starts afresh and imports both items.
    Preferences::openInstance(prefsPath());
    EXPECT_EQ(import(), 2);
}

TEST_F(PortalImport, StoreFailureMidRunKeepsWhatWasSavedAndTheStoredMap) {
    Preferences::instance().setString(RemotePlaylistService::kIdMapKey, R"({"old":"77"})");
    // Makes sure the identity exists and is stored before the preference file turns unwritable.
    // The run can then reach the portal and fail only when it saves.
    runTask(DeviceUtils::getVirtualMac());
    portalOffers(kTwo);

    // Saving a playlist also rewrites its mirror in the preference store.
    QFile blocker(dir.filePath("blocker"));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    Preferences::openInstance(dir.filePath("blocker/preferences.json"));
    // The first account is saved to the database before the write to the unwritable preference
    // file throws and ends the run.
    EXPECT_THROW(import(), kit::storage::PreferencesWriteError);
    Preferences::openInstance(prefsPath());
    // The stored map still holds its old entry after the failed run.
    EXPECT_EQ(storedIdMap(), R"({"old":"77"})");

    const QList<Account> kept = saved();
    ASSERT_EQ(kept.size(), 1);
    EXPECT_EQ(kept[0].serverUrl, "http://a.example");

    // The next run recognises the saved one and adds only the other.
    EXPECT_EQ(import(), 1);
    const QList<Account> accounts = saved();
    ASSERT_EQ(accounts.size(), 2);
    EXPECT_EQ(idMap(), (QJsonObject{{"a", kept[0].playlistId()}, {"b", accounts[1].playlistId()}}));
}

}  // namespace
