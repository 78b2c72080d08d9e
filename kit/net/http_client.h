#pragma once

#include <QByteArray>
#include <QCoroTask>
#include <QList>
#include <QString>
#include <QUrl>
#include <chrono>
#include <utility>

#include "kit/net/http_error.h"
#include "kit/net/url.h"

namespace kit::net {

// Raw request headers in the order they are sent.
using Headers = QList<std::pair<QByteArray, QByteArray>>;

// Zero means no limit of that kind.
struct HttpTimeouts {
    // From the start of the request until it begins to go out.
    std::chrono::milliseconds connect{0};
    // Longest pause while the request body is being written.
    std::chrono::milliseconds send{0};
    // Longest pause while waiting for and reading the reply.
    std::chrono::milliseconds receive{0};
    // The whole exchange, however steadily bytes arrive.
    std::chrono::milliseconds overall{0};
};

// A reply slower than bytesPerSecond for a whole window fails, whatever the
// time-outs; the speed is libcurl's running average of the last seconds.
// Zero bytesPerSecond: no limit.
struct LowSpeedLimit {
    long bytesPerSecond = 1024;
    std::chrono::seconds window{30};
};

// The largest body a client takes by default. The largest real catalogue
// lists are some tens of MiB; a body past this is not a catalogue.
inline constexpr qint64 kMaxBodyBytes = qint64(256) << 20;

struct HttpResponse {
    int status = 0;
    QByteArray body;
    // The Content-Type header as sent, empty when there was none.
    QByteArray contentType;

    // application/json, text/json or any "+json" type, parameters ignored.
    bool declaresJson() const;
};

// A small value: its options and nothing else. Requests go through the
// calling thread's transfer layer (kit/net/transfer.h, one libcurl multi
// handle per thread, created on first use), so copies are cheap and a request
// never touches the client object after it started: a client may be dropped
// while its request is in flight.
class HttpClient {
public:
    struct Options {
        HttpTimeouts timeouts;
        // When set, a status outside 200..299 fails with HttpStatusError;
        // otherwise every status is handed back to the caller to judge.
        bool requireSuccessStatus = false;
        LowSpeedLimit lowSpeed{};
        // A longer body fails with BodyTooLargeError; at most this much (and
        // the JSON reader's padding) is held.
        qint64 maxBodyBytes = kMaxBodyBytes;
    };

    HttpClient() = default;
    explicit HttpClient(Options options) : _options(options) {}

    const Options& options() const { return _options; }

    QCoro::Task<HttpResponse> get(QUrl url, Headers headers = {}) const;
    // The query is appended to the base address as described by urlWithQuery.
    QCoro::Task<HttpResponse> get(QString baseUrl, QueryParams query, Headers headers = {}) const;
    // POST of a JSON body; "Content-Type: application/json" unless the
    // headers give another.
    QCoro::Task<HttpResponse> postJson(QUrl url, QByteArray body, Headers headers = {}) const;

    // Closes the calling thread's idle kept-alive connections.
    static void closeIdleConnections();

    // Starts loading libcurl, which is loaded at run time, on a thread of its
    // own, so that the first request finds it loaded. Returns at once; later
    // calls do nothing.
    static void preload();

private:
    Options _options;
};

}  // namespace kit::net
