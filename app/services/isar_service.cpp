/*
 * Keeps the playlists (Account rows), their channels and their categories in an object database
 * that is opened once per process, plus a JSON mirror of all accounts and per-playlist keys in
 * Preferences. initIsar must finish before the default constructor runs, since that constructor
 * throws when no database is open. Reads and writes go through _db->read and _db->writeTxn with
 * lambdas that run on the database thread, so only their results come back to the UI thread. After
 * account writes the mirror is rewritten from the table, and getAllPlaylists restores from that
 * mirror, or from older preference keys, whenever the table is empty. getAccount caches rows by id
 * in _accounts, and _forgetAccounts drops that cache.
 */
#include "app/services/isar_service.h"

#include <QCoroFuture>
#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QPromise>
#include <QSet>
#include <QStandardPaths>
#include <algorithm>
#include <memory>

#include "app/models/catalogue_db.h"
#include "app/repositories/stored_addresses.h"
#include "kit/log/log.h"
#include "kit/storage/object_db.h"
#include "kit/storage/preferences.h"

using kit::storage::Filter;
using kit::storage::ObjectDb;
using kit::storage::ReadScope;
using kit::storage::WriteTxn;

namespace {

const kit::Log isarLog("isar");

const QString kActivePlaylistIdKey = QStringLiteral("active_playlist_id");
const QString kPlaylistNameKey = QStringLiteral("playlist_name");
// The JSON array of every account, rewritten by _syncPrefsMirror and read back only when the
// account table is empty.
const QString kMirrorKey = QStringLiteral("saved_playlists_v1");
// Keys of an older single-playlist setup, read only by _restoreLegacy.
const QString kLegacyLoginTypeKey = QStringLiteral("login_type");
const QString kLegacyPathKey = QStringLiteral("local_m3u_path");

// Per-playlist keys: each base is followed by the playlist id.
const char* const kPlaylistKeyBases[] = {
    "favorite_stream_ids_", "favorite_vod_ids_", "favorite_series_ids_", "recents_live_",
    "recents_movie_",       "recents_series_",   "user_watch_history_",
};

// Starts empty. initIsar fills it once, and later calls see it set and return.
std::unique_ptr<ObjectDb>& defaultInstance() {
    static std::unique_ptr<ObjectDb> instance;
    return instance;
}

// Empty means the platform's documents folder.
QString& databaseFolderOverride() {
    static QString folder;
    return folder;
}

template <typename T>
QList<T> toList(std::vector<T>&& records) {
    QList<T> list;
    list.reserve(qsizetype(records.size()));
    for (T& record : records) list.append(std::move(record));
    return list;
}

// Ascending id. Callers that fall back to "the first playlist" therefore get the one with the
// lowest id.
void sortById(QList<Account>& accounts) {
    std::sort(accounts.begin(), accounts.end(),
              [](const Account& a, const Account& b) { return a.id < b.id; });
}

// Ids that are not decimal integers give nothing. Callers then match the text against playlistId()
// instead of looking up a row.
std::optional<qint64> parseId(const QString& text) {
    bool ok = false;
    const qint64 id = text.toLongLong(&ok);
    if (!ok) return std::nullopt;
    return id;
}

// The channels that match one of the filters (which match no channel
// twice) and are owned, in stored order.
template <typename Owned>
QList<Channel> channelsMatching(ReadScope& scope, const std::vector<Filter>& filters, Owned owned) {
    QList<Channel> result;
    for (const Filter& filter : filters) {
        for (Channel& c : scope.findAll<Channel>(filter)) {
            if (owned(c)) result.append(std::move(c));
        }
    }
    // Each filter's rows come back in its own order. When several lookups are combined, the result
    // is sorted by id so it reads as one list in stored order.
    if (filters.size() > 1) {
        std::sort(result.begin(), result.end(),
                  [](const Channel& a, const Channel& b) { return a.id < b.id; });
    }
    return result;
}

// Deletes the rows with these ids out of the stored ones. When they are all
// of them the table is emptied at once: deleting row by row would update
// both indexes for every row, about a third of a refresh's store.
template <typename T>
void removeRows(WriteTxn& txn, const std::vector<qint64>& ids, std::size_t stored) {
    // For example, with 500 stored rows and 500 ids the table is cleared. With 499 ids they are
    // deleted one by one. No ids means no write at all.
    if (ids.empty()) return;
    if (ids.size() == stored) {
        txn.clear<T>();
    } else {
        txn.deleteAll<T>(ids);
    }
}

}  // namespace

