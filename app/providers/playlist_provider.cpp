/*
 * Keeps which playlist is active and the list of saved playlists, both backed by the database
 * service. ActivePlaylistIdNotifier numbers its setActive requests so that a late read or store
 * never overwrites a newer choice. SavedPlaylistsNotifier loads the list, then passes the stored
 * active id through the id notifier. Its add, delete, refresh and switch operations change
 * storage, set the active id or run a synchronisation through syncDataProvider, and each ends by
 * loading the list again. activePlaylistProvider combines both and falls back to the first
 * playlist when the id is missing or matches none.
 */
#include "app/providers/playlist_provider.h"

#include <exception>
#include <utility>

#include "app/providers/sync_data.h"
#include "app/services/isar_service.h"
#include "app/services/remote_playlist_service.h"
#include "kit/async/async.h"

using kit::state::AsyncValue;
using kit::state::Ref;

// ---- active playlist id -----------------------------------------------------

std::shared_ptr<ActivePlaylistIdNotifier> ActivePlaylistIdNotifier::create(Ref ref) {
    std::shared_ptr<ActivePlaylistIdNotifier> notifier(
        new ActivePlaylistIdNotifier(std::move(ref)));
    // Not awaited: the state stays nullopt until the stored id arrives.
    kit::fireAndForget(notifier->_init(), "active playlist id read");
    return notifier;
}

ActivePlaylistIdNotifier::ActivePlaylistIdNotifier(Ref ref)
    : StateNotifier<std::optional<QString>>(std::nullopt), _ref(std::move(ref)) {}

QCoro::Task<void> ActivePlaylistIdNotifier::_init() {
    auto self = retain();
    const std::shared_ptr<IsarService> isar = _ref.read(isarServiceProvider);
    const std::optional<QString> stored = co_await isar->getActivePlaylistId();
    // Any setActive call made while the read is pending wins: setActive("b") during a read that
    // finds "a" leaves "b".
    if (_requests == 0) setState(stored);
}

QCoro::Task<void> ActivePlaylistIdNotifier::setActive(std::optional<QString> playlistId) {
    auto self = retain();
    // Numbering lets only the latest request publish. If calls 1 and 2 overlap and call 1's store
    // finishes last, 1 != 2 drops it and the id from call 2 stays.
    const quint64 request = ++_requests;
    const std::shared_ptr<IsarService> isar = _ref.read(isarServiceProvider);
    auto store = isar->setActivePlaylistId(playlistId);
    co_await std::move(store);
    if (request == _requests) setState(std::move(playlistId));
}

// ---- saved playlists --------------------------------------------------------

std::shared_ptr<SavedPlaylistsNotifier> SavedPlaylistsNotifier::create(Ref ref) {
    std::shared_ptr<SavedPlaylistsNotifier> notifier(new SavedPlaylistsNotifier(std::move(ref)));
    // The coroutine parameter copies the shared pointer into its frame, which keeps the notifier
    // alive for the whole load.
    kit::fireAndForget(
        [](std::shared_ptr<SavedPlaylistsNotifier> n) -> QCoro::Task<void> {
            co_await n->loadPlaylists();
        }(notifier),
        "saved playlists load");
    return notifier;
}

SavedPlaylistsNotifier::SavedPlaylistsNotifier(Ref ref)
    : StateNotifier<AsyncValue<QList<Account>>>(AsyncValue<QList<Account>>::loading()),
      _ref(std::move(ref)) {}

// Awaits the id notifier's setActive, so the new id is stored and published before the caller goes
// on.
QCoro::Task<void> SavedPlaylistsNotifier::_setActive(std::optional<QString> playlistId) const {
    const std::shared_ptr<ActivePlaylistIdNotifier> active =
        _ref.read(activePlaylistIdProvider.notifier());
    auto set = active->setActive(std::move(playlistId));
    co_await std::move(set);
}

QCoro::Task<AsyncValue<QString>> SavedPlaylistsNotifier::_sync(QString playlistId) const {
    const std::shared_ptr<SyncData> sync = _ref.read(syncDataProvider.notifier());
    auto run = sync->syncPlaylist(std::move(playlistId));
    co_await std::move(run);
    // Read right after the run, when the sync provider's state holds this run's outcome; this
    // depends on the listener in savedPlaylistsProvider keeping that provider alive.
    const AsyncValue<QString> outcome = _ref.read(syncDataProvider);
    co_return outcome;
}

QCoro::Task<QList<Account>> SavedPlaylistsNotifier::loadPlaylists() {
    auto self = retain();
    // Loads are numbered like id requests; an older load that finishes after a newer one neither
    // publishes nor sets the id.
    const quint64 load = ++_loads;
    try {
        const std::shared_ptr<IsarService> isar = _ref.read(isarServiceProvider);
        const std::shared_ptr<ActivePlaylistIdNotifier> active =
            _ref.read(activePlaylistIdProvider.notifier());
        // Snapshot compared after the reads to detect a setActive made while this load was
        // waiting.
        const quint64 idRequests = active->requestCount();
        QList<Account> playlists = co_await isar->getAllPlaylists();
        const std::optional<QString> activeId = co_await isar->getActivePlaylistId();
        // A superseded load still returns its list to its own caller but publishes nothing.
        if (load != _loads) co_return playlists;
        // Not awaited: the list is published first, the id a moment later;
        // an id chosen since this load began is newer than the one it read.
        if (active->requestCount() == idRequests)
            kit::fireAndForget(_setActive(activeId), "active playlist id store");
        setState(AsyncValue<QList<Account>>::data(playlists));
        co_return playlists;
    } catch (...) {
        // Only the newest load publishes its error; an older one swallows it and returns an empty
        // list.
        if (load == _loads) setState(AsyncValue<QList<Account>>::error(std::current_exception()));
    }
    co_return QList<Account>();
}

