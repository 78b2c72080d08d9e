// One playlist synchronisation through the application's own services, timed,
// and each of its phases against what the libraries alone need for it.
//
//   sync_bench --xtream URL USER PASS --data-dir DIR [--rounds N]
//   sync_bench --m3u-url URL --data-dir DIR [--rounds N]
//   sync_bench --m3u-file PATH --data-dir DIR [--rounds N]
//   sync_bench --serve CATALOGUE_DIR --data-dir DIR [--rounds N]
//   sync_bench --serve-m3u CATALOGUE_DIR --data-dir DIR [--rounds N]
//
// Creates the account in a fresh database in DIR, runs one
// SyncData.syncPlaylist and reports its time, the longest stall of the UI
// thread (a 5 ms timer measuring the gaps between its ticks) and the peak
// resident memory of the process at its end. Then, N times (default 3, the
// best round of each counts), it repeats the three phases one by one on the
// same replies:
// - download: the raw replies;
// - decode: the services' own decoding of those bodies into the records the
//   sync stores (the stream lists in the sync's batches, an M3U address
//   playlist's entries without the password its address holds), against a
//   bare simdjson walk over the same bodies that reads every member the
//   records take (JSON sources only);
// - store: the one write transaction that replaces the playlist's rows,
//   against a bare prepared SQLite insert of the same rows into a fresh file
//   with the same tables, indexes and settings, in one transaction.
// --serve serves a gen_catalogue folder on 127.0.0.1 as an Xtream panel and
// syncs from it; --serve-m3u serves the same and syncs its playlist as an M3U
// address playlist, the panel's get.php address with the password in it. The last line is "sync_bench: C categories, N channels, T ms"
// followed by the ratios: decode to its limit, store to its limit, and the run
// to the sum of download, decode limit and store limit, then the peak resident
// memory and the most the database's log file held after a sync or a store.

#include <sqlite3.h>
#include <simdjson.h>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <limits>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "app/models/catalogue_db.h"
#include "app/providers/sync_data.h"
#include "app/services/isar_service.h"
#include "app/services/m3u_parser_service.h"
#include "app/services/xtream_api.h"
#include "app/services/xtream_lists.h"
#include "kit/async/async.h"
#include "kit/net/http_client.h"
#include "kit/state/container.h"
#include "kit/storage/object_db.h"
#include "resident.h"
#include "served_catalogue.h"
#include "stall_meter.h"

