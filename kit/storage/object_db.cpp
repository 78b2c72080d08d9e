/*
 * Keeps typed records of schema-described collections in a SQLite database, with one table per
 * collection holding an integer "id" key and one column per property. ObjectDb::open checks the
 * schemas, starts a DbThread, opens the write connection on that thread, and then opens a second,
 * query-only connection for readSync. runJob posts each job to the thread; write jobs run inside
 * an immediate transaction that loads and saves the per-collection id counters kept in
 * kit_collections. Connection caches prepared statements per collection, Row and Cursor read
 * columns by property ordinal, and RowWriter binds one record to an upsert plus the deletes that
 * enforce replacing unique indexes.
 */
#include "kit/storage/object_db.h"

#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Statement.h>
#include <fcntl.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>
#include <xxhash.h>

#include <QCoroFuture>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFuture>
#include <QPromise>
#include <QStringEncoder>
#include <QThread>
#include <bit>
#include <condition_variable>
#include <deque>
#include <limits>
#include <map>
#include <mutex>

#include "kit/log/log.h"
#include "kit/storage/private_files.h"

namespace kit::storage {

namespace {

// Log category for warnings about file modes and failed log checkpoints; neither of these stops
// the database from working.
const Log dbLog("database");

// The most the write-ahead log may keep after a transaction, in bytes.
constexpr qint64 kLogLimit = 2 * 1024 * 1024;

// Names a property type for error messages; "?" covers any value outside the four listed cases.
const char* typeName(PropertyType type) {
    switch (type) {
        case PropertyType::String:
            return "string";
        case PropertyType::Bool:
            return "bool";
        case PropertyType::Long:
            return "long";
        case PropertyType::DateTime:
            return "dateTime";
    }
    return "?";
}

// Every error path in this file ends here, throwing DatabaseError with the message converted to a
// UTF-8 std::string; callers rely on it never returning.
[[noreturn]] void fail(const QString& message) {
    throw DatabaseError(message.toStdString());
}

// Appends SQLite's most recent error text for db to the description, giving messages such as
// "Cannot read records: <sqlite message>".
[[noreturn]] void failSql(sqlite3* db, const QString& what) {
    fail(QStringLiteral("%1: %2").arg(what, QString::fromUtf8(sqlite3_errmsg(db))));
}

// Makes any name usable as a SQL identifier by doubling inner double quotes and wrapping the
// result, so my"col becomes "my""col". Every table, column and index name in the generated SQL
// passes through here.
QByteArray quoted(const QString& identifier) {
    QByteArray utf8 = identifier.toUtf8();
    utf8.replace('"', "\"\"");
    return '"' + utf8 + '"';
}

// Floor division, so instants before the epoch round towards the past.
qint64 microsToMillis(qint64 micros) {
    // Example: -1500 µs divides to -1 with remainder -500, so the result drops to -2 ms, while
    // 1500 µs gives 1 ms.
    qint64 millis = micros / 1000;
    if (micros % 1000 < 0) --millis;
    return millis;
}

// A prepared statement owned by its connection.
class Statement {
public:
    Statement() = default;
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;
    // sqlite3_finalize treats a null pointer as a no-op, so a slot that was never prepared is
    // destroyed without effect.
    ~Statement() { sqlite3_finalize(_statement); }

    // Prepares sql only on the first call and afterwards returns that same statement whatever sql
    // is passed, so each slot must always serve one query. PERSISTENT tells SQLite the statement
    // will be reused many times. A failed prepare throws and leaves the slot empty, so the next
    // call tries again.
    sqlite3_stmt* get(sqlite3* db, const QByteArray& sql) {
        if (!_statement) {
            if (sqlite3_prepare_v3(db, sql.constData(), int(sql.size()), SQLITE_PREPARE_PERSISTENT,
                                   &_statement, nullptr) != SQLITE_OK) {
                failSql(db, QStringLiteral("Cannot prepare %1").arg(QString::fromUtf8(sql)));
            }
        }
        return _statement;
    }

private:
    sqlite3_stmt* _statement = nullptr;
};

// Runs queued jobs one after another, in order.
class DbThread : public QThread {
public:
    DbThread() { setObjectName(QStringLiteral("object-db")); }
    // Stopping in the destructor drains the queue first, so a job posted before destruction still
    // runs while the object is alive.
    ~DbThread() override { stop(); }

    // Any thread may post. The job goes to the back of the queue and the single worker is woken. A
    // null job is the stop signal.
    void post(std::function<void()> job) {
        {
            std::lock_guard lock(_mutex);
            _jobs.push_back(std::move(job));
        }
        _wake.notify_one();
    }

