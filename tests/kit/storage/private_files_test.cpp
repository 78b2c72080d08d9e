/*
 * Checks that the program keeps its files private under the usual umask of 022. `Preferences` and
 * `ObjectDb` must create their files as 0600, and the program's own folder must be 0700, even when
 * they already exist with wider modes. Tightening removes only group and other bits. Opening
 * preferences also deletes leftover temporary files of one exact name shape and leaves every other
 * file alone.
 */
#include "kit/storage/object_db.h"
#include "kit/storage/preferences.h"

#include "tests/kit/storage/test_records.h"
#include "tests/support/run_task.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <functional>

namespace {

using kit::storage::ObjectDb;
using kit::storage::Preferences;

// Returns the permission bits, including setuid, setgid and sticky. A failed stat gives 0, which
// matches no expected mode, so a missing file fails the check.
mode_t modeOf(const QString& path) {
    struct stat st {};
    if (::stat(QFile::encodeName(path).constData(), &st) != 0) return 0;
    return st.st_mode & 07777;
}

void setMode(const QString& path, mode_t mode) {
    ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), mode), 0) << path.toStdString();
}

// The usual umask of a desktop session, under which a plain create gives 0644.
class UsualUmask {
public:
    // `umask` returns the previous mask; the constructor saves it and the destructor puts it back.
    UsualUmask() : _saved(::umask(022)) {}
    ~UsualUmask() { ::umask(_saved); }

private:
    mode_t _saved;
};

// `files` lists the files checked after each write. For the database only the main file is listed,
// since its journal files are checked inside `write` while the database is open.
struct KeptFiles {
    const char* label;
    // Writes the files into the folder, as one start of the program would.
    std::function<void(const QString& folder)> write;
    QStringList files;
    // The program's own folder; the database's (the documents folder) is the user's.
    bool ownFolder;
};

// Each case writes twice: once into a folder that does not yet exist, and once more after the
// files are set to 0644 and the folder to 0755. The program's own folder goes back to 0700, but
// the database's folder stays 0755.
TEST(PrivateFiles, KeptFilesAreTheUsersAloneAlsoWhenAnEarlierStartLeftThemReadable) {
    const UsualUmask umask;
    const std::vector<KeptFiles> cases = {
        {"preferences",
         [](const QString& folder) {
             Preferences prefs(QDir(folder).filePath(QStringLiteral("preferences.json")));
             prefs.setString(QStringLiteral("k"), QStringLiteral("v"));
         },
         {QStringLiteral("preferences.json")},
         true},
        {"database with its journal files",
         [](const QString& folder) {
             auto db = kit::testing::runTask(
                 ObjectDb::open(QDir(folder).filePath(QStringLiteral("default.sqlite")),
                                {storage_test::itemSchema()}));
             storage_test::Item item;
             item.url = QStringLiteral("u");
             kit::testing::runTask(db->writeTxn([&](kit::storage::WriteTxn& txn) { txn.put(item); }));
             // Checked while open: -wal and -shm exist only then.
             for (const char* name : {"default.sqlite", "default.sqlite-wal", "default.sqlite-shm"})
                 EXPECT_EQ(modeOf(QDir(folder).filePath(QLatin1String(name))), 0600u) << name;
         },
         {QStringLiteral("default.sqlite")},
         false},
    };
    for (const KeptFiles& c : cases) {
        SCOPED_TRACE(c.label);
        QTemporaryDir dir;
        // "kept" is created by the code under test, so its mode comes from that code and not from
        // the test.
        const QString folder = dir.filePath(QStringLiteral("kept"));

        c.write(folder);
        for (const QString& file : c.files) {
            EXPECT_EQ(modeOf(QDir(folder).filePath(file)), 0600u) << file.toStdString();
        }
        if (c.ownFolder) {
            EXPECT_EQ(modeOf(folder), 0700u);
        }

        // As an earlier version left them.
        for (const QString& file : c.files) setMode(QDir(folder).filePath(file), 0644);
        setMode(folder, 0755);
        c.write(folder);
        for (const QString& file : c.files) {
            EXPECT_EQ(modeOf(QDir(folder).filePath(file)), 0600u) << file.toStdString();
        }
        // Only the program's own folder is tightened; the database folder keeps the 0755 set
        // above.
        EXPECT_EQ(modeOf(folder), c.ownFolder ? 0700u : 0755u);
    }
}

