/*
 * WindowFixture shows a router view in a real window, records snack bars, and closes everything
 * before the shell is taken down. openWindow() creates the router and a window whose only child is
 * the router view, shows it, and waits until it is active. It then connects to the snack bar host,
 * so each shown text and its options are stored at matching indices. CatalogueFixture adds an
 * image cache in the temporary folder and a fake catalogue whose routes sit on its own panel.
 */
#include "tests/support/app/window_fixture.h"

#include <QCoreApplication>
#include <QTest>
#include <QVBoxLayout>

#include "app/providers/playlist_provider.h"
#include "kit/routing/router_view.h"
#include "kit/ui/network_image.h"
#include "kit/ui/snack_bar.h"
#include "tests/support/run_task.h"

using kit::testing::runTask;
using tavrin::testing::FakeCatalogue;

void WindowFixture::TearDown() {
    // The window and its pages go first, because they were built over the container that the
    // shell's tear-down releases.
    closeWindow();
    // The shell's tear-down waits for work still holding the database.
    ShellFixture::TearDown();
}

QWidget* WindowFixture::namedPage(const kit::routing::RouteMatch& match) {
    auto* page = new QWidget;
    // The object name is the route's pattern, for example "/login", so a test can tell where
    // navigation led.
    page->setObjectName(match.pattern);
    return page;
}

QWidget* WindowFixture::homeStandIn(const kit::routing::RouteMatch&) {
    auto* page = new QWidget;
    page->setObjectName(QStringLiteral("DashboardScreen"));
    return page;
}

void WindowFixture::openWindow(const QList<kit::routing::Route>& routes, const QString& location,
                               QSize size) {
    _router = std::make_shared<kit::routing::Router>(routes, location);
    window = std::make_unique<QWidget>();
    window->setObjectName(QStringLiteral("window"));
    auto* layout = new QVBoxLayout(window.get());
    // Zero margins let the router view fill the whole window at the requested size.
    layout->setContentsMargins(0, 0, 0, 0);
    auto* view = new kit::routing::RouterView;
    layout->addWidget(view);
    view->setRouter(_router);
    window->resize(size);
    window->show();
    window->activateWindow();
    // A failed wait returns from this void function only; callers wrap it in
    // ASSERT_NO_FATAL_FAILURE to stop too.
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    kit::ui::SnackBarHost* host = kit::ui::SnackBarHost::of(window.get());
    // The window is the connection's context, so the slot is disconnected when the window is
    // destroyed.
    QObject::connect(host, &kit::ui::SnackBarHost::shown, window.get(),
                     [this, host](const QString& text) {
                         // Texts and options are appended together, so index i in both lists
                         // describes the same showing; shownSnackOptions() relies on this.
                         _snacks.append(text);
                         _snackOptions.append(host->currentOptions());
                     });
}

void WindowFixture::closeWindow() {
    window.reset();
    _router.reset();
    // Pages scheduled with deleteLater are deleted now, not on a later loop turn, so they go
    // before the container they use.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

QStringList WindowFixture::snackTexts() const {
    QStringList texts = _snacks;
    // With no window, only the recorded texts are returned.
    if (!window) return texts;
    if (auto* host = kit::ui::SnackBarHost::find(window.get())) {
        // The shown signal usually recorded the current text already; this check keeps it from
        // being listed twice.
        if (host->isShowing() && !texts.contains(host->currentText()))
            texts.append(host->currentText());
        texts += host->queuedTexts();
    }
    return texts;
}

std::optional<kit::ui::SnackBarOptions> WindowFixture::shownSnackOptions(
    const QString& text) const {
    // indexOf finds the first showing, so a text shown more than once returns the options of its
    // first showing.
    const qsizetype at = _snacks.indexOf(text);
    if (at < 0) return std::nullopt;
    return _snackOptions.at(at);
}

bool WindowFixture::waitForSnack(const QString& text, int timeoutMs) const {
    return kit::testing::waitUntil([&] { return snackTexts().contains(text); }, timeoutMs);
}

void CatalogueFixture::SetUp() {
    WindowFixture::SetUp();
    // Images are cached inside the temporary folder, so one test's cached pictures never reach
    // another.
    kit::ui::ImageCache::openInstance(dir.filePath("images"));
    // Building the catalogue registers its routes on panel before any playlist points there.
    catalogue.emplace(panel);
}

Account CatalogueFixture::saveCataloguePlaylist(const QString& name) {
    Account account;
    account.name = name;
    // Uses the fake panel's address and the catalogue's own credentials, so the catalogue's routes
    // answer this account.
    account.serverUrl = panel.url();
    account.username = FakeCatalogue::kUsername;
    account.password = FakeCatalogue::kPassword;
    Account saved = runTask(isar->saveAccount(account, true));
    auto active = container->read(activePlaylistIdProvider.notifier());
    // Made active through the provider's notifier, so the container's state knows it as the active
    // playlist.
    runTask(active->setActive(saved.playlistId()));
    return saved;
}

Account CatalogueFixture::saveLocalPlaylist(const QString& name, const QString& fileName) {
    Account local;
    local.name = name;
    local.loginType = PlaylistKind::LocalFile;
    // Only the path inside the temporary folder is recorded; a test writes the file itself if it
    // needs one.
    local.filePath = dir.filePath(fileName);
    return runTask(isar->saveAccount(local, true));
}