    // Lets every queued job run, then ends the thread.
    void stop() {
        // There is nothing to stop when the thread is not running. Otherwise the null job queues
        // behind every earlier job, and wait() returns once the worker reaches it.
        if (!isRunning()) return;
        post(nullptr);
        wait();
    }

protected:
    // Takes each job under the lock but runs it outside the lock, so posting never waits for a
    // running job; the predicate guards against spurious wake-ups.
    void run() override {
        for (;;) {
            std::function<void()> job;
            {
                std::unique_lock lock(_mutex);
                _wake.wait(lock, [this] { return !_jobs.empty(); });
                job = std::move(_jobs.front());
                _jobs.pop_front();
            }
            // The null job from stop() ends the loop, and anything queued after it is left unrun.
            if (!job) return;
            job();
        }
    }

private:
    std::mutex _mutex;
    std::condition_variable _wake;
    // FIFO queue guarded by _mutex; _wake is notified after each push.
    std::deque<std::function<void()>> _jobs;
};

// Runs job on the thread and completes, on the awaiting thread's event loop,
// once it has run; its exception is rethrown to the awaiter.
QCoro::Task<void> runOn(DbThread& thread, std::function<void()> job) {
    // The promise and the error slot are shared between this coroutine frame and the posted
    // lambda, which runs on the worker. start() puts the future in the running state before the
    // job can finish it.
    auto promise = std::make_shared<QPromise<void>>();
    auto error = std::make_shared<std::exception_ptr>();
    QFuture<void> done = promise->future();
    promise->start();
    thread.post([job = std::move(job), promise, error] {
        try {
            job();
        } catch (...) {
            *error = std::current_exception();
        }
        promise->finish();
    });
    // Resumes after the worker calls finish(). The error slot is read only after that point, and
    // the worker fills it before calling finish().
    co_await done;
    if (*error) std::rethrow_exception(*error);
}

// Rejects bad schemas before any file or thread is touched. It rejects an unnamed collection and a
// property called id in any letter case, because the key column already has that name. It also
// rejects an index without parts and an index part that names no property of its collection.
void validate(const std::vector<CollectionSchema>& schemas) {
    for (const CollectionSchema& schema : schemas) {
        if (schema.name.isEmpty()) fail(QStringLiteral("A collection has no name"));
        for (const PropertySchema& property : schema.properties) {
            if (property.name.compare(QLatin1String("id"), Qt::CaseInsensitive) == 0) {
                fail(QStringLiteral("Collection %1: \"id\" is the key, not a property")
                         .arg(schema.name));
            }
        }
        for (const IndexSchema& index : schema.indexes) {
            if (index.parts.empty()) {
                fail(QStringLiteral("Index %1 of %2 has no parts").arg(index.name, schema.name));
            }
            for (const IndexPart& part : index.parts) {
                if (schema.ordinalOf(part.property) < 0) {
                    fail(QStringLiteral("Index %1 of %2 names unknown property %3")
                             .arg(index.name, schema.name, part.property));
                }
            }
        }
    }
}

}  // namespace

// ---- schema ---------------------------------------------------------------

qint64 schemaHash(QStringView name) {
    // Hashes the UTF-8 bytes with 64-bit XXH3 and reinterprets the bits as signed. A hash with the
    // top bit set therefore becomes negative and fits SQLite's signed INTEGER column unchanged.
    const QByteArray utf8 = name.toUtf8();
    return std::bit_cast<qint64>(
        static_cast<quint64>(XXH3_64bits(utf8.constData(), size_t(utf8.size()))));
}

// The id depends on the name alone, so equal names give equal ids and renaming a collection
// changes its id.
qint64 CollectionSchema::id() const {
    return schemaHash(name);
}

// Linear search with exact, case-sensitive name comparison; -1 means there is no such property,
// and callers turn that into an error.
int CollectionSchema::ordinalOf(QStringView property) const {
    for (size_t i = 0; i < properties.size(); ++i) {
        if (properties[i].name == property) return int(i);
    }
    return -1;
}

// Keeps the offending ordinal so a caller can tell which property was unknown.
UnknownPropertyError::UnknownPropertyError(int ordinal)
    : DatabaseError("Unknown property with id " + std::to_string(ordinal)), _ordinal(ordinal) {}

// ---- filters --------------------------------------------------------------

Filter Filter::stringEqualTo(QString property, QString value, bool caseSensitive) {
    // The variant alternative holding the value decides the type that select checks against the
    // property. caseSensitive matters only for strings, where false adds COLLATE NOCASE.
    Filter filter;
    filter.property = std::move(property);
    filter.value = std::move(value);
    filter.caseSensitive = caseSensitive;
    return filter;
}

Filter Filter::boolEqualTo(QString property, bool value) {
    Filter filter;
    filter.property = std::move(property);
    filter.value = value;
    return filter;
}

Filter Filter::longEqualTo(QString property, qint64 value) {
    Filter filter;
    filter.property = std::move(property);
    filter.value = value;
    return filter;
}

Filter Filter::dateTimeEqualTo(QString property, QDateTime value) {
    Filter filter;
    filter.property = std::move(property);
    filter.value = std::move(value);
    return filter;
}

// Matches records whose property is NULL. No value is set, and select binds nothing for this
// operator.
Filter Filter::isNull(QString property) {
    Filter filter;
    filter.property = std::move(property);
    filter.op = Op::IsNull;
    return filter;
}

// ---- rows -----------------------------------------------------------------

namespace {

// Shared range and type check for Row and RowWriter. An out-of-range ordinal throws
// UnknownPropertyError, a type mismatch throws DatabaseError naming both types, and a valid
// ordinal is returned unchanged.
int checkedOrdinal(const CollectionSchema& schema, int ordinal, PropertyType type) {
    if (ordinal < 0 || size_t(ordinal) >= schema.properties.size())
        throw UnknownPropertyError(ordinal);
    const PropertySchema& property = schema.properties[size_t(ordinal)];
    if (property.type != type) {
        fail(QStringLiteral("Property %1 of %2 is a %3, not a %4")
                 .arg(property.name, schema.name, QLatin1String(typeName(property.type)),
                      QLatin1String(typeName(type))));
    }
    return ordinal;
}

}  // namespace

// Every select lists "id" first, so property ordinal 2 is result column 3.
int Row::column(int ordinal, PropertyType type) const {
    return checkedOrdinal(*_schema, ordinal, type) + 1;
}

// Column 0 is the id in every query that produces rows for a Row.
qint64 Row::id() const {
    return sqlite3_column_int64(_statement, 0);
}

// Checks only the range, not the type, so it works for a property of any type.
bool Row::isNull(int ordinal) const {
    if (ordinal < 0 || size_t(ordinal) >= _schema->properties.size())
        throw UnknownPropertyError(ordinal);
    return sqlite3_column_type(_statement, ordinal + 1) == SQLITE_NULL;
}

// Checks for NULL before reading text, because a NULL column yields no text pointer. The byte
// count gives the length, so embedded NUL characters survive.
std::optional<QString> Row::getString(int ordinal) const {
    const int c = column(ordinal, PropertyType::String);
    if (sqlite3_column_type(_statement, c) == SQLITE_NULL) return std::nullopt;
    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(_statement, c));
    return QString::fromUtf8(text, sqlite3_column_bytes(_statement, c));
}

// The view points into SQLite's own buffer and is valid only until the cursor steps or resets;
// copy it to keep the value.
std::optional<std::string_view> Row::getUtf8(int ordinal) const {
    const int c = column(ordinal, PropertyType::String);
    if (sqlite3_column_type(_statement, c) == SQLITE_NULL) return std::nullopt;
    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(_statement, c));
    return std::string_view(text, size_t(sqlite3_column_bytes(_statement, c)));
}