// `prefs` is const and only read, so the constructor alone must tighten both the file and the
// folder.
TEST(PrivateFiles, PreferencesLoadedFromAnEarlierStartAreRestrictedBeforeAnyWrite) {
    const UsualUmask umask;
    QTemporaryDir dir;
    const QString folder = dir.filePath(QStringLiteral("data"));
    const QString path = QDir(folder).filePath(QStringLiteral("preferences.json"));
    ASSERT_TRUE(QDir().mkpath(folder));
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(R"({"favorite_stream_ids_1":["7"]})");
    }
    setMode(path, 0644);
    setMode(folder, 0755);
    const Preferences prefs(path);
    EXPECT_EQ(prefs.getStringList(QStringLiteral("favorite_stream_ids_1")), QStringList{"7"});
    EXPECT_EQ(modeOf(path), 0600u);
    EXPECT_EQ(modeOf(folder), 0700u);
}

// Each expected mode is the starting mode with group and other bits cleared and owner bits kept.
// For example, 0604 becomes 0600, 0444 becomes 0400 and 0555 becomes 0500. No write bit is added
// to a read-only owner.
TEST(PrivateFiles, RestoringPrivateModesOnlyTakesOthersPermissionsAway) {
    struct Case {
        mode_t file, fileAfter, folder, folderAfter;
    };
    // A file or folder the user made read-only stays read-only.
    const std::vector<Case> cases = {
        {0644, 0600, 0755, 0700},
        {0444, 0400, 0555, 0500},
        {0640, 0600, 0750, 0700},
        {0604, 0600, 0705, 0700},
        {0400, 0400, 0500, 0500},
        {0600, 0600, 0700, 0700},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(QStringLiteral("%1 in %2").arg(c.file, 0, 8).arg(c.folder, 0, 8).toStdString());
        QTemporaryDir dir;
        const QString folder = dir.filePath(QStringLiteral("data"));
        const QString path = QDir(folder).filePath(QStringLiteral("preferences.json"));
        ASSERT_TRUE(QDir().mkpath(folder));
        {
            QFile file(path);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            file.write(R"({"app_lang":"fr"})");
        }
        setMode(path, c.file);
        setMode(folder, c.folder);
        const Preferences prefs(path);
        EXPECT_EQ(prefs.getString(QStringLiteral("app_lang")), QStringLiteral("fr"));
        EXPECT_EQ(modeOf(path), c.fileAfter);
        EXPECT_EQ(modeOf(folder), c.folderAfter);
        // Makes the folder writable again so QTemporaryDir can delete its contents; a 0500 folder
        // would block removing entries.
        setMode(folder, 0700);
    }
}

// The names removed are "preferences.json.tmp-" followed by exactly six letters or digits. Five or
// seven characters, a hyphen inside, a missing dot, another base name, and corrupt or backup
// copies must all remain.
TEST(PrivateFiles, AStartRemovesWhatWritesKilledMidwayLeftBesideThePreferencesAndNothingElse) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("preferences.json"));
    {
        Preferences prefs(path);
        prefs.setString(QStringLiteral("k"), QStringLiteral("v"));
    }
    // A write killed before its rename leaves its temporary file.
    const QStringList unfinished = {QStringLiteral("preferences.json.tmp-a1B2c3"),
                                    QStringLiteral("preferences.json.tmp-ZZZZZZ")};
    const QStringList others = {QStringLiteral("preferences.json.corrupt-2026-01-02T03-04-05"),
                                QStringLiteral("preferences.json.backup"),
                                QStringLiteral("preferences.json.tmp-a1B2c"),
                                QStringLiteral("preferences.json.tmp-a1B2c3d"),
                                QStringLiteral("preferences.json.tmp-a1-2c3"),
                                QStringLiteral("preferences.jsontmp-a1B2c3"),
                                QStringLiteral("settings.json.tmp-a1B2c3")};
    // Every file gets the same truncated JSON, so removal cannot depend on contents, only on the
    // name.
    for (const QString& name : unfinished + others) {
        QFile file(dir.filePath(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(R"({"k":"half)");
    }
    // Loading still reads the intact "preferences.json" beside the leftovers.
    const Preferences prefs(path);
    EXPECT_EQ(prefs.getString(QStringLiteral("k")), QStringLiteral("v"));
    for (const QString& name : unfinished)
        EXPECT_FALSE(QFile::exists(dir.filePath(name))) << name.toStdString();
    for (const QString& name : others)
        EXPECT_TRUE(QFile::exists(dir.filePath(name))) << name.toStdString();
}

}  // namespace