// ---- the default instance -------------------------------------------------

QCoro::Task<void> IsarService::initIsar() {
    // A second call after success does nothing. The folder override only matters before the first
    // open.
    if (defaultInstance()) co_return;
    QString folder = databaseFolderOverride();
    if (folder.isEmpty())
        folder = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    if (folder.isEmpty())
        throw kit::storage::DatabaseError("No documents folder to keep the database in");
    // mkpath also succeeds when the folder already exists.
    if (!QDir().mkpath(folder)) {
        throw kit::storage::DatabaseError("Cannot create the database folder " +
                                          folder.toStdString());
    }
    const QString path = QDir(folder).filePath(QLatin1String(kDatabaseFileName));
    auto db = co_await ObjectDb::open(path, catalogueSchemas());
    // Two overlapping calls both open; the first to finish stays the instance.
    if (!defaultInstance()) defaultInstance() = std::move(db);
}

// Takes effect only if called before initIsar opens the database.
void IsarService::setDatabaseFolder(const QString& folder) {
    databaseFolderOverride() = folder;
}

// Null until initIsar has finished.
ObjectDb* IsarService::openDatabase() {
    return defaultInstance().get();
}

IsarService::IsarService()
    : _db(openDatabase()), _preferences(&kit::storage::Preferences::instance()) {
    // Constructing through the provider before initIsar has finished throws here.
    if (!_db) throw kit::storage::DatabaseError("The database is not open");
}

// The service keeps pointers to both objects, so they must outlive it.
IsarService::IsarService(ObjectDb& db, kit::storage::Preferences& preferences)
    : _db(&db), _preferences(&preferences) {}

// Builds the one service instance on first read, from the shared database and preferences.
const kit::state::Provider<std::shared_ptr<IsarService>> isarServiceProvider{
    [](kit::state::Ref&) { return std::make_shared<IsarService>(); },
    kit::state::Lifetime::KeepAlive, "isarServiceProvider"};

// ---- playlists ------------------------------------------------------------

QCoro::Task<QList<Account>> IsarService::_readAccounts() {
    // Reads the whole table without the restore that getAllPlaylists adds.
    QList<Account> all = toList(co_await _db->getAll<Account>());
    sortById(all);
    co_return all;
}

QCoro::Task<QList<Account>> IsarService::getAllPlaylists() {
    QList<Account> all = co_await _readAccounts();
    // Only an empty table triggers a restore, so a restore never overwrites existing accounts.
    if (all.isEmpty()) {
        if (_restoring) {
            // Another call is restoring: share its result.
            const QFuture<void> restored = *_restoring;
            co_await restored;
        } else {
            QPromise<void> done;
            done.start();
            _restoring = done.future();
            // The error is held until _restoring is reset and the promise finished. Rethrowing at
            // once would leave waiters blocked and stop any later call from restoring.
            std::exception_ptr error;
            try {
                co_await _restorePlaylists();
            } catch (...) {
                error = std::current_exception();
            }
            _restoring.reset();
            done.finish();
            if (error) std::rethrow_exception(error);
        }
        // May still be empty when there was nothing to restore.
        all = co_await _readAccounts();
    }
    for (const Account& account : all) rewriteStoredAddresses(*_preferences, account);
    co_return all;
}

