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

class QNetworkAccessManager;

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

struct HttpResponse {
    int status = 0;
    QByteArray body;
    // The Content-Type header as sent, empty when there was none.
    QByteArray contentType;

    // application/json, text/json or any "+json" type, parameters ignored.
    bool declaresJson() const;
};

// A small value: its options and nothing else. Requests go through the
// calling thread's QNetworkAccessManager (one per thread, created on first
// use), so copies are cheap and a request never touches the client object
// after it started: a client may be dropped while its request is in flight.
class HttpClient {
public:
    struct Options {
        HttpTimeouts timeouts;
        // When set, a status outside 200..299 fails with HttpStatusError;
        // otherwise every status is handed back to the caller to judge.
        bool requireSuccessStatus = false;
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

    // The calling thread's manager: a child of the application object on the
    // application's thread, deleted with its thread elsewhere.
    static QNetworkAccessManager* threadManager();

private:
    Options _options;
};

}  // namespace kit::net
