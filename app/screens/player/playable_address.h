#pragma once

#include <QCoroTask>
#include <QString>

namespace kit::state {
class ProviderContainer;
}

// The players' side of stream_address: what the player is handed for an
// address a playlist stored.

// The active playlist's secret (stream_address::playlistSecret); empty when
// there is no active playlist or it cannot be read (logged).
QCoro::Task<QString> activePlaylistSecret(kit::state::ProviderContainer& container);

// The stored address with the active playlist's password put back in. The
// database is read only for an address that holds the mark; any other
// address comes back at once, unchanged.
QCoro::Task<QString> playableAddress(kit::state::ProviderContainer& container, QString stored);
