#pragma once

#include <QCoroTask>
#include <QFuture>
#include <QList>
#include <QString>
#include <QStringList>
#include <algorithm>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string_view>

#include "app/models/account.h"
#include "app/models/category.h"
#include "app/models/channel.h"
#include "kit/state/providers.h"

namespace kit::storage {
class ObjectDb;
class Preferences;
}  // namespace kit::storage

// The one gateway to the catalogue database: saved playlists (with their
// mirror in the preference store), the active playlist id, and the
// categories and channels of each playlist.
//
// Rows and keys carry the owner playlist id (the account id as decimal
// text); rows written before playlists had ids carry none and belong to
// playlist "1". Wherever a playlist id is optional, absent means the active
// playlist, and without one the result is empty.
//
// Database and preference failures are not caught: the operation fails with
// them. Everything runs on the UI thread; the statements run on the
// database's own thread.
class IsarService {
public:
    // File name of the default database instance in the documents folder.
    static constexpr const char* kDatabaseFileName = "default.sqlite";
    // Channels per multi-record put in saveChannels.
    static constexpr qsizetype kChannelBatchSize = 1000;

    // Opens the default instance once (later calls do nothing). A file that
    // is not a database fails with kit::storage::DatabaseError and is left
    // as it was.
    static QCoro::Task<void> initIsar();
    // Folder of the default instance; empty (the default) is the user's
    // documents folder. Takes effect for an initIsar that opens.
    static void setDatabaseFolder(const QString& folder);
    // The default instance, or null before initIsar has completed.
    static kit::storage::ObjectDb* openDatabase();

    // On the default instance and the process-wide preference store; throws
    // kit::storage::DatabaseError when initIsar has not completed.
    IsarService();
    IsarService(kit::storage::ObjectDb& db, kit::storage::Preferences& preferences);

    IsarService(const IsarService&) = delete;
    IsarService& operator=(const IsarService&) = delete;

    kit::storage::ObjectDb& db() const { return *_db; }

    // Ascending by id. When the database holds none, restores them first from
    // the preference mirror, or from an older single-playlist store.
    QCoro::Task<QList<Account>> getAllPlaylists();
    QCoro::Task<std::optional<QString>> getActivePlaylistId();
    QCoro::Task<void> setActivePlaylistId(std::optional<QString> playlistId);
    QCoro::Task<std::optional<Account>> getAccount(
        std::optional<QString> playlistId = std::nullopt);
    // Stamps, names and stores the account, rewrites the mirror; returns it
    // with its id. A new account for the same source as a stored one whose
    // password cannot be read here replaces that one.
    QCoro::Task<Account> saveAccount(Account account, bool setActive = false);
    QCoro::Task<QString> getNextDefaultPlaylistName();

    // Sets the owner of every given record and stores them; new ids are
    // written back into the caller's records, which must stay alive until
    // the task completes.
    QCoro::Task<void> saveChannels(QList<Channel>& channels, QString playlistId);
    QCoro::Task<void> saveCategories(QList<Category>& categories, QString playlistId);
    // Deletes the playlist's channels and categories.
    QCoro::Task<void> clearPlaylistData(QString playlistId);
    // The end of a refresh, in one write transaction: when the account is
    // still stored, its categories and channels are replaced with the given
    // ones (channels in batches of kChannelBatchSize) and the account is
    // stamped and stored; the mirror is rewritten afterwards. When it was
    // deleted meanwhile nothing is written and the result is false. A failure,
    // or a process that dies meanwhile, leaves the old rows as they were.
    // keepSeries: the stored series categories and rows (with their favourite
    // flags) stay, and the given lists must hold none. Owners and new ids are
    // set on the caller's records as by saveCategories and saveChannels.
    QCoro::Task<bool> replacePlaylistData(Account& account, QList<Category>& categories,
                                          QList<Channel>& channels, bool keepSeries = false);
    // The same with the channels in several lists, stored one after another:
    // a refresh's lists are never joined into one.
    QCoro::Task<bool> replacePlaylistData(Account& account, QList<Category>& categories,
                                          std::span<QList<Channel>> channelLists,
                                          bool keepSeries = false);
    // The same with lists that may still be decoding on the worker: the
    // transaction takes each batch in turn on the database thread, waiting
    // for it while it is made, so storing a list overlaps decoding the rest.
    // A stream that failed fails the whole transaction with its error. Each
    // batch is released once stored.
    QCoro::Task<bool> replacePlaylistData(Account& account, QList<Category>& categories,
                                          std::span<kit::BatchStream<QList<Channel>>> channelLists,
                                          bool keepSeries = false);

