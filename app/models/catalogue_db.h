#pragma once

// The stored form of the catalogue records: the three collections of the
// database, their record adapters, typed accessors and the query filters.

#include <optional>
#include <string_view>
#include <vector>

#include "app/models/account.h"
#include "app/models/category.h"
#include "app/models/channel.h"
#include "kit/storage/object_db.h"

// Schemas of the stored collections, in the order the database opens them.
const kit::storage::CollectionSchema& channelSchema();
const kit::storage::CollectionSchema& categorySchema();
const kit::storage::CollectionSchema& accountSchema();
std::vector<kit::storage::CollectionSchema> catalogueSchemas();

template <>
struct kit::storage::RecordAdapter<Channel> {
    static const CollectionSchema& schema() { return channelSchema(); }
    static qint64 id(const Channel& c) { return c.id; }
    static void setId(Channel& c, qint64 id) { c.id = id; }
    static void write(const Channel& c, RowWriter& row);
    static Channel read(const Row& row);
};

template <>
struct kit::storage::RecordAdapter<Category> {
    static const CollectionSchema& schema() { return categorySchema(); }
    static qint64 id(const Category& c) { return c.id; }
    static void setId(Category& c, qint64 id) { c.id = id; }
    static void write(const Category& c, RowWriter& row);
    static Category read(const Row& row);
};

// The password is written in its protected form and read back through the
// same conversion as Account::fromJson (a plain one from older data is taken
// unchanged); a failure throws kit::security::ProtectionError.
template <>
struct kit::storage::RecordAdapter<Account> {
    static const CollectionSchema& schema() { return accountSchema(); }
    static qint64 id(const Account& a) { return a.id; }
    static void setId(Account& a, qint64 id) { a.id = id; }
    static void write(const Account& a, RowWriter& row);
    static Account read(const Row& row);
};

// What the catalogue's bulk operations read of a stored channel row without
// building the record: UTF-8 views valid until the cursor moves on.
struct StoredChannelKeys {
    std::optional<std::string_view> playlistId;
    std::string_view url;
    bool isFavorite = false;
};
StoredChannelKeys storedChannelKeys(const kit::storage::Row& row);

// A filter that only queries on T's collection accept.
template <typename T>
struct RecordFilter {
    kit::storage::Filter filter;
};

// Categories of one content kind (0 live, 1 movies, 2 series).
RecordFilter<Category> typeEqualTo(CategoryType type);
// Channels with exactly this address (case-sensitive).
RecordFilter<Channel> urlEqualTo(const QString& url);

// Reads of one collection of an open database. Writes go through
// ObjectDb::writeTxn.
template <kit::storage::Record T>
class CollectionAccess {
public:
    explicit CollectionAccess(kit::storage::ObjectDb& db) : _db(&db) {}

    QCoro::Task<std::optional<T>> get(qint64 id) const { return _db->get<T>(id); }
    QCoro::Task<std::vector<T>> getAll() const { return _db->getAll<T>(); }
    QCoro::Task<std::vector<T>> findAll(RecordFilter<T> f) const {
        return _db->findAll<T>(std::move(f.filter));
    }
    QCoro::Task<std::optional<T>> findFirst(RecordFilter<T> f) const {
        return _db->findFirst<T>(std::move(f.filter));
    }
    std::optional<T> getSync(qint64 id) const { return _db->getSync<T>(id); }
    std::optional<T> findFirstSync(const RecordFilter<T>& f) const {
        return _db->findFirstSync<T>(f.filter);
    }

private:
    kit::storage::ObjectDb* _db;
};

inline CollectionAccess<Account> accounts(kit::storage::ObjectDb& db) {
    return CollectionAccess<Account>(db);
}
inline CollectionAccess<Category> categorys(kit::storage::ObjectDb& db) {
    return CollectionAccess<Category>(db);
}
inline CollectionAccess<Channel> channels(kit::storage::ObjectDb& db) {
    return CollectionAccess<Channel>(db);
}
