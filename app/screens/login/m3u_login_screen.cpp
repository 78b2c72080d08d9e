#include "app/screens/login/m3u_login_screen.h"

#include <QPointer>
#include <QUrlQuery>
#include <exception>
#include <memory>
#include <stdexcept>

#include "app/providers/playlist_provider.h"
#include "app/services/m3u_parser_service.h"
#include "app/services/xtream_api.h"
#include "app/utils/error_text.h"
#include "kit/net/url.h"
#include "kit/state/container.h"
#include "kit/ui/snack_bar.h"

namespace {

// A failure this screen raises with a message of its own.
class LoginFailure : public AppError {
public:
    using AppError::AppError;
};

int defaultPort(const QString& scheme) {
    // -1 for any other scheme, so an explicit port on such an address is always kept.
    if (scheme == QLatin1String("http")) return 80;
    if (scheme == QLatin1String("https")) return 443;
    return -1;
}

}  // namespace

std::optional<ProviderCredentials> panelCredentials(const QUrl& address) {
    // contains, not equals: "/a/get.php" also matches.
    if (!address.path().contains(QLatin1String("/get.php"))) return std::nullopt;
    // A panel reads its query as a form: '+' stands for a space.
    QString encoded = address.query(QUrl::FullyEncoded);
    // Example: "username=a+b" becomes "a%20b" and decodes to "a b".
    encoded.replace(QLatin1Char('+'), QLatin1String("%20"));
    const QUrlQuery query(encoded);
    const QString username = query.queryItemValue(QStringLiteral("username"), QUrl::FullyDecoded);
    const QString password = query.queryItemValue(QStringLiteral("password"), QUrl::FullyDecoded);
    // Both values must be present and non-empty.
    if (username.isEmpty() || password.isEmpty()) return std::nullopt;

    QUrl base;
    base.setScheme(address.scheme());
    base.setHost(address.host());
    if (address.port() != -1 && address.port() != defaultPort(address.scheme()))
        base.setPort(address.port());
    // The base carries only scheme, host and port; the path and query are dropped.
    return ProviderCredentials(base.toString(QUrl::FullyEncoded), username, password);
}

M3uLoginScreen::M3uLoginScreen(kit::state::ProviderContainer& container, QWidget* parent)
    : LoginFormScreen(container, QStringLiteral("M3uLoginScreen"),
                      QStringLiteral("enter_m3u_url_details"), parent) {
    // The single required field after the name field.
    _urlField = addField(QStringLiteral("url_field"), kit::ui::Icon::Link,
                         QStringLiteral("playlist_url_label"), true);
    finishForm();
}

QCoro::Task<void> M3uLoginScreen::_login() {
    QPointer<M3uLoginScreen> self(this);
    const QString name = playlistName();
    const QString address = _urlField->trimmedText();

    if (!address.startsWith(QLatin1String("http://")) &&
        !address.startsWith(QLatin1String("https://"))) {
        kit::ui::showSnackBar(this, text(QStringLiteral("url_http_error")));
        _urlField->input()->setFocus(Qt::OtherFocusReason);
        // This early return skips the end of the coroutine, so the busy state is cleared here.
        setLoading(false);
        co_return;
    }

    Account account;
    account.loginType = PlaylistKind::M3uUrl;
    account.name = name;
    account.m3uUrl = address;
    try {
        const std::optional<QUrl> url = kit::net::webAddress(address);
        // Thrown into the catch below, which shows the message.
        if (!url) throw LoginFailure("Invalid playlist address");
        AddPlaylistOptions options;
        if (const std::optional<ProviderCredentials> panel = panelCredentials(*url)) {
            const std::shared_ptr<XtreamApi> api = _container.read(xtreamApiProvider);
            auto check = api->authenticate(*panel);
            const bool accepted = co_await std::move(check);
            if (!accepted) throw LoginFailure("Invalid username, password, or server offline.");
            account.serverUrl = panel->serverUrl;
            account.username = panel->username;
            account.password = panel->password;
            options.syncRemote = true;
        } else {
            const std::shared_ptr<M3uParserService> parser = _container.read(m3uParserProvider);
            auto fetch = parser->fetchAndParseM3U(address);
            M3uPlaylist parsed = co_await std::move(fetch);
            // For a plain playlist the full address is kept as the server address.
            account.serverUrl = address;
            options.initialChannels = std::move(parsed.first);
            // The parsed channels and categories go in with the account, so they are stored
            // together with it.
            options.initialCategories = std::move(parsed.second);
        }
        // Left while the check or the download ran: nothing is stored.
        if (left(self)) co_return;
        auto store = storeAndOpenHome(std::move(account), std::move(options));
        co_await std::move(store);
    } catch (...) {
        if (!left(self)) {
            kit::ui::SnackBarOptions shown;
            // Failure messages stay up for kFailureMessageMs, longer than the default snack bar.
            shown.durationMs = kFailureMessageMs;
            shown.maxLines = 3;
            kit::ui::showSnackBar(self, errorText(std::current_exception()), shown);
        }
    }
    // Cleared on every path that reaches here, provided the screen still exists.
    if (self) self->setLoading(false);
}
