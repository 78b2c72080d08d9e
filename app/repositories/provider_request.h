#pragma once

#include <QCoroTask>
#include <QString>
#include <optional>
#include <utility>

#include "app/models/provider_credentials.h"
#include "kit/net/http_client.h"

// One provider API call of the repositories: a plain GET (no time-out of its
// own, every status handed back) on the server address followed by
// "/player_api.php", with "username", "password", "action" and the optional
// extra parameter, every value percent-encoded. Transport failures raise
// kit::net::HttpError, whose text never holds the address.
QCoro::Task<kit::net::HttpResponse> getPlayerApi(
    ProviderCredentials credentials, QString action,
    std::optional<std::pair<QString, QString>> extra = std::nullopt);
