#include "tests/support/app/browse_fixture.h"

#include <QApplication>

#include "app/providers/playlist_provider.h"
#include "tests/support/run_task.h"
#include "kit/storage/preferences.h"
#include "kit/ui/virtual_grid.h"
#include "kit/ui/virtual_list.h"
#include "tests/support/focus_keys.h"

using kit::routing::Route;
using kit::routing::RouteMatch;
using kit::testing::runTask;
using kit::testing::waitUntil;

// The window closes before the container is reset, so no screen outlives the state it reads. The
// Isar service is overridden with the fixture's existing isar, so the new container works over the
// same database.
void BrowseFixture::restart() {
    closeWindow();
    container.reset();
    kit::storage::Preferences::openInstance(prefsPath());
    std::vector<kit::state::Override> overrides;
    overrides.push_back(isarServiceProvider.overrideWithValue(isar));
    container = std::make_unique<kit::state::ProviderContainer>(std::move(overrides));
}

void BrowseFixture::open(const QString& location, QSize size) {
    // Records the match it is handed and returns a bare page, so tests can check what playing was
    // asked for without a player.
    const auto player = [this](const RouteMatch& match) -> QWidget* {
        playerMatch = match;
        auto* page = new QWidget;
        page->setObjectName(QStringLiteral("LiveVideoPlayerScreen"));
        return page;
    };
    QList<Route> routes{
        {"/dashboard", homeStandIn},
        {"/live_tv_dashboard",
         [this](const RouteMatch&) -> QWidget* { return new LiveTvDashboardScreen(*container); }},
        {"/movies_dashboard",
         [this](const RouteMatch&) -> QWidget* { return new MoviesDashboardScreen(*container); }},
        {"/series_dashboard",
         [this](const RouteMatch&) -> QWidget* { return new SeriesDashboardScreen(*container); }},
        {"/live_player", player},
    };
    // Stops here if opening the window failed, so the push below never runs on a missing router.
    ASSERT_NO_FATAL_FAILURE(openWindow(routes, QStringLiteral("/dashboard"), size));
    // Pushed over /dashboard, so going back has a page to return to.
    router().push(location);
}

CategoryBrowserScreen* BrowseFixture::screen() const {
    return shownRouter() ? qobject_cast<CategoryBrowserScreen*>(shownRouter()->topPage())
                         : nullptr;
}

bool BrowseFixture::waitForRows(int timeoutMs) const {
    return waitUntil(
        [&] { return screen() && screen()->categoryList()->count() > 0 && row(0) != nullptr; },
        timeoutMs);
}

// The grid has settled when it is no longer loading and it shows either cards or a message in
// their place.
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

// Handles the first shown category with that name and returns false if none has it. If the focus
// is outside the list, it first focuses the current row. It then presses Down or Up once per step
// toward the row, waiting for the index to change each time; from index 0 to index 3, for example,
// that is three Down presses. The steps are capped at the list's length, so a list that stops
// moving ends the loop.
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
