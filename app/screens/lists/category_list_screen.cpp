/*
 * Shows the active playlist's categories of one content kind as a four-column grid of recycled
 * tiles, and pushes a channel list route when a tile is activated. The constructor configures the
 * grid, binds each tile to _categories by index, keeps the title translated through a provider
 * watcher, and starts load() without waiting for it. load() reads through ListPage::readRows,
 * which also switches the body between spinner, error, empty view and grid. Only a successful,
 * non-empty read fills _categories and resets the grid to that count.
 */
#include "app/screens/lists/category_list_screen.h"

#include <QPointer>
#include <QUrl>

#include "app/providers/language_provider.h"
#include "app/screens/lists/list_controls.h"
#include "app/services/isar_service.h"
#include "app/widgets/app_bar.h"
#include "kit/async/async.h"
#include "kit/routing/router.h"
#include "kit/state/container.h"
#include "kit/state/provider_watcher.h"
#include "kit/ui/virtual_grid.h"

using namespace kit::ui;

namespace {

// Gives the translation key of the app bar title. An enum value outside the three cases gives an
// empty key, which the constructor shows as "Categories".
QString titleKey(CategoryType type) {
    switch (type) {
        case CategoryType::Live:
            return QStringLiteral("live_tv");
        case CategoryType::Movies:
            return QStringLiteral("movies");
        case CategoryType::Series:
            return QStringLiteral("series");
    }
    return {};
}

}  // namespace

CategoryListScreen::CategoryListScreen(kit::state::ProviderContainer& container, CategoryType type,
                                       QWidget* parent)
    : ListPage(QStringLiteral("CategoryListScreen"),
               new VirtualGrid(QStringLiteral("category_grid")), parent),
      _container(container),
      _type(type),
      _grid(static_cast<VirtualGrid*>(content())) {
    _grid->setColumnCount(4);
    _grid->setItemAspectRatio(1.5);
    _grid->setSpacing(16);
    _grid->setPadding(QMargins(20, 12, 20, 20));
    _grid->setItemWidgets<lists::CategoryTile>(
        [](QWidget* parent) { return new lists::CategoryTile(parent); },
        [this](int index, lists::CategoryTile* tile) {
            // _categories is empty until load() finishes, so an index outside it leaves the tile
            // unbound.
            if (index >= 0 && index < _categories.size()) tile->bind(_categories.at(index));
        });
    connect(_grid, &VirtualView::activated, this, [this](int index) {
        if (index >= 0 && index < _categories.size()) open(_categories.at(index));
    });

    // Only the title follows the language; the rows are read once.
    auto* watcher =
        new kit::state::ProviderWatcher(_container, this, [this](kit::state::ProviderWatcher& w) {
            const QString key = titleKey(_type);
            appBar()->setTitle(key.isEmpty() ? QStringLiteral("Categories")
                                             : Translate::tr(key, w));
        });
    watcher->rebuild();
    kit::fireAndForget(load(), "reading the categories");
}

lists::CategoryTile* CategoryListScreen::tile(int index) const {
    return qobject_cast<lists::CategoryTile*>(_grid->itemWidget(index));
}

QCoro::Task<void> CategoryListScreen::load() {
    // The screen can be deleted while the read is awaited; `alive` becomes null then. The type is
    // copied so that the read lambda never touches `this`.
    QPointer<CategoryListScreen> alive(this);
    const CategoryType type = _type;
    auto read = readRows<Category>(
        _container, [type](IsarService& isar) { return isar.getCategories(type); },
        Icon::PlaylistRemove,
        {QStringLiteral("No categories found."),
         QStringLiteral("Please tap the sync button on the dashboard.")});
    std::optional<QList<Category>> categories = co_await std::move(read);
    if (!alive || !categories) co_return;
    _categories = std::move(*categories);
    _grid->reset(int(_categories.size()));
    focusFirstItem(_grid);
}

void CategoryListScreen::open(const Category& category) {
    auto* router = kit::routing::Router::of(this);
    if (!router) return;
    // The id is the provider's or the playlist's text: one segment, whatever it holds.
    const QString id =
        QString::fromUtf8(QUrl::toPercentEncoding(category.apiId.value_or(QString())));
    router->push(QStringLiteral("/channels/") + id + QLatin1Char('/') +
                     QString::number(qint64(category.type)),
                 category.name);
}