QCoro::Task<void> IsarService::_restorePlaylists() {
    const QString mirror = _preferences->getString(kMirrorKey).value_or(QString());
    // Any non-empty mirror ends the restore, even one that restores nothing. A mirror of "[]"
    // therefore also keeps the legacy keys from being tried.
    if (!mirror.isEmpty()) {
        // A damaged mirror restores nothing; it is not worth failing start-up for.
        try {
            co_await _restoreFromMirror(mirror);
        } catch (const std::exception& e) {
            isarLog.warning(QStringLiteral("Playlists could not be restored from the mirror: ") +
                            QString::fromUtf8(e.what()));
        }
        co_return;
    }
    co_await _restoreLegacy();
}

QCoro::Task<void> IsarService::_restoreFromMirror(const QString& mirror) {
    const AccountWrite writing(*this);
    QJsonParseError parseError{};
    const QJsonDocument document = QJsonDocument::fromJson(mirror.toUtf8(), &parseError);
    if (parseError.error != QJsonParseError::NoError) {
        throw std::runtime_error("the mirror is not JSON: " +
                                 parseError.errorString().toStdString());
    }
    if (!document.isArray()) throw std::runtime_error("the mirror is not a JSON array");
    QList<Account> restored;
    // Elements that are not objects are skipped rather than failing the restore.
    for (const QJsonValue& element : document.array()) {
        if (element.isObject()) restored.append(Account::fromJson(element.toObject()));
    }
    if (restored.isEmpty()) co_return;
    // A caller that read the empty table while another restore ran may get
    // here after it ended: restore only into a table that is still empty.
    bool stored = false;
    const auto store = [&restored, &stored](WriteTxn& txn) {
        // The emptiness check and the put share one transaction, so two restores cannot both
        // store.
        if (!txn.getAll<Account>().empty()) return;
        txn.putAll(restored);
        stored = true;
    };
    co_await _db->writeTxn(store);
    if (stored) {
        isarLog.info(
            QStringLiteral("Restored %1 playlist(s) from the mirror").arg(restored.size()));
    }
}

QCoro::Task<void> IsarService::_restoreLegacy() {
    const AccountWrite writing(*this);
    // Only an older local playlist file is restored, and only when its path is set.
    if (_preferences->getString(kLegacyLoginTypeKey) != QStringLiteral("local_m3u")) co_return;
    const QString path = _preferences->getString(kLegacyPathKey).value_or(QString());
    if (path.isEmpty()) co_return;
    Account account;
    account.name = _preferences->getString(kPlaylistNameKey).value_or(QStringLiteral("Playlist 1"));
    account.loginType = PlaylistKind::LocalFile;
    account.filePath = path;
    // The file path also stands in as the server address.
    account.serverUrl = path;
    account.lastUpdated = QDateTime::currentDateTime();
    bool stored = false;
    const auto store = [&account, &stored](WriteTxn& txn) {
        if (!txn.getAll<Account>().empty()) return;
        txn.put(account);
        stored = true;
    };
    co_await _db->writeTxn(store);
    if (!stored) co_return;
    // Removing only the login type makes later restores skip this path, while the path and name
    // keys stay.
    _preferences->remove(kLegacyLoginTypeKey);
    isarLog.info(QStringLiteral("Restored the local playlist of an older version"));
}

// Returns the stored id when it names an existing playlist. Otherwise it stores and returns the
// first one by id. With a stored "7" and playlists 2 and 5, "2" is stored and returned. This may
// trigger a restore through getAllPlaylists.
QCoro::Task<std::optional<QString>> IsarService::getActivePlaylistId() {
    const QList<Account> all = co_await getAllPlaylists();
    if (all.isEmpty()) co_return std::nullopt;
    const std::optional<QString> stored = _preferences->getString(kActivePlaylistIdKey);
    if (stored && std::any_of(all.begin(), all.end(),
                              [&](const Account& a) { return a.playlistId() == *stored; })) {
        co_return stored;
    }
    const QString first = all.first().playlistId();
    co_await setActivePlaylistId(first);
    co_return first;
}

