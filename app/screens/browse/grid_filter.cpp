#include "app/screens/browse/grid_filter.h"

namespace browse {

bool narrows(const GridHits& earlier, const QString& query) {
    return query.contains(earlier.query);
}

QList<int> filterGrid(const GridIndex& index, const std::optional<QSet<QString>>& favourites,
                      const QString& query, const GridHits* earlier) {
    QList<int> positions;
    const auto keep = [&](qsizetype i) {
        if (favourites && !favourites->contains(index.keys[i])) return;
        if (!query.isEmpty() && !index.lowerNames[i].contains(query)) return;
        positions.append(int(i));
    };
    if (earlier && narrows(*earlier, query)) {
        for (const int i : earlier->positions) keep(i);
    } else {
        for (qsizetype i = 0; i < index.lowerNames.size(); ++i) keep(i);
    }
    return positions;
}

}  // namespace browse
