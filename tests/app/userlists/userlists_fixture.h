#pragma once

#include <gtest/gtest.h>

#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <memory>
#include <optional>

#include "app/models/catalogue_db.h"
#include "app/services/isar_service.h"
#include "tests/support/run_task.h"
#include "kit/storage/object_db.h"
#include "kit/storage/preferences.h"

// The process-wide preference store on a real file in a temporary folder.
class UserListsTest : public ::testing::Test {
protected:
    void SetUp() override;

    QString prefsPath() const { return dir.filePath(QStringLiteral("prefs/preferences.json")); }

    // What another process reading the file would see.
    std::optional<QStringList> storedList(const QString& key) const;
    std::optional<QString> storedText(const QString& key) const;
    bool storedKey(const QString& key) const;
    QByteArray fileBytes() const;

    // From now on every write fails (the folder is replaced by a file) while
    // the store keeps what it has loaded.
    void blockWrites();

    QTemporaryDir dir;
    kit::storage::Preferences* prefs = nullptr;

private:
    // Where the file is; blockWrites() moves it.
    QString _storedPath;
};

// Adds a real database with the service over it and the same store.
class UserListsDbTest : public UserListsTest {
protected:
    void SetUp() override;
    void TearDown() override;

    // Stores a playlist straight into the database; returns its id text.
    QString storePlaylist(const QString& name);

    std::unique_ptr<kit::storage::ObjectDb> db;
    std::shared_ptr<IsarService> isar;
};
