/*
 * Tests a key–value store whose values are either a string or a list of strings, saved as JSON in
 * one file. Each test works in a fresh temporary folder. Setters write to disk at once, so a
 * second `Preferences` on the same path sees exactly what is on disk. Failed loads and failed
 * writes are forced three ways: by unreadable file contents, by a per-process file-size limit
 * (`FileSizeLimit`) and by a really full small filesystem. The tests check that a failure leaves
 * memory, the file and the folder as they were.
 */
#include "kit/storage/preferences.h"
#include "tests/support/small_filesystem.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/resource.h>

#include <csignal>
#include <functional>

using kit::storage::Preferences;
using kit::storage::PreferencesWriteError;

namespace {

// A file that cannot be opened reads as empty bytes, so checks on a moved or missing file compare
// against an empty array instead of failing inside the helper.
QByteArray readAll(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return {};
    return file.readAll();
}

// ASSERT_* inside a void helper only returns from the helper; the calling test goes on running
// after a failed write.
void writeAll(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    ASSERT_EQ(file.write(bytes), bytes.size());
}

class PreferencesTest : public ::testing::Test {
protected:
    // The "prefs" subfolder does not exist at first, so the store itself must create it on the
    // first write.
    QString filePath() const { return _dir.filePath(QStringLiteral("prefs/preferences.json")); }
    // Hidden files are included so that a dot-prefixed temporary file left by a write would show
    // up in the listing.
    QStringList folderEntries() const {
        return QDir(_dir.filePath(QStringLiteral("prefs"))).entryList(QDir::Files | QDir::Hidden);
    }

    QTemporaryDir _dir;
};

// Each case sets either text or a list, never both. The wrong-typed getter must then return
// nullopt, so an empty string, an empty list and list-looking or number-looking text each keep
// their own type.
TEST_F(PreferencesTest, ValuesKeepTheirTypesAcrossReopening) {
    struct Case {
        const char* key;
        std::optional<QString> text;
        std::optional<QStringList> list;
    };
    const std::vector<Case> cases = {
        {"plain", QStringLiteral("hello"), std::nullopt},
        {"empty_text", QString(), std::nullopt},
        {"unicode", QStringLiteral("Привет \u00e9 \u4e2d \U0001F600"), std::nullopt},
        {"number_like", QStringLiteral("42"), std::nullopt},
        {"json_like", QStringLiteral("[\"not\", \"a list\"]"), std::nullopt},
        {"one_element", std::nullopt, QStringList{QStringLiteral("only")}},
        {"empty_list", std::nullopt, QStringList{}},
        {"several", std::nullopt, QStringList{QStringLiteral("a"), QString(), QStringLiteral("a")}},
    };
    {
        // The scope destroys the writer before reopening, so the second instance can only know
        // what reached the file.
        Preferences prefs(filePath());
        for (const Case& c : cases) {
            if (c.text) prefs.setString(QLatin1String(c.key), *c.text);
            if (c.list) prefs.setStringList(QLatin1String(c.key), *c.list);
        }
    }
    Preferences reopened(filePath());
    EXPECT_FALSE(reopened.loadProblem());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        const QString key = QLatin1String(c.key);
        EXPECT_TRUE(reopened.containsKey(key));
        // For list cases `c.text` is nullopt, so this also checks that `getString` on a
        // list-valued key yields nothing; the next line checks the reverse.
        EXPECT_EQ(reopened.getString(key), c.text);
        EXPECT_EQ(reopened.getStringList(key), c.list);
    }
}

TEST_F(PreferencesTest, OverwriteRemoveAndKeysArePersisted) {
    {
        Preferences prefs(filePath());
        prefs.setString(QStringLiteral("b"), QStringLiteral("text"));
        prefs.setStringList(QStringLiteral("a"), {QStringLiteral("x")});
        prefs.setString(QStringLiteral("c"), QStringLiteral("gone soon"));
        // Changing the type of a key replaces the value.
        prefs.setStringList(QStringLiteral("b"), {QStringLiteral("now"), QStringLiteral("a list")});
        // Removes a key that exists; the following call removes a key that was never set and must
        // not throw.
        prefs.remove(QStringLiteral("c"));
        prefs.remove(QStringLiteral("never-there"));
        // 'b' was set before 'a', yet `keys()` lists 'a' first, so the order is not the order of
        // insertion.
        EXPECT_EQ(prefs.keys(), (QStringList{QStringLiteral("a"), QStringLiteral("b")}));
    }
    Preferences reopened(filePath());
    EXPECT_EQ(reopened.keys(), (QStringList{QStringLiteral("a"), QStringLiteral("b")}));
    EXPECT_FALSE(reopened.containsKey(QStringLiteral("c")));
    // 'b' now holds a list, so the string getter finds no string value.
    EXPECT_EQ(reopened.getString(QStringLiteral("b")), std::nullopt);
    EXPECT_EQ(reopened.getStringList(QStringLiteral("b")),
              (QStringList{QStringLiteral("now"), QStringLiteral("a list")}));
}

