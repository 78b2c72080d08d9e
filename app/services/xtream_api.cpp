/*
 * Implements the Xtream player_api calls. Each public XtreamApi method hands a copy of its HTTP
 * client and the credentials to a coroutine in this file. Category and stream lists are fetched
 * through fetchList, must answer 200 and go to the list decoders. Streams are decoded in batches
 * handed out through a ChannelStream, and the whole-list getters take a single batch.
 * Authentication and series fetching absorb failures and return false or an empty list.
 */
#include "app/services/xtream_api.h"

#include <limits>
#include <string>
#include <utility>

#include "app/services/xtream_lists.h"
#include "kit/async/async.h"
#include "kit/log/log.h"
#include "kit/net/url.h"

namespace {

using kit::net::HttpClient;
using kit::net::HttpResponse;

const kit::Log xtreamApiLog("xtream");

QString playerApiUrl(const QString& serverUrl) {
    return serverUrl + QStringLiteral("/player_api.php");
}

kit::net::QueryParams listQuery(const QString& username, const QString& password,
                                const QString& action) {
    return {{QStringLiteral("username"), username},
            {QStringLiteral("password"), password},
            {QStringLiteral("action"), action}};
}

// The list fetch shared by the six operations. Free functions holding a copy
// of the client, so a request never refers back to the XtreamApi object.
QCoro::Task<HttpResponse> fetchList(HttpClient client, ProviderCredentials credentials,
                                    QString action) {
    co_return co_await client.get(playerApiUrl(credentials.serverUrl),
                                  listQuery(credentials.username, credentials.password, action));
}

// Only a 200 carries the list: a 204 or a 202 holds none, and must not
// replace a stored list with nothing.
void requireListStatus(const HttpResponse& response, const std::string& list) {
    if (response.status == 200) return;
    // A 204 on the live list, for instance, throws NotAListError naming that list with "it
    // answered with status 204.".
    throw NotAListError(list, "it answered with status " + std::to_string(response.status) + ".");
}

QCoro::Task<QList<Category>> categories(HttpClient client, ProviderCredentials credentials,
                                        QString action, CategoryType type) {
    const HttpResponse response = co_await fetchList(client, credentials, action);
    requireListStatus(response, listName(type));
    co_return decodeCategoryList(response.body, response.declaresJson(), type);
}

// The strings are function-local statics so a reference can be returned; Series is also the
// fallback for a value outside the switch.
const QString& streamAction(StreamKind kind) {
    static const QString live = QStringLiteral("get_live_streams");
    static const QString movies = QStringLiteral("get_vod_streams");
    static const QString series = QStringLiteral("get_series");
    switch (kind) {
        case StreamKind::Live:
            return live;
        case StreamKind::Movie:
            return movies;
        case StreamKind::Series:
            break;
    }
    return series;
}

QCoro::Task<XtreamApi::ChannelStream> fetchAndDecode(HttpClient client,
                                                     ProviderCredentials credentials,
                                                     StreamKind kind, XtreamApi::RowsStep finish,
                                                     qsizetype batchRows) {
    const HttpResponse response = co_await fetchList(client, credentials, streamAction(kind));
    requireListStatus(response, listName(kind));
    // The decoder lambda owns copies of the body, credentials and finish step, so it does not
    // depend on this coroutine's frame.
    co_return XtreamApi::ChannelStream::start(
        [body = response.body, declaresJson = response.declaresJson(), kind, credentials,
         finish = std::move(finish), batchRows](const auto& handOver) {
            decodeStreamBatches(body, declaresJson, kind, credentials, batchRows,
                                [&](QList<Channel> rows) {
                                    // finish runs on each batch before the batch is moved away to
                                    // the stream's consumer.
                                    if (finish) finish(rows);
                                    handOver(std::move(rows));
                                });
        });
}

QCoro::Task<QList<Channel>> streams(HttpClient client, ProviderCredentials credentials,
                                    StreamKind kind) {
    // One batch: the whole list.
    XtreamApi::ChannelStream decoding =
        co_await fetchAndDecode(std::move(client), std::move(credentials), kind,
                                XtreamApi::RowsStep(), std::numeric_limits<qsizetype>::max());
    // Decoding must end before the single batch is taken; a null next() gives an empty list.
    co_await decoding.finished();
    QList<Channel>* rows = decoding.next();
    co_return rows ? std::move(*rows) : QList<Channel>();
}

// The credential check: "username" and "password" only.
QCoro::Task<HttpResponse> requestAuthentication(const HttpClient& client,
                                                const ProviderCredentials& credentials) {
    // Unlike listQuery, no action parameter is sent.
    return client.get(playerApiUrl(credentials.serverUrl),
                      {{QStringLiteral("username"), credentials.username},
                       {QStringLiteral("password"), credentials.password}});
}

QString authErrorLine(const std::exception_ptr& error) {
    return QStringLiteral("Xtream Auth Error: ") + kit::errorMessage(error);
}

QCoro::Task<bool> authenticateWith(HttpClient client, ProviderCredentials credentials) {
    try {
        const HttpResponse response = co_await requestAuthentication(client, credentials);
        // A non-200 status or an empty body is a rejection, not an error.
        if (response.status != 200 || response.body.isEmpty()) co_return false;
        co_return acceptsCredentials(response.body, response.declaresJson());
    } catch (...) {
        // The client's errors never hold the address, and with it the password.
        xtreamApiLog.info(authErrorLine(std::current_exception()));
    }
    co_return false;
}

QCoro::Task<QList<Channel>> seriesRows(HttpClient client, ProviderCredentials credentials) {
    try {
        // Failures of the request, the status check and decoding all end in the catch below.
        co_return co_await streams(client, credentials, StreamKind::Series);
    } catch (...) {
        // Series are optional for a playlist: any failure means none, silently.
    }
    co_return {};
}

}  // namespace

