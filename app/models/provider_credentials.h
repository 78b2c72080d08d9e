#pragma once

#include <QString>

#include "app/models/account.h"

// What every provider API request and stream address is built from; an
// account's absent values go as empty texts.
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
          password(account.password.value_or(QString())) {}

    bool operator==(const ProviderCredentials&) const = default;
};