// Opening a missing path reports no problem and creates nothing; the file appears only with the
// first write.
TEST_F(PreferencesTest, MissingFileIsAnEmptyStoreWithoutProblem) {
    Preferences prefs(filePath());
    EXPECT_TRUE(prefs.keys().isEmpty());
    EXPECT_FALSE(prefs.loadProblem());
    EXPECT_FALSE(QFile::exists(filePath()));
}

// Each case fails to load: broken syntax, no bytes, an array at the top, a number, a number inside
// a list, or a nested object. The store starts empty, and the file is renamed to the path plus
// ".corrupt-" and a suffix. The message names that copy, and the copy keeps the original bytes.
TEST_F(PreferencesTest, UnreadableFileIsMovedAsideAndReported) {
    const std::vector<std::pair<const char*, QByteArray>> cases = {
        {"not JSON", QByteArrayLiteral("{\"key\": \"value\", trunc")},
        {"empty file", QByteArray()},
        {"array at the top", QByteArrayLiteral("[\"a\", \"b\"]")},
        {"number value", QByteArrayLiteral("{\"a\": \"fine\", \"b\": 3}")},
        {"list with a number", QByteArrayLiteral("{\"a\": [\"x\", 1]}")},
        {"nested object", QByteArrayLiteral("{\"a\": {\"b\": \"c\"}}")},
    };
    for (const auto& [name, bytes] : cases) {
        SCOPED_TRACE(name);
        // A separate folder per case keeps the moved-aside copies of different cases apart.
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("preferences.json"));
        writeAll(path, bytes);

        Preferences prefs(path);
        EXPECT_TRUE(prefs.keys().isEmpty());
        // ASSERT rather than EXPECT, because the next lines dereference `loadProblem()`.
        ASSERT_TRUE(prefs.loadProblem());
        const QString aside = prefs.loadProblem()->movedAsidePath;
        EXPECT_TRUE(aside.startsWith(path + QStringLiteral(".corrupt-"))) << aside.toStdString();
        EXPECT_TRUE(prefs.loadProblem()->message.contains(aside));
        EXPECT_FALSE(QFile::exists(path));
        EXPECT_EQ(readAll(aside), bytes);

        // The store works again, and the kept copy survives the first write.
        prefs.setString(QStringLiteral("fresh"), QStringLiteral("start"));
        // The first write creates a new file at `path`; the moved-aside copy must stay untouched.
        EXPECT_EQ(readAll(aside), bytes);
        Preferences reopened(path);
        EXPECT_FALSE(reopened.loadProblem());
        EXPECT_EQ(reopened.getString(QStringLiteral("fresh")), QStringLiteral("start"));
    }
}

// Makes every write beyond a few bytes fail, the way a full disk does; works
// whatever user runs the tests (root ignores folder permissions).
class FileSizeLimit {
public:
    // Ignoring SIGXFSZ makes a write past the limit fail with an error instead of killing the
    // process. Only the soft limit is lowered; the hard limit is kept, so the destructor can
    // restore the saved values.
    explicit FileSizeLimit(rlim_t bytes) {
        getrlimit(RLIMIT_FSIZE, &_saved);
        _oldHandler = std::signal(SIGXFSZ, SIG_IGN);
        rlimit limit = _saved;
        limit.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &limit);
    }
    // Restores the saved limit before the saved handler, so no oversized write can happen while
    // SIGXFSZ is still ignored.
    ~FileSizeLimit() {
        setrlimit(RLIMIT_FSIZE, &_saved);
        std::signal(SIGXFSZ, _oldHandler);
    }

private:
    rlimit _saved{};
    void (*_oldHandler)(int) = nullptr;
};

// The value `big` has 100000 characters, far past the 4096-byte limit, so each change must fail.
// The change may replace the text, turn it into a list or add a second key. The small "old" value
// is written before the limit is set.
TEST_F(PreferencesTest, FailedWriteKeepsTheOldValueInMemoryAndOnDisk) {
    const QString big(100000, QLatin1Char('x'));
    const std::vector<std::pair<const char*, std::function<void(Preferences&)>>> changes = {
        {"set text", [&](Preferences& p) { p.setString(QStringLiteral("k"), big); }},
        {"set list",
         [&](Preferences& p) {
             p.setStringList(QStringLiteral("k"), {big, big});
         }},
        {"add key", [&](Preferences& p) { p.setString(QStringLiteral("other"), big); }},
    };
    for (const auto& [name, change] : changes) {
        SCOPED_TRACE(name);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("preferences.json"));
        Preferences prefs(path);
        prefs.setString(QStringLiteral("k"), QStringLiteral("old"));
        // A non-empty file right after one setter shows that setters write immediately.
        const QByteArray before = readAll(path);
        ASSERT_FALSE(before.isEmpty());
        {
            // The limit covers only the failing change, so the checks below read and reopen
            // without it.
            FileSizeLimit limit(4096);
            EXPECT_THROW(change(prefs), PreferencesWriteError);
        }
        EXPECT_EQ(prefs.getString(QStringLiteral("k")), QStringLiteral("old"));
        EXPECT_FALSE(prefs.containsKey(QStringLiteral("other")));
        EXPECT_EQ(readAll(path), before);
        // No half-written temporary file is left behind.
        EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden),
                  QStringList{QStringLiteral("preferences.json")});
        // A fresh instance reading the file also finds the old value.
        EXPECT_EQ(Preferences(path).getString(QStringLiteral("k")), QStringLiteral("old"));
    }
}

