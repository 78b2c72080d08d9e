#pragma once

#include "kit/net/http_client.h"

#include <QCoroTask>
#include <QString>

#include <optional>
#include <utility>

// One provider API call of the repositories: a plain GET (no time-out of its
// own, every status handed back) on the server address followed by
// "/player_api.php", with "username", "password", "action" and the optional
// extra parameter, every value percent-encoded. Transport failures raise
// kit::net::HttpError, whose text never holds the address.
QCoro::Task<kit::net::HttpResponse> getPlayerApi(
    QString serverUrl, QString username, QString password, QString action,
    std::optional<std::pair<QString, QString>> extra = std::nullopt);
