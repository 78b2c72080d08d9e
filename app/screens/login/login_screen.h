#pragma once

#include <QCoroTask>

#include "app/screens/login/login_form.h"

// "/login": an Xtream Codes account (name, user name, password, server
// address) checked against its server, then stored as the new active
// playlist with its first catalogue synchronisation; the stack is then
// replaced with the home screen.
class LoginScreen : public LoginFormScreen {
    Q_OBJECT

public:
    explicit LoginScreen(kit::state::ProviderContainer& container, QWidget* parent = nullptr);

private:
    QCoro::Task<void> _login() override;

    LoginField* _usernameField;
    LoginField* _passwordField;
    LoginField* _serverUrlField;
};
