#pragma once

#include <QCoroTask>
#include <QString>

#include "app/models/account.h"
#include "kit/playback/address.h"

namespace kit::state {
class ProviderContainer;
}

// The players' side of stream_address: what the player is handed for an
// address a playlist stored.

// Where a playlist's addresses come from: a playlist file on this machine
// may name the user's own files, a list or a provider fetched over the
// network may not.
kit::playback::AddressSource addressSourceOf(const Account& account);

// What the players need of the active playlist to play its addresses. The
// defaults (no secret, a network source) stand when there is no active
// playlist or it cannot be read (logged).
struct PlaylistPlayback {
    QString secret;
    kit::playback::AddressSource source = kit::playback::AddressSource::Network;
};
QCoro::Task<PlaylistPlayback> activePlaylistPlayback(kit::state::ProviderContainer& container);

// Whether playing the stored address needs the active playlist: for its
// password or to know whether it may name a local file.
bool needsPlaylist(const QString& stored);

// The stored address with the active playlist's password put back in, and
// where it comes from. The database is read only when needsPlaylist; any
// other address comes back at once, unchanged.
struct PlaybackAddress {
    QString address;
    kit::playback::AddressSource source = kit::playback::AddressSource::Network;
};
QCoro::Task<PlaybackAddress> playbackAddress(kit::state::ProviderContainer& container,
                                             QString stored);
