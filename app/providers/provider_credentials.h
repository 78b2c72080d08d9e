#pragma once

#include <QString>

#include "app/models/account.h"

// What every provider API call of the catalogue and the search is given;
// absent values go as empty texts.
struct ProviderCredentials {
    QString serverUrl;
    QString username;
    QString password;

    explicit ProviderCredentials(const Account& account)
        : serverUrl(account.serverUrl.value_or(QString())),
          username(account.username.value_or(QString())),
          password(account.password.value_or(QString())) {}
};