QCoro::Task<void> IsarService::setActivePlaylistId(std::optional<QString> playlistId) {
    // A null or empty id clears both the active id and its name.
    if (!playlistId || playlistId->isEmpty()) {
        _preferences->remove(kActivePlaylistIdKey);
        _preferences->remove(kPlaylistNameKey);
        co_return;
    }
    // The id is stored even when it is not numeric or names no account. The name is then left as
    // it was.
    _preferences->setString(kActivePlaylistIdKey, *playlistId);
    const std::optional<qint64> id = parseId(*playlistId);
    if (!id) co_return;
    const std::optional<Account> account = co_await _db->get<Account>(*id);
    // A blank name leaves the previously stored name in place.
    if (account && account->name && !account->name->trimmed().isEmpty()) {
        _preferences->setString(kPlaylistNameKey, account->name->trimmed());
    }
}

QCoro::Task<std::optional<Account>> IsarService::getAccount(std::optional<QString> playlistId) {
    std::optional<QString> target = playlistId;
    // With no id given, the active playlist is used. That lookup may restore playlists and store
    // an active id.
    if (!target) target = co_await getActivePlaylistId();
    if (!target) co_return std::nullopt;
    if (const std::optional<qint64> id = parseId(*target)) {
        if (const auto kept = _accounts.constFind(*id); kept != _accounts.constEnd())
            co_return *kept;
        // A write made while the row is read drops the cache and advances this counter. The
        // possibly stale row is then returned without being cached.
        const quint64 writes = _accountWrites;
        std::optional<Account> account = co_await _db->get<Account>(*id);
        if (account) {
            if (writes == _accountWrites) _accounts.insert(*id, *account);
            co_return account;
        }
    }
    // Ids that are not numeric, or not found by key, are matched against each account's
    // playlistId().
    const QList<Account> all = co_await getAllPlaylists();
    for (const Account& account : all) {
        if (account.playlistId() == *target) co_return account;
    }
    // Only when the caller named no playlist does it fall back to the first one.
    if (!playlistId && !all.isEmpty()) co_return all.first();
    co_return std::nullopt;
}

void IsarService::_forgetAccounts() {
    // Bumping the counter stops getAccount from caching a row it began reading before this write.
    ++_accountWrites;
    _accounts.clear();
}

QCoro::Task<Account> IsarService::saveAccount(Account account, bool setActive) {
    const AccountWrite writing(*this);
    // A blank or missing name gets the next free "Playlist N". That reads every playlist and may
    // restore them.
    account.lastUpdated = QDateTime::currentDateTime();
    if (account.name && !account.name->trimmed().isEmpty()) {
        account.name = account.name->trimmed();
    } else {
        account.name = co_await getNextDefaultPlaylistName();
    }
    const auto store = [&account](WriteTxn& txn) {
        // Only a new account, still holding the auto-increment id, can take over an existing row.
        if (account.id == kit::storage::kAutoIncrement) {
            // Signing in again to a playlist whose password this computer
            // cannot read takes its place, and keeps its rows and lists.
            for (const Account& stored : txn.getAll<Account>()) {
                if (stored.unreadablePassword && stored.loginType == account.loginType &&
                    stored.serverUrl == account.serverUrl && stored.username == account.username &&
                    stored.m3uUrl == account.m3uUrl) {
                    account.id = stored.id;
                    break;
                }
            }
        }
        // The put writes the assigned id back into account. setActivePlaylistId below and the
        // caller rely on it.
        txn.put(account);
    };
    co_await _db->writeTxn(store);
    // The mirror is rewritten from the stored table, so it reflects every account, not just this
    // one.
    _syncPrefsMirror(co_await _readAccounts());
    if (setActive) co_await setActivePlaylistId(account.playlistId());
    co_return account;
}

// Joins each account's JSON text by hand. Two accounts give "[a,b]", and none gives "[]", which is
// not an empty mirror.
void IsarService::_syncPrefsMirror(const QList<Account>& accounts) {
    QByteArray text = "[";
    for (const Account& account : accounts) {
        if (text.size() > 1) text += ',';
        text += account.toJsonText();
    }
    text += ']';
    _preferences->setString(kMirrorKey, QString::fromUtf8(text));
}

