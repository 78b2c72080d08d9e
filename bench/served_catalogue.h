#pragma once

// What the benchmarks over a served catalogue share: a gen_catalogue folder
// served on 127.0.0.1 as an Xtream panel, and fresh storage in a data folder.

#include <httplib.h>

#include <QDir>
#include <QFile>
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include <qcorotask.h>

#include "app/services/isar_service.h"
#include "kit/net/http_client.h"
#include "kit/security/data_protection.h"
#include "kit/storage/preferences.h"

namespace bench {

// Serves a gen_catalogue folder as an Xtream panel: "/player_api.php" with
// action X answers the file X.json, "/get.php" the M3U playlist, other paths
// the file of that name. Files
// are sent in pieces straight from disk, so the server adds no copy of a
// whole reply to the memory of the process.
class CatalogueServer {
public:
    static constexpr std::size_t kPiece = 256 * 1024;

    explicit CatalogueServer(std::filesystem::path folder) : _folder(std::move(folder)) {
        _server.Get(".*", [this](const httplib::Request& request, httplib::Response& response) {
            std::filesystem::path file;
            std::string type = "application/json";
            if (request.path == "/player_api.php") {
                file = _folder / (request.get_param_value("action") + ".json");
            } else if (request.path == "/get.php") {
                file = _folder / "playlist.m3u";
                type = "audio/x-mpegurl";
            } else {
                file = _folder / std::filesystem::path(request.path).filename();
                type = "audio/x-mpegurl";
            }
            std::error_code error;
            const auto size = std::filesystem::file_size(file, error);
            auto in = std::make_shared<std::ifstream>(file, std::ios::binary);
            if (error || !*in) {
                response.status = 404;
                return;
            }
            response.set_content_provider(
                size, type, [in](std::size_t offset, std::size_t length, httplib::DataSink& sink) {
                    std::vector<char> piece(std::min(length, kPiece));
                    in->seekg(std::streamoff(offset));
                    in->read(piece.data(), std::streamsize(piece.size()));
                    return *in && sink.write(piece.data(), piece.size());
                });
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
        kit::net::HttpClient::closeIdleConnections();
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

inline void removeFile(const QString& path) {
    if (QFile::exists(path) && !QFile::remove(path)) {
        throw std::runtime_error("cannot remove " + path.toStdString());
    }
}

inline void removeDatabase(const QString& database) {
    for (const QString& path : {database, database + "-wal", database + "-shm"}) removeFile(path);
}

// A fresh database and preference file in the data folder; the key of the
// protected passwords stays there too, away from the user's own.
inline QCoro::Task<void> openFreshStorage(const QString& dataDir) {
    if (!QDir().mkpath(dataDir)) throw std::runtime_error("cannot create " + dataDir.toStdString());
    const QDir dir(dataDir);
    removeDatabase(dir.filePath(QLatin1String(IsarService::kDatabaseFileName)));
    removeFile(dir.filePath("preferences.json"));
    kit::security::setKeyFolder(dir.filePath("keys"));
    kit::storage::Preferences::openInstance(dir.filePath("preferences.json"));
    IsarService::setDatabaseFolder(dataDir);
    co_await IsarService::initIsar();
}

}  // namespace bench
