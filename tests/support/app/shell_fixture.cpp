/*
 * Sets up the application's state in a temporary folder before each test and takes it down
 * afterwards, in reverse order. SetUp stores the device identity in the preferences, opens the
 * database and builds the database service over both. It then builds a provider container that
 * returns that service and points the portal at a closed port. TearDown releases the container,
 * waits until no other holder keeps the service, and only then closes the database and clears the
 * environment and key folder. The portal is reached through an environment variable, which
 * portalOffers() and portalUnreachable() rewrite.
 */
#include "tests/support/app/shell_fixture.h"

#include <QDir>
#include <QFile>

#include "app/config/operator_settings.h"
#include "app/models/catalogue_db.h"
#include "app/utils/device_utils.h"
#include "app/widgets/brand_logo.h"
#include "kit/security/data_protection.h"
#include "kit/storage/preferences.h"
#include "tests/support/run_task.h"

using kit::storage::Preferences;
using kit::testing::runTask;

QString sourceAssetFolder() {
    return QStringLiteral(TAVRIN_SOURCE_ASSET_DIR);
}

void ShellFixture::SetUp() {
    ASSERT_TRUE(dir.isValid());
    setFallbackAssetFolder(sourceAssetFolder());
    // Keys are kept inside the temporary folder; TearDown sets this back to an empty folder.
    kit::security::setKeyFolder(dir.filePath("keys"));
    Preferences& preferences = Preferences::openInstance(prefsPath());
    preferences.setString(DeviceUtils::kVirtualMacKey, "02:11:22:33:44:55");
    preferences.setString(DeviceUtils::kDeviceKeyKey, "123456");
    // The identity is written first and the cache cleared after, so the next read takes the stored
    // values, not ones cached by an earlier test.
    DeviceUtils::forgetCachedIdentity();
    db = runTask(kit::storage::ObjectDb::open(dir.filePath("default.sqlite"), catalogueSchemas()));
    isar = std::make_shared<IsarService>(*db, preferences);
    std::vector<kit::state::Override> overrides;
    // Every provider that reads isarServiceProvider gets this same instance over the temporary
    // database.
    overrides.push_back(isarServiceProvider.overrideWithValue(isar));
    container = std::make_unique<kit::state::ProviderContainer>(std::move(overrides));
    // Unreachable by default; a test calls portalOffers() to serve playlists instead.
    portalUnreachable();
}

void ShellFixture::TearDown() {
    // Releasing the container first lets providers drop their references to the service before the
    // wait below.
    container.reset();
    // Work still running (a splash's import or load) holds the service; the
    // database must outlive it.
    if (isar) {
        // Waits up to 15 seconds for the fixture to be the only owner; EXPECT rather than ASSERT,
        // so the rest of the tear-down still runs on a timeout.
        EXPECT_TRUE(kit::testing::waitUntil([&] { return isar.use_count() == 1; }, 15000));
    }
    isar.reset();
    db.reset();
    // Cleared so the next test starts without this test's portal address.
    qunsetenv(operatorSettings::portalEndpointVariable);
    DeviceUtils::forgetCachedIdentity();
    kit::security::setKeyFolder(QString());
}

void ShellFixture::portalOffers(const std::string& playlists, std::chrono::milliseconds delay) {
    using tavrin::testing::FakePanel;
    portal.route(
        kPortalPath,
        FakePanel::json(R"({"success":true,"playlists":)" + playlists + "}").delayed(delay));
    // The variable points at the fake's own address plus the portal path, so the application
    // requests exactly the route registered above.
    qputenv(operatorSettings::portalEndpointVariable, (portal.url() + kPortalPath).toUtf8());
}

void ShellFixture::portalUnreachable() {
    // Port 9 (discard) has no listener here: the connection is refused.
    qputenv(operatorSettings::portalEndpointVariable, "http://127.0.0.1:9/api/playlist_portal.php");
}

Account ShellFixture::saveXtreamAccount(const QString& name) {
    Account account;
    account.name = name;
    // The server is the same closed port, so any attempt to reach this account fails to connect.
    account.serverUrl = QStringLiteral("http://127.0.0.1:9");
    account.username = QStringLiteral("user");
    account.password = QStringLiteral("secret");
    return runTask(isar->saveAccount(account, true));
}

bool ShellFixture::keepPreferencesAt(const QString& path) {
    // QFile::copy does not overwrite, so an existing file at path makes this return false and
    // leaves the current instance in use.
    if (!QFile::copy(prefsPath(), path)) return false;
    kit::storage::Preferences::openInstance(path);
    return true;
}
