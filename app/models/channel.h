#pragma once

#include <QString>
#include <QtGlobal>
#include <optional>

#include "kit/storage/record_id.h"

// One playable entry of one playlist: a live channel, a movie or a series row.
struct Channel {
    qint64 id = kit::storage::kAutoIncrement;
    std::optional<QString> name;
    // Playable address; for a series row the bare series id. Also the key of
    // the live favourites and recents.
    QString url;
    std::optional<QString> logo;
    // The owning category's apiId.
    std::optional<QString> groupTitle;
    // Kept in the schema; never set by the application.
    std::optional<qint64> tvgId;
    std::optional<QString> tvgName;
    std::optional<QString> tvgLogo;
    bool isFavorite = false;
    // Owner playlist id; absent or empty on legacy rows.
    std::optional<QString> playlistId;

    bool operator==(const Channel&) const = default;
};

// Its members hold no pointers into themselves, so a QList grows by moving
// the bytes, not row by row.
Q_DECLARE_TYPEINFO(Channel, Q_RELOCATABLE_TYPE);

// A series row carries the bare series id as its address; live and movie rows
// always carry a stream path.
inline bool isSeriesRow(const Channel& channel) {
    return !channel.url.contains(QLatin1Char('/'));
}
