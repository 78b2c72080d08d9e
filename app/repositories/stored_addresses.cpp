/*
 * Rewrites a playlist's stored favourites, recents and watch history so that each entry that looks
 * like an address takes the form stream_address::upgraded gives it. rewriteStoredAddresses picks
 * the preference keys from the account's playlist id. rewriteList maps string-list entries one by
 * one, while rewriteHistory re-encodes the JSON history array item by item; both write back only
 * when some entry changed.
 */
#include "app/repositories/stored_addresses.h"

#include <QByteArray>
#include <QJsonArray>
#include <QJsonDocument>
#include <QStringList>
#include <exception>

#include "app/models/history_item.h"
#include "app/models/stream_address.h"
#include "app/repositories/favorites_repository.h"
#include "app/repositories/history_repository.h"
#include "app/repositories/recents_repository.h"
#include "kit/storage/preferences.h"

namespace {

QString storedKey(const QString& key, const QString& secret) {
    // Only text containing "://" counts as an address; stream and series ids pass through
    // unchanged.
    if (!key.contains(QLatin1String("://"))) return key;
    return stream_address::upgraded(key, secret);
}

void rewriteList(kit::storage::Preferences& preferences, const QString& key,
                 const QString& secret) {
    const std::optional<QStringList> list = preferences.getStringList(key);
    // An absent key stays absent: no empty list is written.
    if (!list) return;
    QStringList rewritten;
    rewritten.reserve(list->size());
    for (const QString& entry : *list) rewritten.append(storedKey(entry, secret));
    // Comparing the whole list is what keeps a second run from writing anything.
    if (rewritten != *list) preferences.setStringList(key, rewritten);
}

void rewriteHistory(kit::storage::Preferences& preferences, const QString& key,
                    const QString& secret) {
    const std::optional<QString> text = preferences.getString(key);
    if (!text) return;
    const QJsonDocument document = QJsonDocument::fromJson(text->toUtf8());
    // Text that does not parse, or parses to something other than an array, is left untouched.
    if (!document.isArray()) return;
    QByteArray rewritten = "[";
    bool changed = false;
    // A throw on any item abandons the rewrite, so the stored history is either fully rewritten or
    // left as it was.
    try {
        for (const QJsonValue& element : document.array()) {
            HistoryItem item = HistoryItem::fromJson(element.toObject());
            const QString id = storedKey(item.id, secret);
            changed = changed || id != item.id;
            item.id = id;
            // The buffer starts as "[", so a size above 1 means an item is already in it and a
            // comma must come first.
            if (rewritten.size() > 1) rewritten += ',';
            rewritten += item.toJsonText();
        }
    } catch (const std::exception&) {
        return;
    }
    rewritten += ']';
    // When no id changed nothing is written, even though the re-encoded text may differ from the
    // stored one.
    if (changed) preferences.setString(key, QString::fromUtf8(rewritten));
}

}  // namespace

void rewriteStoredAddresses(kit::storage::Preferences& preferences, const Account& account) {
    const QString secret = stream_address::playlistSecret(account);
    // Without a playlist secret there is nothing to upgrade with, so no key is touched.
    if (secret.isEmpty()) return;
    const QString id = account.playlistId();
    const QString suffix = QStringLiteral("_") + id;
    QStringList lists = {FavoritesRepository::kLiveBaseKey + suffix,
                         FavoritesRepository::kVodBaseKey + suffix,
                         RecentsRepository::storageKey(QStringLiteral("live"), id),
                         RecentsRepository::storageKey(QStringLiteral("movie"), id)};
    QStringList histories = {HistoryRepository::kBaseKey + suffix};
    // Playlist "1" also owns the bare favourites and history keys, which have no id suffix.
    if (id == QLatin1String("1")) {
        lists << FavoritesRepository::kLiveBaseKey << FavoritesRepository::kVodBaseKey;
        histories << HistoryRepository::kBaseKey;
    }
    for (const QString& key : lists) rewriteList(preferences, key, secret);
    for (const QString& key : histories) rewriteHistory(preferences, key, secret);
}
