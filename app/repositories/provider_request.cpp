/*
 * Builds the provider's player API request from the account's credentials: the server address gets
 * "/player_api.php" appended, and the query carries username, password and action in that order,
 * plus at most one extra pair.
 */
#include "app/repositories/provider_request.h"

namespace {
kit::net::QueryParams playerApiQuery(const QString& username, const QString& password,
                                     const QString& action,
                                     const std::optional<std::pair<QString, QString>>& extra) {
    kit::net::QueryParams query{{QStringLiteral("username"), username},
                                {QStringLiteral("password"), password},
                                {QStringLiteral("action"), action}};
    // The extra pair always goes last; without one the query holds exactly three parameters.
    if (extra) query.append(*extra);
    return query;
}
}  // namespace

QCoro::Task<kit::net::HttpResponse> getPlayerApi(ProviderCredentials credentials, QString action,
                                                 std::optional<std::pair<QString, QString>> extra) {
    // Not a coroutine: the request owns copies of everything it needs.
    return kit::net::HttpClient().get(
        credentials.serverUrl + QStringLiteral("/player_api.php"),
        playerApiQuery(credentials.username, credentials.password, action, extra));
}