QCoro::Task<QString> IsarService::getNextDefaultPlaylistName() {
    const QList<Account> all = co_await getAllPlaylists();
    QSet<QString> names;
    for (const Account& account : all)
        names.insert(account.name.value_or(QString()).trimmed().toLower());
    // Starts at the count plus one and skips names already used, compared trimmed and
    // case-insensitively. With two playlists named "playlist 3" and "x", 3 is taken and the result
    // is "Playlist 4".
    qsizetype n = all.size() + 1;
    while (names.contains(QStringLiteral("playlist ") + QString::number(n))) ++n;
    co_return QStringLiteral("Playlist ") + QString::number(n);
}

// ---- rows -----------------------------------------------------------------

bool IsarService::_matchesPlaylist(const std::optional<QString>& owner, const QString& playlistId) {
    // Owner "5" matches only "5". A null or empty owner matches only "1".
    if (owner && *owner == playlistId) return true;
    // Rows older than playlist ids belong to the first playlist.
    return (!owner || owner->isEmpty()) && playlistId == QLatin1String("1");
}

// Same rule for keys read straight from stored rows, without building records.
bool IsarService::_matchesPlaylist(const std::optional<std::string_view>& owner,
                                   std::string_view playlistId) {
    if (owner && *owner == playlistId) return true;
    return (!owner || owner->empty()) && playlistId == "1";
}

QCoro::Task<void> IsarService::saveChannels(QList<Channel>& channels, QString playlistId) {
    // Every channel is stamped with the owner, overwriting whatever it had.
    for (Channel& channel : channels) channel.playlistId = playlistId;
    // Detach here, on the UI thread; the database thread then only writes
    // into the records (their new ids).
    std::span<Channel> records(channels.data(), std::size_t(channels.size()));
    // The span points into the caller's list, which must stay alive and unchanged until the write
    // finishes.
    const auto store = [records](WriteTxn& txn) { putInBatches(txn, records, kChannelBatchSize); };
    co_await _db->writeTxn(store);
}

QCoro::Task<void> IsarService::saveCategories(QList<Category>& categories, QString playlistId) {
    for (Category& category : categories) category.playlistId = playlistId;
    std::span<Category> records(categories.data(), std::size_t(categories.size()));
    const auto store = [records](WriteTxn& txn) { txn.putAll(records); };
    co_await _db->writeTxn(store);
}

QCoro::Task<void> IsarService::clearPlaylistData(QString playlistId) {
    struct Owned {
        std::vector<qint64> channels;
        std::vector<qint64> categories;
    };
    // Only the ids cross back from the database thread.
    const auto collect = [playlistId, owner = playlistId.toStdString()](ReadScope& scope) {
        Owned result;
        scope.forEachRow<Channel>([&](const kit::storage::Row& row) {
            if (_matchesPlaylist(storedChannelKeys(row).playlistId, owner))
                result.channels.push_back(row.id());
        });
        for (const Category& c : scope.getAll<Category>()) {
            if (_matchesPlaylist(c.playlistId, playlistId)) result.categories.push_back(c.id);
        }
        return result;
    };
    const Owned owned = co_await _db->read(collect);
    // Nothing owned means no write transaction. Otherwise the ids are deleted in a second
    // transaction.
    if (owned.channels.empty() && owned.categories.empty()) co_return;
    const auto remove = [&owned](WriteTxn& txn) {
        if (!owned.channels.empty()) txn.deleteAll<Channel>(owned.channels);
        if (!owned.categories.empty()) txn.deleteAll<Category>(owned.categories);
    };
    co_await _db->writeTxn(remove);
}

QCoro::Task<bool> IsarService::replacePlaylistData(Account& account, QList<Category>& categories,
                                                   QList<Channel>& channels, bool keepSeries) {
    return replacePlaylistData(account, categories, std::span<QList<Channel>>(&channels, 1),
                               keepSeries);
}