namespace {

struct Options {
    enum class Source { Xtream, M3uUrl, M3uFile };
    Source source = Source::Xtream;
    QString url;
    QString username;
    QString password;
    QString file;
    QString serveDir;
    QString dataDir;
    int rounds = 3;
};

int usage() {
    std::fprintf(stderr,
                 "usage: sync_bench (--xtream URL USER PASS | --m3u-url URL | --m3u-file PATH |\n"
                 "                   --serve CATALOGUE_DIR | --serve-m3u CATALOGUE_DIR)\n"
                 "                  --data-dir DIR [--rounds N]\n");
    return 2;
}

std::optional<Options> parseArguments(const QStringList& args) {
    Options o;
    bool haveSource = false;
    for (qsizetype i = 1; i < args.size(); ++i) {
        const QString& arg = args[i];
        const auto has = [&](qsizetype n) { return i + n < args.size(); };
        if (arg == "--xtream" && has(3)) {
            o.source = Options::Source::Xtream;
            o.url = args[++i];
            o.username = args[++i];
            o.password = args[++i];
        } else if (arg == "--m3u-url" && has(1)) {
            o.source = Options::Source::M3uUrl;
            o.url = args[++i];
        } else if (arg == "--m3u-file" && has(1)) {
            o.source = Options::Source::M3uFile;
            o.file = args[++i];
        } else if ((arg == "--serve" || arg == "--serve-m3u") && has(1)) {
            o.source = arg == "--serve" ? Options::Source::Xtream : Options::Source::M3uUrl;
            o.serveDir = args[++i];
            o.username = QStringLiteral("bench_user");
            o.password = QStringLiteral("bench_pass");
        } else if (arg == "--data-dir" && has(1)) {
            o.dataDir = args[++i];
            continue;
        } else if (arg == "--rounds" && has(1)) {
            bool ok = false;
            o.rounds = args[++i].toInt(&ok);
            if (!ok || o.rounds < 1) return std::nullopt;
            continue;
        } else {
            return std::nullopt;
        }
        if (haveSource) return std::nullopt;
        haveSource = true;
    }
    if (!haveSource || o.dataDir.isEmpty()) return std::nullopt;
    return o;
}

Account accountFor(const Options& o) {
    Account account;
    account.name = QStringLiteral("Bench");
    switch (o.source) {
        case Options::Source::Xtream:
            account.loginType = PlaylistKind::Xtream;
            account.serverUrl = o.url;
            account.username = o.username;
            account.password = o.password;
            break;
        case Options::Source::M3uUrl:
            account.loginType = PlaylistKind::M3uUrl;
            account.m3uUrl = o.url;
            break;
        case Options::Source::M3uFile:
            account.loginType = PlaylistKind::LocalFile;
            account.filePath = o.file;
            break;
    }
    return account;
}

// One provider list reply as it arrived.
struct Reply {
    enum class List { Categories, Streams };
    List list = List::Categories;
    CategoryType categoryType = CategoryType::Live;
    StreamKind streamKind = StreamKind::Live;
    QByteArray body;
    bool declaresJson = false;
};

struct ListAction {
    const char* action;
    Reply::List list;
    CategoryType categoryType;
    StreamKind streamKind;
};

// In the order of the synchronisation.
const ListAction kActions[] = {
    {"get_live_categories", Reply::List::Categories, CategoryType::Live, StreamKind::Live},
    {"get_live_streams", Reply::List::Streams, CategoryType::Live, StreamKind::Live},
    {"get_vod_categories", Reply::List::Categories, CategoryType::Movies, StreamKind::Movie},
    {"get_vod_streams", Reply::List::Streams, CategoryType::Movies, StreamKind::Movie},
    {"get_series_categories", Reply::List::Categories, CategoryType::Series, StreamKind::Series},
    {"get_series", Reply::List::Streams, CategoryType::Series, StreamKind::Series},
};

kit::net::QueryParams listQuery(const Options& o, const char* action) {
    return {{QStringLiteral("username"), o.username},
            {QStringLiteral("password"), o.password},
            {QStringLiteral("action"), QString::fromLatin1(action)}};
}

// The raw replies, as the services' client fetches them: the six provider
// lists, or the one M3U text.
QCoro::Task<std::vector<Reply>> downloadAll(const Options& o) {
    std::vector<Reply> replies;
    if (o.source == Options::Source::M3uFile) {
        QFile file(o.file);
        if (!file.open(QIODevice::ReadOnly)) throw std::runtime_error("cannot read the M3U file");
        Reply reply;
        reply.body = file.readAll();
        replies.push_back(std::move(reply));
        co_return replies;
    }
    const kit::net::HttpClient client;
    if (o.source == Options::Source::M3uUrl) {
        const kit::net::HttpResponse response = co_await client.get(QUrl(o.url));
        Reply reply;
        reply.body = response.body;
        replies.push_back(std::move(reply));
        co_return replies;
    }
    const QString base = o.url + QStringLiteral("/player_api.php");
    for (const ListAction& list : kActions) {
        const kit::net::QueryParams query = listQuery(o, list.action);
        const kit::net::HttpResponse response = co_await client.get(base, query);
        Reply reply;
        reply.list = list.list;
        reply.categoryType = list.categoryType;
        reply.streamKind = list.streamKind;
        reply.body = response.body;
        reply.declaresJson = response.declaresJson();
        replies.push_back(std::move(reply));
    }
    co_return replies;
}

qsizetype bytesOf(const std::vector<Reply>& replies) {
    qsizetype bytes = 0;
    for (const Reply& reply : replies) bytes += reply.body.size();
    return bytes;
}

struct Catalogue {
    QList<Category> categories;
    // The lists in the batches the sync stores.
    std::vector<QList<Channel>> channelLists;

