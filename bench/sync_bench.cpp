// One playlist synchronisation through the application's own services, timed.
//
//   sync_bench --xtream URL USER PASS --data-dir DIR
//   sync_bench --m3u-url URL --data-dir DIR
//   sync_bench --m3u-file PATH --data-dir DIR
//   sync_bench --serve CATALOGUE_DIR --data-dir DIR
//
// Creates the account in a fresh database in DIR, runs one
// SyncData.syncPlaylist and reports its time and the longest stall of the UI
// thread (a 5 ms timer measuring the gaps between its ticks). Then it repeats
// the three phases one by one with the same services, to show where the time
// goes: download (the raw replies), decode (the services' decoding of them)
// and store (the one write transaction that replaces the playlist's rows).
// --serve serves a gen_catalogue folder on 127.0.0.1 as an Xtream panel and
// syncs from it. The last line is "sync_bench: C categories, N channels, T ms".

#include <httplib.h>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QNetworkAccessManager>
#include <QTimer>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <thread>

#include "app/models/catalogue_db.h"
#include "app/providers/sync_data.h"
#include "app/services/isar_service.h"
#include "app/services/m3u_parser_service.h"
#include "app/services/xtream_api.h"
#include "kit/async/async.h"
#include "kit/net/http_client.h"
#include "kit/security/data_protection.h"
#include "kit/state/container.h"
#include "kit/storage/object_db.h"
#include "kit/storage/preferences.h"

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
};

