#include "tests/support/app/browse_fixture.h"

#include <QApplication>
#include <QTest>
#include <QVBoxLayout>

#include "app/providers/playlist_provider.h"
#include "tests/support/run_task.h"
#include "kit/storage/preferences.h"
#include "kit/ui/network_image.h"
#include "kit/ui/virtual_grid.h"
#include "kit/ui/virtual_list.h"
#include "tests/support/focus_keys.h"

using kit::routing::Route;
using kit::routing::RouteMatch;
using kit::testing::runTask;
using kit::testing::waitUntil;
using tavrin::testing::FakeCatalogue;

void BrowseFixture::SetUp() {
    ShellFixture::SetUp();
    kit::ui::ImageCache::openInstance(dir.filePath("images"));
    catalogue.emplace(panel);
}

void BrowseFixture::TearDown() {
    closeWindow();
    ShellFixture::TearDown();
}

Account BrowseFixture::saveCataloguePlaylist(const QString& name) {
    Account account;
    account.name = name;
    account.serverUrl = panel.url();
    account.username = FakeCatalogue::kUsername;
    account.password = FakeCatalogue::kPassword;
    Account saved = runTask(isar->saveAccount(account, true));
    auto active = container->read(activePlaylistIdProvider.notifier());
    runTask(active->setActive(saved.playlistId()));
    return saved;
}

void BrowseFixture::restart() {
    closeWindow();
    scope.reset();
    container.reset();
    kit::storage::Preferences::openInstance(prefsPath());
    std::vector<kit::state::Override> overrides;
    overrides.push_back(isarServiceProvider.overrideWithValue(isar));
    container = std::make_unique<kit::state::ProviderContainer>(std::move(overrides));
    scope.emplace(*container);
}

void BrowseFixture::open(const QString& location, QSize size) {
    const auto home = [](const RouteMatch&) -> QWidget* {
        auto* page = new QWidget;
        page->setObjectName(QStringLiteral("DashboardScreen"));
        return page;
    };
    const auto player = [this](const RouteMatch& match) -> QWidget* {
        playerMatch = match;
        auto* page = new QWidget;
        page->setObjectName(QStringLiteral("LiveVideoPlayerScreen"));
        return page;
    };
    QList<Route> routes{
        {"/dashboard", home},
        {"/live_tv_dashboard",
         [this](const RouteMatch&) -> QWidget* { return new LiveTvDashboardScreen(*container); }},
        {"/movies_dashboard",
         [this](const RouteMatch&) -> QWidget* { return new MoviesDashboardScreen(*container); }},
        {"/series_dashboard",
         [this](const RouteMatch&) -> QWidget* { return new SeriesDashboardScreen(*container); }},
        {"/live_player", player},
    };
    _router = std::make_shared<kit::routing::Router>(routes, QStringLiteral("/dashboard"));
    window = std::make_unique<QWidget>();
    window->setObjectName(QStringLiteral("window"));
    auto* layout = new QVBoxLayout(window.get());
    layout->setContentsMargins(0, 0, 0, 0);
    auto* view = new kit::routing::RouterView;
    layout->addWidget(view);
    view->setRouter(_router);
    window->resize(size);
    window->show();
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    _router->push(location);
}

void BrowseFixture::closeWindow() {
    window.reset();
    _router.reset();
}

CategoryBrowserScreen* BrowseFixture::screen() const {
    return _router ? qobject_cast<CategoryBrowserScreen*>(_router->topPage()) : nullptr;
}

bool BrowseFixture::waitForRows(int timeoutMs) const {
    return waitUntil(
        [&] { return screen() && screen()->categoryList()->count() > 0 && row(0) != nullptr; },
        timeoutMs);
}

bool BrowseFixture::waitForGrid(int timeoutMs) const {
    return waitUntil(
        [&] {
            return screen() && !screen()->isGridLoading() &&
                   (screen()->shownItemCount() > 0 || !screen()->gridMessage().isEmpty());
        },
        timeoutMs);
}

bool BrowseFixture::waitForCards(int count, int timeoutMs) const {
    return waitUntil([&] { return screen() && screen()->shownItemCount() == count; }, timeoutMs);
}

void BrowseFixture::press(Qt::Key key, Qt::KeyboardModifiers modifiers) {
    tavrin::testing::pressOnFocus(window.get(), key, modifiers);
}

void BrowseFixture::type(const QString& text) {
    tavrin::testing::typeOnFocus(text);
}

QWidget* BrowseFixture::focused() const {
    return QApplication::focusWidget();
}

bool BrowseFixture::focusIs(const QWidget* widget, int timeoutMs) const {
    return tavrin::testing::focusReaches(widget, timeoutMs);
}

browse::CategoryListTile* BrowseFixture::row(int index) const {
    return screen() ? screen()->row(index) : nullptr;
}

bool BrowseFixture::rowFocused(int index) const {
    return waitUntil([&] { return row(index) && focused() == row(index); }, 5000);
}

browse::BrowserCard* BrowseFixture::card(int position) const {
    if (!screen()) return nullptr;
    return qobject_cast<browse::BrowserCard*>(screen()->grid()->itemWidget(position));
}

bool BrowseFixture::cardFocused(int position) const {
    return waitUntil([&] { return card(position) && focused() == card(position); }, 5000);
}

bool BrowseFixture::focusRowNamed(const QString& name) {
    const auto& shown = screen()->shownCategories();
    kit::ui::VirtualList* list = screen()->categoryList();
    for (int i = 0; i < shown.size(); ++i) {
        if (shown[i].name != name) continue;
        // From elsewhere, as a click on the list would.
        if (!list->isAncestorOf(focused())) list->focusIndex(list->currentIndex());
        for (int step = 0; step < shown.size() && list->currentIndex() != i; ++step) {
            const int at = list->currentIndex();
            press(at < i ? Qt::Key_Down : Qt::Key_Up);
            waitUntil([&] { return list->currentIndex() != at; }, 3000);
        }
        return rowFocused(i);
    }
    return false;
}