// Bools are stored as integers, and any non-zero value reads as true.
std::optional<bool> Row::getBool(int ordinal) const {
    const int c = column(ordinal, PropertyType::Bool);
    if (sqlite3_column_type(_statement, c) == SQLITE_NULL) return std::nullopt;
    return sqlite3_column_int64(_statement, c) != 0;
}

std::optional<qint64> Row::getLong(int ordinal) const {
    const int c = column(ordinal, PropertyType::Long);
    if (sqlite3_column_type(_statement, c) == SQLITE_NULL) return std::nullopt;
    return sqlite3_column_int64(_statement, c);
}

// Times are stored as microseconds since the epoch and floored to milliseconds on reading, so 1999
// µs reads as 1 ms and -1 µs reads as -1 ms.
std::optional<QDateTime> Row::getDateTime(int ordinal) const {
    const int c = column(ordinal, PropertyType::DateTime);
    if (sqlite3_column_type(_statement, c) == SQLITE_NULL) return std::nullopt;
    return QDateTime::fromMSecsSinceEpoch(microsToMillis(sqlite3_column_int64(_statement, c)));
}

// There is one string buffer per property, indexed by ordinal. It keeps bound text alive between
// binding and execute.
RowWriter::RowWriter(sqlite3_stmt* statement, const CollectionSchema* schema,
                     std::vector<Mirror> mirrors)
    : _statement(statement),
      _schema(schema),
      _mirrors(std::move(mirrors)),
      _buffers(schema->properties.size()) {}

int RowWriter::parameter(int ordinal, PropertyType type) const {
    // Parameter 1 is the id; the properties follow in ordinal order.
    return checkedOrdinal(*_schema, ordinal, type) + 2;
}

// Binds the value to the upsert, and also to each replacing-unique-index delete whose parts
// include this ordinal. Example: an index on (email, name) gives the mirror pairs [(ordinal of
// email, 1), (ordinal of name, 2)], so setting email also binds ?1 of that delete.
template <typename Bind>
void RowWriter::bind(int ordinal, int parameter, Bind bind) {
    bind(_statement, parameter);
    for (const Mirror& mirror : _mirrors) {
        for (const auto& [mirroredOrdinal, index] : mirror.parameters) {
            if (mirroredOrdinal == ordinal) bind(mirror.statement, index);
        }
    }
}

// Only the range is checked, so any property may be set to null; the parameter is ordinal + 2, as
// in parameter().
void RowWriter::setNull(int ordinal) {
    if (ordinal < 0 || size_t(ordinal) >= _schema->properties.size())
        throw UnknownPropertyError(ordinal);
    bind(ordinal, ordinal + 2, [](sqlite3_stmt* s, int p) { sqlite3_bind_null(s, p); });
}

void RowWriter::setString(int ordinal, QStringView value) {
    const int p = parameter(ordinal, PropertyType::String);
    std::string& buffer = _buffers[size_t(ordinal)];
    // Encodes straight into the reused buffer. requiredSpace is an upper bound for value.size()
    // UTF-16 units, and the buffer only ever grows. The bytes written are measured from the
    // returned end pointer, so an empty string binds length 0.
    QStringEncoder encoder(QStringEncoder::Utf8, QStringEncoder::Flag::Stateless);
    const size_t room = size_t(encoder.requiredSpace(value.size()));
    if (buffer.size() < room) buffer.resize(room);
    const char* end = encoder.appendToBuffer(buffer.data(), value);
    const int length = int(end - buffer.data());
    // The buffer stays untouched until the row has been executed.
    bind(ordinal, p, [&](sqlite3_stmt* s, int index) {
        sqlite3_bind_text(s, index, buffer.data(), length, SQLITE_STATIC);
    });
}

// Calling parameter() first type-checks the ordinal before setNull, which checks only the range,
// so a null sent to a non-string property still throws.
void RowWriter::setString(int ordinal, const std::optional<QString>& value) {
    if (value) {
        setString(ordinal, QStringView(*value));
    } else {
        parameter(ordinal, PropertyType::String);
        setNull(ordinal);
    }
}

// Stored as integer 1 or 0.
void RowWriter::setBool(int ordinal, bool value) {
    bind(ordinal, parameter(ordinal, PropertyType::Bool),
         [value](sqlite3_stmt* s, int p) { sqlite3_bind_int(s, p, value ? 1 : 0); });
}

void RowWriter::setLong(int ordinal, qint64 value) {
    bind(ordinal, parameter(ordinal, PropertyType::Long),
         [value](sqlite3_stmt* s, int p) { sqlite3_bind_int64(s, p, value); });
}

// As with strings, parameter() enforces the Long type before a null is bound.
void RowWriter::setLong(int ordinal, std::optional<qint64> value) {
    if (value) {
        setLong(ordinal, *value);
    } else {
        parameter(ordinal, PropertyType::Long);
        setNull(ordinal);
    }
}

// An invalid QDateTime stores NULL after the type check. A valid one stores milliseconds times
// 1000, so stored values are always whole milliseconds in microsecond units.
void RowWriter::setDateTime(int ordinal, const QDateTime& value) {
    if (!value.isValid()) {
        parameter(ordinal, PropertyType::DateTime);
        setNull(ordinal);
        return;
    }
    const qint64 micros = value.toMSecsSinceEpoch() * 1000;
    bind(ordinal, parameter(ordinal, PropertyType::DateTime),
         [micros](sqlite3_stmt* s, int p) { sqlite3_bind_int64(s, p, micros); });
}

// A missing value becomes an invalid QDateTime, which the overload above stores as NULL.
void RowWriter::setDateTime(int ordinal, const std::optional<QDateTime>& value) {
    setDateTime(ordinal, value.value_or(QDateTime()));
}

// Must come first for each record. Clearing the bindings sets every parameter to NULL, so
// properties the caller leaves unset are stored as NULL, overwriting older values on update. The
// same id then goes to the upsert and to each delete's idParameter.
void RowWriter::start(qint64 id) {
    sqlite3_clear_bindings(_statement);
    sqlite3_bind_int64(_statement, 1, id);
    for (const Mirror& mirror : _mirrors) {
        sqlite3_clear_bindings(mirror.statement);
        sqlite3_bind_int64(mirror.statement, mirror.idParameter, id);
    }
}

