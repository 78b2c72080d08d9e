#pragma once

#include <QCoroTask>
#include <QList>
#include <QString>
#include <chrono>
#include <functional>
#include <memory>

#include "app/models/category.h"
#include "app/models/channel.h"
#include "app/models/provider_credentials.h"
#include "app/services/xtream_lists.h"
#include "kit/async/async.h"
#include "kit/net/http_client.h"
#include "kit/state/providers.h"

// Client of the Xtream Codes provider API: checks credentials and downloads a
// playlist's catalogue as records ready to be stored (unassigned ids, no owner
// playlist yet). Every request is a GET on serverUrl + "/player_api.php" with
// "username", "password", then "action", every value percent-encoded; the
// server address is used exactly as stored.
//
// The category and stream operations other than getSeriesStreams fail with
// kit::net::HttpError: the transport's error, HttpStatusError for a status
// outside 200..299, and, by the rules of xtream_lists.h, BodyError for a
// body that declares JSON and does not decode or for a list element that is
// not an object, NotAListError for any reply that holds no JSON array (a
// status 201..299, an empty body, an HTML page, a JSON object) and
// AccountRefusedError for the panel's refusal of the account. Only a JSON
// array, even an empty one, is a list: these calls refresh stored lists, and
// an answer read as "no rows" would replace them with nothing. Lists keep
// the reply order. Stream lists are decoded on the background worker.
class XtreamApi {
public:
    static constexpr std::chrono::milliseconds kTimeout{30000};

    XtreamApi();

    const kit::net::HttpClient& client() const { return _client; }

    // True when the server answered 200 with a JSON object whose "user_info"
    // is present and not null, unless that object's "auth" is 0, "0" or
    // false. Never fails: errors are logged ("Xtream Auth Error: ...") and
    // give false.
    QCoro::Task<bool> authenticate(ProviderCredentials credentials) const;

    QCoro::Task<QList<Category>> getLiveCategories(ProviderCredentials credentials) const;
    QCoro::Task<QList<Category>> getVodCategories(ProviderCredentials credentials) const;
    QCoro::Task<QList<Category>> getSeriesCategories(ProviderCredentials credentials) const;
    QCoro::Task<QList<Channel>> getLiveStreams(ProviderCredentials credentials) const;
    QCoro::Task<QList<Channel>> getVodStreams(ProviderCredentials credentials) const;
    // One row per series, url = the bare series id. Never fails and logs
    // nothing: any error gives an empty list.
    QCoro::Task<QList<Channel>> getSeriesStreams(ProviderCredentials credentials) const;

    // The stream lists as the synchronisation fetches them, the next list
    // downloading while this one decodes: awaits the reply, then gives the
    // stream of batches (kStreamBatchRows rows, see decodeStreamBatches) that
    // the background worker decodes from it, finish running there on each
    // batch. Fails like getLiveStreams, the series rows too (an error read as
    // "no series" would replace the stored series with nothing): transport
    // and status failures from the await, decoding failures from the stream.
    static constexpr qsizetype kStreamBatchRows = 4096;
    using RowsStep = std::function<void(QList<Channel>&)>;
    using ChannelStream = kit::BatchStream<QList<Channel>>;
    QCoro::Task<ChannelStream> startStreams(ProviderCredentials credentials, StreamKind kind,
                                            RowsStep finish = {}) const;

private:
    kit::net::HttpClient _client;
};

// A new client per instance; readers read it once per operation.
std::shared_ptr<XtreamApi> xtreamApi(kit::state::Ref& ref);

inline const kit::state::Provider<std::shared_ptr<XtreamApi>> xtreamApiProvider{
    xtreamApi, kit::state::Lifetime::AutoDispose, "xtreamApiProvider"};
