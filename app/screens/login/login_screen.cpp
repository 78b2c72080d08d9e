/*
 * Login form for an account with user name, password and server address, all required, after the
 * inherited optional name field. _login builds the account from the trimmed texts and asks the API
 * provider to authenticate it; when accepted, storeAndOpenHome stores it with a remote sync and
 * opens the home screen, while a refusal or a thrown error shows a snack bar. At the end the busy
 * state is cleared if the screen still exists.
 */
#include "app/screens/login/login_screen.h"

#include <QPointer>
#include <exception>
#include <memory>

#include "app/providers/playlist_provider.h"
#include "app/services/xtream_api.h"
#include "app/utils/error_text.h"
#include "kit/state/container.h"
#include "kit/ui/snack_bar.h"

LoginScreen::LoginScreen(kit::state::ProviderContainer& container, QWidget* parent)
    : LoginFormScreen(container, QStringLiteral("LoginScreen"),
                      QStringLiteral("enter_xtream_details"), parent) {
    using kit::ui::Icon;
    _usernameField = addField(QStringLiteral("username_field"), Icon::Person,
                              QStringLiteral("username_label"), true);
    _passwordField =
        addField(QStringLiteral("password_field"), Icon::Lock, QStringLiteral("password"), true);
    // Typed characters are masked.
    _passwordField->input()->setEchoMode(QLineEdit::Password);
    _serverUrlField = addField(QStringLiteral("server_url_field"), Icon::Link,
                               QStringLiteral("server_url_label"), true);
    // Called only once all fields are added.
    finishForm();
}

QCoro::Task<void> LoginScreen::_login() {
    QPointer<LoginScreen> self(this);
    Account account;
    account.loginType = PlaylistKind::Xtream;
    account.name = playlistName();
    account.username = _usernameField->trimmedText();
    account.password = _passwordField->trimmedText();
    QString serverUrl = _serverUrlField->trimmedText();
    if (serverUrl.endsWith(QLatin1Char('/'))) serverUrl.chop(1);
    account.serverUrl = serverUrl;

    try {
        const std::shared_ptr<XtreamApi> api = _container.read(xtreamApiProvider);
        auto check = api->authenticate(ProviderCredentials(account));
        const bool accepted = co_await std::move(check);
        // Screen left during the check: no store and no message.
        if (left(self)) co_return;
        if (accepted) {
            AddPlaylistOptions options;
            options.syncRemote = true;
            auto store = storeAndOpenHome(std::move(account), std::move(options));
            co_await std::move(store);
        } else {
            kit::ui::showSnackBar(this, text(QStringLiteral("invalid_credentials_error")));
        }
    } catch (...) {
        if (!left(self))
            kit::ui::showSnackBar(self,
                                  QStringLiteral("Error: ") + errorText(std::current_exception()));
    }
    // Cleared on every path that reaches here, provided the screen still exists.
    if (self) self->setLoading(false);
}
