#pragma once

// Which items a browser's grid shows: the favourites rule and the grid
// search. A list is prepared once (keys and lower-cased names), so a
// keystroke over 100 000 items compares texts instead of lower-casing them
// again; long lists are prepared and filtered on the background worker.

#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>
#include <optional>

namespace browse {

struct GridIndex {
    QStringList keys;
    QStringList lowerNames;
};

template <typename T, typename KeyOf, typename NameOf>
GridIndex makeGridIndex(const QList<T>& items, KeyOf keyOf, NameOf nameOf) {
    GridIndex index;
    index.keys.reserve(items.size());
    index.lowerNames.reserve(items.size());
    for (const T& item : items) {
        index.keys.append(keyOf(item));
        index.lowerNames.append(nameOf(item).toLower());
    }
    return index;
}

// What a query kept of a list, under one favourites rule.
struct GridHits {
    QString query;
    QList<int> positions;
};

// Whether the hits of `query` all lie among `earlier`'s: a name that
// contains `query` contains every part of it. Typing on narrows the hits; a
// deletion, or a paste that drops the earlier text, does not.
bool narrows(const GridHits& earlier, const QString& query);

// Positions, in list order, of the items whose key is a favourite (when
// `favourites` is given) and whose lower-cased name contains `query` (when
// it is not empty). `earlier`, the hits of an earlier query over the same
// index and favourites, spares looking at the rest of the list when it
// narrows to this query.
QList<int> filterGrid(const GridIndex& index, const std::optional<QSet<QString>>& favourites,
                      const QString& query, const GridHits* earlier = nullptr);

// Lists at least this long are filtered on the background worker.
inline constexpr qsizetype kBackgroundFilterSize = 4000;

}  // namespace browse