// Runs the replacing-index deletes before the upsert, so any other record holding the same unique
// values is gone before the insert could collide with it. Each statement is reset even when it
// fails, which keeps it reusable, and any result other than DONE throws.
void RowWriter::execute() {
    const auto step = [](sqlite3_stmt* s) {
        const int rc = sqlite3_step(s);
        sqlite3_reset(s);
        if (rc != SQLITE_DONE) failSql(sqlite3_db_handle(s), QStringLiteral("Cannot store record"));
    };
    for (const Mirror& mirror : _mirrors) step(mirror.statement);
    step(_statement);
}

// ---- connections ----------------------------------------------------------

// One SQLite connection with its prepared statements. The write connection
// lives on the database thread; the read connection serves the synchronous
// reads under a mutex.
class Connection {
public:
    // Per-collection state of one connection: quoted names, statements prepared on first use, and
    // the id counter for the current write transaction. filters caches statements keyed by query
    // shape.
    struct Collection {
        const CollectionSchema* schema;
        QByteArray table;
        QByteArray columns;  // "id", then the properties in ordinal order
        Statement selectById;
        Statement selectAll;
        Statement deleteById;
        Statement put;
        std::vector<std::unique_ptr<Statement>> replaceDeletes;
        std::unique_ptr<RowWriter> writer;
        std::map<QString, Statement> filters;
        // lastId and lastIdChanged hold meaning only inside a write transaction, between
        // loadLastIds and saveLastIds.
        qint64 lastId = 0;
        bool lastIdChanged = false;
    };

    // Stores pointers into schemas, so that vector must outlive the connection and must not be
    // resized. Example: properties title and done give the columns "id", "title", "done".
    Connection(const QString& path, int flags, const std::vector<CollectionSchema>& schemas)
        : _database(openDatabase(path, flags)) {
        for (const CollectionSchema& schema : schemas) {
            auto collection = std::make_unique<Collection>();
            collection->schema = &schema;
            collection->table = quoted(schema.name);
            collection->columns = quoted(QStringLiteral("id"));
            for (const PropertySchema& property : schema.properties) {
                collection->columns += ", " + quoted(property.name);
            }
            _collections.push_back(std::move(collection));
        }
    }

    ~Connection() {
        // Statements first: a connection closes only once they are finalised.
        _collections.clear();
        _loadLastIds.reset();
        _saveLastId.reset();
    }

    sqlite3* handle() const { return _database.getHandle(); }

    // Runs SQL that returns no rows. The error text comes from sqlite3_exec's message when one is
    // given, otherwise from the connection's last error, and the message is freed before throwing.
    void exec(const QByteArray& sql) {
        char* message = nullptr;
        if (sqlite3_exec(handle(), sql.constData(), nullptr, nullptr, &message) != SQLITE_OK) {
            const QString text = QString::fromUtf8(message ? message : sqlite3_errmsg(handle()));
            sqlite3_free(message);
            fail(QStringLiteral("%1: %2").arg(QString::fromUtf8(sql), text));
        }
    }

    // Matches first by schema object identity. Failing that, a schema with the same name is
    // accepted only if its property names and types match in order, so an ordinal always means the
    // same column. Indexes are not compared.
    Collection& collection(const CollectionSchema& schema) {
        for (auto& collection : _collections) {
            if (collection->schema == &schema) return *collection;
        }
        for (auto& collection : _collections) {
            if (collection->schema->name != schema.name) continue;
            if (!sameProperties(*collection->schema, schema)) {
                fail(QStringLiteral(
                         "Collection %1 does not match the schema the database was opened with")
                         .arg(schema.name));
            }
            return *collection;
        }
        fail(QStringLiteral("Collection %1 is not part of this database").arg(schema.name));
    }

    // PutTarget stores this position, so startPut finds the collection without searching by name.
    Collection& collection(int index) { return *_collections[size_t(index)]; }
    int indexOf(const Collection& wanted) const {
        for (size_t i = 0; i < _collections.size(); ++i) {
            if (_collections[i].get() == &wanted) return int(i);
        }
        return -1;
    }
    const std::vector<std::unique_ptr<Collection>>& collections() const { return _collections; }

    sqlite3_stmt* prepared(Statement& slot, const QByteArray& sql) {
        return slot.get(handle(), sql);
    }

    // Built once per collection and then reused. For properties title and done the upsert is
    // INSERT INTO t ("id", "title", "done") VALUES (?1, ?2, ?3) ON CONFLICT("id") DO UPDATE SET
    // "title" = excluded."title", "done" = excluded."done". With no properties DO NOTHING is used,
    // because UPDATE SET needs at least one column.
    RowWriter& writer(Collection& c) {
        if (c.writer) return *c.writer;
        const CollectionSchema& schema = *c.schema;
        QByteArray sql = "INSERT INTO " + c.table + " (" + c.columns + ") VALUES (?1";
        for (size_t i = 0; i < schema.properties.size(); ++i)
            sql += ", ?" + QByteArray::number(qint64(i) + 2);
        sql += ") ON CONFLICT(\"id\") DO ";
        if (schema.properties.empty()) {
            sql += "NOTHING";
        } else {
            sql += "UPDATE SET ";
            for (size_t i = 0; i < schema.properties.size(); ++i) {
                const QByteArray column = quoted(schema.properties[i].name);
                if (i > 0) sql += ", ";
                sql += column + " = excluded." + column;
            }
        }
        sqlite3_stmt* put = prepared(c.put, sql);

        // A replacing unique index: first delete the other record that holds
        // the same values, so the insert takes its place.
        std::vector<RowWriter::Mirror> mirrors;
        for (const IndexSchema& index : schema.indexes) {
            if (!index.unique || !index.replace) continue;
            QByteArray where;
            // Delete parameters are numbered 1 to the number of parts, with the id after them. For
            // parts a and b, with b not case-sensitive, this gives DELETE FROM t WHERE "a" = ?1
            // AND "b" = ?2 COLLATE NOCASE AND "id" <> ?3, so the record being written is never
            // deleted.
            RowWriter::Mirror mirror{nullptr, int(index.parts.size()) + 1, {}};
            for (size_t i = 0; i < index.parts.size(); ++i) {
                const IndexPart& part = index.parts[i];
                if (i > 0) where += " AND ";
                where += quoted(part.property) + " = ?" + QByteArray::number(qint64(i) + 1);
                if (!part.caseSensitive) where += " COLLATE NOCASE";
                mirror.parameters.emplace_back(schema.ordinalOf(part.property), int(i) + 1);
            }
            where += " AND \"id\" <> ?" + QByteArray::number(mirror.idParameter);
            // Statement can be neither copied nor moved, so the vector holds owning pointers.
            auto& slot = c.replaceDeletes.emplace_back(std::make_unique<Statement>());
            mirror.statement = prepared(*slot, "DELETE FROM " + c.table + " WHERE " + where);
            mirrors.push_back(std::move(mirror));
        }
        c.writer.reset(new RowWriter(put, &schema, std::move(mirrors)));
        return *c.writer;
    }

