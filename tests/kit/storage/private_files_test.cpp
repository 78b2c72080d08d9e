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
    UsualUmask() : _saved(::umask(022)) {}
    ~UsualUmask() { ::umask(_saved); }

private:
    mode_t _saved;
};

struct KeptFiles {
    const char* label;
    // Writes the files into the folder, as one start of the program would.
    std::function<void(const QString& folder)> write;
    QStringList files;
    // The program's own folder; the database's (the documents folder) is the user's.
    bool ownFolder;
};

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
        EXPECT_EQ(modeOf(folder), c.ownFolder ? 0700u : 0755u);
    }
}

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

}  // namespace
