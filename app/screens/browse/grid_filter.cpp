/*
 * Picks the grid positions whose key passes the favourites rule and whose lower-cased name holds
 * the search text. When a new query only extends an earlier one, it re-tests that query's hits
 * instead of scanning the whole index.
 */
#include "app/screens/browse/grid_filter.h"

namespace browse {

bool narrows(const GridHits& earlier, const QString& query) {
    return query.contains(earlier.query);
}

QList<int> filterGrid(const GridIndex& index, const std::optional<QSet<QString>>& favourites,
                      const QString& query, const GridHits* earlier) {
    QList<int> positions;
    // Whenever favourites is given, keys are looked up by position, so the index must have been
    // made with its keys.
    const auto keep = [&](qsizetype i) {
        if (!favourites || favourites->contains(index.keys[i])) positions.append(int(i));
    };
    const QByteArray needle = LoweredTexts::needle(query);
    // An earlier query that is contained in this one already holds every possible hit, in list
    // order.
    if (earlier && narrows(*earlier, query)) {
        for (const int i : earlier->positions) {
            if (needle.isEmpty() || index.names.contains(i, needle)) keep(i);
        }
    } else if (!needle.isEmpty()) {
        index.names.forEachMatch(needle, keep);
    } else {
        for (qsizetype i = 0; i < index.names.size(); ++i) keep(i);
    }
    return positions;
}

}  // namespace browse
