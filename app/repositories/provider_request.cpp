#include "app/repositories/provider_request.h"

namespace {
kit::net::QueryParams playerApiQuery(const QString& username, const QString& password,
                                     const QString& action,
                                     const std::optional<std::pair<QString, QString>>& extra) {
    kit::net::QueryParams query{{QStringLiteral("username"), username},
                                {QStringLiteral("password"), password},
                                {QStringLiteral("action"), action}};
    if (extra) query.append(*extra);
    return query;
}
}  // namespace

QCoro::Task<kit::net::HttpResponse> getPlayerApi(QString serverUrl, QString username,
                                                 QString password, QString action,
                                                 std::optional<std::pair<QString, QString>> extra) {
    // Not a coroutine: the request owns copies of everything it needs.
    return kit::net::HttpClient().get(serverUrl + QStringLiteral("/player_api.php"),
                                      playerApiQuery(username, password, action, extra));
}
