/*
 * Implements the dashboard test fixture: it opens a window whose router builds a real
 * DashboardScreen at "/dashboard" and named placeholder pages elsewhere. It sets up a fake Xtream
 * panel and account, and sends keys to the focused widget. open() must run before screen() or
 * control() return anything useful. The screen's clock and the panel's live-stream list read
 * fixture state each time they are used, so tests can change them afterwards.
 */
#include "tests/app/dashboard/dashboard_fixture.h"

#include <QApplication>

#include "app/providers/playlist_provider.h"
#include "tests/support/run_task.h"

using kit::routing::Route;
using kit::routing::RouteMatch;
using kit::testing::runTask;
using kit::testing::waitUntil;
using tavrin::testing::FakePanel;

void DashboardFixture::open() {
    // The screen's clock returns the fixture's now on each call, so advancing now moves the
    // screen's time; the fixture must outlive the screen.
    const auto home = [this](const RouteMatch&) -> QWidget* {
        auto* screen = new DashboardScreen(*container);
        screen->setClock([this] { return now; });
        return screen;
    };
    // openWindow reports failures fatally, and this wrapper stops open() when it does.
    ASSERT_NO_FATAL_FAILURE(openWindow({{"/dashboard", home},
                                        {"/", namedPage},
                                        {"/playlists", namedPage},
                                        {"/live_tv_dashboard", namedPage},
                                        {"/movies_dashboard", namedPage},
                                        {"/series_dashboard", namedPage},
                                        {"/history", namedPage}},
                                       QStringLiteral("/dashboard")));
    // The focus check below only makes sense once the saved playlists have loaded.
    ASSERT_TRUE(
        waitUntil([&] { return container->read(savedPlaylistsProvider).hasValue(); }, 10000));
    ASSERT_TRUE(focusIs(control(dashboard::Control::LiveTv)));
}

// Returns the first DashboardScreen among the router's pages, or null before open().
DashboardScreen* DashboardFixture::screen() const {
    for (QWidget* page : router().pages()) {
        if (auto* s = qobject_cast<DashboardScreen*>(page)) return s;
    }
    return nullptr;
}

QString DashboardFixture::topPage() const {
    return router().topPage() ? router().topPage()->objectName() : QString();
}

Account DashboardFixture::savePanelAccount(const QString& name) {
    Account account;
    account.name = name;
    account.serverUrl = panel.url();
    account.username = QStringLiteral("user");
    account.password = QStringLiteral("secret");
    // runTask blocks until the save finishes and returns the stored account.
    return runTask(isar->saveAccount(account, true));
}

void DashboardFixture::routeCatalogue() {
    panel.route("/player_api.php", "get_live_categories",
                FakePanel::json(R"([{"category_id":"1","category_name":"News"}])"));
    panel.route("/player_api.php", "get_live_streams",
                [streams = liveStreams](const FakePanel::Request&) { return FakePanel::json(*streams); });
    panel.route("/player_api.php", "get_vod_categories", FakePanel::json("[]"));
    panel.route("/player_api.php", "get_vod_streams", FakePanel::json("[]"));
    panel.route("/player_api.php", "get_series_categories", FakePanel::json("[]"));
    panel.route("/player_api.php", "get_series", FakePanel::json("[]"));
}

QWidget* DashboardFixture::focused() const {
    return QApplication::focusWidget();
}

bool DashboardFixture::focusIs(const QWidget* widget) const {
    // A null widget never matches, so the wait runs the full 3000 and then fails.
    return waitUntil([&] { return widget && focused() == widget; }, 3000);
}

bool DashboardFixture::press(int key, Qt::KeyboardModifiers modifiers) {
    QWidget* target = focused();
    // With nothing focused, the key goes to the active window instead.
    if (!target) target = QApplication::activeWindow();
    EXPECT_NE(target, nullptr) << "nothing to send the key to";
    if (!target) return false;
    QKeyEvent down(QEvent::KeyPress, key, modifiers);
    QApplication::sendEvent(target, &down);
    QKeyEvent up(QEvent::KeyRelease, key, modifiers);
    // The release follows the focus, because the press may have moved it.
    QApplication::sendEvent(focused() ? focused() : target, &up);
    return down.isAccepted();
}
