#pragma once

#include <QCoroTask>
#include <QString>
#include <QUrl>
#include <optional>

#include "app/models/provider_credentials.h"
#include "app/screens/login/login_form.h"

// The Xtream credentials carried by a panel's M3U download address: a path
// that holds "/get.php" and non-empty "username" and "password" query values
// (decoded as the panel reads them, '+' as a space). serverUrl is the scheme,
// host and, unless it is the scheme's default, the port.
std::optional<ProviderCredentials> panelCredentials(const QUrl& address);

// "/m3u_login": a name and the address of a remote M3U playlist. A panel's
// download address with credentials becomes an Xtream account checked
// against the panel; any other address is downloaded and parsed at once and
// its channels stored with the new playlist. Either way the new playlist is
// active and the stack is replaced with the home screen.
class M3uLoginScreen : public LoginFormScreen {
    Q_OBJECT

public:
    // Time a failure stays on screen.
    static constexpr int kFailureMessageMs = 5000;

    explicit M3uLoginScreen(kit::state::ProviderContainer& container, QWidget* parent = nullptr);

private:
    QCoro::Task<void> _login() override;

    LoginField* _urlField;
};
