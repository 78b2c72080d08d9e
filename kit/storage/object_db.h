#pragma once

// Typed collections of records over SQLite.
//
// Each collection is one table named after the collection, with the integer
// key column "id" and one column per property, named and ordered as in the
// schema; each index is an SQLite index of the same name. The collection and
// index ids (XXH3 of the name) are kept in the metadata tables:
//   kit_collections(name TEXT PRIMARY KEY, id INTEGER, lastId INTEGER)
//   kit_indexes(collection TEXT, name TEXT, id INTEGER)
// lastId is the highest id ever used in the collection, so an assigned id is
// never handed out again, even after its record was deleted.
//
// Threads: write transactions and the asynchronous reads run one at a time,
// in the order they were started, on one database thread that owns the write
// connection; the caller awaits them. The synchronous reads use a second
// connection on the calling thread and see the last committed transaction
// (WAL mode lets them run while a write is in progress).
//
// Records reach the database through RecordAdapter<T>, which the owner of the
// record type specialises:
//
//   template <> struct kit::storage::RecordAdapter<Channel> {
//       static const CollectionSchema& schema();           // a static instance
//       static qint64 id(const Channel& c) { return c.id; }
//       static void setId(Channel& c, qint64 id) { c.id = id; }
//       static void write(const Channel& c, RowWriter& row) {
//           row.setString(0, c.groupTitle);                 // ordinals of the schema
//           row.setBool(1, c.isFavorite);
//           ...
//       }
//       static Channel read(const Row& row) {               // the id is set afterwards
//           Channel c;
//           c.groupTitle = row.getString(0);
//           c.isFavorite = row.getBool(1).value_or(false);
//           ...
//           return c;
//       }
//   };
//
// write() and read() run on the database thread (and on the caller's thread
// for the synchronous reads): they must only convert the record they are given.

#include <QCoroTask>
#include <QDateTime>
#include <QString>
#include <concepts>
#include <functional>
#include <iterator>
#include <memory>
#include <optional>
#include <ranges>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

#include "kit/storage/record_id.h"

struct sqlite3_stmt;

namespace kit::storage {

// ---- schema ---------------------------------------------------------------

enum class PropertyType {
    String,    // UTF-8 text
    Bool,      // 0 or 1
    Long,      // 64-bit signed integer
    DateTime,  // UTC instant, microseconds since the epoch
};

struct PropertySchema {
    QString name;
    PropertyType type = PropertyType::String;
};

enum class IndexType {
    Hash,   // for equality lookups; SQLite keeps it as an ordered index as well
    Value,  // ordered by value
};

struct IndexPart {
    QString property;
    IndexType type = IndexType::Value;
    // A case-insensitive part folds ASCII letters (SQLite NOCASE).
    bool caseSensitive = true;
};

struct IndexSchema {
    QString name;
    std::vector<IndexPart> parts;
    bool unique = false;
    // With unique: a put that collides with another record on this index
    // replaces that record instead of failing.
    bool replace = false;
};

struct CollectionSchema {
    QString name;
    // In ordinal order: the ordinal of a property is its position here.
    std::vector<PropertySchema> properties;
    std::vector<IndexSchema> indexes;

    // XXH3 of the name, the id recorded in kit_collections.
    qint64 id() const;
    // Ordinal of the named property, -1 when there is none.
    int ordinalOf(QStringView property) const;
};

// XXH3_64bits (seed 0) of the UTF-8 name, taken as a signed integer: the id of
// a collection or an index.
qint64 schemaHash(QStringView name);

// ---- errors ---------------------------------------------------------------

// Every failure of the database: opening, SQL, a record that does not fit
// the schema.
class DatabaseError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// A property ordinal outside the collection's schema.
// what() is "Unknown property with id " followed by the ordinal.
class UnknownPropertyError : public DatabaseError {
public:
    explicit UnknownPropertyError(int ordinal);
    int ordinal() const { return _ordinal; }

private:
    int _ordinal;
};

// ---- rows -----------------------------------------------------------------

// One stored record being read. Getters take the property ordinal; a null
// value reads as absent. An ordinal outside the schema throws
// UnknownPropertyError; a getter of another type than the property's throws
// DatabaseError.
class Row {
public:
    qint64 id() const;
    bool isNull(int ordinal) const;
    std::optional<QString> getString(int ordinal) const;
    // The stored UTF-8 text itself, valid until the cursor moves on.
    std::optional<std::string_view> getUtf8(int ordinal) const;
    std::optional<bool> getBool(int ordinal) const;
    std::optional<qint64> getLong(int ordinal) const;
    // Read back as local time.
    std::optional<QDateTime> getDateTime(int ordinal) const;

private:
    friend class Cursor;
    Row(sqlite3_stmt* statement, const CollectionSchema* schema)
        : _statement(statement), _schema(schema) {}
    int column(int ordinal, PropertyType type) const;

