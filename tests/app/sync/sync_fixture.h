#pragma once

// A real database and preference file in a temporary folder, a fake panel on
// 127.0.0.1 serving a small catalogue, and a provider container whose
// database service is the one over that database.

#include "app/models/catalogue_db.h"
#include "app/providers/sync_data.h"
#include "app/services/isar_service.h"

#include "kit/state/container.h"
#include "kit/storage/object_db.h"
#include "kit/storage/preferences.h"
#include "tests/support/fake_panel.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <vector>

// A password that needs encoding in queries and paths.
inline const QString kSyncPassword = QStringLiteral("pa ss/w#rd");

class SyncFixture : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Serves the six provider lists of the small catalogue below.
    void routeCatalogue();

    Account saveXtreamAccount(const QString& name = QStringLiteral("Panel"));
    Account saveAccount(Account account, bool active = true);
    // Stores rows as an earlier sync would have (owner set, ids assigned).
    void storeRows(std::vector<Category> categories, std::vector<Channel> channels);
    // Moves the account's lastUpdated into the past, so a new stamp shows.
    void backdate(Account& account);

    std::vector<Category> categoriesInDb();
    std::vector<Channel> channelsInDb();
    std::optional<Account> accountInDb(qint64 id);
    // Marks the stored rows with this address as favourites, as a heart does.
    void markStoredFavourite(const QString& url);

    // Runs syncPlaylist on the container's notifier and returns the state
    // right after the run; a subscription keeps the notifier alive meanwhile.
    kit::state::AsyncValue<QString> sync(std::optional<QString> playlistId = std::nullopt);

    static Channel channel(const QString& url, const QString& owner, bool favorite = false);
    static Category category(const QString& apiId, qint64 type, const QString& owner);

    // The addresses of the panel's streams as the program stores them: the
    // password's place holds the mark.
    QString liveUrl(const QString& streamId) const;
    QString movieUrl(const QString& streamId, const QString& extension) const;
    // A live address as an earlier version stored it, password included.
    QString earlierLiveUrl(const QString& streamId) const;

    QTemporaryDir dir;
    std::unique_ptr<kit::storage::Preferences> prefs;
    std::unique_ptr<kit::storage::ObjectDb> db;
    std::shared_ptr<IsarService> isar;
    std::unique_ptr<kit::state::ProviderContainer> container;
    tavrin::testing::FakePanel panel;
};

// A fresh container over the same database service, for a second notifier.
std::unique_ptr<kit::state::ProviderContainer> containerFor(std::shared_ptr<IsarService> isar);

// "data: <text>", "error: <message>" or "loading".
std::string describe(const kit::state::AsyncValue<QString>& state);