    // The highest ids ever used, read at the start of each write transaction
    // (the write lock is held, so nobody else changes them meanwhile).
    void loadLastIds() {
        // Collections with no row in kit_collections start at 0. The flags are cleared so that
        // only counters moved in this transaction are written back.
        sqlite3_stmt* s =
            prepared(*_loadLastIds, "SELECT \"name\", \"lastId\" FROM kit_collections");
        std::map<QString, qint64> stored;
        int rc;
        while ((rc = sqlite3_step(s)) == SQLITE_ROW) {
            const auto* name = reinterpret_cast<const char*>(sqlite3_column_text(s, 0));
            stored[QString::fromUtf8(name, sqlite3_column_bytes(s, 0))] =
                sqlite3_column_int64(s, 1);
        }
        sqlite3_reset(s);
        // The reset runs before the error check, so the statement stays reusable even after a
        // failed read.
        if (rc != SQLITE_DONE) failSql(handle(), QStringLiteral("Cannot read the id counters"));
        for (auto& c : _collections) {
            const auto it = stored.find(c->schema->name);
            c->lastId = it == stored.end() ? 0 : it->second;
            c->lastIdChanged = false;
        }
    }

    // Writes back only the counters that startPut raised. The name is bound without copying; its
    // bytes stay alive until the reset that follows the step.
    void saveLastIds() {
        sqlite3_stmt* s = prepared(
            *_saveLastId, "UPDATE kit_collections SET \"lastId\" = ?1 WHERE \"name\" = ?2");
        for (auto& c : _collections) {
            if (!c->lastIdChanged) continue;
            const QByteArray name = c->schema->name.toUtf8();
            sqlite3_bind_int64(s, 1, c->lastId);
            sqlite3_bind_text(s, 2, name.constData(), int(name.size()), SQLITE_STATIC);
            const int rc = sqlite3_step(s);
            sqlite3_reset(s);
            if (rc != SQLITE_DONE) failSql(handle(), QStringLiteral("Cannot save the id counter"));
            c->lastIdChanged = false;
        }
    }

private:
    // Wraps SQLiteCpp's exception in DatabaseError. The 5000 is SQLiteCpp's busy time-out in
    // milliseconds, so a connection waits that long for a lock held by the other connection before
    // failing.
    static SQLite::Database openDatabase(const QString& path, int flags) {
        try {
            return SQLite::Database(QFile::encodeName(path).toStdString(), flags, 5000);
        } catch (const std::exception& e) {
            fail(QStringLiteral("Cannot open database %1: %2")
                     .arg(path, QString::fromUtf8(e.what())));
        }
    }

    // Equal only when both lists have the same length and the same name and type at every ordinal.
    static bool sameProperties(const CollectionSchema& a, const CollectionSchema& b) {
        if (a.properties.size() != b.properties.size()) return false;
        for (size_t i = 0; i < a.properties.size(); ++i) {
            if (a.properties[i].name != b.properties[i].name ||
                a.properties[i].type != b.properties[i].type) {
                return false;
            }
        }
        return true;
    }

    SQLite::Database _database;
    std::vector<std::unique_ptr<Collection>> _collections;
    // The id-counter statements sit in heap slots so the destructor can finalise them before
    // _database closes.
    std::unique_ptr<Statement> _loadLastIds = std::make_unique<Statement>();
    std::unique_ptr<Statement> _saveLastId = std::make_unique<Statement>();
};

// ---- cursors and scopes ---------------------------------------------------

Cursor::~Cursor() {
    // Resets rather than finalises: the statement belongs to the connection's cache and runs again
    // later, and its bindings stay until they are rebound.
    sqlite3_reset(_statement);
}

// true means a row is ready for Row reads; an error throws rather than ending the iteration.
bool Cursor::next() {
    const int rc = sqlite3_step(_statement);
    if (rc == SQLITE_ROW) return true;
    if (rc == SQLITE_DONE) return false;
    failSql(sqlite3_db_handle(_statement), QStringLiteral("Cannot read records"));
}

// Binds the id on the connection's cached statement and hands that statement to the cursor, which
// resets it when destroyed.
Cursor ReadScope::selectById(const CollectionSchema& schema, qint64 id) {
    Connection::Collection& c = _connection.collection(schema);
    sqlite3_stmt* s = _connection.prepared(
        c.selectById, "SELECT " + c.columns + " FROM " + c.table + " WHERE \"id\" = ?1");
    sqlite3_bind_int64(s, 1, id);
    return Cursor(s, c.schema);
}

Cursor ReadScope::selectAll(const CollectionSchema& schema) {
    Connection::Collection& c = _connection.collection(schema);
    sqlite3_stmt* s = _connection.prepared(
        c.selectAll, "SELECT " + c.columns + " FROM " + c.table + " ORDER BY \"id\"");
    return Cursor(s, c.schema);
}