int usage() {
    std::fprintf(stderr,
                 "usage: sync_bench (--xtream URL USER PASS | --m3u-url URL | --m3u-file PATH |\n"
                 "                   --serve CATALOGUE_DIR) --data-dir DIR\n");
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
        } else if (arg == "--serve" && has(1)) {
            o.source = Options::Source::Xtream;
            o.serveDir = args[++i];
            o.username = QStringLiteral("bench_user");
            o.password = QStringLiteral("bench_pass");
        } else if (arg == "--data-dir" && has(1)) {
            o.dataDir = args[++i];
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

// The longest gap between ticks of a 5 ms timer on the UI thread: how long
// the event loop could not answer while the measured work ran.
class StallMeter {
public:
    StallMeter() {
        _timer.setTimerType(Qt::PreciseTimer);
        _timer.setInterval(5);
        QObject::connect(&_timer, &QTimer::timeout, [this] { tick(); });
    }

    void start() {
        _clock.start();
        _last = 0;
        _longest = 0;
        _timer.start();
    }

    // The longest gap since start(), the running one included.
    qint64 stop() {
        tick();
        _timer.stop();
        return _longest;
    }

private:
    void tick() {
        const qint64 now = _clock.elapsed();
        _longest = std::max(_longest, now - _last);
        _last = now;
    }

    QTimer _timer;
    QElapsedTimer _clock;
    qint64 _last = 0;
    qint64 _longest = 0;
};

// Serves a gen_catalogue folder as an Xtream panel: "/player_api.php" with
// action X answers the file X.json, other paths the file of that name.
class CatalogueServer {
public:
    explicit CatalogueServer(std::filesystem::path folder) : _folder(std::move(folder)) {
        _server.Get(".*", [this](const httplib::Request& request, httplib::Response& response) {
            std::filesystem::path file;
            std::string type = "application/json";
            if (request.path == "/player_api.php") {
                file = _folder / (request.get_param_value("action") + ".json");
            } else {
                file = _folder / std::filesystem::path(request.path).filename();
                type = "audio/x-mpegurl";
            }
            std::ifstream in(file, std::ios::binary);
            if (!in) {
                response.status = 404;
                return;
            }
            std::ostringstream body;
            body << in.rdbuf();
            response.set_content(body.str(), type.c_str());
        });
        // Plain replies, as most panels send them: httplib would otherwise
        // brotli-compress every JSON body for a client that accepts it, far
        // slower than any transfer here. The request is the server's own
        // object; only its view here is const.
        _server.set_pre_routing_handler([](const httplib::Request& request, httplib::Response&) {
            const_cast<httplib::Request&>(request).headers.erase("Accept-Encoding");
            return httplib::Server::HandlerResponse::Unhandled;
        });
        _server.set_tcp_nodelay(true);
        _port = _server.bind_to_any_port("127.0.0.1");
        _thread = std::thread([this] { _server.listen_after_bind(); });
    }

    ~CatalogueServer() {
        // The client's idle keep-alive connections would hold the workers.
        kit::net::HttpClient::threadManager()->clearConnectionCache();
        _server.stop();
        _thread.join();
    }

    QString url() const { return QStringLiteral("http://127.0.0.1:%1").arg(_port); }

private:
    std::filesystem::path _folder;
    httplib::Server _server;
    std::thread _thread;
    int _port = 0;
};

void removeFile(const QString& path) {
    if (QFile::exists(path) && !QFile::remove(path)) {
        throw std::runtime_error("cannot remove " + path.toStdString());
    }
}

// A fresh database and preference file in the data folder; the key of the
// protected passwords stays there too, away from the user's own.
QCoro::Task<void> openFreshStorage(const QString& dataDir) {
    if (!QDir().mkpath(dataDir)) throw std::runtime_error("cannot create " + dataDir.toStdString());
    const QDir dir(dataDir);
    const QString database = dir.filePath(QLatin1String(IsarService::kDatabaseFileName));
    for (const QString& path :
         {database, database + "-wal", database + "-shm", dir.filePath("preferences.json")}) {
        removeFile(path);
    }
    kit::security::setKeyFolder(dir.filePath("keys"));
    kit::storage::Preferences::openInstance(dir.filePath("preferences.json"));
    IsarService::setDatabaseFolder(dataDir);
    co_await IsarService::initIsar();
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

// The lists as the services return them; joined only after the timing.
struct Catalogue {
    QList<QList<Category>> categories;
    QList<QList<Channel>> channels;
};

template <typename T>
QList<T> joined(QList<QList<T>> parts) {
    QList<T> all;
    for (QList<T>& part : parts) all.append(std::move(part));
    return all;
}

const char* const kActions[] = {"get_live_categories",   "get_live_streams",
                                "get_vod_categories",    "get_vod_streams",
                                "get_series_categories", "get_series"};

kit::net::QueryParams listQuery(const Options& o, const char* action) {
    return {{QStringLiteral("username"), o.username},
            {QStringLiteral("password"), o.password},
            {QStringLiteral("action"), QString::fromLatin1(action)}};
}

// The raw replies, without decoding.
QCoro::Task<qint64> downloadAll(const Options& o) {
    qint64 bytes = 0;
    const kit::net::HttpClient client;
    if (o.source == Options::Source::M3uFile) {
        QFile file(o.file);
        if (!file.open(QIODevice::ReadOnly)) throw std::runtime_error("cannot read the M3U file");
        co_return file.readAll().size();
    }
    if (o.source == Options::Source::M3uUrl) {
        const kit::net::HttpResponse reply = co_await client.get(QUrl(o.url));
        co_return reply.body.size();
    }
    const QString base = o.url + QStringLiteral("/player_api.php");
    for (const char* action : kActions) {
        const kit::net::QueryParams query = listQuery(o, action);
        const kit::net::HttpResponse reply = co_await client.get(base, query);
        bytes += reply.body.size();
    }
    co_return bytes;
}

// Download and decode as the synchronisation does them.
QCoro::Task<Catalogue> fetchAll(const Options& o) {
    Catalogue c;
    if (o.source != Options::Source::Xtream) {
        const M3uParserService parser;
        M3uPlaylist playlist;
        if (o.source == Options::Source::M3uFile) {
            playlist = co_await parser.parseLocalM3U(o.file);
        } else {
            playlist = co_await parser.fetchAndParseM3U(o.url);
        }
        c.channels.append(std::move(playlist.first));
        c.categories.append(std::move(playlist.second));
        co_return c;
    }
    const XtreamApi api;
    QList<Category> liveCategories =
        co_await api.getLiveCategories({o.url, o.username, o.password});
    c.categories.append(std::move(liveCategories));
    QList<Channel> live = co_await api.getLiveStreams({o.url, o.username, o.password});
    c.channels.append(std::move(live));
    QList<Category> vodCategories = co_await api.getVodCategories({o.url, o.username, o.password});
    c.categories.append(std::move(vodCategories));
    QList<Channel> vod = co_await api.getVodStreams({o.url, o.username, o.password});
    c.channels.append(std::move(vod));
    QList<Category> seriesCategories =
        co_await api.getSeriesCategories({o.url, o.username, o.password});
    c.categories.append(std::move(seriesCategories));
    QList<Channel> series = co_await api.getSeriesStreams({o.url, o.username, o.password});
    c.channels.append(std::move(series));
    co_return c;
}

QCoro::Task<void> runBench(Options o, int* exitCode) {
    std::optional<CatalogueServer> server;
    if (!o.serveDir.isEmpty()) {
        server.emplace(std::filesystem::path(o.serveDir.toStdString()));
        o.url = server->url();
    }
    co_await openFreshStorage(o.dataDir);

    kit::state::ProviderContainer container;
    const std::shared_ptr<IsarService> isar = container.read(isarServiceProvider);
    const Account account = co_await isar->saveAccount(accountFor(o), true);
    const QString playlistId = account.playlistId();

    StallMeter stalls;
    QElapsedTimer clock;

    // The synchronisation itself. Listening keeps the notifier for the run.
    auto keepAlive = container.listen(syncDataProvider, [](const auto&) {});
    const auto notifier = container.read(syncDataProvider.notifier());
    stalls.start();
    clock.start();
    co_await notifier->syncPlaylist(playlistId);
    const qint64 syncMs = clock.elapsed();
    const qint64 syncStall = stalls.stop();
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
    const QList<Channel> storedChannels = co_await isar->getAllChannels(playlistId);
    const qsizetype channelCount = storedChannels.size();
    std::printf("sync run: %lld ms, longest UI stall %lld ms\n", static_cast<long long>(syncMs),
                static_cast<long long>(syncStall));

    // The phases again, one by one.
    stalls.start();
    clock.start();
    const qint64 bytes = co_await downloadAll(o);
    const qint64 downloadMs = clock.elapsed();
    std::printf("phase download: %.1f MB in %lld ms, longest UI stall %lld ms\n",
                static_cast<double>(bytes) / 1e6, static_cast<long long>(downloadMs),
                static_cast<long long>(stalls.stop()));

    stalls.start();
    clock.start();
    Catalogue catalogue = co_await fetchAll(o);
    const qint64 fetchMs = clock.elapsed();
    std::printf(
        "phase decode: %lld ms (download and decode %lld ms, less the download), "
        "longest UI stall %lld ms\n",
        static_cast<long long>(std::max<qint64>(0, fetchMs - downloadMs)),
        static_cast<long long>(fetchMs), static_cast<long long>(stalls.stop()));

    QList<Category> categories = joined(std::move(catalogue.categories));
    QList<Channel> channels = joined(std::move(catalogue.channels));
    stalls.start();
    clock.start();
    Account owner = account;
    co_await isar->replacePlaylistData(owner, categories, channels);
    std::printf(
        "phase store: %lld ms for %lld categories and %lld channels in one transaction, "
        "longest UI stall %lld ms\n",
        static_cast<long long>(clock.elapsed()), static_cast<long long>(categories.size()),
        static_cast<long long>(channels.size()), static_cast<long long>(stalls.stop()));

    std::printf("sync_bench: %lld categories, %lld channels, %lld ms\n",
                static_cast<long long>(categoryCount), static_cast<long long>(channelCount),
                static_cast<long long>(syncMs));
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
