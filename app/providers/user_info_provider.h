#pragma once

#include <QMap>
#include <QString>

#include "kit/state/providers.h"

// The account information of the active playlist, each value as its text (a
// number as its decimal text; a JSON null leaves the key out). A playlist
// with Xtream credentials gets the "user_info" object of its server's
// account reply, with "password" replaced by the stored password; any other
// playlist a fixed map built from the account. Watches the active playlist
// id; kept alive, so screens invalidate it when the information may have
// changed (a playlist added, switched, refreshed or deleted, the profile
// opened).
//
// Fails with "No stored account" (no playlist), "Failed to load user info"
// (a status other than 200), the transport's error, or a sentence for a
// reply that is not JSON or holds no "user_info" object. Neither the
// password nor the request address reaches the log.
using UserInfo = QMap<QString, QString>;

extern const kit::state::FutureProvider<UserInfo> userInfoProvider;
