#pragma once

// The application's own wiring under test: the default database opened by
// IsarService::initIsar in a temporary folder (emptied before each test), the
// process-wide preference store on a fresh file, a container without
// overrides, and a fake panel on 127.0.0.1 that serves a small Xtream
// catalogue per user name, M3U files and the playlist portal.

#include <gtest/gtest.h>

#include <QList>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/models/account.h"
#include "app/models/category.h"
#include "app/models/channel.h"
#include "app/services/isar_service.h"
#include "tests/support/run_task.h"
#include "kit/state/container.h"
#include "kit/state/providers.h"
#include "tests/support/fake_panel.h"

class AppStateTest : public ::testing::Test {
protected:
    static inline const std::string kApi = "/player_api.php";
    static inline const std::string kPortal = "/portal/playlists";

    void SetUp() override;
    void TearDown() override;

    // Saved straight through the database service; not made active.
    Account saveXtream(const QString& name, const QString& user);
    Account saveM3uUrl(const QString& name, const QString& address);
    Account saveAccount(Account account, bool active = false);
    void storeRows(const QString& playlistId, QList<Category> categories, QList<Channel> channels);

    // Waits for the active playlist id to be read, as the splash screen does
    // before anything watches the catalogue.
    std::optional<QString> settleActiveId();

    // The next settled value of a future provider.
    template <typename P>
    auto settle(const P& provider) {
        return kit::testing::runTask(container->read(provider.future()));
    }
    // Keeps a provider alive and up to date, as a screen watching it would.
    template <typename P>
    void keep(const P& provider) {
        subscriptions.push_back(container->listen(provider, [](const auto&) {}));
    }
    // Returns once nothing is left to run: no task, provider computation or
    // posted rebuild; for checks that something did NOT happen.
    static void drain();

    // Requests of one action for one user; categoryId: only those with that
    // category_id (empty: only those without one).
    std::size_t requests(const std::string& action, const std::string& user,
                         std::optional<std::string> categoryId = std::string()) const;
    std::size_t portalRequests() const;
    // The portal offers these items (JSON array text).
    void portalOffers(const std::string& playlists);

    // Every provider action answers 500.
    void failEverything();

    QTemporaryDir dir;
    tavrin::testing::FakePanel panel;
    std::unique_ptr<kit::state::ProviderContainer> container;
    std::shared_ptr<IsarService> isar;
    std::vector<kit::state::ProviderSubscription> subscriptions;
};

Channel channel(const QString& url, const QString& name,
                std::optional<QString> group = std::nullopt);
Category category(const QString& name, std::optional<QString> apiId, qint64 type);

QStringList namesOf(const QList<Channel>& channels);
QStringList urlsOf(const QList<Channel>& channels);