    qsizetype channelCount() const {
        qsizetype count = 0;
        for (const QList<Channel>& list : channelLists) count += list.size();
        return count;
    }
};

M3uPlaylist decodeM3uFile(const QByteArray& bytes) {
    const auto text = utf8Text(std::string_view(bytes.constData(), size_t(bytes.size())));
    if (!text) throw std::runtime_error("the M3U file is not UTF-8");
    return parseM3ULines(*text);
}

// The services' own decoding of the replies, in the order of the sync.
Catalogue decodeAll(const Options& o, const std::vector<Reply>& replies) {
    Catalogue c;
    if (o.source != Options::Source::Xtream) {
        const QByteArray& body = replies.front().body;
        M3uPlaylist playlist = o.source == Options::Source::M3uUrl ? decodeM3uReply(body, o.url)
                                                                   : decodeM3uFile(body);
        c.channelLists.push_back(std::move(playlist.first));
        c.categories = std::move(playlist.second);
        return c;
    }
    const ProviderCredentials credentials(o.url, o.username, o.password);
    for (const Reply& reply : replies) {
        if (reply.list == Reply::List::Categories) {
            c.categories.append(decodeCategoryList(reply.body, reply.declaresJson, reply.categoryType));
        } else {
            decodeStreamBatches(
                reply.body, reply.declaresJson, reply.streamKind, credentials,
                XtreamApi::kStreamBatchRows,
                [&](QList<Channel> rows) { c.channelLists.push_back(std::move(rows)); });
        }
    }
    return c;
}

// The members each list's records take.
std::vector<std::string_view> membersOf(const Reply& reply) {
    if (reply.list == Reply::List::Categories) return {"category_id", "category_name"};
    if (reply.streamKind == StreamKind::Series) return {"series_id", "name", "cover", "category_id"};
    return {"stream_id", "name", "stream_icon", "category_id", "container_extension"};
}

// The decoding limit: simdjson alone walks every element of every reply and
// reads each member the records take (a text unescaped, a number's token),
// skipping the others. The texts' lengths add up to a checksum, so that
// nothing is left out.
struct JsonReplies {
    std::vector<simdjson::padded_string> texts;
    std::vector<std::vector<std::string_view>> members;
};

JsonReplies jsonReplies(const std::vector<Reply>& replies) {
    JsonReplies json;
    for (const Reply& reply : replies) {
        json.texts.emplace_back(reply.body.constData(), size_t(reply.body.size()));
        json.members.push_back(membersOf(reply));
    }
    return json;
}

std::size_t bareWalk(const JsonReplies& json) {
    simdjson::ondemand::parser parser;
    std::size_t checksum = 0;
    for (std::size_t i = 0; i < json.texts.size(); ++i) {
        const std::vector<std::string_view>& members = json.members[i];
        simdjson::ondemand::document document = parser.iterate(json.texts[i]);
        for (simdjson::ondemand::object object : document.get_array()) {
            for (auto field : object) {
                const std::string_view key = field.unescaped_key();
                if (std::find(members.begin(), members.end(), key) == members.end()) continue;
                simdjson::ondemand::value value = field.value();
                switch (value.type()) {
                    case simdjson::ondemand::json_type::string:
                        checksum += std::string_view(value.get_string()).size();
                        break;
                    case simdjson::ondemand::json_type::number:
                        checksum += value.raw_json_token().size();
                        break;
                    default:
                        checksum += 1;
                        break;
                }
            }
        }
    }
    return checksum;
}

// ---- the store limit ------------------------------------------------------

void check(sqlite3* db, int rc, const char* what) {
    if (rc != SQLITE_OK && rc != SQLITE_DONE && rc != SQLITE_ROW) {
        throw std::runtime_error(std::string(what) + ": " + sqlite3_errmsg(db));
    }
}

void exec(sqlite3* db, const char* sql) {
    check(db, sqlite3_exec(db, sql, nullptr, nullptr, nullptr), sql);
}

// One record's values as the statement takes them, in column order after
// the id; an absent text is null.
struct BareRow {
    std::vector<std::optional<std::string>> texts;
    std::vector<std::optional<qint64>> numbers;
};

std::optional<std::string> utf8(const std::optional<QString>& text) {
    if (!text) return std::nullopt;
    return text->toStdString();
}

// The rows in UTF-8, ready before the clock starts.
struct BareRows {
    std::vector<BareRow> categories;  // apiId, name, playlistId | type
    std::vector<BareRow> channels;    // groupTitle, logo, name, playlistId, tvgLogo,
                                      // tvgName, url | isFavorite, tvgId
};

BareRows bareRows(const Catalogue& c, const QString& playlistId) {
    BareRows rows;
    const std::optional<QString> owner = playlistId;
    for (const Category& x : c.categories) {
        rows.categories.push_back({{utf8(x.apiId), utf8(x.name), utf8(owner)}, {qint64(x.type)}});
    }
    for (const QList<Channel>& list : c.channelLists) {
        for (const Channel& x : list) {
            rows.channels.push_back({{utf8(x.groupTitle), utf8(x.logo), utf8(x.name), utf8(owner),
                                      utf8(x.tvgLogo), utf8(x.tvgName), utf8(x.url)},
                                     {qint64(x.isFavorite), x.tvgId}});
        }
    }
    return rows;
}

// Binds a row's values to the parameters given by position: a text's
// parameter, or a number's when the position is negative (-1 - index).
void bindRow(sqlite3* db, sqlite3_stmt* st, qint64 id, const BareRow& row,
             const std::vector<int>& order) {
    check(db, sqlite3_bind_int64(st, 1, id), "bind");
    for (std::size_t p = 0; p < order.size(); ++p) {
        const int parameter = int(p) + 2;
        if (order[p] >= 0) {
            const std::optional<std::string>& text = row.texts[size_t(order[p])];
            check(db,
                  text ? sqlite3_bind_text(st, parameter, text->data(), int(text->size()),
                                           SQLITE_STATIC)
                       : sqlite3_bind_null(st, parameter),
                  "bind");
        } else {
            const std::optional<qint64>& number = row.numbers[size_t(-1 - order[p])];
            check(db,
                  number ? sqlite3_bind_int64(st, parameter, *number)
                         : sqlite3_bind_null(st, parameter),
                  "bind");
        }
    }
}

void insertAll(sqlite3* db, const char* sql, const std::vector<BareRow>& rows,
               const std::vector<int>& order) {
    sqlite3_stmt* st = nullptr;
    check(db, sqlite3_prepare_v2(db, sql, -1, &st, nullptr), "prepare");
    qint64 id = 0;
    for (const BareRow& row : rows) {
        bindRow(db, st, ++id, row, order);
        const int rc = sqlite3_step(st);
        sqlite3_reset(st);
        check(db, rc, "insert");
    }
    sqlite3_finalize(st);
}

// The store limit: the same tables and indexes as the catalogue database,
// with its journal settings, filled by one prepared insert per table in one
// transaction. Returns the milliseconds from the first insert to the commit.
double bareInsert(const QString& path, const BareRows& rows) {
    bench::removeDatabase(path);
    sqlite3* db = nullptr;
    if (sqlite3_open(path.toUtf8().constData(), &db) != SQLITE_OK)
        throw std::runtime_error("cannot open the bare database");
    exec(db, "PRAGMA journal_mode = WAL");
    exec(db, "PRAGMA synchronous = FULL");
    exec(db,
         "CREATE TABLE \"Channel\" (\"id\" INTEGER PRIMARY KEY NOT NULL, \"groupTitle\" TEXT, "
         "\"isFavorite\" INTEGER, \"logo\" TEXT, \"name\" TEXT, \"playlistId\" TEXT, "
         "\"tvgId\" INTEGER, \"tvgLogo\" TEXT, \"tvgName\" TEXT, \"url\" TEXT)");
    exec(db, "CREATE INDEX \"url_groupTitle\" ON \"Channel\" (\"url\", \"groupTitle\")");
    exec(db, "CREATE INDEX \"groupTitle\" ON \"Channel\" (\"groupTitle\")");
    exec(db,
         "CREATE TABLE \"Category\" (\"id\" INTEGER PRIMARY KEY NOT NULL, \"apiId\" TEXT, "
         "\"name\" TEXT, \"playlistId\" TEXT, \"type\" INTEGER)");

    QElapsedTimer clock;
    clock.start();
    exec(db, "BEGIN IMMEDIATE");
    insertAll(db,
              "INSERT INTO \"Category\" (\"id\", \"apiId\", \"name\", \"playlistId\", \"type\") "
              "VALUES (?1, ?2, ?3, ?4, ?5)",
              rows.categories, {0, 1, 2, -1});
    insertAll(db,
              "INSERT INTO \"Channel\" (\"id\", \"groupTitle\", \"isFavorite\", \"logo\", "
              "\"name\", \"playlistId\", \"tvgId\", \"tvgLogo\", \"tvgName\", \"url\") "
              "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10)",
              rows.channels, {0, -1, 1, 2, 3, -2, 4, 5, 6});
    exec(db, "COMMIT");
    const double ms = double(clock.nsecsElapsed()) / 1e6;
    sqlite3_close(db);
    bench::removeDatabase(path);
    return ms;
}

// ---- the run --------------------------------------------------------------

double msSince(const QElapsedTimer& clock) {
    return double(clock.nsecsElapsed()) / 1e6;
}

// The best (shortest) of the rounds.
struct Best {
    double ms = std::numeric_limits<double>::infinity();
    qint64 stall = 0;
    void add(double value, qint64 stallMs = 0) {
        if (value < ms) {
            ms = value;
            stall = stallMs;
        }
    }
};

// What the database's write-ahead log holds on disk, the database still open.
double logMb(const QString& dataDir) {
    const QString log = QDir(dataDir).filePath(QLatin1String(IsarService::kDatabaseFileName) +
                                               QStringLiteral("-wal"));
    return double(QFileInfo(log).size()) / 1e6;
}

QCoro::Task<void> runBench(Options o, int* exitCode) {
    std::optional<bench::CatalogueServer> server;
    if (!o.serveDir.isEmpty()) {
        server.emplace(std::filesystem::path(o.serveDir.toStdString()));
        o.url = server->url();
        if (o.source == Options::Source::M3uUrl) {
            o.url += QStringLiteral("/get.php?username=%1&password=%2&type=m3u_plus")
                         .arg(o.username, o.password);
        }
    }
    co_await bench::openFreshStorage(o.dataDir);

    kit::state::ProviderContainer container;
    const std::shared_ptr<IsarService> isar = container.read(isarServiceProvider);
    const Account account = co_await isar->saveAccount(accountFor(o), true);
    const QString playlistId = account.playlistId();

    bench::StallMeter stalls;
    QElapsedTimer clock;

    // The synchronisation itself. Listening keeps the notifier for the run.
    auto keepAlive = container.listen(syncDataProvider, [](const auto&) {});
    const auto notifier = container.read(syncDataProvider.notifier());
    stalls.start();
    clock.start();
    co_await notifier->syncPlaylist(playlistId);
    const double syncMs = msSince(clock);
    const qint64 syncStall = stalls.stop();
    const double syncPeakMb = double(bench::peakResidentKb()) / 1024.0;
    const auto state = container.read(syncDataProvider);
    if (state.hasError()) {
        std::fprintf(stderr, "sync_bench: the sync failed: %s\n",
                     state.errorMessage().toUtf8().constData());
        *exitCode = 1;
        co_return;
    }
    qsizetype categoryCount = 0;
    for (CategoryType type : {CategoryType::Live, CategoryType::Movies, CategoryType::Series}) {
        const QList<Category> stored = co_await isar->getCategories(type, playlistId);
        categoryCount += stored.size();
    }
    qsizetype channelCount = 0;
    {
        const QList<Channel> stored = co_await isar->getAllChannels(playlistId);
        channelCount = stored.size();
    }
    const double syncLogMb = logMb(o.dataDir);
    std::printf("sync run: %.0f ms, longest UI stall %lld ms, peak resident %.0f MB, log %.1f MB\n",
                syncMs, static_cast<long long>(syncStall), syncPeakMb, syncLogMb);

    // The phases again, one by one, the best of the rounds.
    const bool json = o.source == Options::Source::Xtream;
    Best download, decode, walk, store, insert;
    qsizetype bytes = 0;
    qsizetype storedCategories = 0;
    qsizetype storedChannels = 0;
    const QString bareFile = QDir(o.dataDir).filePath(QStringLiteral("bare.sqlite"));
    for (int round = 0; round < o.rounds; ++round) {
        stalls.start();
        clock.start();
        std::vector<Reply> replies = co_await downloadAll(o);
        download.add(msSince(clock), stalls.stop());
        bytes = bytesOf(replies);

        clock.start();
        Catalogue catalogue = decodeAll(o, replies);
        decode.add(msSince(clock));

        if (json) {
            const JsonReplies texts = jsonReplies(replies);
            clock.start();
            const std::size_t checksum = bareWalk(texts);
            walk.add(msSince(clock));
            if (checksum == 0 && catalogue.channelCount() > 0)
                throw std::runtime_error("the bare walk read nothing");
        }
        replies.clear();

        const BareRows rows = bareRows(catalogue, playlistId);
        insert.add(bareInsert(bareFile, rows));

        storedCategories = catalogue.categories.size();
        storedChannels = catalogue.channelCount();
        Account owner = account;
        stalls.start();
        clock.start();
        co_await isar->replacePlaylistData(owner, catalogue.categories,
                                           std::span<QList<Channel>>(catalogue.channelLists));
        store.add(msSince(clock), stalls.stop());
    }

    std::printf("phase download: %.1f MB in %.0f ms, longest UI stall %lld ms\n",
                double(bytes) / 1e6, download.ms, static_cast<long long>(download.stall));
    if (json) {
        std::printf("phase decode: %.0f ms (%.0f MB/s), bare simdjson walk %.0f ms, ratio %.2f\n",
                    decode.ms, double(bytes) / 1e3 / decode.ms, walk.ms, decode.ms / walk.ms);
    } else {
        std::printf("phase decode: %.0f ms (%.0f MB/s)\n", decode.ms,
                    double(bytes) / 1e3 / decode.ms);
    }
    std::printf(
        "phase store: %.0f ms for %lld categories and %lld channels in one transaction, "
        "bare prepared insert %.0f ms, ratio %.2f, longest UI stall %lld ms\n",
        store.ms, static_cast<long long>(storedCategories), static_cast<long long>(storedChannels),
        insert.ms, store.ms / insert.ms, static_cast<long long>(store.stall));
    const double limits = download.ms + (json ? walk.ms : decode.ms) + insert.ms;
    std::printf("run limit: download %.0f + decode %s %.0f + insert %.0f = %.0f ms\n", download.ms,
                json ? "limit" : "(no limit)", json ? walk.ms : decode.ms, insert.ms, limits);

    std::printf("sync_bench: %lld categories, %lld channels, %.0f ms; ",
                static_cast<long long>(categoryCount), static_cast<long long>(channelCount),
                syncMs);
    if (json) std::printf("decode %.2fx walk, ", decode.ms / walk.ms);
    std::printf("store %.2fx insert, run %.2fx limits, peak %.0f MB, log %.1f MB\n",
                store.ms / insert.ms, syncMs / limits, syncPeakMb,
                std::max(syncLogMb, logMb(o.dataDir)));
    *exitCode = 0;
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("tavrin-sync-bench"));
    const std::optional<Options> options = parseArguments(QCoreApplication::arguments());
    if (!options) return usage();

    int exitCode = 1;
    auto run = [](Options o, int* code) -> QCoro::Task<void> {
        try {
            co_await runBench(std::move(o), code);
        } catch (const std::exception& error) {
            std::fprintf(stderr, "sync_bench: %s\n", error.what());
            *code = 1;
        }
        QCoreApplication::quit();
    };
    kit::fireAndForget(run(*options, &exitCode), "sync_bench");
    app.exec();
    return exitCode;
}