QCoro::Task<bool> IsarService::replacePlaylistData(Account& account, QList<Category>& categories,
                                                   std::span<QList<Channel>> channelLists,
                                                   bool keepSeries) {
    // Each list is one batch; the lists are taken in order.
    return _replacePlaylistData(
        account, categories, channelLists.size(),
        [channelLists, given = std::size_t(0)](std::size_t i) mutable -> QList<Channel>* {
            // Hands out each list once. For i = 0 it returns list 0 and advances given to 1, so
            // the next call with i = 0 returns null and ends that index's loop. Indexes must be
            // asked in order.
            return i == given ? &channelLists[given++] : nullptr;
        },
        keepSeries);
}

QCoro::Task<bool> IsarService::replacePlaylistData(
    Account& account, QList<Category>& categories,
    std::span<kit::BatchStream<QList<Channel>>> channelLists, bool keepSeries) {
    return _replacePlaylistData(
        account, categories, channelLists.size(),
        [channelLists](std::size_t i) { return channelLists[i].next(); }, keepSeries);
}

QCoro::Task<bool> IsarService::_replacePlaylistData(Account& account, QList<Category>& categories,
                                                    std::size_t listCount, NextBatch nextBatch,
                                                    bool keepSeries) {
    // Everything below runs in one write transaction. Old rows go, the new categories and channel
    // batches are put, and the account is stored with its new lastUpdated, or nothing changes.
    const AccountWrite writing(*this);
    const QString playlistId = account.playlistId();
    for (Category& category : categories) category.playlistId = playlistId;
    account.lastUpdated = QDateTime::currentDateTime();
    const std::span<Category> newCategories(categories.data(), std::size_t(categories.size()));
    const auto replace = [&account, playlistId, newCategories, listCount,
                          nextBatch = std::move(nextBatch), keepSeries](WriteTxn& txn) {
        // A playlist deleted while its refresh ran stays deleted.
        if (!txn.get<Account>(account.id)) return false;
        // The old rows are only told apart, never built: a whole catalogue
        // of records would cost as much as the new one.
        const std::string owner = playlistId.toStdString();
        std::vector<qint64> oldChannels;
        std::size_t storedChannels = 0;
        txn.forEachRow<Channel>([&](const kit::storage::Row& row) {
            ++storedChannels;
            const StoredChannelKeys keys = storedChannelKeys(row);
            // A series row's address is its bare id (see isSeriesRow).
            const bool seriesRow = keys.url.find('/') == std::string_view::npos;
            if (_matchesPlaylist(keys.playlistId, owner) && !(keepSeries && seriesRow))
                oldChannels.push_back(row.id());
        });
        std::vector<qint64> oldCategories;
        const std::vector<Category> storedCategories = txn.getAll<Category>();
        for (const Category& c : storedCategories) {
            if (_matchesPlaylist(c.playlistId, playlistId) &&
                !(keepSeries && c.type == CategoryType::Series))
                oldCategories.push_back(c.id);
        }
        // When the playlist owns every stored row, the table is cleared instead of deleted from
        // row by row.
        removeRows<Channel>(txn, oldChannels, storedChannels);
        removeRows<Category>(txn, oldCategories, storedCategories.size());
        txn.putAll(newCategories);
        for (std::size_t i = 0; i < listCount; ++i) {
            while (QList<Channel>* channels = nextBatch(i)) {
                for (Channel& channel : *channels) channel.playlistId = playlistId;
                putInBatches(txn,
                             std::span<Channel>(channels->data(), std::size_t(channels->size())),
                             kChannelBatchSize);
            }
        }
        txn.put(account);
        return true;
    };
    const bool stored = co_await _db->writeTxn(replace);
    // A refresh of a deleted playlist stores nothing and leaves the mirror as it is.
    if (stored) _syncPrefsMirror(co_await _readAccounts());
    co_return stored;
}

QCoro::Task<std::optional<QString>> IsarService::_resolvePlaylistId(
    std::optional<QString> playlistId) {
    // A given id is used as-is, even when no playlist has it.
    if (playlistId) co_return playlistId;
    co_return co_await getActivePlaylistId();
}

