#include "app/screens/browse/grid_filter.h"

#include <algorithm>

namespace browse {

void appendLowerCased(QString& out, QStringView name) {
    const bool ascii =
        std::all_of(name.begin(), name.end(), [](QChar c) { return c.unicode() < 0x80; });
    if (!ascii) {
        out.append(name.toString().toLower());
        return;
    }
    const qsizetype at = out.size();
    out.resize(at + name.size());
    char16_t* to = reinterpret_cast<char16_t*>(out.data()) + at;
    for (const QChar c : name) {
        const char16_t u = c.unicode();
        *to++ = u >= 'A' && u <= 'Z' ? char16_t(u + ('a' - 'A')) : u;
    }
}

bool narrows(const GridHits& earlier, const QString& query) {
    return query.contains(earlier.query);
}

QList<int> filterGrid(const GridIndex& index, const std::optional<QSet<QString>>& favourites,
                      const QString& query, const GridHits* earlier) {
    QList<int> positions;
    const auto keep = [&](qsizetype i) {
        if (favourites && !favourites->contains(index.keys[i])) return;
        if (!query.isEmpty() && !index.lowerName(i).contains(query)) return;
        positions.append(int(i));
    };
    if (earlier && narrows(*earlier, query)) {
        for (const int i : earlier->positions) keep(i);
    } else {
        for (qsizetype i = 0; i < index.size(); ++i) keep(i);
    }
    return positions;
}

}  // namespace browse
