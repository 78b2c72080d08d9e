#pragma once

#include <QCoroTask>
#include <QList>
#include <QString>
#include <memory>
#include <optional>

#include "app/models/account.h"
#include "app/models/category.h"
#include "app/models/channel.h"
#include "kit/state/async_value.h"
#include "kit/state/core.h"
#include "kit/state/notifier.h"
#include "kit/state/providers.h"

// The id (decimal text) of the active playlist: none until the stored id has
// been read, then whatever setActive last stored.
class ActivePlaylistIdNotifier final : public kit::state::StateNotifier<std::optional<QString>> {
public:
    // Starts reading the stored id at once.
    static std::shared_ptr<ActivePlaylistIdNotifier> create(kit::state::Ref ref);

    // Stores the id (and with it the playlist's name) first, then publishes
    // it, so a watcher reacting to the new id finds it already stored. When
    // calls overlap, the latest one is published last and wins.
    QCoro::Task<void> setActive(std::optional<QString> playlistId);
    // How many setActive calls have started: a reader that sees it change
    // knows a newer id was chosen meanwhile.
    quint64 requestCount() const { return _requests; }

private:
    explicit ActivePlaylistIdNotifier(kit::state::Ref ref);

    QCoro::Task<void> _init();

    kit::state::Ref _ref;
    // Counts setActive calls: a reply that finds a newer call started is
    // dropped, and the first read never overwrites a chosen id.
    quint64 _requests = 0;
};

// What addPlaylist stores with the new playlist besides the account.
struct AddPlaylistOptions {
    // Given (even empty): the playlist's rows are replaced by these lists and
    // nothing is synchronised.
    std::optional<QList<Category>> initialCategories;
    std::optional<QList<Channel>> initialChannels;
    // Without initial lists: fetch the catalogue from the source right away.
    bool syncRemote = false;
};

// The saved playlists, ascending by id: loading at first, then the list or
// the error of the last reload (without the list before it). Every operation
// ends with a reload; watchers keep the previous list while one runs.
class SavedPlaylistsNotifier final
    : public kit::state::StateNotifier<kit::state::AsyncValue<QList<Account>>> {
public:
    // Starts the first load at once.
    static std::shared_ptr<SavedPlaylistsNotifier> create(kit::state::Ref ref);

    // Never fails: a failure becomes the error state and an empty result.
    // When loads overlap, only the latest one started publishes: an older
    // one may have read before a change that the latest one has seen.
    QCoro::Task<QList<Account>> loadPlaylists();
    // Stores the account as the active playlist; returns it with its id.
    QCoro::Task<Account> addPlaylist(Account account, AddPlaylistOptions options = {});
    // Returns the playlist id that is active afterwards.
    QCoro::Task<std::optional<QString>> deletePlaylist(QString playlistId);
    // Synchronises the playlist and imports from the portal; fails with the
    // synchronisation's error, and then imports nothing.
    QCoro::Task<void> refreshPlaylist(QString playlistId);
    // Activates the playlist; a remote M3U playlist without stored channels
    // gets its first synchronisation here.
    QCoro::Task<void> switchPlaylist(QString playlistId);
    // Imports the portal's playlists; returns how many were added.
    QCoro::Task<int> syncRemotePlaylists();

private:
    explicit SavedPlaylistsNotifier(kit::state::Ref ref);

    QCoro::Task<void> _setActive(std::optional<QString> playlistId) const;
    // Runs a synchronisation of the playlist; returns the outcome it left.
    QCoro::Task<kit::state::AsyncValue<QString>> _sync(QString playlistId) const;

    kit::state::Ref _ref;
    // Counts loadPlaylists calls.
    quint64 _loads = 0;
};

extern const kit::state::StateNotifierProvider<ActivePlaylistIdNotifier> activePlaylistIdProvider;
extern const kit::state::StateNotifierProvider<SavedPlaylistsNotifier> savedPlaylistsProvider;
// The active account: none while the playlists load, after a failed load or
// when there is none; the first playlist when the active id names none.
extern const kit::state::Provider<std::optional<Account>> activePlaylistProvider;
