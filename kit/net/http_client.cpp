/*
 * Turns HttpClient calls into Transfers and awaits them as coroutines. Each request method only
 * gathers the verb, address, headers and body, and passes a copy of the client's options to
 * perform. perform makes sure libcurl has finished loading, starts a Transfer and suspends until
 * its finished signal. It then returns the response, or throws the transfer's stored error or a
 * status error.
 */
#include "kit/net/http_client.h"

#include <QCoroSignal>

#include "kit/async/async.h"
#include "kit/net/curl_library.h"
#include "kit/net/transfer.h"

namespace kit::net {

namespace {

// Every argument is taken by value, so the coroutine frame owns its inputs across each suspension
// and never refers back to the client.
QCoro::Task<HttpResponse> perform(HttpClient::Options options, QByteArray verb, QUrl url,
                                  Headers headers, QByteArray body) {
    // While libcurl still loads (HttpClient::preload), the request waits for
    // it off this thread.
    if (!curlLibraryLoadEnded()) co_await kit::runInBackground([] { loadCurlLibrary(); });
    Transfer transfer(
        {std::move(verb), std::move(url), std::move(headers), std::move(body), options});
    // The Transfer lives in this frame. finished comes through a queued call, so even a transfer
    // that fails inside its constructor signals only after this await is in place.
    co_await qCoro(&transfer, &Transfer::finished);
    // Rethrows any error the transfer stored, so a failed request leaves perform here rather than
    // returning.
    HttpResponse response = transfer.takeResponse();
    // Both ends are inclusive: 200 and 299 pass, while 199 and 300 throw HttpStatusError(199) and
    // HttpStatusError(300).
    if (options.requireSuccessStatus && (response.status < 200 || response.status > 299)) {
        throw HttpStatusError(response.status);
    }
    co_return response;
}

}  // namespace

bool HttpResponse::declaresJson() const {
    QByteArray mime = contentType;
    // Parameters are dropped before comparing. "Application/Problem+JSON; charset=utf-8" becomes
    // "application/problem+json", which matches by its suffix.
    if (const qsizetype semicolon = mime.indexOf(';'); semicolon >= 0) mime.truncate(semicolon);
    mime = mime.trimmed().toLower();
    return mime == "application/json" || mime == "text/json" || mime.endsWith("+json");
}

QCoro::Task<HttpResponse> HttpClient::get(QUrl url, Headers headers) const {
    return perform(_options, "GET", std::move(url), std::move(headers), {});
}

QCoro::Task<HttpResponse> HttpClient::get(QString baseUrl, QueryParams query,
                                          Headers headers) const {
    return perform(_options, "GET", urlWithQuery(baseUrl, query), std::move(headers), {});
}

QCoro::Task<HttpResponse> HttpClient::postJson(QUrl url, QByteArray body, Headers headers) const {
    // Names compare case-insensitively, so a caller's "content-type: text/plain" keeps the default
    // out. When added, the default goes first in the list.
    bool hasContentType = false;
    for (const auto& header : headers) {
        if (header.first.compare("content-type", Qt::CaseInsensitive) == 0) hasContentType = true;
    }
    if (!hasContentType) headers.prepend({"Content-Type", "application/json"});
    return perform(_options, "POST", std::move(url), std::move(headers), std::move(body));
}

void HttpClient::closeIdleConnections() {
    Transfer::closeIdleConnections();
}

void HttpClient::preload() {
    preloadCurlLibrary();
}

}  // namespace kit::net