    sqlite3_stmt* _statement;
    const CollectionSchema* _schema;
};

// The values of one record being stored, bound straight into the prepared
// statement. Properties that are not set are stored as null. An absent
// optional is stored as null. Ordinal and type are checked like Row's.
class RowWriter {
public:
    void setNull(int ordinal);
    void setString(int ordinal, QStringView value);
    void setString(int ordinal, const QString& value) { setString(ordinal, QStringView(value)); }
    void setString(int ordinal, const std::optional<QString>& value);
    void setBool(int ordinal, bool value);
    void setLong(int ordinal, qint64 value);
    void setLong(int ordinal, std::optional<qint64> value);
    // Stored as the UTC instant; an invalid or absent time is stored as null.
    void setDateTime(int ordinal, const QDateTime& value);
    void setDateTime(int ordinal, const std::optional<QDateTime>& value);

    // Also avoids int -> bool/qint64 ambiguity at call sites.
    void setLong(int ordinal, int value) { setLong(ordinal, static_cast<qint64>(value)); }

    RowWriter(const RowWriter&) = delete;
    RowWriter& operator=(const RowWriter&) = delete;

private:
    friend class WriteTxn;
    friend class Connection;
    // A statement that receives some properties as parameters too (the
    // delete that makes room for a record on a replacing unique index).
    struct Mirror {
        sqlite3_stmt* statement;
        int idParameter;
        std::vector<std::pair<int, int>> parameters;  // (ordinal, parameter)
    };

    RowWriter(sqlite3_stmt* statement, const CollectionSchema* schema, std::vector<Mirror> mirrors);
    int parameter(int ordinal, PropertyType type) const;
    template <typename Bind>
    void bind(int ordinal, int parameter, Bind bind);
    void start(qint64 id);
    void execute();

    sqlite3_stmt* _statement;
    const CollectionSchema* _schema;
    std::vector<Mirror> _mirrors;
    // One reusable UTF-8 buffer per property: binding a text costs no
    // allocation once the buffers have grown.
    std::vector<std::string> _buffers;
};

// ---- record adapters ------------------------------------------------------

template <typename T>
struct RecordAdapter;  // specialised by the owner of each record type

template <typename T>
concept Record = requires(T& record, const T& constRecord, RowWriter& writer, const Row& row,
                          qint64 id) {
    { RecordAdapter<T>::schema() } -> std::same_as<const CollectionSchema&>;
    { RecordAdapter<T>::id(constRecord) } -> std::convertible_to<qint64>;
    RecordAdapter<T>::setId(record, id);
    RecordAdapter<T>::write(constRecord, writer);
    { RecordAdapter<T>::read(row) } -> std::same_as<T>;
};

// ---- filters --------------------------------------------------------------

// One condition on one property, checked against the schema when used.
// Matches come in ascending id order.
struct Filter {
    enum class Op { Equal, IsNull };

    // Equal text; caseSensitive = false folds ASCII letters.
    static Filter stringEqualTo(QString property, QString value, bool caseSensitive = true);
    static Filter boolEqualTo(QString property, bool value);
    static Filter longEqualTo(QString property, qint64 value);
    static Filter dateTimeEqualTo(QString property, QDateTime value);
    static Filter isNull(QString property);

    QString property;
    Op op = Op::Equal;
    std::variant<std::monostate, QString, bool, qint64, QDateTime> value;
    bool caseSensitive = true;
};

// ---- reading and writing --------------------------------------------------

class Connection;  // one SQLite connection and its prepared statements

// Steps through the rows of one query; the statement is reset when the cursor
// goes away.
class Cursor {
public:
    Cursor(sqlite3_stmt* statement, const CollectionSchema* schema)
        : _statement(statement), _row(statement, schema) {}
    Cursor(const Cursor&) = delete;
    Cursor& operator=(const Cursor&) = delete;
    ~Cursor();