// Builds the condition together with a key describing the query's shape, so each shape is prepared
// once. Example: a case-insensitive string filter on title with firstOnly gives the key
// "title|eq|nocase|first" and the SQL ... WHERE "title" = ?1 COLLATE NOCASE ORDER BY "id" LIMIT 1.
Cursor ReadScope::select(const CollectionSchema& schema, const Filter& filter, bool firstOnly) {
    Connection::Collection& c = _connection.collection(schema);
    const int ordinal = c.schema->ordinalOf(filter.property);
    if (ordinal < 0)
        fail(QStringLiteral("Collection %1 has no property %2").arg(schema.name, filter.property));
    const PropertySchema& property = c.schema->properties[size_t(ordinal)];

    QByteArray condition = quoted(property.name);
    QString key = property.name;
    if (filter.op == Filter::Op::IsNull) {
        condition += " IS NULL";
        key += QStringLiteral("|null");
    } else {
        // Maps the alternative held by the filter's value to a property type; any other
        // alternative throws.
        const PropertyType wanted = std::visit(
            [](const auto& v) -> PropertyType {
                using V = std::decay_t<decltype(v)>;
                if constexpr (std::is_same_v<V, QString>) return PropertyType::String;
                if constexpr (std::is_same_v<V, bool>) return PropertyType::Bool;
                if constexpr (std::is_same_v<V, qint64>) return PropertyType::Long;
                if constexpr (std::is_same_v<V, QDateTime>) return PropertyType::DateTime;
                fail(QStringLiteral("A filter has no value"));
            },
            filter.value);
        if (wanted != property.type) {
            fail(QStringLiteral("Property %1 of %2 is a %3 and cannot be compared with a %4")
                     .arg(property.name, schema.name, QLatin1String(typeName(property.type)),
                          QLatin1String(typeName(wanted))));
        }
        condition += " = ?1";
        key += QStringLiteral("|eq");
        if (wanted == PropertyType::String && !filter.caseSensitive) {
            condition += " COLLATE NOCASE";
            key += QStringLiteral("|nocase");
        }
    }
    if (firstOnly) key += QStringLiteral("|first");

    // The SQL text is used only when the key is new; an existing entry already holds the statement
    // for this shape.
    sqlite3_stmt* s = _connection.prepared(
        c.filters[key], "SELECT " + c.columns + " FROM " + c.table + " WHERE " + condition +
                            " ORDER BY \"id\"" + (firstOnly ? " LIMIT 1" : ""));
    if (filter.op == Filter::Op::Equal) {
        if (const auto* text = std::get_if<QString>(&filter.value)) {
            const QByteArray utf8 = text->toUtf8();
            // SQLITE_TRANSIENT makes SQLite copy the text, because utf8 goes out of scope before
            // the cursor steps.
            sqlite3_bind_text(s, 1, utf8.constData(), int(utf8.size()), SQLITE_TRANSIENT);
        } else if (const auto* flag = std::get_if<bool>(&filter.value)) {
            sqlite3_bind_int(s, 1, *flag ? 1 : 0);
        } else if (const auto* number = std::get_if<qint64>(&filter.value)) {
            sqlite3_bind_int64(s, 1, *number);
        } else if (const auto* time = std::get_if<QDateTime>(&filter.value)) {
            // An invalid QDateTime binds NULL; any other time binds microseconds, encoded the same
            // way RowWriter stores it.
            if (time->isValid()) {
                sqlite3_bind_int64(s, 1, time->toMSecsSinceEpoch() * 1000);
            } else {
                sqlite3_bind_null(s, 1);
            }
        }
    }
    return Cursor(s, c.schema);
}

// Returns each non-null value once, in the column's ascending order, using repeated seeks rather
// than a DISTINCT scan. Example: stored values a, c, a, b give a first, then b after a, then c
// after b, then nothing after c, so the result is [a, b, c].
std::vector<QString> ReadScope::distinctStringValues(const CollectionSchema& schema,
                                                     const QString& name) {
    Connection::Collection& c = _connection.collection(schema);
    const int ordinal = c.schema->ordinalOf(name);
    if (ordinal < 0)
        fail(QStringLiteral("Collection %1 has no property %2").arg(schema.name, name));
    const PropertySchema& property = c.schema->properties[size_t(ordinal)];
    if (property.type != PropertyType::String) {
        fail(QStringLiteral("Property %1 of %2 is a %3, not a %4")
                 .arg(property.name, schema.name, QLatin1String(typeName(property.type)),
                      QLatin1String(typeName(PropertyType::String))));
    }
    // A loose index scan: each step seeks to the first value after the last one.
    const QByteArray column = quoted(property.name);
    const QByteArray head = "SELECT " + column + " FROM " + c.table + " WHERE " + column;
    const QByteArray tail = " ORDER BY " + column + " LIMIT 1";
    // Cached under the property name plus |least or |after, so each property's two queries are
    // prepared once.
    sqlite3_stmt* first = _connection.prepared(c.filters[property.name + QStringLiteral("|least")],
                                               head + " IS NOT NULL" + tail);
    sqlite3_stmt* after = _connection.prepared(c.filters[property.name + QStringLiteral("|after")],
                                               head + " > ?1" + tail);
    const auto value = [](sqlite3_stmt* s) {
        return QByteArray(reinterpret_cast<const char*>(sqlite3_column_text(s, 0)),
                          sqlite3_column_bytes(s, 0));
    };
    std::vector<QString> values;
    QByteArray last;
    {
        Cursor cursor(first, c.schema);
        if (!cursor.next()) return values;
        last = value(first);
    }
    for (;;) {
        values.push_back(QString::fromUtf8(last));
        // Never a null pointer: that would bind NULL, which no text follows.
        sqlite3_bind_text(after, 1, last.isEmpty() ? "" : last.constData(), int(last.size()),
                          SQLITE_TRANSIENT);
        // A new cursor is made for each step; leaving the loop body resets the statement so it can
        // be rebound with the next value.
        Cursor cursor(after, c.schema);
        if (!cursor.next()) break;
        last = value(after);
    }
    return values;
}

// Prepares the collection's upsert and deletes on first use, and pairs the writer with the
// collection's position on this connection.
WriteTxn::PutTarget WriteTxn::putTarget(const CollectionSchema& schema) {
    Connection::Collection& c = _connection.collection(schema);
    return PutTarget{_connection.indexOf(c), &_connection.writer(c)};
}