// A full disk, for real: the small change of a heart click fits in a write
// buffer, so the failure shows only when the bytes reach the disk.
TEST_F(PreferencesTest, FullDiskKeepsTheFileByteForByte) {
    // Skips the test where the small filesystem cannot be mounted, reporting the reason it gives.
    kit::testing::SmallFilesystem disk;
    if (!disk.mounted()) GTEST_SKIP() << disk.whyNot().toStdString();
    // The cases are a grown list, a new key, a removal that shortens the content, and a large
    // value. Each is expected to fail once the disk is full.
    const std::vector<std::pair<const char*, std::function<void(Preferences&)>>> changes = {
        {"one favourite more",
         [](Preferences& p) {
             p.setStringList(QStringLiteral("favorite_stream_ids_1"),
                             {QStringLiteral("101"), QStringLiteral("102")});
         }},
        {"a new key", [](Preferences& p) { p.setString(QStringLiteral("app_lang"), QStringLiteral("fr")); }},
        {"a removed key", [](Preferences& p) { p.remove(QStringLiteral("active_playlist_id")); }},
        {"a large value",
         [](Preferences& p) { p.setString(QStringLiteral("big"), QString(100000, QLatin1Char('x'))); }},
    };
    for (const auto& [name, change] : changes) {
        SCOPED_TRACE(name);
        const QString path = disk.filePath(QStringLiteral("preferences.json"));
        // All cases share the one small disk, so the previous case's file is removed first and
        // each case starts from a fresh store.
        QFile::remove(path);
        Preferences prefs(path);
        prefs.setStringList(QStringLiteral("favorite_stream_ids_1"), {QStringLiteral("101")});
        prefs.setString(QStringLiteral("active_playlist_id"), QStringLiteral("1"));
        const QByteArray before = readAll(path);
        // The disk is filled only after the two-key baseline has been written.
        ASSERT_TRUE(disk.fill());

        EXPECT_THROW(change(prefs), PreferencesWriteError);
        EXPECT_EQ(readAll(path), before);
        EXPECT_EQ(prefs.getStringList(QStringLiteral("favorite_stream_ids_1")),
                  QStringList{QStringLiteral("101")});
        EXPECT_EQ(prefs.getString(QStringLiteral("active_playlist_id")), QStringLiteral("1"));
        // Only the filler file and the preferences file may remain in the folder.
        EXPECT_EQ(QDir(disk.path()).entryList(QDir::Files | QDir::Hidden),
                  (QStringList{QStringLiteral(".filler"), QStringLiteral("preferences.json")}))
            << "no temporary file is left behind";

        // With room again the same change goes through.
        disk.unfill();
        // The failed attempt left memory unchanged, so repeating the same change now writes
        // different bytes than the baseline.
        change(prefs);
        EXPECT_NE(readAll(path), before);
        EXPECT_FALSE(Preferences(path).loadProblem());
    }
}

// The path's parent "blocker" is a regular file, so the folder cannot be created. The error text
// must begin with "Cannot save preferences to " followed by the full path.
TEST_F(PreferencesTest, WriteErrorNamesTheFile) {
    // The folder cannot be created: its parent is a file.
    QTemporaryDir dir;
    writeAll(dir.filePath(QStringLiteral("blocker")), QByteArrayLiteral("x"));
    const QString path = dir.filePath(QStringLiteral("blocker/preferences.json"));
    Preferences prefs(path);
    try {
        prefs.setString(QStringLiteral("k"), QStringLiteral("v"));
        FAIL() << "no exception";
    } catch (const PreferencesWriteError& e) {
        EXPECT_TRUE(QString::fromUtf8(e.what()).startsWith(
            QStringLiteral("Cannot save preferences to ") + path))
            << e.what();
    }
    // The failed set leaves the key absent in memory as well.
    EXPECT_FALSE(prefs.containsKey(QStringLiteral("k")));
}

// `openInstance` returns one shared object and points it at the file given. Values from the
// earlier file are dropped, and pointing back reloads "one" from disk.
TEST_F(PreferencesTest, ProcessWideStoreCanBePointedAtAnotherFile) {
    Preferences& first = Preferences::openInstance(filePath());
    first.setString(QStringLiteral("k"), QStringLiteral("one"));
    const QString other = _dir.filePath(QStringLiteral("other/preferences.json"));
    Preferences& second = Preferences::openInstance(other);
    EXPECT_EQ(&first, &second);
    EXPECT_EQ(&Preferences::instance(), &first);
    EXPECT_EQ(first.filePath(), other);
    EXPECT_FALSE(first.containsKey(QStringLiteral("k")));
    EXPECT_EQ(Preferences::openInstance(filePath()).getString(QStringLiteral("k")),
              QStringLiteral("one"));
    // Switching files left no extra or temporary files in the first folder.
    EXPECT_EQ(folderEntries(), QStringList{QStringLiteral("preferences.json")});
}

}  // namespace
