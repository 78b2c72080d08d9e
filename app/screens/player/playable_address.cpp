#include "app/screens/player/playable_address.h"

#include <exception>
#include <memory>
#include <optional>

#include "app/models/stream_address.h"
#include "app/services/isar_service.h"
#include "kit/log/log.h"
#include "kit/state/container.h"

namespace {

const kit::Log playerLog("player");

}  // namespace

QCoro::Task<QString> activePlaylistSecret(kit::state::ProviderContainer& container) {
    try {
        const std::shared_ptr<IsarService> isar = container.read(isarServiceProvider);
        const std::optional<Account> account = co_await isar->getAccount();
        if (account) co_return stream_address::playlistSecret(*account);
    } catch (const std::exception& e) {
        playerLog.warning(QStringLiteral("Reading the active playlist failed: ") +
                          QString::fromUtf8(e.what()));
    }
    co_return QString();
}

QCoro::Task<QString> playableAddress(kit::state::ProviderContainer& container, QString stored) {
    if (!stream_address::holdsMark(stored)) co_return stored;
    const QString secret = co_await activePlaylistSecret(container);
    co_return stream_address::playable(stored, secret);
}
