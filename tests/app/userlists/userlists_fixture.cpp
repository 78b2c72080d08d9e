/*
 * Implements the preference fixture and its database subclass. SetUp points the process-wide store
 * at a file in a temporary folder, the stored* readers open a separate Preferences on that file to
 * see what is on disk, and blockWrites swaps the folder for a file. The database fixture opens an
 * object database in the same folder and builds the service over it and the shared store.
 */
#include "tests/app/userlists/userlists_fixture.h"

#include <QDateTime>
#include <QDir>
#include <QFile>

using kit::storage::Preferences;
using kit::testing::runTask;

void UserListsTest::SetUp() {
    ASSERT_TRUE(dir.isValid());
    ASSERT_TRUE(QDir(dir.path()).mkpath(QStringLiteral("prefs")));
    // openInstance gives the process-wide store, pointed at this test's file.
    prefs = &Preferences::openInstance(prefsPath());
    // _storedPath starts equal to the live path; only blockWrites makes the two differ.
    _storedPath = prefsPath();
}

std::optional<QStringList> UserListsTest::storedList(const QString& key) const {
    // A new Preferences on each call reads what the file holds now, not the shared instance's
    // memory.
    return Preferences(_storedPath).getStringList(key);
}

std::optional<QString> UserListsTest::storedText(const QString& key) const {
    return Preferences(_storedPath).getString(key);
}

bool UserListsTest::storedKey(const QString& key) const {
    return Preferences(_storedPath).containsKey(key);
}

QByteArray UserListsTest::fileBytes() const {
    QFile file(_storedPath);
    // A missing or unreadable file gives an empty array.
    if (!file.open(QIODevice::ReadOnly)) return {};
    return file.readAll();
}

void UserListsTest::blockWrites() {
    // Even root cannot write below a file.
    ASSERT_TRUE(QDir(dir.path()).rename(QStringLiteral("prefs"), QStringLiteral("prefs-kept")));
    QFile blocker(dir.filePath(QStringLiteral("prefs")));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    _storedPath = dir.filePath(QStringLiteral("prefs-kept/preferences.json"));
}

void UserListsDbTest::SetUp() {
    UserListsTest::SetUp();
    db = runTask(kit::storage::ObjectDb::open(dir.filePath(QStringLiteral("default.sqlite")),
                                              catalogueSchemas()));
    isar = std::make_shared<IsarService>(*db, *prefs);
}

void UserListsDbTest::TearDown() {
    // The service was built over *db, so it is reset before the database.
    isar.reset();
    db.reset();
}

QString UserListsDbTest::storePlaylist(const QString& name) {
    Account account;
    account.name = name;
    account.lastUpdated = QDateTime::currentDateTime();
    runTask(db->writeTxn([&account](kit::storage::WriteTxn& txn) { txn.put(account); }));
    return account.playlistId();
}
