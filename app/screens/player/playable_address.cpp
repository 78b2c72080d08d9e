/*
 * Turns a stored stream address into the address the player is handed, plus its source. Addresses
 * holding a mark, or naming a local file, need the active playlist: its secret is put back into
 * them and its source is attached, both read from the account in the database. All other addresses
 * pass through unchanged with the Network default.
 */
#include "app/screens/player/playable_address.h"

#include <exception>
#include <memory>
#include <optional>

#include "app/models/stream_address.h"
#include "app/services/isar_service.h"
#include "kit/log/log.h"
#include "kit/state/container.h"

namespace {

const kit::Log playableAddressLog("player");

}  // namespace

kit::playback::AddressSource addressSourceOf(const Account& account) {
    // Only a LocalFile playlist counts as a local source; every other kind is Network.
    return account.loginType == PlaylistKind::LocalFile ? kit::playback::AddressSource::Local
                                                        : kit::playback::AddressSource::Network;
}

QCoro::Task<PlaylistPlayback> activePlaylistPlayback(kit::state::ProviderContainer& container) {
    try {
        // A failure while reading the service or the account lands in the catch below, and the
        // caller then gets the defaults.
        const std::shared_ptr<IsarService> isar = container.read(isarServiceProvider);
        const std::optional<Account> account = co_await isar->getAccount();
        // With no account the code falls through to the defaults: an empty secret and Network.
        if (account)
            co_return PlaylistPlayback{stream_address::playlistSecret(*account),
                                       addressSourceOf(*account)};
    } catch (const std::exception& e) {
        playableAddressLog.warning(QStringLiteral("Reading the active playlist failed: ") +
                                   QString::fromUtf8(e.what()));
    }
    co_return PlaylistPlayback{};
}

bool needsPlaylist(const QString& stored) {
    return stream_address::holdsMark(stored) || kit::playback::isLocalFileAddress(stored);
}

QCoro::Task<PlaybackAddress> playbackAddress(kit::state::ProviderContainer& container,
                                             QString stored) {
    // This path touches no database; the stored text is moved straight into the result.
    if (!needsPlaylist(stored)) co_return PlaybackAddress{std::move(stored)};
    const PlaylistPlayback playlist = co_await activePlaylistPlayback(container);
    // A marked address with no readable playlist is rebuilt with an empty secret and played as a
    // network address.
    co_return PlaybackAddress{stream_address::playable(stored, playlist.secret), playlist.source};
}