QCoro::Task<QList<Category>> IsarService::getCategories(CategoryType type,
                                                        std::optional<QString> playlistId) {
    const std::optional<QString> owner = co_await _resolvePlaylistId(std::move(playlistId));
    if (!owner) co_return QList<Category>();
    const auto collect = [type, id = *owner](ReadScope& scope) {
        QList<Category> result;
        // The type is looked up through the index. The owner test runs on the database thread, so
        // other playlists' categories never cross over.
        for (Category& c : scope.findAll<Category>(typeEqualTo(type).filter)) {
            if (_matchesPlaylist(c.playlistId, id)) result.append(std::move(c));
        }
        return result;
    };
    co_return co_await _db->read(collect);
}

QCoro::Task<QList<Channel>> IsarService::getAllChannels(std::optional<QString> playlistId) {
    const std::optional<QString> owner = co_await _resolvePlaylistId(std::move(playlistId));
    if (!owner) co_return QList<Channel>();
    // The owner test runs next to the read so that other playlists' rows
    // never cross over to the UI thread.
    const auto collect = [id = *owner](ReadScope& scope) {
        QList<Channel> result;
        for (Channel& c : scope.getAll<Channel>()) {
            if (_matchesPlaylist(c.playlistId, id)) result.append(std::move(c));
        }
        return result;
    };
    co_return co_await _db->read(collect);
}

QCoro::Task<bool> IsarService::hasChannels(std::optional<QString> playlistId) {
    const std::optional<QString> owner = co_await _resolvePlaylistId(std::move(playlistId));
    if (!owner) co_return false;
    const auto any = [id = *owner](ReadScope& scope) {
        const QString property = QStringLiteral("playlistId");
        // One indexed lookup. Rows without an owner count only when the id is "1", and both null
        // and empty owners are checked.
        if (scope.findFirst<Channel>(Filter::stringEqualTo(property, id))) return true;
        // Rows older than playlist ids belong to the first playlist.
        if (!_matchesPlaylist(std::optional<QString>(), id)) return false;
        return scope.findFirst<Channel>(Filter::isNull(property)).has_value() ||
               scope.findFirst<Channel>(Filter::stringEqualTo(property, QString())).has_value();
    };
    co_return co_await _db->read(any);
}

QCoro::Task<QStringList> IsarService::getFavoriteUrls(std::optional<QString> playlistId) {
    const std::optional<QString> owner = co_await _resolvePlaylistId(std::move(playlistId));
    if (!owner) co_return QStringList();
    // Only the favourites' addresses are built; a refresh reads them first,
    // before a catalogue's worth of rows is in memory anyway.
    const auto collect = [id = owner->toStdString()](ReadScope& scope) {
        QStringList urls;
        QSet<QString> seen;
        scope.forEachRow<Channel>([&](const kit::storage::Row& row) {
            const StoredChannelKeys keys = storedChannelKeys(row);
            if (!keys.isFavorite || !_matchesPlaylist(keys.playlistId, id)) return;
            QString url = QString::fromUtf8(keys.url.data(), qsizetype(keys.url.size()));
            // Duplicates are dropped, keeping the order of first appearance.
            if (seen.contains(url)) return;
            seen.insert(url);
            urls.append(std::move(url));
        });
        return urls;
    };
    co_return co_await _db->read(collect);
}

