#pragma once

// What the three category browsers share beyond one visit: the selected
// category and the grid search text of each kind, and the pure rules of the
// category list and the cards.

#include <QList>
#include <QString>
#include <optional>

#include "kit/state/providers.h"

namespace browse {

// One entry of a browser's category list, whatever the kind's record: a
// virtual entry (favourites, recents, all) or a real category.
struct BrowserCategory {
    QString id;
    QString name;
    std::optional<int> count;

    bool operator==(const BrowserCategory&) const = default;
};

// The three virtual entries' ids and names.
struct VirtualEntries {
    QString favoritesId;
    QString favoritesName;
    QString recentsId;
    QString recentsName;
    QString allId;
    QString allName;
};

// Favourites, recents and all, then the real categories as given. Only "all"
// carries a count: the sum of the real counts above 0, none below 1.
QList<BrowserCategory> withVirtualEntries(const QList<BrowserCategory>& real,
                                          const VirtualEntries& entries);

// The entries whose lower-cased name contains `lowerFilter`; all of them for
// an empty filter.
QList<BrowserCategory> filterCategories(const QList<BrowserCategory>& entries,
                                        const QString& lowerFilter);

// A poster's rating badge: the rating with one decimal ("7" gives "7.0"), or
// as it stands when it is no number; none for an empty rating, "0" or "0.0".
std::optional<QString> ratingBadgeText(const QString& rating);

}  // namespace browse

// The selected category of each browser: none at first and again whenever
// the active playlist changes; closing a browser keeps it.
extern const kit::state::StateProvider<std::optional<browse::BrowserCategory>>
    selectedLiveCategoryProvider;
extern const kit::state::StateProvider<std::optional<browse::BrowserCategory>>
    selectedVodCategoryProvider;
extern const kit::state::StateProvider<std::optional<browse::BrowserCategory>>
    selectedSeriesCategoryProvider;

// The grid search text of each browser, lower-cased; emptied when a browser opens.
extern const kit::state::StateProvider<QString> gridSearchQueryProvider;
extern const kit::state::StateProvider<QString> vodGridSearchProvider;
extern const kit::state::StateProvider<QString> seriesGridSearchProvider;