// kTimeout bounds each of connect, send and receive separately, not the request as a whole.
XtreamApi::XtreamApi()
    : _client(HttpClient::Options{
          .timeouts = {.connect = kTimeout, .send = kTimeout, .receive = kTimeout},
          .requireSuccessStatus = true}) {}

// The returned task never fails: every error is logged and gives false.
QCoro::Task<bool> XtreamApi::authenticate(ProviderCredentials credentials) const {
    return authenticateWith(_client, std::move(credentials));
}

QCoro::Task<QList<Category>> XtreamApi::getLiveCategories(ProviderCredentials credentials) const {
    return categories(_client, std::move(credentials), QStringLiteral("get_live_categories"),
                      CategoryType::Live);
}

QCoro::Task<QList<Category>> XtreamApi::getVodCategories(ProviderCredentials credentials) const {
    return categories(_client, std::move(credentials), QStringLiteral("get_vod_categories"),
                      CategoryType::Movies);
}

QCoro::Task<QList<Category>> XtreamApi::getSeriesCategories(ProviderCredentials credentials) const {
    return categories(_client, std::move(credentials), QStringLiteral("get_series_categories"),
                      CategoryType::Series);
}

QCoro::Task<QList<Channel>> XtreamApi::getLiveStreams(ProviderCredentials credentials) const {
    return streams(_client, std::move(credentials), StreamKind::Live);
}

QCoro::Task<QList<Channel>> XtreamApi::getVodStreams(ProviderCredentials credentials) const {
    return streams(_client, std::move(credentials), StreamKind::Movie);
}

QCoro::Task<QList<Channel>> XtreamApi::getSeriesStreams(ProviderCredentials credentials) const {
    // Unlike the live and movie getters, a series failure gives an empty list instead of an error.
    return seriesRows(_client, std::move(credentials));
}

QCoro::Task<XtreamApi::ChannelStream> XtreamApi::startStreams(ProviderCredentials credentials,
                                                              StreamKind kind,
                                                              RowsStep finish) const {
    // Delivers the list in batches of kStreamBatchRows, calling finish on each batch before
    // handing it over.
    return fetchAndDecode(_client, std::move(credentials), kind, std::move(finish),
                          kStreamBatchRows);
}

// Every build through the provider makes a fresh XtreamApi; the Ref is not used.
std::shared_ptr<XtreamApi> xtreamApi(kit::state::Ref&) {
    return std::make_shared<XtreamApi>();
}
