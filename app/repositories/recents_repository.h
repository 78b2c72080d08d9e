#pragma once

#include <QCoroTask>
#include <QString>
#include <QStringList>

// The recently played item keys of one kind ("live", "movie", "series") and
// one playlist in the preference store, most recent first.
class RecentsRepository {
public:
    // The key used when no playlist is known at all.
    static inline const QString kDefaultPlaylistKey = QStringLiteral("default");

    // "recents_" + kind + "_" + playlist key, e.g. "recents_movie_12".
    static QString storageKey(const QString& kind, const QString& playlistKey);

    // The stored list, empty when there is none.
    QCoro::Task<QStringList> load(QString kind, QString playlistKey) const;
    // Replaces the stored list; store failures are not caught.
    QCoro::Task<void> save(QString kind, QString playlistKey, QStringList keys) const;
};
