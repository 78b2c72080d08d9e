/*
 * Supplies the active playlist's account details as a text map through a kept-alive future
 * provider. It reads the stored account for the watched playlist id; an account without Xtream
 * credentials gets a fixed map built locally, while any other one costs a request to its server's
 * player API, whose "user_info" object is flattened to texts with the stored password put in place
 * of the reply's.
 */
#include "app/providers/user_info_provider.h"

#include <QJsonObject>

#include "app/models/account.h"
#include "app/models/json_members.h"
#include "app/models/reply_json.h"
#include "app/providers/playlist_provider.h"
#include "app/services/isar_service.h"
#include "app/utils/error_text.h"
#include "kit/net/http_client.h"

namespace {

// No network is used here: an absent or empty name shows as "Playlist", and the "password" and
// "message" entries carry a label of the source kind (local file or M3U address), not a secret.
UserInfo fixedUserInfo(const Account& account) {
    const bool localFile = account.loginType == PlaylistKind::LocalFile;
    return {
        {QStringLiteral("username"),
         account.name.value_or(QString()).isEmpty() ? QStringLiteral("Playlist") : *account.name},
        {QStringLiteral("password"),
         localFile ? QStringLiteral("Local M3U") : QStringLiteral("M3U URL")},
        {QStringLiteral("message"),
         localFile ? QStringLiteral("Local File Playlist") : QStringLiteral("M3U Playlist Source")},
        {QStringLiteral("auth"), QStringLiteral("1")},
        {QStringLiteral("status"), QStringLiteral("Active")},
        {QStringLiteral("exp_date"), QStringLiteral("2147483647")},
        {QStringLiteral("is_trial"), QStringLiteral("0")},
        {QStringLiteral("active_cons"), QStringLiteral("1")},
        {QStringLiteral("created_at"), QStringLiteral("1704067200")},
        {QStringLiteral("max_connections"), QStringLiteral("1")},
    };
}

UserInfo serverUserInfo(const QByteArray& body, const QString& storedPassword) {
    QJsonValue reply;
    try {
        reply = decodeJson(body).value;
    } catch (const JsonSyntaxError&) {
        throw AppError("The account reply is not JSON");
    }
    // A reply that parses but is not an object turns into an empty object here, so it fails with
    // the "no user information" sentence rather than the JSON one.
    const QJsonValue userInfo = reply.toObject().value(QStringLiteral("user_info"));
    if (!userInfo.isObject()) throw AppError("The account reply holds no user information");
    UserInfo info;
    const QJsonObject object = userInfo.toObject();
    for (auto it = object.begin(); it != object.end(); ++it) {
        if (const std::optional<QString> text = jsonValueText(it.value()))
            info.insert(it.key(), *text);
    }
    // Inserted last, so it overwrites any "password" member the server sent.
    info.insert(QStringLiteral("password"), storedPassword);
    return info;
}

// The account request: the provider API's call without an action. Not a
// coroutine: the request owns copies of what it needs.
QCoro::Task<kit::net::HttpResponse> requestAccount(const Account& account) {
    return kit::net::HttpClient().get(
        account.serverUrl.value_or(QString()) + QStringLiteral("/player_api.php"),
        {{QStringLiteral("username"), account.username.value_or(QString())},
         {QStringLiteral("password"), account.password.value_or(QString())}});
}

QCoro::Task<UserInfo> userInfo(kit::state::Ref& ref) {
    // Watched, so a switch of the active playlist rebuilds this provider; the store is only read,
    // not watched.
    const std::optional<QString> id = ref.watch(activePlaylistIdProvider);
    const std::shared_ptr<IsarService> isar = ref.read(isarServiceProvider);
    auto read = isar->getAccount(id);
    const std::optional<Account> account = co_await std::move(read);
    if (!account) throw AppError("No stored account");
    if (!account->hasXtreamCredentials()) co_return fixedUserInfo(*account);

    auto request = requestAccount(*account);
    const kit::net::HttpResponse response = co_await std::move(request);
    // Any status other than exactly 200, including other 2xx codes, fails with the generic
    // sentence and the body is not read.
    if (response.status != 200) throw AppError("Failed to load user info");
    co_return serverUserInfo(response.body, account->password.value_or(QString()));
}

}  // namespace

const kit::state::FutureProvider<UserInfo> userInfoProvider{
    [](kit::state::Ref& ref) { return userInfo(ref); }, kit::state::Lifetime::KeepAlive,
    "userInfoProvider"};
