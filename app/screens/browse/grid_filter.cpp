#include "app/screens/browse/grid_filter.h"

namespace browse {

QList<int> filterGrid(const GridIndex& index, const std::optional<QSet<QString>>& favourites,
                      const QString& query) {
    QList<int> positions;
    const qsizetype count = index.keys.size();
    for (qsizetype i = 0; i < count; ++i) {
        if (favourites && !favourites->contains(index.keys[i])) continue;
        if (!query.isEmpty() && !index.lowerNames[i].contains(query)) continue;
        positions.append(int(i));
    }
    return positions;
}

}  // namespace browse