// kAutoIncrement takes the next counter value, and an explicit id above the counter raises it, so
// later automatic ids never reuse it. Example: with the counter at 7, putting id 10 sets it to 10
// and the next automatic id is 11, while id 3 leaves it at 7. At the largest qint64 no automatic
// id is left and the call throws.
qint64 WriteTxn::startPut(PutTarget target, qint64 id) {
    Connection::Collection& c = _connection.collection(target.collection);
    if (id == kAutoIncrement) {
        if (c.lastId == std::numeric_limits<qint64>::max()) {
            fail(QStringLiteral("Collection %1 has used up its ids").arg(c.schema->name));
        }
        id = ++c.lastId;
        c.lastIdChanged = true;
    } else if (id > c.lastId) {
        c.lastId = id;
        c.lastIdChanged = true;
    }
    // Clears the bindings and binds the id; the caller then sets properties and calls execute.
    target.writer->start(id);
    return id;
}

// Counts the rows actually removed: an absent id adds 0, and a repeated id deletes only once.
int WriteTxn::deleteIds(const CollectionSchema& schema, std::span<const qint64> ids) {
    Connection::Collection& c = _connection.collection(schema);
    sqlite3_stmt* s =
        _connection.prepared(c.deleteById, "DELETE FROM " + c.table + " WHERE \"id\" = ?1");
    int deleted = 0;
    for (const qint64 id : ids) {
        sqlite3_bind_int64(s, 1, id);
        const int rc = sqlite3_step(s);
        sqlite3_reset(s);
        if (rc != SQLITE_DONE)
            failSql(_connection.handle(), QStringLiteral("Cannot delete record"));
        deleted += sqlite3_changes(_connection.handle());
    }
    return deleted;
}

// The counter in kit_collections is left untouched, so ids are not reused after the collection is
// cleared.
void WriteTxn::clearCollection(const CollectionSchema& schema) {
    Connection::Collection& c = _connection.collection(schema);
    _connection.exec("DELETE FROM " + c.table);
}

// Empties every collection of this connection; as above, the id counters keep their values.
void WriteTxn::clearAll() {
    for (const auto& c : _connection.collections()) _connection.exec("DELETE FROM " + c->table);
}

// ---- the database ---------------------------------------------------------

struct ObjectDb::Engine {
    QString path;
    std::vector<CollectionSchema> schemas;
    DbThread thread;
    std::unique_ptr<Connection> writer;  // touched only on the database thread
    // The query-only connection for readSync, used only while readMutex is held.
    std::unique_ptr<Connection> reader;
    std::mutex readMutex;

    // Stops the thread first so that no queued job can still be using the connections when they
    // are destroyed.
    ~Engine() {
        thread.stop();
        reader.reset();
        writer.reset();
    }

    // Runs on the database thread.
    void openWriter() {
        // Creates the folder, sets the file modes, and only then opens with create rights, so a
        // newly made file already has owner-only access.
        const QFileInfo file(path);
        if (!QDir().mkpath(file.absolutePath())) {
            fail(QStringLiteral("Cannot open database %1: cannot create its folder").arg(path));
        }
        keepPrivate(path);
        auto connection = std::make_unique<Connection>(
            path, SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE | SQLITE_OPEN_NOMUTEX, schemas);
        sqlite3* db = connection->handle();

        // Read the header before anything could write: a file that is not a
        // database fails here and stays as it was.
        if (sqlite3_exec(db, "SELECT count(*) FROM sqlite_master", nullptr, nullptr, nullptr) !=
            SQLITE_OK) {
            failSql(db, QStringLiteral("Cannot open database %1").arg(path));
        }
        // Write-ahead logging lets the reader connection read while this connection writes.
        connection->exec("PRAGMA journal_mode = WAL");
        // Each commit is on disk before its await completes.
        connection->exec("PRAGMA synchronous = FULL");
        // A log that was emptied into the database is cut back to this when
        // the next transaction starts it again.
        connection->exec("PRAGMA journal_size_limit = " + QByteArray::number(kLogLimit));

        // Schema setup is a single transaction: any failure rolls back every table, counter and
        // index and rethrows, and writer stays unset.
        connection->exec("BEGIN IMMEDIATE");
        try {
            connection->exec(
                "CREATE TABLE IF NOT EXISTS kit_collections (\"name\" TEXT PRIMARY KEY NOT NULL, "
                "\"id\" INTEGER NOT NULL, \"lastId\" INTEGER NOT NULL DEFAULT 0)");
            connection->exec(
                "CREATE TABLE IF NOT EXISTS kit_indexes (\"collection\" TEXT NOT NULL, "
                "\"name\" TEXT NOT NULL, \"id\" INTEGER NOT NULL, PRIMARY KEY (\"collection\", "
                "\"name\"))");
            for (const CollectionSchema& schema : schemas) createCollection(*connection, schema);
            connection->exec("COMMIT");
        } catch (...) {
            sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
            throw;
        }
        writer = std::move(connection);
    }

    // The catalogue is the user's alone. SQLite creates its journal files
    // with the database file's mode, so a new file is made 0600 before SQLite
    // opens it; files an earlier start left readable are restricted again.
    static void keepPrivate(const QString& path) {
        // Tightens the mode of the database file and both log files where they exist; failures are
        // only logged.
        for (const QString& suffix : {QString(), QStringLiteral("-wal"), QStringLiteral("-shm")}) {
            QString problem;
            if (!restrictFileToOwner(path + suffix, &problem)) dbLog.warning(problem);
        }
        // O_EXCL creates the file with mode 0600 only when it does not exist yet; for an existing
        // file the open fails, and that failure is ignored.
        const int fd = ::open(QFile::encodeName(path).constData(),
                              O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, S_IRUSR | S_IWUSR);
        if (fd >= 0) ::close(fd);
    }