    QCoro::Task<QList<Category>> getCategories(CategoryType type,
                                               std::optional<QString> playlistId = std::nullopt);
    QCoro::Task<QList<Channel>> getAllChannels(std::optional<QString> playlistId = std::nullopt);
    // Whether the playlist has any stored row; builds at most one record.
    QCoro::Task<bool> hasChannels(std::optional<QString> playlistId = std::nullopt);
    // Addresses of the favourite channels, first occurrence of each.
    QCoro::Task<QStringList> getFavoriteUrls(std::optional<QString> playlistId = std::nullopt);
    // "All" and "all_001" give every channel of the playlist.
    QCoro::Task<QList<Channel>> getChannelsByCategory(
        QString categoryId, std::optional<QString> playlistId = std::nullopt);
    // In stored order, not in the order of the addresses.
    QCoro::Task<QList<Channel>> getChannelsByUrls(QStringList urls,
                                                  std::optional<QString> playlistId = std::nullopt);

    // Deletes the playlist with its rows and per-playlist keys; returns the
    // playlist id that is active afterwards.
    QCoro::Task<std::optional<QString>> deletePlaylist(QString playlistId);
    // Deletes the active playlist, or empties the database when there is none.
    QCoro::Task<void> logout();

    // Calls putAll on consecutive slices of at most batchSize records.
    template <typename Txn, typename T>
    static void putInBatches(Txn& txn, std::span<T> records, qsizetype batchSize) {
        for (qsizetype start = 0; start < qsizetype(records.size()); start += batchSize) {
            txn.putAll(records.subspan(
                std::size_t(start),
                std::size_t(std::min<qsizetype>(batchSize, qsizetype(records.size()) - start))));
        }
    }

private:
    void _syncPrefsMirror(const QList<Account>& accounts);
    // The next batch of a refresh's i-th channel list, given on the database
    // thread; null after its last.
    using NextBatch = std::function<QList<Channel>*(std::size_t)>;
    QCoro::Task<bool> _replacePlaylistData(Account& account, QList<Category>& categories,
                                           std::size_t listCount, NextBatch nextBatch,
                                           bool keepSeries);
    static bool _matchesPlaylist(const std::optional<QString>& owner, const QString& playlistId);
    // The same rule on a stored row's UTF-8 owner.
    static bool _matchesPlaylist(const std::optional<std::string_view>& owner,
                                 std::string_view playlistId);

    QCoro::Task<QList<Account>> _readAccounts();
    QCoro::Task<void> _restorePlaylists();
    QCoro::Task<void> _restoreFromMirror(const QString& mirror);
    QCoro::Task<void> _restoreLegacy();
    QCoro::Task<std::optional<QString>> _resolvePlaylistId(std::optional<QString> playlistId);

    // Every write of the account table holds one for its length: the accounts
    // kept in memory are dropped as it starts and as it ends.
    class AccountWrite {
    public:
        explicit AccountWrite(IsarService& service) : _service(service) {
            _service._forgetAccounts();
        }
        ~AccountWrite() { _service._forgetAccounts(); }
        AccountWrite(const AccountWrite&) = delete;
        AccountWrite& operator=(const AccountWrite&) = delete;

    private:
        IsarService& _service;
    };
    void _forgetAccounts();

    kit::storage::ObjectDb* _db;
    kit::storage::Preferences* _preferences;
    // Accounts read by id, so that the screens' many reads of the active one
    // answer at once. Only a read that no account write overlapped is kept.
    QHash<qint64, Account> _accounts;
    quint64 _accountWrites = 0;
    // Set while a restore runs: overlapping calls wait for it instead of
    // restoring a second time.
    std::optional<QFuture<void>> _restoring;
};

// The service over the default database, kept for the life of the process.
// initIsar must have completed before it is first read; reading it earlier
// gives the error of IsarService().
extern const kit::state::Provider<std::shared_ptr<IsarService>> isarServiceProvider;
