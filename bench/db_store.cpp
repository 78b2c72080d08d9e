// Stores N generated channels through IsarService.saveChannels into a fresh
// database, then the same rows through one bare prepared SQLite insert in
// one transaction into another fresh file with the same table, and compares
// the rates (best of three rounds each). Usage: db_store [--count N]
// (default 100000)

#include <sqlite3.h>

#include <QCoreApplication>
#include <QCoroTask>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <optional>
#include <stdexcept>
#include <string>
#include <type_traits>
#include <utility>

#include "app/models/catalogue_db.h"
#include "app/services/isar_service.h"
#include "kit/storage/object_db.h"
#include "kit/storage/preferences.h"

namespace {

// Runs the task on a nested event loop to its end; its error is rethrown here
// (QCoro::waitFor alone would wait forever for a task that threw).
template <typename T>
T finish(QCoro::Task<T> task) {
    // For a void task the optional holds a bool, so one Outcome shape carries either a finished
    // value or the exception the task threw.
    struct Outcome {
        std::optional<std::conditional_t<std::is_void_v<T>, bool, T>> value;
        std::exception_ptr error;
    };
    // The wrapper catches everything the task throws, so the task it returns always completes
    // normally and waitFor below returns instead of waiting on it.
    auto caught = [](QCoro::Task<T> running) -> QCoro::Task<Outcome> {
        Outcome outcome;
        try {
            if constexpr (std::is_void_v<T>) {
                co_await std::move(running);
                outcome.value.emplace(true);
            } else {
                auto value = co_await std::move(running);
                outcome.value.emplace(std::move(value));
            }
        } catch (...) {
            // The exception is kept rather than rethrown inside the coroutine, so it can be raised
            // on the caller's stack once the nested loop has ended.
            outcome.error = std::current_exception();
        }
        co_return outcome;
    };
    // waitFor runs a nested event loop until the wrapper finishes; since the wrapper never throws,
    // this returns on every outcome.
    Outcome outcome = QCoro::waitFor(caught(std::move(task)));
    // Rethrowing here lets callers such as main's try block see the task's error as if the call
    // had thrown directly.
    if (outcome.error) std::rethrow_exception(outcome.error);
    // Reaching this line means no error was caught, so the value was set. For a void task the
    // function simply ends.
    if constexpr (!std::is_void_v<T>) return std::move(*outcome.value);
}

// Each channel gets a distinct name, stream address and logo, while groupTitle cycles through "1"
// to "250" (i = 0 and i = 250 both give "1"), so the groupTitle index sees many repeated keys.
QList<Channel> generateChannels(int count) {
    QList<Channel> channels;
    channels.reserve(count);
    for (int i = 0; i < count; ++i) {
        Channel c;
        c.name = QStringLiteral("Channel %1 HD").arg(i);
        // The stream number is offset by 100000, so channel 5 ends in 100005.ts.
        c.url =
            QStringLiteral("http://panel.example.com:8080/live/user/pass/%1.ts").arg(100000 + i);
        c.logo = QStringLiteral("http://img.example.com/logos/%1.png").arg(i);
        c.groupTitle = QString::number(1 + i % 250);
        channels.append(std::move(c));
    }
    return channels;
}

// SQLITE_DONE and SQLITE_ROW are normal results of sqlite3_step, so they count as success along
// with SQLITE_OK. Any other code throws, with the connection's last message prefixed by what.
void check(sqlite3* db, int rc, const char* what) {
    if (rc != SQLITE_OK && rc != SQLITE_DONE && rc != SQLITE_ROW) {
        throw std::runtime_error(std::string(what) + ": " + sqlite3_errmsg(db));
    }
}

void exec(sqlite3* db, const char* sql) {
    check(db, sqlite3_exec(db, sql, nullptr, nullptr, nullptr), sql);
}

// An absent optional binds SQL NULL. SQLITE_TRANSIENT makes SQLite copy the bytes, which matters
// because utf8 is destroyed when this function returns, before the step runs.
void bindText(sqlite3* db, sqlite3_stmt* st, int index, const std::optional<QString>& value) {
    if (!value) {
        check(db, sqlite3_bind_null(st, index), "bind");
        return;
    }
    const QByteArray utf8 = value->toUtf8();
    check(db, sqlite3_bind_text(st, index, utf8.constData(), int(utf8.size()), SQLITE_TRANSIENT),
          "bind");
}

// The same table and indexes as the database creates for "Channel", filled
// by one prepared insert in one transaction. Returns the seconds spent.
double storeBare(const QString& path, const QList<Channel>& channels) {
    sqlite3* db = nullptr;
    if (sqlite3_open(path.toUtf8().constData(), &db) != SQLITE_OK)
        throw std::runtime_error("cannot open bare file");
    exec(db, "PRAGMA journal_mode = WAL");
    exec(db, "PRAGMA synchronous = NORMAL");
    exec(db,
         "CREATE TABLE \"Channel\" (\"id\" INTEGER PRIMARY KEY NOT NULL, \"groupTitle\" TEXT, "
         "\"isFavorite\" INTEGER, \"logo\" TEXT, \"name\" TEXT, \"playlistId\" TEXT, \"tvgId\" "
         "INTEGER, "
         "\"tvgLogo\" TEXT, \"tvgName\" TEXT, \"url\" TEXT)");
    exec(db, "CREATE INDEX \"url_groupTitle\" ON \"Channel\" (\"url\", \"groupTitle\")");
    exec(db, "CREATE INDEX \"groupTitle\" ON \"Channel\" (\"groupTitle\")");

    QElapsedTimer timer;
    timer.start();
    sqlite3_stmt* st = nullptr;
    check(
        db,
        sqlite3_prepare_v2(
            db,
            "INSERT INTO \"Channel\" (\"id\", \"groupTitle\", \"isFavorite\", \"logo\", \"name\", "
            "\"playlistId\", \"tvgId\", \"tvgLogo\", \"tvgName\", \"url\") "
            "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10)",
            -1, &st, nullptr),
        "prepare");
    // BEGIN IMMEDIATE takes the write lock up front, so all rows land in this one transaction
    // instead of one implicit transaction per insert.
    exec(db, "BEGIN IMMEDIATE");
    // Every bare row is owned by playlist "1", the same owner storeThroughService passes to
    // saveChannels.
    const std::optional<QString> owner = QStringLiteral("1");
    // Ids are given explicitly as 1, 2, 3 and so on for the INTEGER PRIMARY KEY column.
    qint64 id = 0;
    for (const Channel& c : channels) {
        check(db, sqlite3_bind_int64(st, 1, ++id), "bind");
        bindText(db, st, 2, c.groupTitle);
        check(db, sqlite3_bind_int(st, 3, c.isFavorite ? 1 : 0), "bind");
        bindText(db, st, 4, c.logo);
        bindText(db, st, 5, c.name);
        bindText(db, st, 6, owner);
        if (c.tvgId) {
            check(db, sqlite3_bind_int64(st, 7, *c.tvgId), "bind");
        } else {
            check(db, sqlite3_bind_null(st, 7), "bind");
        }
        bindText(db, st, 8, c.tvgLogo);
        bindText(db, st, 9, c.tvgName);
        bindText(db, st, 10, c.url);
        // A completed insert returns SQLITE_DONE, which check accepts. The reset lets the same
        // prepared statement be rebound for the next row, and each iteration overwrites all ten
        // bindings.
        check(db, sqlite3_step(st), "insert");
        sqlite3_reset(st);
    }
    exec(db, "COMMIT");
    sqlite3_finalize(st);
    // The time is read after finalize and before close, so closing the file is not counted.
    const double seconds = double(timer.nsecsElapsed()) / 1e9;
    sqlite3_close(db);
    return seconds;
}

// Only "--count N" is accepted. Any other argument, or --count with no value, exits with code 2.
// atoi gives 0 for text that is not a number, which the positivity check then rejects.
int parseCount(int argc, char** argv) {
    int count = 100000;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--count") == 0 && i + 1 < argc) {
            count = std::atoi(argv[++i]);
        } else {
            std::fprintf(stderr, "usage: db_store [--count N]\n");
            std::exit(2);
        }
    }
    if (count <= 0) {
        std::fprintf(stderr, "db_store: --count must be positive\n");
        std::exit(2);
    }
    return count;
}

