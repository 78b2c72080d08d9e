#pragma once

#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <memory>

#include "app/models/catalogue_db.h"
#include "app/services/isar_service.h"
#include "tests/support/run_task.h"
#include "kit/security/data_protection.h"
#include "kit/storage/object_db.h"
#include "kit/storage/preferences.h"

// A real database file and a real preference file in a temporary folder,
// with the service over them.
class IsarFixture : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    QString dbPath() const { return dir.filePath("default.sqlite"); }
    QString prefsPath() const { return dir.filePath("preferences.json"); }

    // Stores accounts straight into the database, bypassing the service.
    Account storeAccount(const QString& name, std::optional<qint64> id = std::nullopt);
    // Stores rows straight into the database.
    void storeChannels(std::vector<Channel>& channels);
    void storeCategories(std::vector<Category>& categories);

    QList<Account> accountsInDb();
    std::vector<Channel> channelsInDb();
    std::vector<Category> categoriesInDb();

    // The preference file as another process would read it.
    std::optional<QString> storedPref(const QString& key) const;

    static Channel channel(const QString& url, std::optional<QString> owner,
                           std::optional<QString> group = std::nullopt, bool favorite = false);

    QTemporaryDir dir;
    std::unique_ptr<kit::storage::Preferences> prefs;
    std::unique_ptr<kit::storage::ObjectDb> db;
    std::unique_ptr<IsarService> service;
};

// Number of committed transactions in the database's write-ahead log since
// it was last reset: the commit frames whose salt matches the log header.
int walCommitCount(const QString& dbPath);

QByteArray fileBytes(const QString& path);

// Readable failure messages.
void PrintTo(const Account& a, std::ostream* os);
void PrintTo(const Channel& c, std::ostream* os);