    // String properties become TEXT columns, while bool, long and dateTime all become INTEGER. The
    // kit_collections upsert keeps the larger of the stored counter and the table's highest id.
    // Example: counter 5 with highest id 9 gives 9, and counter 12 with highest id 9 stays 12.
    static void createCollection(Connection& connection, const CollectionSchema& schema) {
        const QByteArray table = quoted(schema.name);
        QByteArray sql =
            "CREATE TABLE IF NOT EXISTS " + table + " (\"id\" INTEGER PRIMARY KEY NOT NULL";
        for (const PropertySchema& property : schema.properties) {
            sql += ", " + quoted(property.name) +
                   (property.type == PropertyType::String ? " TEXT" : " INTEGER");
        }
        connection.exec(sql + ")");

        // Quotes a string literal by doubling single quotes, the way quoted does for identifiers.
        const auto text = [](const QString& value) {
            QByteArray utf8 = value.toUtf8();
            utf8.replace('\'', "''");
            return '\'' + utf8 + '\'';
        };
        // lastId starts at the highest id present, so ids stay unique even
        // for a table written before the counter existed.
        connection.exec("INSERT INTO kit_collections (\"name\", \"id\", \"lastId\") VALUES (" +
                        text(schema.name) + ", " + QByteArray::number(schema.id()) +
                        ", (SELECT ifnull(max(\"id\"), 0) FROM " + table +
                        ")) ON CONFLICT(\"name\") DO UPDATE SET \"id\" = excluded.\"id\", "
                        "\"lastId\" = max(\"lastId\", excluded.\"lastId\")");

        // Index columns follow the order of the parts. Parts that are not case-sensitive use
        // NOCASE, matching the collation that select and the replacing deletes apply. kit_indexes
        // records the hash of each index name.
        for (const IndexSchema& index : schema.indexes) {
            QByteArray parts;
            for (const IndexPart& part : index.parts) {
                if (!parts.isEmpty()) parts += ", ";
                parts += quoted(part.property);
                if (!part.caseSensitive) parts += " COLLATE NOCASE";
            }
            connection.exec(QByteArray("CREATE ") + (index.unique ? "UNIQUE " : "") +
                            "INDEX IF NOT EXISTS " + quoted(index.name) + " ON " + table + " (" +
                            parts + ")");
            connection.exec(
                "INSERT OR REPLACE INTO kit_indexes (\"collection\", \"name\", \"id\") VALUES (" +
                text(schema.name) + ", " + text(index.name) + ", " +
                QByteArray::number(schemaHash(index.name)) + ")");
        }
    }

    // Runs on the database thread.
    void run(bool write, const std::function<void(Connection&)>& body) {
        // A read job runs on the write connection without an explicit transaction, so each
        // statement sees the latest commit on its own.
        if (!write) {
            body(*writer);
            return;
        }
        // IMMEDIATE takes the write lock at once, so the counters read next cannot change before
        // COMMIT. Any exception rolls back, trims the log and rethrows, and counters changed in
        // memory are reloaded by the next transaction.
        writer->exec("BEGIN IMMEDIATE");
        try {
            writer->loadLastIds();
            body(*writer);
            writer->saveLastIds();
            writer->exec("COMMIT");
        } catch (...) {
            sqlite3_exec(writer->handle(), "ROLLBACK", nullptr, nullptr, nullptr);
            trimLog();
            throw;
        }
        trimLog();
    }

    // The log file keeps the size of the largest transaction written to it,
    // and a transaction that failed (on a full disk, say) leaves its pages
    // there: room the disk would not get back, even across starts. A log
    // left past the limit is copied into the database and emptied.
    void trimLog() {
        // Nothing happens when the log is missing or within kLogLimit. A failed checkpoint is only
        // logged, so a transaction that already committed is not reported as failed.
        struct stat st {};
        if (::stat(QFile::encodeName(path + QStringLiteral("-wal")).constData(), &st) != 0 ||
            st.st_size <= kLogLimit)
            return;
        // A synchronous read that still uses the log is waited for (the
        // connection's busy time-out).
        sqlite3* db = writer->handle();
        if (sqlite3_wal_checkpoint_v2(db, nullptr, SQLITE_CHECKPOINT_TRUNCATE, nullptr, nullptr) !=
            SQLITE_OK) {
            dbLog.warning(QStringLiteral("Cannot empty the log of %1: %2")
                              .arg(path, QString::fromUtf8(sqlite3_errmsg(db))));
        }
    }
};

ObjectDb::ObjectDb(std::unique_ptr<Engine> engine) : _engine(std::move(engine)) {}

ObjectDb::~ObjectDb() = default;

const QString& ObjectDb::path() const {
    return _engine->path;
}

const std::vector<CollectionSchema>& ObjectDb::schemas() const {
    return _engine->schemas;
}

QCoro::Task<std::unique_ptr<ObjectDb>> ObjectDb::open(QString path,
                                                      std::vector<CollectionSchema> schemas) {
    // Validation throws before any thread or file is involved.
    validate(schemas);
    auto engine = std::make_unique<Engine>();
    engine->path = std::move(path);
    engine->schemas = std::move(schemas);
    // raw stays valid after the engine moves into db, which owns it from here on. If opening
    // fails, destroying db stops the thread.
    Engine* raw = engine.get();
    std::unique_ptr<ObjectDb> db(new ObjectDb(std::move(engine)));
    raw->thread.start();
    auto opening = runOn(raw->thread, [raw] { raw->openWriter(); });
    co_await std::move(opening);
    // Opened only after the writer has created the file and tables, because this connection lacks
    // OPEN_CREATE; query_only makes any write through it fail.
    raw->reader = std::make_unique<Connection>(raw->path, SQLite::OPEN_READWRITE, raw->schemas);
    raw->reader->exec("PRAGMA query_only = 1");
    co_return db;
}

// The lambda runs on the database thread. For writes it wraps the connection in a WriteTxn, passed
// to the job as its ReadScope; for reads it uses a plain ReadScope.
QCoro::Task<void> ObjectDb::runJob(bool write, std::function<void(ReadScope&)> job) {
    Engine* engine = _engine.get();
    auto running = runOn(engine->thread, [engine, write, job = std::move(job)] {
        engine->run(write, [&](Connection& connection) {
            if (write) {
                WriteTxn txn(connection);
                job(txn);
            } else {
                ReadScope scope(connection);
                job(scope);
            }
        });
    });
    co_await std::move(running);
}

void ObjectDb::readSync(const std::function<void(ReadScope&)>& fn) {
    // The mutex serialises synchronous reads, because they all share one connection and its cached
    // statements; the callback runs while the lock is held.
    std::lock_guard lock(_engine->readMutex);
    ReadScope scope(*_engine->reader);
    fn(scope);
}

}  // namespace kit::storage