    bool next();
    const Row& row() const { return _row; }

private:
    sqlite3_stmt* _statement;
    Row _row;
};

// Reads on one connection: inside a write transaction (seeing its own
// uncommitted writes), in an asynchronous read job or in a synchronous read.
class ReadScope {
public:
    template <Record T>
    std::optional<T> get(qint64 id) {
        Cursor cursor = selectById(RecordAdapter<T>::schema(), id);
        if (!cursor.next()) return std::nullopt;
        return readRecord<T>(cursor.row());
    }

    // Ascending by id.
    template <Record T>
    std::vector<T> getAll() {
        return collect<T>(selectAll(RecordAdapter<T>::schema()));
    }

    // Calls fn(const Row&) for every stored record, ascending by id, without
    // building the records: for a few properties of many rows.
    template <Record T, typename Fn>
    void forEachRow(Fn fn) {
        Cursor cursor = selectAll(RecordAdapter<T>::schema());
        while (cursor.next()) fn(cursor.row());
    }

    template <Record T>
    std::vector<T> findAll(const Filter& filter) {
        return collect<T>(select(RecordAdapter<T>::schema(), filter, false));
    }

    // The match with the lowest id.
    template <Record T>
    std::optional<T> findFirst(const Filter& filter) {
        Cursor cursor = select(RecordAdapter<T>::schema(), filter, true);
        if (!cursor.next()) return std::nullopt;
        return readRecord<T>(cursor.row());
    }

    // The values of a string property other than null, each once, in
    // ascending binary order. With an index led by the property each value
    // costs one index seek, however many records share it.
    template <Record T>
    std::vector<QString> distinctStrings(const QString& property) {
        return distinctStringValues(RecordAdapter<T>::schema(), property);
    }

    ReadScope(const ReadScope&) = delete;
    ReadScope& operator=(const ReadScope&) = delete;

protected:
    explicit ReadScope(Connection& connection) : _connection(connection) {}
    ~ReadScope() = default;

    Connection& _connection;

private:
    friend class ObjectDb;

    template <Record T>
    static T readRecord(const Row& row) {
        T record = RecordAdapter<T>::read(row);
        RecordAdapter<T>::setId(record, row.id());
        return record;
    }

    template <Record T>
    static std::vector<T> collect(Cursor cursor) {
        std::vector<T> records;
        while (cursor.next()) records.push_back(readRecord<T>(cursor.row()));
        return records;
    }

    Cursor selectById(const CollectionSchema& schema, qint64 id);
    Cursor selectAll(const CollectionSchema& schema);
    Cursor select(const CollectionSchema& schema, const Filter& filter, bool firstOnly);
    std::vector<QString> distinctStringValues(const CollectionSchema& schema,
                                              const QString& property);
};

// The body of one write transaction, run on the database thread. Everything
// done here commits together, or not at all when the body throws.
class WriteTxn : public ReadScope {
public:
    // Stores the record: an unassigned id (kAutoIncrement) gets the next id,
    // written back into the record; an assigned id replaces the stored record.
    template <Record T>
    void put(T& record) {
        PutTarget target = putTarget(RecordAdapter<T>::schema());
        putWith(target, record);
    }

    // put() of every record of a range (vector, span, QList, ...), with one
    // prepared statement; ids are written back into the caller's records.
    template <std::ranges::range R>
    requires Record<std::ranges::range_value_t<R>>
    void putAll(R&& records) {
        using T = std::ranges::range_value_t<R>;
        PutTarget target = putTarget(RecordAdapter<T>::schema());
        for (T& record : records) putWith(target, record);
    }

    // Deletes the records with these ids; returns how many existed.
    template <Record T, std::ranges::range R>
    int deleteAll(const R& ids) {
        std::vector<qint64> list(std::ranges::begin(ids), std::ranges::end(ids));
        return deleteIds(RecordAdapter<T>::schema(), list);
    }

    // Deletes every record of the collection. Ids stay used.
    template <Record T>
    void clear() {
        clearCollection(RecordAdapter<T>::schema());
    }

    // Empties every collection of the database.
    void clearAll();

private:
    friend class ObjectDb;
    explicit WriteTxn(Connection& connection) : ReadScope(connection) {}

    struct PutTarget {
        int collection;
        RowWriter* writer;
    };

    template <Record T>
    void putWith(PutTarget target, T& record) {
        const qint64 id = startPut(target, RecordAdapter<T>::id(record));
        RecordAdapter<T>::write(std::as_const(record), *target.writer);
        target.writer->execute();
        RecordAdapter<T>::setId(record, id);
    }

