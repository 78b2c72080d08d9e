#pragma once

#include <QCoroTask>
#include <QString>
#include <QStringList>
#include <optional>

// One favourites list of one playlist in the preference store: the item keys
// (channel address, movie stream id or series id), in the order they were
// added, never twice. Store failures are not caught; the operation fails.
class FavoritesRepository {
public:
    static inline const QString kLiveBaseKey = QStringLiteral("favorite_stream_ids");
    static inline const QString kVodBaseKey = QStringLiteral("favorite_vod_ids");
    static inline const QString kSeriesBaseKey = QStringLiteral("favorite_series_ids");

    FavoritesRepository(QString baseKey, std::optional<QString> playlistId);

    const QString& baseKey() const { return _baseKey; }
    const std::optional<QString>& playlistId() const { return _playlistId; }

    // baseKey + "_" + the trimmed playlist id; the base key alone without one.
    QString storageKey() const;

    // The stored list. Playlist "1" without a list of its own takes over the
    // bare base key's list, which dates from before playlists had ids.
    QCoro::Task<QStringList> getFavorites() const;
    // Appends the key unless the list holds it already.
    QCoro::Task<void> addFavorite(QString key) const;
    // Removes the first occurrence of the key, if any.
    QCoro::Task<void> removeFavorite(QString key) const;

    bool operator==(const FavoritesRepository&) const = default;

private:
    QString _baseKey;
    std::optional<QString> _playlistId;
};
