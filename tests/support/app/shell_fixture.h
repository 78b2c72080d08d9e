#pragma once

// The application's state in a temporary folder: a real database and
// preference file, the device identity already stored, the portal pointed at
// a fake on 127.0.0.1 (or at a closed port), and a provider container whose
// database service is the one over that database. The router read from that
// container builds its screens over it.

#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <memory>

#include "app/routing/app_router.h"
#include "app/services/isar_service.h"
#include "kit/state/container.h"
#include "kit/storage/object_db.h"
#include "tests/support/fake_panel.h"

class ShellFixture : public ::testing::Test {
protected:
    static constexpr const char* kPortalPath = "/api/playlist_portal.php";

    void SetUp() override;
    void TearDown() override;

    // The portal answers with these playlists (JSON array text).
    void portalOffers(const std::string& playlists, std::chrono::milliseconds delay = {});
    // Requests to the portal fail to connect, as without a network.
    void portalUnreachable();

    Account saveXtreamAccount(const QString& name);
    QString prefsPath() const { return dir.filePath("preferences.json"); }
    // Copies the preference file to `path` (on a small disk, say) and opens it
    // there, as the instance the application writes to.
    bool keepPreferencesAt(const QString& path);

    QTemporaryDir dir;
    std::unique_ptr<kit::storage::ObjectDb> db;
    std::shared_ptr<IsarService> isar;
    std::unique_ptr<kit::state::ProviderContainer> container;
    tavrin::testing::FakePanel portal;
};

// The source folder of the program's assets, for the logo.
QString sourceAssetFolder();
