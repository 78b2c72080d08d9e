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

// Positions, in list order, of the items whose key is a favourite (when
// `favourites` is given) and whose lower-cased name contains `query` (when
// it is not empty).
QList<int> filterGrid(const GridIndex& index, const std::optional<QSet<QString>>& favourites,
                      const QString& query);

// Lists at least this long are filtered on the background worker.
inline constexpr qsizetype kBackgroundFilterSize = 4000;

}  // namespace browse
