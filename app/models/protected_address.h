#pragma once

#include <QString>
#include <optional>

#include "app/models/account.h"

// An M3U address playlist's address may hold secrets in its query or user
// info: an account's m3uUrl, and the serverUrl of such a playlist, are
// stored protected like its password (kit/security). A protected value this
// machine cannot turn back is kept as it is, and written back unchanged.

std::optional<QString> storedM3uUrl(const Account& account);
std::optional<QString> storedServerUrl(const Account& account);
// Reads either back; a plain one from older data is taken unchanged.
std::optional<QString> readStoredAddress(const std::optional<QString>& stored);
