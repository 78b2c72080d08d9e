#pragma once

#include <QCoroTask>
#include <QFuture>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <exception>
#include <memory>
#include <optional>

#include "app/repositories/recents_repository.h"
#include "kit/state/core.h"
#include "kit/state/notifier.h"
#include "kit/state/providers.h"

// The recently played keys of one kind for one playlist, most recent first,
// at most kMaxEntries.
class RecentsNotifier final : public kit::state::StateNotifier<QStringList> {
public:
    static constexpr qsizetype kMaxEntries = 40;

    // kind: "live", "movie" or "series". playlistId: the active playlist id
    // the provider watched; without one the stored active id is used, and
    // without that "default". Starts the initial read at once.
    static std::shared_ptr<RecentsNotifier> create(kit::state::Ref ref, QString kind,
                                                   std::optional<QString> playlistId);

    const QString& kind() const { return _kind; }

    // Puts the key in front, in the state once the list is stored (a failed
    // write fails the call and changes nothing). Waits for the initial read
    // first, so the stored list is kept behind it; fails with that read's
    // error when it failed, leaving the stored list untouched. Still stores
    // the list when the notifier was disposed meanwhile. An empty key is
    // ignored.
    QCoro::Task<void> add(QString key);

private:
    RecentsNotifier(kit::state::Ref ref, QString kind, std::optional<QString> playlistId);

    QCoro::Task<void> _load();
    QCoro::Task<QString> _resolveKey() const;

    kit::state::Ref _ref;
    QString _kind;
    std::optional<QString> _playlistId;
    RecentsRepository _repository;
    std::optional<QString> _playlistKey;
    // Finished when the initial read has ended, either way.
    QFuture<void> _pendingLoad;
    std::exception_ptr _loadError;
};

// Keyed by the kind word; each member is built again for the new playlist
// whenever the active playlist changes.
extern const kit::state::StateNotifierProviderFamily<RecentsNotifier, QString> recentsProvider;

// The items in the order of the recent keys: for each key, the first item
// whose key it is; keys without an item are skipped.
template <typename T, typename KeyOf>
QList<T> orderByRecents(const QStringList& recentKeys, const QList<T>& items, KeyOf keyOf) {
    QHash<QString, const T*> byKey;
    byKey.reserve(items.size());
    for (const T& item : items) {
        const QString key = keyOf(item);
        if (!byKey.contains(key)) byKey.insert(key, &item);
    }
    QList<T> ordered;
    ordered.reserve(qMin(recentKeys.size(), byKey.size()));
    for (const QString& key : recentKeys) {
        if (const auto found = byKey.constFind(key); found != byKey.constEnd())
            ordered.append(**found);
    }
    return ordered;
}
