// Files written by earlier versions: playlist kinds and category types are
// stored as texts and numbers, and must read back as the same kinds.

#include <SQLiteCpp/SQLiteCpp.h>

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include "isar_fixture.h"

namespace {

using kit::testing::runTask;

// Fixture for files left by earlier runs. It can plant a preference file before the service reads
// it, and it can read an account's kind column as raw stored text, without the service's mapping.
class OldFilesTest : public IsarFixture {
protected:
    // Replaces the preference file before the service reads it, as a
    // previous run would have left it.
    void reopenPreferences(const QByteArray& fileText) {
        // The service was constructed from *prefs, so it is dropped before the Preferences object
        // it was given.
        service.reset();
        prefs.reset();
        // Truncate so that no tail of a longer earlier file survives the new text. An ASSERT
        // failing inside this void helper returns only from the helper, not from the test.
        QFile file(prefsPath());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        ASSERT_EQ(file.write(fileText), fileText.size());
        file.close();
        // A fresh Preferences object reads the planted file, and a fresh service is built over it,
        // so no state from the old service carries over.
        prefs = std::make_unique<kit::storage::Preferences>(prefsPath());
        service = std::make_unique<IsarService>(*db, *prefs);
    }

    // Opens its own read-only connection, so the result is the text as committed to the file.
    // EXPECT_TRUE is used rather than ASSERT because the helper returns a value.
    QString storedKindText(qint64 id) {
        SQLite::Database file(dbPath().toStdString(), SQLite::OPEN_READONLY);
        SQLite::Statement q(file, "SELECT loginType FROM Account WHERE id = ?");
        q.bind(1, static_cast<int64_t>(id));
        EXPECT_TRUE(q.executeStep());
        return QString::fromStdString(q.getColumn(0).getString());
    }
};

// Seven rows with the loginType column written by hand. Three hold current texts and two hold
// older spellings ("M3U", "local_m3u"). One holds an empty text and one holds NULL; both of those
// are expected to read as Xtream.
TEST_F(OldFilesTest, DatabaseRowsKeepTheirKindsAndTypes) {
    const struct {
        qint64 id;
        const char* stored;  // nullptr: SQL NULL
        PlaylistKind kind;
    } accounts[] = {
        {1, "xtream", PlaylistKind::Xtream},        {2, "m3u_url", PlaylistKind::M3uUrl},
        {3, "local_file", PlaylistKind::LocalFile}, {4, "M3U", PlaylistKind::M3uUrl},
        {5, "local_m3u", PlaylistKind::LocalFile},  {6, "", PlaylistKind::Xtream},
        {7, nullptr, PlaylistKind::Xtream},
    };
    {
        // The enclosing scope closes this connection before the service touches the file.
        SQLite::Database file(dbPath().toStdString(), SQLite::OPEN_READWRITE);
        SQLite::Statement account(file,
                                  "INSERT INTO Account (id, name, loginType) VALUES (?, ?, ?)");
        // One prepared statement serves every row. reset() after exec() lets it be bound and run
        // again. bind(3) with no value binds SQL NULL for the nullptr case.
        for (const auto& a : accounts) {
            account.bind(1, static_cast<int64_t>(a.id));
            account.bind(2, "P" + std::to_string(a.id));
            if (a.stored) {
                account.bind(3, a.stored);
            } else {
                account.bind(3);
            }
            account.exec();
            account.reset();
        }
        // Category types are stored as the integers 0, 1 and 2, and the test expects them to read
        // as Live, Movies and Series. The playlist id is stored as the text '1'.
        file.exec(
            "INSERT INTO Category (id, name, apiId, playlistId, type) VALUES "
            "(1, 'News', 'n', '1', 0), (2, 'Films', 'f', '1', 1), (3, 'Shows', 's', '1', 2)");
    }

    // Results are compared with the array by position, so the service is expected to return
    // accounts in ascending id order.
    const QList<Account> read = runTask(service->getAllPlaylists());
    ASSERT_EQ(read.size(), std::size(accounts));
    for (qsizetype i = 0; i < read.size(); ++i) {
        EXPECT_EQ(read[i].id, accounts[i].id);
        // The failure message names the stored text, or NULL, that produced the wrong kind.
        EXPECT_EQ(read[i].loginType, accounts[i].kind)
            << (accounts[i].stored ? accounts[i].stored : "NULL");
    }

    const struct {
        CategoryType type;
        const char* name;
    } categories[] = {{CategoryType::Live, "News"},
                      {CategoryType::Movies, "Films"},
                      {CategoryType::Series, "Shows"}};
    for (const auto& c : categories) {
        // Queried by type under playlist "1", each type must find exactly its one category.
        const QList<Category> found = runTask(service->getCategories(c.type, QStringLiteral("1")));
        ASSERT_EQ(found.size(), 1) << c.name;
        EXPECT_EQ(found[0].name, c.name);
        EXPECT_EQ(found[0].type, c.type);
    }

    // Saved again, an old spelling is written as the kind's own text.
    runTask(service->saveAccount(read[3]));
    // read[3] is id 4 (stored "M3U") and read[4] is id 5 (stored "local_m3u"). Once saved, they
    // must hold the current texts "m3u_url" and "local_file".
    runTask(service->saveAccount(read[4]));
    EXPECT_EQ(storedKindText(4), "m3u_url");
    EXPECT_EQ(storedKindText(5), "local_file");
    EXPECT_EQ(storedKindText(1), "xtream") << "rows not saved stay as they were";
}

// Here the mirror is a JSON array encoded as a string, nested inside the preference file's JSON
// object. Entry 7 has only the older "loginType" key, holding "local_m3u", and is expected to read
// as LocalFile.
TEST_F(OldFilesTest, PreferenceMirrorKeepsItsKinds) {
    // The mirror as an earlier version wrote it: one text holding the JSON
    // array, both kind keys per entry.
    const QJsonArray entries{
        QJsonObject{{"id", 4},
                    {"name", "Panel"},
                    {"type", "xtream"},
                    {"loginType", "xtream"},
                    {"username", "u"},
                    {"password", "pw"},
                    {"serverUrl", "http://panel"},
                    {"m3uUrl", QJsonValue::Null},
                    {"filePath", QJsonValue::Null},
                    {"lastUpdated", "2024-01-02T03:04:05.000"}},
        QJsonObject{{"id", 5},
                    {"name", "List"},
                    {"type", "m3u_url"},
                    {"loginType", "m3u_url"},
                    {"m3uUrl", "http://lists/tv.m3u"},
                    {"lastUpdated", "2024-01-02T03:04:05.000"}},
        QJsonObject{{"id", 6},
                    {"name", "File"},
                    {"type", "local_file"},
                    {"loginType", "local_file"},
                    {"filePath", "/home/me/tv.m3u"},
                    {"lastUpdated", "2024-01-02T03:04:05.000"}},
        QJsonObject{{"id", 7},
                    {"name", "Older"},
                    {"loginType", "local_m3u"},
                    {"filePath", "/home/me/old.m3u"}},
    };
    // The array is serialised to text first, so the preference file holds JSON inside a string
    // value rather than a nested array.
    const QString mirror = QString::fromUtf8(QJsonDocument(entries).toJson(QJsonDocument::Compact));
    reopenPreferences(
        QJsonDocument(QJsonObject{{"saved_playlists_v1", mirror}, {"active_playlist_id", "5"}})
            .toJson(QJsonDocument::Compact));

    // With an empty database, this first read restores the four mirror entries, in the mirror's
    // order.
    const QList<Account> read = runTask(service->getAllPlaylists());
    ASSERT_EQ(read.size(), 4);
    const PlaylistKind kinds[] = {PlaylistKind::Xtream, PlaylistKind::M3uUrl,
                                  PlaylistKind::LocalFile, PlaylistKind::LocalFile};
    for (qsizetype i = 0; i < read.size(); ++i) {
        EXPECT_EQ(read[i].id, entries[i].toObject().value("id").toInteger());
        EXPECT_EQ(read[i].loginType, kinds[i]) << i;
    }
    // These checks read the database directly. They show that the restore wrote rows, with entry
    // 7's old spelling stored as "local_file".
    EXPECT_EQ(storedKindText(6), "local_file");
    EXPECT_EQ(storedKindText(7), "local_file");

    // A save writes the mirror again with each kind's own text in both keys.
    runTask(service->saveAccount(read[0]));
    // value_or("") makes a missing key parse to an empty array, so the size check fails cleanly
    // instead of dereferencing nothing.
    const QJsonArray written =
        QJsonDocument::fromJson(storedPref("saved_playlists_v1").value_or("").toUtf8()).array();
    ASSERT_EQ(written.size(), 4);
    // Parallel to the entries. Both the "type" and the "loginType" key must carry the same current
    // text.
    const char* texts[] = {"xtream", "m3u_url", "local_file", "local_file"};
    for (qsizetype i = 0; i < written.size(); ++i) {
        EXPECT_EQ(written[i].toObject().value("type").toString(), texts[i]) << i;
        EXPECT_EQ(written[i].toObject().value("loginType").toString(), texts[i]) << i;
    }
}

}  // namespace
