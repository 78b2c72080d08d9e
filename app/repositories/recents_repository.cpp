/*
 * Reads and writes one recents list per kind and playlist in the shared preference store, under
 * the key storageKey builds; both coroutines finish without suspending.
 */
#include "app/repositories/recents_repository.h"

#include "kit/storage/preferences.h"

using kit::storage::Preferences;

QString RecentsRepository::storageKey(const QString& kind, const QString& playlistKey) {
    return QStringLiteral("recents_") + kind + QLatin1Char('_') + playlistKey;
}

QCoro::Task<QStringList> RecentsRepository::load(QString kind, QString playlistKey) const {
    // A missing entry becomes an empty list, so a caller cannot tell it from a saved empty one.
    co_return Preferences::instance()
        .getStringList(storageKey(kind, playlistKey))
        .value_or(QStringList());
}

QCoro::Task<void> RecentsRepository::save(QString kind, QString playlistKey,
                                          QStringList keys) const {
    // The whole list replaces the old one; nothing is merged or trimmed here.
    Preferences::instance().setStringList(storageKey(kind, playlistKey), keys);
    co_return;
}
