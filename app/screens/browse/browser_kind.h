#pragma once

// What differs between the three browsers: the records, the providers, the
// cards and the texts. The screen asks its kind; the kinds live in
// browser_kinds.cpp.

#include <QMargins>
#include <QString>
#include <exception>
#include <memory>
#include <optional>

#include "app/screens/browse/browser_state.h"
#include "kit/state/async_value.h"

class CategoryBrowserScreen;
class QWidget;
namespace kit::state {
class ProviderContainer;
class ProviderWatcher;
}  // namespace kit::state

namespace browse {

struct KindTable {
    QString screenName;
    QString favoritesId;
    QString recentsId;
    QString allId;
    const char* allKey;
    // The header's title while no category is selected.
    QString title;
    int columns;
    int spacing;
    qreal cellWidthToHeight;
    QMargins padding;
    const char* emptyFavoritesKey;
    QString emptyGridText;
    // Arrow Down in the grid search field moves to the first card.
    bool downFromGridSearch;
    bool brandedBackground;
};

class BrowserKind {
public:
    explicit BrowserKind(KindTable table) : table(std::move(table)) {}
    virtual ~BrowserKind() = default;

    const KindTable table;

    virtual kit::state::AsyncValue<QList<BrowserCategory>> watchCategories(
        kit::state::ProviderWatcher& watcher) = 0;
    // The text shown when the category list failed, and its line limit.
    virtual std::pair<QString, int> categoryFailure(const std::exception_ptr& error) const = 0;
    virtual std::optional<BrowserCategory> watchSelected(kit::state::ProviderWatcher& watcher) = 0;
    virtual void select(kit::state::ProviderContainer& container,
                        const BrowserCategory& category) = 0;
    // The number a row shows; watches the list it counts.
    virtual std::optional<int> watchRowNumber(kit::state::ProviderWatcher& watcher,
                                              const BrowserCategory& category) = 0;
    virtual void setGridQuery(kit::state::ProviderContainer& container, const QString& query) = 0;

    // The grid region: watches the selection, its items, the favourites and
    // the grid search, and shows the result on the screen.
    virtual void buildGrid(CategoryBrowserScreen& screen, kit::state::ProviderWatcher& watcher) = 0;
    virtual QWidget* createCard(CategoryBrowserScreen& screen, QWidget* parent) = 0;
    virtual void bindCard(int position, QWidget* card) = 0;
    virtual void openCard(CategoryBrowserScreen& screen, int position) = 0;
};

std::unique_ptr<BrowserKind> makeLiveKind();
std::unique_ptr<BrowserKind> makeMoviesKind();
std::unique_ptr<BrowserKind> makeSeriesKind();

}  // namespace browse
