#pragma once

#include <QCoroTask>
#include <QHash>
#include <QList>
#include <QString>
#include <chrono>
#include <optional>

#include "app/models/account.h"
#include "app/services/portal_reply.h"

class IsarService;

namespace kit::storage {
class Preferences;
}

// Imports the playlists assigned to this device on the playlist portal as
// saved playlists, each one once. The portal is asked with the device's
// MAC-style identifier and key; the saved id each portal playlist became is
// remembered under kIdMapKey, so a later run skips it, and a portal playlist
// equal to one the user typed in by hand is recognised instead of added.
// Nothing saved is ever changed or deleted by an import.
//
// The portal address is operatorSettings::portalEndpoint, or the value of
// the environment variable named by operatorSettings::portalEndpointVariable
// when that is set. Runs on the UI thread.
class RemotePlaylistService {
public:
    static constexpr const char* kIdMapKey = "remote_playlist_id_map_v1";
    // The whole portal exchange must finish within this time.
    static constexpr std::chrono::milliseconds kRequestLimit{8000};

    RemotePlaylistService() = delete;

    // One import run; returns the number of playlists it added. A call while
    // a run is in flight shares that run and its count. A portal that fails
    // or answers nothing usable adds nothing; the run fails only when the
    // device identity, the database or the preference store fails. The
    // service must stay alive until the task completes.
    static QCoro::Task<int> syncRemotePlaylistsToLocal(IsarService& isarService);

    // The portal's playlists for this device, in reply order, without those
    // that have no server address. Any failure of the portal (no connection,
    // time-out, a status other than 200, a body that is not JSON) is logged
    // and gives an empty list; only a failure to read the device identity
    // fails the call.
    static QCoro::Task<QList<RemotePlaylistItem>> fetchRemotePlaylists();

    // Tests shorten the portal's time limit; kRequestLimit otherwise.
    static void setRequestLimit(std::chrono::milliseconds limit);

private:
    static QCoro::Task<int> _performSync(IsarService& isarService);
    static Account _buildCandidateAccount(const RemotePlaylistItem& item);
    static std::optional<Account> _findMatchingLocalAccount(const QList<Account>& accounts,
                                                            const Account& candidate);
    static QHash<QString, QString> _loadRemoteIdMap(const kit::storage::Preferences& preferences);
    static QString _stripTrailingSlashes(QString text);
    static QString _normalizeRawUrl(const std::optional<QString>& text);
    static QString _normalizeBaseUrl(const std::optional<QString>& text);
};