// Stores the rows through the service into a fresh database; returns the
// seconds spent in saveChannels.
double storeThroughService(const QString& folder, const QList<Channel>& generated) {
    // Both the preferences and the database live in the round's temporary folder, so every call
    // starts from empty files.
    kit::storage::Preferences prefs(folder + QStringLiteral("/preferences.json"));
    auto db = finish(kit::storage::ObjectDb::open(folder + QStringLiteral("/service.sqlite"),
                                                  catalogueSchemas()));
    IsarService service(*db, prefs);
    QList<Channel> channels = generated;
    // detach gives this list its own storage before the timer starts, so a copy caused by writing
    // to a shared list is not timed.
    channels.detach();
    QElapsedTimer timer;
    timer.start();
    // The timed region covers only saveChannels. Opening the database and the readback below fall
    // outside it.
    finish(service.saveChannels(channels, QStringLiteral("1")));
    const double seconds = double(timer.nsecsElapsed()) / 1e9;
    // Reading all of owner "1"'s channels back checks that every generated row was stored. A
    // mismatch throws, and main exits with code 1.
    const qsizetype stored = finish(service.getAllChannels(QStringLiteral("1"))).size();
    if (stored != generated.size()) {
        throw std::runtime_error("the service stored " + std::to_string(stored) + " of " +
                                 std::to_string(generated.size()) + " rows");
    }
    return seconds;
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const int count = parseCount(argc, argv);
    try {
        const QList<Channel> generated = generateChannels(count);
        // Best of a few rounds, alternating, each into fresh files: a busy
        // machine then skews both sides alike.
        constexpr int rounds = 3;
        double serviceSeconds = 0;
        double bareSeconds = 0;
        for (int round = 0; round < rounds; ++round) {
            // QTemporaryDir deletes its folder at the end of each round, so both sides of every
            // round write into fresh files.
            QTemporaryDir dir;
            if (!dir.isValid()) throw std::runtime_error("no temporary folder");
            const double service = storeThroughService(dir.path(), generated);
            const double bare = storeBare(dir.filePath("bare.sqlite"), generated);
            // Only the fastest round of each side is kept; round 0 sets the starting value.
            if (round == 0 || service < serviceSeconds) serviceSeconds = service;
            if (round == 0 || bare < bareSeconds) bareSeconds = bare;
        }
        // Rates come from the best times. For example, 100000 rows taking 0.5 s through the
        // service and 0.25 s bare give 200000 and 400000 rows/s, a ratio of 0.50; below 1 means
        // the service is slower.
        const double serviceRate = count / serviceSeconds;
        const double bareRate = count / bareSeconds;
        std::printf("db_store: %d rows, service %.0f rows/s, bare %.0f rows/s, ratio %.2f\n", count,
                    serviceRate, bareRate, serviceRate / bareRate);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "db_store: %s\n", e.what());
        return 1;
    }
    return 0;
}
