#pragma once

#include <QCoroTask>
#include <QString>
#include <optional>
#include <utility>

#include "app/models/provider_credentials.h"
#include "kit/async/async.h"
#include "kit/async/freed_memory.h"
#include "kit/net/http_client.h"

// One provider API call of the repositories: a plain GET (no time-out of its
// own, every status handed back) on the server address followed by
// "/player_api.php", with "username", "password", "action" and the optional
// extra parameter, every value percent-encoded. Transport failures raise
// kit::net::HttpError, whose text never holds the address.
QCoro::Task<kit::net::HttpResponse> getPlayerApi(
    ProviderCredentials credentials, QString action,
    std::optional<std::pair<QString, QString>> extra = std::nullopt);

// Decodes a list reply on the worker, which holds the body's only copy: a
// catalogue reply and its decoding's scratch memory are tens of MB, freed
// there and then handed back to the system.
template <typename List, typename Decode>
QCoro::Task<List> decodeInBackground(QByteArray body, Decode decode) {
    auto job = kit::runInBackground([body = std::move(body), decode = std::move(decode)]() mutable {
        List list = decode(body);
        body = QByteArray();
        return list;
    });
    List list = co_await std::move(job);
    kit::releaseFreedMemorySoon();
    co_return list;
}
