#include "tests/app/dashboard/dashboard_fixture.h"

#include <QApplication>
#include <QTest>
#include <QVBoxLayout>

#include "app/providers/playlist_provider.h"
#include "tests/support/run_task.h"
#include "kit/ui/snack_bar.h"

using kit::routing::Route;
using kit::routing::RouteMatch;
using kit::testing::runTask;
using kit::testing::waitUntil;
using tavrin::testing::FakePanel;

void DashboardFixture::open() {
    const auto named = [](const RouteMatch& m) -> QWidget* {
        auto* page = new QWidget;
        page->setObjectName(m.pattern);
        return page;
    };
    const auto home = [this](const RouteMatch&) -> QWidget* {
        auto* screen = new DashboardScreen(*container);
        screen->setClock([this] { return now; });
        return screen;
    };
    QList<Route> routes{{"/dashboard", home},          {"/", named},
                        {"/playlists", named},         {"/live_tv_dashboard", named},
                        {"/movies_dashboard", named},  {"/series_dashboard", named},
                        {"/history", named}};
    _router = std::make_shared<kit::routing::Router>(routes, QStringLiteral("/dashboard"));
    window = std::make_unique<QWidget>();
    auto* layout = new QVBoxLayout(window.get());
    layout->setContentsMargins(0, 0, 0, 0);
    auto* view = new kit::routing::RouterView;
    layout->addWidget(view);
    view->setRouter(_router);
    window->resize(1280, 720);
    window->show();
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    kit::ui::SnackBarHost* host = kit::ui::SnackBarHost::of(window.get());
    QObject::connect(host, &kit::ui::SnackBarHost::shown, window.get(),
                     [this](const QString& text) { _snacks.append(text); });
    ASSERT_TRUE(
        waitUntil([&] { return container->read(savedPlaylistsProvider).hasValue(); }, 10000));
    ASSERT_TRUE(focusIs(control(dashboard::Control::LiveTv)));
}

void DashboardFixture::TearDown() {
    window.reset();
    _router.reset();
    // The router's pages go on the next turn; they must not outlive the container.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ShellFixture::TearDown();
}

DashboardScreen* DashboardFixture::screen() const {
    for (QWidget* page : _router->pages()) {
        if (auto* s = qobject_cast<DashboardScreen*>(page)) return s;
    }
    return nullptr;
}

QString DashboardFixture::topPage() const {
    return _router->topPage() ? _router->topPage()->objectName() : QString();
}

Account DashboardFixture::savePanelAccount(const QString& name) {
    Account account;
    account.name = name;
    account.serverUrl = panel.url();
    account.username = QStringLiteral("user");
    account.password = QStringLiteral("secret");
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
    return waitUntil([&] { return widget && focused() == widget; }, 3000);
}

bool DashboardFixture::press(int key, Qt::KeyboardModifiers modifiers) {
    QWidget* target = focused();
    if (!target) target = QApplication::activeWindow();
    EXPECT_NE(target, nullptr) << "nothing to send the key to";
    if (!target) return false;
    QKeyEvent down(QEvent::KeyPress, key, modifiers);
    QApplication::sendEvent(target, &down);
    QKeyEvent up(QEvent::KeyRelease, key, modifiers);
    QApplication::sendEvent(focused() ? focused() : target, &up);
    return down.isAccepted();
}

QStringList DashboardFixture::snackTexts() const {
    QStringList texts = _snacks;
    if (!window) return texts;
    if (auto* host = kit::ui::SnackBarHost::find(window.get())) {
        if (host->isShowing() && !texts.contains(host->currentText()))
            texts.append(host->currentText());
        texts += host->queuedTexts();
    }
    return texts;
}

bool DashboardFixture::waitForSnack(const QString& text, int timeoutMs) const {
    return waitUntil([&] { return snackTexts().contains(text); }, timeoutMs);
}
