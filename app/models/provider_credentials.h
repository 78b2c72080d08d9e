#pragma once

#include <QString>

#include "app/models/account.h"
#include "app/utils/error_text.h"

// The account's saved password cannot be read on this computer.
class UnreadablePasswordError : public AppError {
public:
    UnreadablePasswordError()
        : AppError(
              "The saved password of this playlist cannot be read on this computer. "
              "Sign in again.") {}
};

// What every provider API request and stream address is built from; an
// account's absent values go as empty texts. Throws UnreadablePasswordError
// for an account whose saved password this computer cannot read: the provider
// would only refuse it.
struct ProviderCredentials {
    QString serverUrl;
    QString username;
    QString password;

    ProviderCredentials(QString serverUrl, QString username, QString password)
        : serverUrl(std::move(serverUrl)),
          username(std::move(username)),
          password(std::move(password)) {}
    explicit ProviderCredentials(const Account& account)
        : serverUrl(account.serverUrl.value_or(QString())),
          username(account.username.value_or(QString())),
          password(account.password.value_or(QString())) {
        if (account.unreadablePassword) throw UnreadablePasswordError();
    }

    bool operator==(const ProviderCredentials&) const = default;
};
