/*
 * Test fixture for the login screens. SetUp builds everything in a temporary folder: the key
 * folder, a preferences file, an object database and an IsarService over both, which is injected
 * into a provider container. open() builds a router holding the two login screens and two named
 * placeholder pages, then waits for the name field to take focus. The helpers locate fields by
 * debug label, send keys to the focused widget and fill and submit a form, while FakePanel routes
 * give canned panel answers. Other helpers read back stored accounts, the raw password column and
 * the preferences text. TearDown releases things in a set order and checks that no password
 * reached the log.
 */
#include "tests/app/login/login_fixture.h"

#include <SQLiteCpp/SQLiteCpp.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QTest>
#include <QUrl>

#include "app/models/catalogue_db.h"
#include "app/screens/login/login_screen.h"
#include "app/screens/login/m3u_login_screen.h"
#include "app/widgets/brand_logo.h"
#include "tests/support/run_task.h"
#include "kit/security/data_protection.h"
#include "kit/storage/preferences.h"
#include "kit/ui/focus.h"

using kit::routing::Route;
using kit::routing::RouteMatch;
using kit::testing::runTask;
using kit::testing::waitUntil;
using tavrin::testing::FakePanel;

void LoginFixture::SetUp() {
    // Keys, preferences and database all live in this folder, so it must exist first.
    ASSERT_TRUE(dir.isValid());
    setFallbackAssetFolder(QDir(TAVRIN_TEST_DATA_DIR "/../../assets").absolutePath());
    kit::security::setKeyFolder(dir.filePath("keys"));
    kit::storage::Preferences& preferences =
        kit::storage::Preferences::openInstance(dir.filePath("preferences.json"));
    // runTask blocks until the asynchronous open finishes.
    db = runTask(kit::storage::ObjectDb::open(dir.filePath("default.sqlite"), catalogueSchemas()));
    // The service refers to `*db` and the preferences, so the database must outlive every holder
    // of the service.
    isar = std::make_shared<IsarService>(*db, preferences);
    std::vector<kit::state::Override> overrides;
    // Screens built from the container get this service in place of the real provider's.
    overrides.push_back(isarServiceProvider.overrideWithValue(isar));
    container = std::make_unique<kit::state::ProviderContainer>(std::move(overrides));
}

void LoginFixture::TearDown() {
    // The window and router go first, destroying the screens, and then the container drops its own
    // reference to the service.
    window.reset();
    router.reset();
    container.reset();
    // A login still running holds the service; the database must outlive it.
    EXPECT_TRUE(waitUntil([&] { return isar.use_count() == 1; }, 15000));
    // Only after the wait can the service go, followed by the database it uses.
    isar.reset();
    db.reset();
    kit::security::setKeyFolder(QString());
    // Both the typed form and the percent-encoded form, as it would appear inside an address, are
    // searched for.
    EXPECT_FALSE(log.contains(kTypedPassword)) << "a password reached the log";
    EXPECT_FALSE(log.contains(QString::fromUtf8(QUrl::toPercentEncoding(kTypedPassword))))
        << "an address holding a password reached the log";
}

// With `overSelection` the router starts at "/" and pushes `location` on top of it; otherwise
// `location` is the only page.
void LoginFixture::open(const QString& location, bool overSelection) {
    window.reset();
    router.reset();
    // Placeholder pages carry their route pattern as object name, so a test can tell which one is
    // on top.
    const auto named = [](const RouteMatch& m) -> QWidget* {
        auto* page = new QWidget;
        page->setObjectName(m.pattern);
        return page;
    };
    QList<Route> routes{
        {"/", named},
        {"/dashboard", named},
        {"/login", [this](const RouteMatch&) -> QWidget* { return new LoginScreen(*container); }},
        {"/m3u_login",
         [this](const RouteMatch&) -> QWidget* { return new M3uLoginScreen(*container); }},
    };
    router = std::make_shared<kit::routing::Router>(routes, overSelection ? "/" : location);
    if (overSelection) router->push(location);
    window = std::make_unique<kit::routing::RouterView>();
    window->setRouter(router);
    window->resize(1280, 720);
    window->show();
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    // Opening fails unless the window becomes active and the name field gets focus within 5 s.
    ASSERT_TRUE(waitUntil([&] { return focused() == field("name_field"); }, 5000))
        << "the name field takes the focus";
}

// Null when no router exists or the top page is not a login form, for instance after moving on to
// a placeholder.
LoginFormScreen* LoginFixture::screen() const {
    return router ? dynamic_cast<LoginFormScreen*>(router->topPage()) : nullptr;
}

QWidget* LoginFixture::stop(const QString& debugLabel) const {
    return screen() ? kit::ui::findFocusStop(screen(), debugLabel) : nullptr;
}

kit::ui::TextField* LoginFixture::field(const QString& debugLabel) const {
    return qobject_cast<kit::ui::TextField*>(stop(debugLabel));
}

