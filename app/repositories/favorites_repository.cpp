/*
 * Keeps per-playlist favourite key lists in the shared preference store; each add or remove reads
 * the whole list through getFavorites, edits it and writes it back under storageKey(), so a first
 * call for playlist "1" may also copy over the bare-key list.
 */
#include "app/repositories/favorites_repository.h"

#include <utility>

#include "app/repositories/legacy_lists.h"
#include "kit/storage/preferences.h"

using kit::storage::Preferences;

FavoritesRepository::FavoritesRepository(QString baseKey, std::optional<QString> playlistId)
    : _baseKey(std::move(baseKey)), _playlistId(std::move(playlistId)) {}

QString FavoritesRepository::storageKey() const {
    // Example: base "favorite_vod_ids" with id " 7 " gives "favorite_vod_ids_7"; an id of only
    // spaces gives the bare base key.
    const QString id = _playlistId ? _playlistId->trimmed() : QString();
    return id.isEmpty() ? _baseKey : _baseKey + QLatin1Char('_') + id;
}

QCoro::Task<QStringList> FavoritesRepository::getFavorites() const {
    Preferences& prefs = Preferences::instance();
    const QString key = storageKey();
    // Presence of the key decides, not its content: a stored empty list counts as the playlist's
    // own and blocks the legacy takeover.
    if (prefs.containsKey(key)) co_return prefs.getStringList(key).value_or(QStringList());
    if (_playlistId == kLegacyPlaylistId && prefs.containsKey(_baseKey)) {
        const QStringList legacy = prefs.getStringList(_baseKey).value_or(QStringList());
        // Copied, not moved: the bare key stays for older builds reading it.
        prefs.setStringList(key, legacy);
        co_return legacy;
    }
    co_return QStringList();
}

QCoro::Task<void> FavoritesRepository::addFavorite(QString key) const {
    QStringList list = co_await getFavorites();
    if (list.contains(key)) co_return;
    list.append(key);
    Preferences::instance().setStringList(storageKey(), list);
}

QCoro::Task<void> FavoritesRepository::removeFavorite(QString key) const {
    QStringList list = co_await getFavorites();
    // removeOne returns false when the key is absent, so nothing is written in that case.
    if (!list.removeOne(key)) co_return;
    Preferences::instance().setStringList(storageKey(), list);
}
