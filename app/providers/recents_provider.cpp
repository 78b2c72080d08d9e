/*
 * Keeps a list of recently played keys for one kind and one playlist, most recent first. create
 * starts _load, which resolves the storage key and reads the stored list into the state. add waits
 * on the future that _load publishes, then writes the merged list through the repository before
 * showing it. A failed read is kept in _loadError, so every later add fails instead of overwriting
 * the stored list.
 */
#include "app/providers/recents_provider.h"

#include <QPromise>
#include <utility>

#include "app/providers/playlist_provider.h"
#include "app/services/isar_service.h"
#include "kit/async/async.h"

std::shared_ptr<RecentsNotifier> RecentsNotifier::create(kit::state::Ref ref, QString kind,
                                                         std::optional<QString> playlistId) {
    std::shared_ptr<RecentsNotifier> notifier(
        new RecentsNotifier(std::move(ref), std::move(kind), std::move(playlistId)));
    kit::fireAndForget(notifier->_load(), "recents load");
    return notifier;
}

RecentsNotifier::RecentsNotifier(kit::state::Ref ref, QString kind,
                                 std::optional<QString> playlistId)
    : StateNotifier<QStringList>(QStringList()),
      _ref(std::move(ref)),
      _kind(std::move(kind)),
      _playlistId(std::move(playlistId)) {}

QCoro::Task<void> RecentsNotifier::_load() {
    // retain keeps the notifier alive across the awaits, even if the provider lets go of it
    // meanwhile.
    auto self = retain();
    QPromise<void> done;
    done.start();
    // The future is set before the first await, so an add called right after create already has
    // something to wait on.
    _pendingLoad = done.future();
    try {
        const QString playlistKey = co_await _resolveKey();
        _playlistKey = playlistKey;
        QStringList stored = co_await _repository.load(_kind, playlistKey);
        if (mounted()) setState(std::move(stored));
    } catch (...) {
        _loadError = std::current_exception();
    }
    // Finished on success and on failure alike, so a waiting add never hangs.
    done.finish();
    // Reported here as well, for the case that nothing is ever added.
    if (_loadError) std::rethrow_exception(_loadError);
}

QCoro::Task<QString> RecentsNotifier::_resolveKey() const {
    // An empty id counts as none. The order is the watched id, then the stored active id, then the
    // default key.
    if (_playlistId && !_playlistId->isEmpty()) co_return *_playlistId;
    const std::shared_ptr<IsarService> isar = _ref.read(isarServiceProvider);
    const std::optional<QString> active = co_await isar->getActivePlaylistId();
    if (active && !active->isEmpty()) co_return *active;
    co_return RecentsRepository::kDefaultPlaylistKey;
}

QCoro::Task<void> RecentsNotifier::add(QString key) {
    if (key.isEmpty()) co_return;
    auto self = retain();
    const QFuture<void> pending = _pendingLoad;
    co_await pending;
    // Without the stored list the new one would replace it.
    if (_loadError) std::rethrow_exception(_loadError);
    // This always holds a value here: _playlistKey is assigned before the repository read, and any
    // failed read has already rethrown above.
    const QString playlistKey = *_playlistKey;

    // The key moves to the front and any earlier copy of it is dropped, so [b, a, c] plus a gives
    // [a, b, c]. A new key added to a full list of 40 keeps the first 39 old entries.
    QStringList next{key};
    for (const QString& old : state()) {
        if (next.size() >= kMaxEntries) break;
        if (old != key) next.append(old);
    }
    // Shown once it is kept: a list that cannot be saved stays as it was.
    co_await _repository.save(_kind, playlistKey, next);
    // A disposed notifier has still saved the list, but it no longer publishes it.
    if (mounted()) setState(std::move(next));
}

const kit::state::StateNotifierProviderFamily<RecentsNotifier, QString> recentsProvider{
    [](kit::state::Ref& ref, const QString& kind) {
        // Watching the active id makes the family build each member again when that id changes.
        return RecentsNotifier::create(ref, kind, ref.watch(activePlaylistIdProvider));
    },
    kit::state::Lifetime::KeepAlive, "recentsProvider"};