// Walks up the parents from the field to the nearest LoginField. A missing field skips the loop,
// records a failure and returns an empty text.
QString LoginFixture::errorUnder(const QString& debugLabel) const {
    for (QWidget* w = field(debugLabel); w; w = w->parentWidget()) {
        if (auto* f = dynamic_cast<LoginField*>(w)) return f->errorText();
    }
    ADD_FAILURE() << "no field " << debugLabel.toStdString();
    return {};
}

QWidget* LoginFixture::focused() const {
    return QApplication::focusWidget();
}

// Keys go to whatever widget has focus, not to a chosen field; with none, the test fails here.
void LoginFixture::type(const QString& text) {
    QWidget* target = focused();
    ASSERT_NE(target, nullptr) << "nothing has the focus";
    QTest::keyClicks(target, text);
}

void LoginFixture::press(Qt::Key key) {
    QWidget* target = focused();
    ASSERT_NE(target, nullptr) << "nothing has the focus";
    QTest::keyClick(target, key);
}

// Texts are set directly rather than typed. The first missing field ends the call before anything
// is submitted; otherwise the save button gets focus and Return presses it.
void LoginFixture::submit(const QList<std::pair<QString, QString>>& texts) {
    for (const auto& [label, text] : texts) {
        kit::ui::TextField* f = field(label);
        ASSERT_NE(f, nullptr) << label.toStdString();
        f->setText(text);
    }
    QWidget* button = stop("save_and_connect");
    ASSERT_NE(button, nullptr);
    button->setFocus();
    press(Qt::Key_Return);
}

// True once the screen is gone or no longer loading; false on timeout.
bool LoginFixture::loginEnded(int timeoutMs) {
    return waitUntil([&] { return !screen() || !screen()->isLoading(); }, timeoutMs);
}

// Polls until a snack bar host is found and showing; an empty text means none showed in time.
QString LoginFixture::snackBarText(int timeoutMs) {
    kit::ui::SnackBarHost* host = nullptr;
    waitUntil(
        [&] {
            host = kit::ui::SnackBarHost::find(window.get());
            return host && host->isShowing();
        },
        timeoutMs);
    return host && host->isShowing() ? host->currentText() : QString();
}

kit::ui::SnackBarOptions LoginFixture::snackBarOptions() const {
    kit::ui::SnackBarHost* host = kit::ui::SnackBarHost::find(window.get());
    // Default options when no host exists.
    return host ? host->currentOptions() : kit::ui::SnackBarOptions{};
}

void LoginFixture::panelAccepts() {
    // The request without an action answers as an active, authorised account.
    panel.route("/player_api.php", FakePanel::kNoAction,
                FakePanel::json(R"({"user_info":{"auth":1,"status":"Active"},"server_info":{}})"));
    routeCatalogue();
}

// Two live categories with one stream each, and one category with one item for films and for
// series.
void LoginFixture::routeCatalogue() {
    panel.route("/player_api.php", "get_live_categories",
                FakePanel::json(R"([{"category_id":"1","category_name":"News"},
                                    {"category_id":"2","category_name":"Sport"}])"));
    panel.route("/player_api.php", "get_live_streams",
                FakePanel::json(R"([{"stream_id":101,"name":"One","category_id":"1"},
                                    {"stream_id":102,"name":"Two","category_id":"2"}])"));
    panel.route("/player_api.php", "get_vod_categories",
                FakePanel::json(R"([{"category_id":"10","category_name":"Films"}])"));
    panel.route("/player_api.php", "get_vod_streams",
                FakePanel::json(R"([{"stream_id":201,"name":"Movie","category_id":"10",
                                     "container_extension":"mkv"}])"));
    panel.route("/player_api.php", "get_series_categories",
                FakePanel::json(R"([{"category_id":"20","category_name":"Shows"}])"));
    panel.route("/player_api.php", "get_series",
                FakePanel::json(R"([{"series_id":4711,"name":"Show","category_id":"20"}])"));
}

QList<Account> LoginFixture::stored() {
    return runTask(isar->getAllPlaylists());
}

// Reads the column straight from the database file, bypassing the service, so the value is exactly
// as stored; "(no row)" marks a missing account.
QString LoginFixture::rawPassword(qint64 accountId) const {
    SQLite::Database file(dir.filePath("default.sqlite").toStdString(), SQLite::OPEN_READONLY);
    SQLite::Statement q(file, "SELECT password FROM Account WHERE id = ?");
    q.bind(1, static_cast<int64_t>(accountId));
    if (!q.executeStep()) return QStringLiteral("(no row)");
    return QString::fromStdString(q.getColumn(0).getString());
}

QString LoginFixture::preferencesText() const {
    QFile file(dir.filePath("preferences.json"));
    // An unreadable or missing file reads as empty.
    if (!file.open(QIODevice::ReadOnly)) return {};
    return QString::fromUtf8(file.readAll());
}

// Separate marker texts tell "no request to this path" apart from "first request lacks the key".
std::string firstParam(const FakePanel& panel, const std::string& path, const std::string& key) {
    const auto requests = panel.requests(path);
    if (requests.empty()) return "(no request)";
    return requests.front().param(key).value_or("(absent)");
}