QCoro::Task<QList<Channel>> IsarService::getChannelsByCategory(QString categoryId,
                                                               std::optional<QString> playlistId) {
    const QString wanted = categoryId.trimmed();
    // Both names mean every channel of the playlist.
    if (wanted == QLatin1String("All") || wanted == QLatin1String("all_001")) {
        QList<Channel> all = co_await getAllChannels(std::move(playlistId));
        co_return all;
    }
    const std::optional<QString> owner = co_await _resolvePlaylistId(std::move(playlistId));
    if (!owner) co_return QList<Channel>();
    // Channels name their group by its trimmed title: the index lists the
    // stored titles, and only the rows of those that trim to it are read.
    const auto collect = [wanted, id = *owner](ReadScope& scope) {
        std::vector<Filter> groups;
        for (const QString& title : scope.distinctStrings<Channel>(QStringLiteral("groupTitle"))) {
            // A wanted "News" matches stored titles "News" and " News ", and each becomes its own
            // exact filter, so no row is matched twice.
            if (title.trimmed() == wanted)
                groups.push_back(Filter::stringEqualTo(QStringLiteral("groupTitle"), title));
        }
        // An empty wanted title also takes rows whose group title is null. Empty stored titles
        // already match through the list above.
        if (wanted.isEmpty()) groups.push_back(Filter::isNull(QStringLiteral("groupTitle")));
        return channelsMatching(
            scope, groups, [&id](const Channel& c) { return _matchesPlaylist(c.playlistId, id); });
    };
    co_return co_await _db->read(collect);
}

QCoro::Task<QList<Channel>> IsarService::getChannelsByUrls(QStringList urls,
                                                           std::optional<QString> playlistId) {
    const std::optional<QString> owner = co_await _resolvePlaylistId(std::move(playlistId));
    if (!owner) co_return QList<Channel>();
    // One index lookup per address.
    const QSet<QString> wanted(urls.begin(), urls.end());
    std::vector<Filter> lookups;
    lookups.reserve(std::size_t(wanted.size()));
    for (const QString& url : wanted)
        lookups.push_back(Filter::stringEqualTo(QStringLiteral("url"), url));
    const auto collect = [lookups = std::move(lookups), id = *owner](ReadScope& scope) {
        return channelsMatching(
            scope, lookups, [&id](const Channel& c) { return _matchesPlaylist(c.playlistId, id); });
    };
    co_return co_await _db->read(collect);
}

// ---- deleting -------------------------------------------------------------

QCoro::Task<std::optional<QString>> IsarService::deletePlaylist(QString playlistId) {
    const AccountWrite writing(*this);
    // Rows go first, then the account row, the per-playlist keys, the mirror and finally the
    // active id.
    co_await clearPlaylistData(playlistId);
    // A non-numeric id has no account row to delete, but its rows and keys are still removed.
    if (const std::optional<qint64> id = parseId(playlistId)) {
        const auto remove = [id = *id](WriteTxn& txn) {
            txn.deleteAll<Account>(std::vector<qint64>{id});
        };
        co_await _db->writeTxn(remove);
    }
    // For example, playlist "3" loses "recents_live_3" and each of the other keys built the same
    // way.
    for (const char* base : kPlaylistKeyBases)
        _preferences->remove(QLatin1String(base) + playlistId);

    // The database itself, not getAllPlaylists: with no playlist left that
    // would restore the one just deleted from the old mirror.
    const QList<Account> remaining = co_await _readAccounts();
    _syncPrefsMirror(remaining);
    if (remaining.isEmpty()) {
        co_await setActivePlaylistId(std::nullopt);
        co_return std::nullopt;
    }
    const std::optional<QString> stored = _preferences->getString(kActivePlaylistIdKey);
    // The active playlist stays when it still exists and was not the one deleted. Otherwise the
    // first remaining playlist by id becomes active.
    if (stored && *stored != playlistId &&
        std::any_of(remaining.begin(), remaining.end(),
                    [&](const Account& a) { return a.playlistId() == *stored; })) {
        co_return stored;
    }
    const QString first = remaining.first().playlistId();
    co_await setActivePlaylistId(first);
    co_return first;
}

QCoro::Task<void> IsarService::logout() {
    const std::optional<QString> active = co_await getActivePlaylistId();
    // With no playlist, even after a restore attempt, every table is cleared, including rows no
    // account owns.
    if (!active) {
        const auto clear = [](WriteTxn& txn) { txn.clearAll(); };
        co_await _db->writeTxn(clear);
        co_return;
    }
    co_await deletePlaylist(*active);
}