QCoro::Task<Account> SavedPlaylistsNotifier::addPlaylist(Account account,
                                                         AddPlaylistOptions options) {
    auto self = retain();
    const std::shared_ptr<IsarService> isar = _ref.read(isarServiceProvider);
    auto save = isar->saveAccount(std::move(account), true);
    const Account stored = co_await std::move(save);
    const QString id = stored.playlistId();
    co_await _setActive(id);

    // Supplied data replaces the playlist's stored rows instead of a remote synchronisation; the
    // old rows are cleared even when both supplied lists are empty.
    if (options.initialCategories || options.initialChannels) {
        co_await isar->clearPlaylistData(id);
        if (options.initialCategories && !options.initialCategories->isEmpty()) {
            co_await isar->saveCategories(*options.initialCategories, id);
        }
        if (options.initialChannels && !options.initialChannels->isEmpty()) {
            co_await isar->saveChannels(*options.initialChannels, id);
        }
    } else if (options.syncRemote) {
        // A failed synchronisation keeps its error as its own state; the
        // playlist stays stored and active.
        co_await _sync(id);
    }
    // Reloading puts the new playlist into the published list.
    co_await loadPlaylists();
    co_return stored;
}

QCoro::Task<std::optional<QString>> SavedPlaylistsNotifier::deletePlaylist(QString playlistId) {
    auto self = retain();
    const std::shared_ptr<IsarService> isar = _ref.read(isarServiceProvider);
    auto remove = isar->deletePlaylist(std::move(playlistId));
    // The service returns the id that becomes active next, possibly none, which is then made
    // active.
    const std::optional<QString> activeId = co_await std::move(remove);
    co_await _setActive(activeId);
    co_await loadPlaylists();
    co_return activeId;
}

QCoro::Task<void> SavedPlaylistsNotifier::refreshPlaylist(QString playlistId) {
    auto self = retain();
    const AsyncValue<QString> outcome = co_await _sync(playlistId);
    // A failed synchronisation becomes an exception here, so the caller of refreshPlaylist sees
    // it, unlike with addPlaylist.
    if (outcome.hasError()) std::rethrow_exception(outcome.error());
    const std::shared_ptr<IsarService> isar = _ref.read(isarServiceProvider);
    co_await RemotePlaylistService::syncRemotePlaylistsToLocal(*isar);
    co_await loadPlaylists();
}

QCoro::Task<void> SavedPlaylistsNotifier::switchPlaylist(QString playlistId) {
    auto self = retain();
    co_await _setActive(playlistId);
    const std::shared_ptr<IsarService> isar = _ref.read(isarServiceProvider);
    const std::optional<Account> account = co_await isar->getAccount(playlistId);
    // Only a URL-based M3U playlist without Xtream credentials is synchronised on a switch, and
    // only when it has no stored channels yet.
    const bool remoteM3u =
        account && account->loginType == PlaylistKind::M3uUrl && !account->hasXtreamCredentials();
    if (remoteM3u) {
        const QList<Channel> stored = co_await isar->getAllChannels(playlistId);
        if (stored.isEmpty()) co_await _sync(playlistId);
    }
    co_await loadPlaylists();
}

QCoro::Task<int> SavedPlaylistsNotifier::syncRemotePlaylists() {
    auto self = retain();
    const std::shared_ptr<IsarService> isar = _ref.read(isarServiceProvider);
    const int added = co_await RemotePlaylistService::syncRemotePlaylistsToLocal(*isar);
    co_await loadPlaylists();
    co_return added;
}

// ---- providers --------------------------------------------------------------

const kit::state::StateNotifierProvider<ActivePlaylistIdNotifier> activePlaylistIdProvider{
    [](Ref& ref) { return ActivePlaylistIdNotifier::create(ref); }, kit::state::Lifetime::KeepAlive,
    "activePlaylistIdProvider"};

const kit::state::StateNotifierProvider<SavedPlaylistsNotifier> savedPlaylistsProvider{
    [](Ref& ref) {
        // The synchronisation is auto-disposing; the operations read its
        // outcome right after awaiting a run, so it must outlive each run.
        ref.listen(syncDataProvider, [](const AsyncValue<QString>&) {});
        return SavedPlaylistsNotifier::create(ref);
    },
    kit::state::Lifetime::KeepAlive, "savedPlaylistsProvider"};

const kit::state::Provider<std::optional<Account>> activePlaylistProvider{
    [](Ref& ref) -> std::optional<Account> {
        const std::optional<QString> activeId = ref.watch(activePlaylistIdProvider);
        const AsyncValue<QList<Account>> saved = ref.watch(savedPlaylistsProvider);
        // While the list is loading or has failed there is no active playlist, even when the id is
        // known.
        if (saved.isLoading() || saved.hasError()) return std::nullopt;
        const QList<Account>& playlists = saved.value();
        if (playlists.isEmpty()) return std::nullopt;
        if (activeId) {
            for (const Account& account : playlists) {
                if (account.playlistId() == *activeId) return account;
            }
        }
        // A missing or unmatched id falls back to the first saved playlist: id "x" with saved
        // playlists [a, b] yields a.
        return playlists.first();
    },
    kit::state::Lifetime::KeepAlive, "activePlaylistProvider"};