    PutTarget putTarget(const CollectionSchema& schema);
    // Assigns the id when it is unassigned, binds it and returns it.
    qint64 startPut(PutTarget target, qint64 id);
    int deleteIds(const CollectionSchema& schema, std::span<const qint64> ids);
    void clearCollection(const CollectionSchema& schema);
};

// ---- the database ---------------------------------------------------------

class ObjectDb {
public:
    // Opens (creating when missing) the database file at path with these
    // collections: creates missing tables and indexes, records the schema ids
    // and switches to WAL. A file that is not an SQLite database fails with a
    // DatabaseError and is left as it was.
    static QCoro::Task<std::unique_ptr<ObjectDb>> open(QString path,
                                                       std::vector<CollectionSchema> schemas);

    // Finishes the work already started, then closes both connections.
    ~ObjectDb();
    ObjectDb(const ObjectDb&) = delete;
    ObjectDb& operator=(const ObjectDb&) = delete;

    const QString& path() const;
    const std::vector<CollectionSchema>& schemas() const;

    // Runs body(WriteTxn&) on the database thread inside one write
    // transaction, after every transaction started before it, and gives its
    // result. Whatever the body captures by reference must outlive the await.
    template <typename Fn>
    auto writeTxn(Fn body) -> QCoro::Task<std::invoke_result_t<Fn&, WriteTxn&>> {
        using R = std::invoke_result_t<Fn&, WriteTxn&>;
        auto shared = std::make_shared<Fn>(std::move(body));
        if constexpr (std::is_void_v<R>) {
            auto job = runJob(
                true, [shared](ReadScope& scope) { (*shared)(static_cast<WriteTxn&>(scope)); });
            co_await std::move(job);
        } else {
            auto result = std::make_shared<std::optional<R>>();
            auto job = runJob(true, [shared, result](ReadScope& scope) {
                result->emplace((*shared)(static_cast<WriteTxn&>(scope)));
            });
            co_await std::move(job);
            co_return std::move(**result);
        }
    }

    // Runs fn(ReadScope&) on the database thread, in order with the write
    // transactions, and gives its result.
    template <typename Fn>
    auto read(Fn fn) -> QCoro::Task<std::invoke_result_t<Fn&, ReadScope&>> {
        using R = std::invoke_result_t<Fn&, ReadScope&>;
        auto shared = std::make_shared<Fn>(std::move(fn));
        if constexpr (std::is_void_v<R>) {
            auto job = runJob(false, [shared](ReadScope& scope) { (*shared)(scope); });
            co_await std::move(job);
        } else {
            auto result = std::make_shared<std::optional<R>>();
            auto job = runJob(
                false, [shared, result](ReadScope& scope) { result->emplace((*shared)(scope)); });
            co_await std::move(job);
            co_return std::move(**result);
        }
    }

    // Asynchronous reads on the database thread.
    template <Record T>
    QCoro::Task<std::optional<T>> get(qint64 id) {
        return read([id](ReadScope& scope) { return scope.get<T>(id); });
    }
    template <Record T>
    QCoro::Task<std::vector<T>> getAll() {
        return read([](ReadScope& scope) { return scope.getAll<T>(); });
    }
    template <Record T>
    QCoro::Task<std::vector<T>> findAll(Filter filter) {
        return read(
            [filter = std::move(filter)](ReadScope& scope) { return scope.findAll<T>(filter); });
    }
    template <Record T>
    QCoro::Task<std::optional<T>> findFirst(Filter filter) {
        return read(
            [filter = std::move(filter)](ReadScope& scope) { return scope.findFirst<T>(filter); });
    }

    // Synchronous reads on the read connection, for callers that cannot wait.
    template <Record T>
    std::optional<T> getSync(qint64 id) {
        std::optional<T> result;
        readSync([&](ReadScope& scope) { result = scope.get<T>(id); });
        return result;
    }
    template <Record T>
    std::optional<T> findFirstSync(const Filter& filter) {
        std::optional<T> result;
        readSync([&](ReadScope& scope) { result = scope.findFirst<T>(filter); });
        return result;
    }

private:
    struct Engine;
    explicit ObjectDb(std::unique_ptr<Engine> engine);

    // Queues job on the database thread (inside BEGIN IMMEDIATE ... COMMIT
    // when write is set) and completes when it has run; its exception is
    // rethrown here.
    QCoro::Task<void> runJob(bool write, std::function<void(ReadScope&)> job);
    void readSync(const std::function<void(ReadScope&)>& fn);

    std::unique_ptr<Engine> _engine;
};

}  // namespace kit::storage
