/*
 * Exercises IsarService's playlist handling against a real database file and preference file. It
 * covers restoring accounts on the first read, either from the JSON mirror or from legacy keys,
 * and choosing and storing the active playlist. It also covers saving with name and kind
 * normalisation, keeping passwords protected at rest, and opening the shared database instance.
 * Tests either build state through the service or write it straight into the files with fixture
 * helpers. They then drive each service task to completion with runTask and check both returned
 * values and the file contents. Because direct writes bypass the service, a test that writes
 * behind the service's back builds a new service before reading.
 */
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>

#include "isar_fixture.h"
#include "kit/state/state.h"
#include "tests/support/log_capture.h"

namespace {

using kit::storage::kAutoIncrement;
using kit::testing::runTask;

// Reduces accounts to their playlistId strings, so order and ids can be checked in one
// expectation.
QStringList ids(const QList<Account>& accounts) {
    QStringList out;
    for (const Account& a : accounts) out << a.playlistId();
    return out;
}

// ---- restore ---------------------------------------------------------------

using IsarRestoreTest = IsarFixture;

// The mirror holds a full entry, a non-object entry that must be skipped, and an entry whose id is
// the string "7" and whose type is "m3u". Legacy keys are set alongside it to show they are
// ignored whenever a mirror exists.
TEST_F(IsarRestoreTest, MirrorRestoresAccountsWithTheirIds) {
    const QString mirror =
        R"([{"id":4,"name":"Four","type":"xtream","loginType":"xtream","username":"u",)"
        R"("password":"plain-old","serverUrl":"http://s","m3uUrl":null,"filePath":null,)"
        R"("lastUpdated":"2024-01-02T03:04:05.000"},)"
        R"("not an object",)"
        R"({"id":"7","name":"Seven","type":"m3u","m3uUrl":"http://list"}])";
    prefs->setString("saved_playlists_v1", mirror);
    prefs->setString("active_playlist_id", "7");
    prefs->setString("login_type", "local_m3u");
    prefs->setString("local_m3u_path", "/old/list.m3u");

    // Only the two object entries come back, keeping their ids 4 and 7.
    const QList<Account> all = runTask(service->getAllPlaylists());
    ASSERT_EQ(ids(all), (QStringList{"4", "7"}));
    EXPECT_EQ(all[0].name, "Four");
    EXPECT_EQ(all[0].password, "plain-old");
    // The stamp text is parsed into the matching local QDateTime.
    EXPECT_EQ(all[0].lastUpdated, QDateTime(QDate(2024, 1, 2), QTime(3, 4, 5)));
    // The short spelling "m3u" reads as M3uUrl.
    EXPECT_EQ(all[1].loginType, PlaylistKind::M3uUrl);
    EXPECT_EQ(all[1].m3uUrl, "http://list");

    // The ids keep naming the same playlists, so their keys still apply.
    EXPECT_EQ(runTask(service->getActivePlaylistId()), "7");
    EXPECT_EQ(prefs->getString("saved_playlists_v1"), mirror) << "the mirror is not rewritten";
    EXPECT_EQ(prefs->getString("login_type"), "local_m3u") << "no legacy restore next to a mirror";

    // A playlist added afterwards gets a fresh id.
    Account added;
    added.name = "New";
    // A new account gets 8, one past the highest restored id 7.
    EXPECT_EQ(runTask(service->saveAccount(added)).id, 8);
}

// The cases are an empty array, text that is not JSON, an object instead of an array, an array
// with no objects, and truncated JSON. In each case the read returns nothing, writes no rows,
// leaves the legacy keys alone and keeps the mirror text unchanged. One service and one set of
// files serve every case.
TEST_F(IsarRestoreTest, UnusableMirrorGivesEmptyListAndSkipsLegacy) {
    const char* mirrors[] = {"[]", "not json", "{\"id\":1}", "[1, \"two\", null]", "[{\"id\":"};
    for (const char* mirror : mirrors) {
        prefs->setString("saved_playlists_v1", mirror);
        prefs->setString("login_type", "local_m3u");
        prefs->setString("local_m3u_path", "/old/list.m3u");
        EXPECT_TRUE(runTask(service->getAllPlaylists()).isEmpty()) << mirror;
        EXPECT_TRUE(accountsInDb().isEmpty()) << mirror;
        EXPECT_EQ(prefs->getString("login_type"), "local_m3u") << mirror;
        EXPECT_EQ(prefs->getString("saved_playlists_v1"), mirror);
    }
}

// A password sealed under another machine's key, as in a documents folder
// copied from there.
QString sealedElsewhere(const QString& plain) {
    // The key folder is global state. It is switched only for the one protectText call and then
    // restored, so every later protection in the test uses this machine's key.
    const QString own = kit::security::keyFolder();
    kit::security::setKeyFolder(own + "-other-machine");
    const QString sealed = kit::security::protectText(plain);
    kit::security::setKeyFolder(own);
    return sealed;
}

// Three entries: one sealed under another machine's key, one with the protected prefix but a
// garbled body, and one sealed here. All three must be restored in order.
TEST_F(IsarRestoreTest, MirrorEntryWithUnreadablePasswordIsRestoredWithTheOthers) {
    const QString foreign = sealedElsewhere("foreign-pw");
    const QString good = kit::security::protectText("good-pw");
    prefs->setString("saved_playlists_v1",
                     QString(R"([{"id":3,"name":"Copied","username":"u","password":"%1"},)"
                             R"({"id":4,"name":"Damaged","password":"enc:v1:%%%%"},)"
                             R"({"id":5,"name":"Fine","password":"%2"}])")
                         .arg(foreign, good));
    // Captures log output from here on, so the check below can look for the account name and
    // confirm neither the sealed text nor the plain password is logged.
    tavrin::testing::LogCapture log;

    const QList<Account> all = runTask(service->getAllPlaylists());

    ASSERT_EQ(ids(all), (QStringList{"3", "4", "5"}));
    // The foreign sealed text is kept verbatim in unreadablePassword, and password is left empty.
    // The garbled entry also ends with an empty password.
    EXPECT_EQ(all[0].password, "");
    EXPECT_EQ(all[0].unreadablePassword, foreign);
    EXPECT_EQ(all[1].password, "");
    EXPECT_EQ(all[2].password, "good-pw");
    EXPECT_FALSE(all[2].unreadablePassword);
    EXPECT_TRUE(log.contains("\"Copied\" cannot be read on this computer")) << log.text().toStdString();
    EXPECT_FALSE(log.contains(foreign));
    EXPECT_FALSE(log.contains("foreign-pw"));
}

// Legacy restore runs with and without a stored playlist_name. Without one, the name falls back to
// the first default, "Playlist 1".
TEST_F(IsarRestoreTest, LegacyLocalPlaylistIsRestoredOnce) {
    const struct {
        std::optional<QString> playlistName;
        const char* expectedName;
    } cases[] = {
        {QString("My old list"), "My old list"},
        {std::nullopt, "Playlist 1"},
    };
    for (const auto& c : cases) {
        // Each case starts with an empty database and no mirror, so the restore must take the
        // legacy path.
        runTask(db->writeTxn([](kit::storage::WriteTxn& txn) { txn.clearAll(); }));
        prefs->remove("saved_playlists_v1");
        prefs->setString("login_type", "local_m3u");
        prefs->setString("local_m3u_path", "/home/me/old.m3u");
        if (c.playlistName) {
            prefs->setString("playlist_name", *c.playlistName);
        } else {
            prefs->remove("playlist_name");
        }

        const QList<Account> all = runTask(service->getAllPlaylists());
        ASSERT_EQ(all.size(), 1);
        EXPECT_EQ(all[0].name, c.expectedName);
        EXPECT_EQ(all[0].loginType, PlaylistKind::LocalFile);
        EXPECT_EQ(all[0].filePath, "/home/me/old.m3u");
        // The legacy path is copied into both filePath and serverUrl.
        EXPECT_EQ(all[0].serverUrl, "/home/me/old.m3u");
        EXPECT_TRUE(all[0].lastUpdated.has_value());
        // After the restore, login_type is removed from the file, local_m3u_path is kept, and no
        // mirror is written.
        EXPECT_FALSE(storedPref("login_type").has_value());
        EXPECT_EQ(storedPref("local_m3u_path"), "/home/me/old.m3u") << "the path stays";
        EXPECT_FALSE(storedPref("saved_playlists_v1").has_value()) << "no mirror written here";

        // With login_type gone, a second read finds nothing to restore and returns the same single
        // account.
        EXPECT_EQ(runTask(service->getAllPlaylists()).size(), 1) << "restored once";
    }
}

// Only the exact text "local_m3u" with a non-empty path triggers the legacy restore. A different
// case, a trailing space, another kind or an empty path restores nothing and leaves login_type as
// it was.
TEST_F(IsarRestoreTest, LegacyKeysThatDoNotDescribeALocalPlaylistRestoreNothing) {
    const struct {
        const char* loginType;
        const char* path;
    } cases[] = {
        {"LOCAL_M3U", "/x.m3u"}, {"local_m3u ", "/x.m3u"}, {"xtream", "/x.m3u"}, {"local_m3u", ""}};
    for (const auto& c : cases) {
        prefs->setString("login_type", c.loginType);
        prefs->setString("local_m3u_path", c.path);
        EXPECT_TRUE(runTask(service->getAllPlaylists()).isEmpty()) << c.loginType << " " << c.path;
        EXPECT_EQ(prefs->getString("login_type"), c.loginType);
    }
}

// All three tasks are created before any of them runs. The single restore means one row and one id
// for both reads. The default name is "Playlist 2" because one playlist then exists.
TEST_F(IsarRestoreTest, OverlappingCallsShareOneRestore) {
    prefs->setString("login_type", "local_m3u");
    prefs->setString("local_m3u_path", "/home/me/old.m3u");

    // Started together: both find the database empty before either restores.
    auto first = service->getAllPlaylists();
    auto second = service->getAllPlaylists();
    auto third = service->getNextDefaultPlaylistName();
    const QList<Account> a = runTask(std::move(first));
    const QList<Account> b = runTask(std::move(second));
    EXPECT_EQ(runTask(std::move(third)), "Playlist 2");

    ASSERT_EQ(a.size(), 1);
    ASSERT_EQ(b.size(), 1);
    EXPECT_EQ(a[0].id, b[0].id);
    EXPECT_EQ(accountsInDb().size(), 1) << "the legacy playlist must be inserted once";
}

// The entry without an id is expected to get 5, one past the restored 4. Had each call run its own
// restore, the second run would insert that entry again under a new id.
TEST_F(IsarRestoreTest, OverlappingMirrorRestoresShareOneRun) {
    prefs->setString("saved_playlists_v1", R"([{"id":4,"name":"A"},{"name":"no id"}])");
    auto first = service->getAllPlaylists();
    auto second = service->getAllPlaylists();
    EXPECT_EQ(ids(runTask(std::move(first))), (QStringList{"4", "5"}));
    EXPECT_EQ(ids(runTask(std::move(second))), (QStringList{"4", "5"}))
        << "a second run would add the entry without id again";
}

// ---- active playlist -------------------------------------------------------

using IsarActiveTest = IsarFixture;

// With no accounts, no active id is reported, and the stored key is not cleared.
TEST_F(IsarActiveTest, NoPlaylistMeansNoActiveIdAndTheKeyStays) {
    prefs->setString("active_playlist_id", "3");
    EXPECT_EQ(runTask(service->getActivePlaylistId()), std::nullopt);
    EXPECT_EQ(prefs->getString("active_playlist_id"), "3");
}

// storeAccount assigns ids 1 and 2 in order. "2" names an existing playlist and is kept. "9" is
// missing and " 2" does not match because of its space, so both fall back to the lowest id, 1, as
// does an absent key. Each fallback writes "1" and account 1's trimmed name "First" back to the
// file.
TEST_F(IsarActiveTest, StoredIdOfAMissingPlaylistFallsBackToTheLowest) {
    storeAccount("  First  ");
    storeAccount("Second");
    const struct {
        std::optional<QString> stored;
        const char* expected;
    } cases[] = {
        {QString("2"), "2"}, {QString("9"), "1"}, {QString(" 2"), "1"}, {std::nullopt, "1"}};
    for (const auto& c : cases) {
        if (c.stored) {
            prefs->setString("active_playlist_id", *c.stored);
        } else {
            prefs->remove("active_playlist_id");
        }
        // playlist_name is removed every round, so a name found afterwards was written by this
        // call.
        prefs->remove("playlist_name");
        EXPECT_EQ(runTask(service->getActivePlaylistId()), c.expected);
        EXPECT_EQ(storedPref("active_playlist_id"), c.expected);
        if (QString(c.expected) == "1") {
            EXPECT_EQ(storedPref("playlist_name"), "First");
        }
    }
}

// Setting an existing id stores that account's trimmed name. Account 2's blank name leaves the
// previous name in place. Unknown ids such as "abc" and "42" are stored as given, with the name
// unchanged. An empty id or nullopt leaves both keys absent.
TEST_F(IsarActiveTest, SetActivePlaylistIdStoresTheTrimmedName) {
    storeAccount("  Named  ");
    storeAccount("   ");
    const struct {
        std::optional<QString> id;
        std::optional<QString> activeAfter;
        std::optional<QString> nameAfter;
    } cases[] = {
        {QString("1"), QString("1"), QString("Named")},
        {QString("2"), QString("2"), QString("Named")},  // a blank name keeps the old one
        {QString("abc"), QString("abc"), QString("Named")},
        {QString("42"), QString("42"), QString("Named")},
        {QString(""), std::nullopt, std::nullopt},
        {QString("1"), QString("1"), QString("Named")},
        {std::nullopt, std::nullopt, std::nullopt},
    };
    for (const auto& c : cases) {
        runTask(service->setActivePlaylistId(c.id));
        EXPECT_EQ(storedPref("active_playlist_id"), c.activeAfter)
            << c.id.value_or("<none>").toStdString();
        EXPECT_EQ(storedPref("playlist_name"), c.nameAfter)
            << c.id.value_or("<none>").toStdString();
    }
}

// Account 2 is active. An explicit id picks its account, and nullopt falls back to the active id
// 2. A missing, non-numeric or empty id gives no account.
TEST_F(IsarActiveTest, GetAccount) {
    storeAccount("One");
    storeAccount("Two");
    prefs->setString("active_playlist_id", "2");
    const struct {
        std::optional<QString> id;
        std::optional<qint64> expected;
    } cases[] = {
        {QString("1"), 1},
        {std::nullopt, 2},
        {QString("5"), std::nullopt},
        {QString("x"), std::nullopt},
        {QString(""), std::nullopt},
    };
    for (const auto& c : cases) {
        const auto account = runTask(service->getAccount(c.id));
        ASSERT_EQ(account.has_value(), c.expected.has_value())
            << c.id.value_or("<none>").toStdString();
        if (account) {
            EXPECT_EQ(account->id, *c.expected);
        }
    }
}

// The screens read the active account again and again; each read after a
// write of the service must give what the write stored, also when the read
// was under way while the write ran.
TEST_F(IsarActiveTest, AnAccountReadAgainAfterAWriteIsTheStoredOne) {
    using Write = std::function<void(Account&)>;
    // Each case pairs a write through the service with the name the next read must show. nullopt
    // marks the delete, after which the read must find nothing.
    const struct {
        const char* name;
        Write write;
        std::optional<QString> nameAfter;
    } cases[] = {
        {"renamed",
         [&](Account& a) {
             a.name = "Renamed";
             a = runTask(service->saveAccount(a));
         },
         QString("Renamed")},
        {"renamed while a read is under way",
         [&](Account& a) {
             // The read is started before the save and must still return the name it saw at that
             // point, "One". The read taken after the save must show "Renamed".
             auto reading = service->getAccount(a.playlistId());
             a.name = "Renamed";
             auto saving = service->saveAccount(a);
             EXPECT_EQ(runTask(std::move(reading))->name, "One") << "read before the write";
             a = runTask(std::move(saving));
         },
         QString("Renamed")},
        {"refreshed",
         [&](Account& a) {
             QList<Category> categories;
             QList<Channel> channels{channel("http://h/live/u/p/1.ts", a.playlistId())};
             // A data refresh leaves the name as "One". The read afterwards must still carry the
             // stamp held in account.
             ASSERT_TRUE(runTask(service->replacePlaylistData(a, categories, channels)));
         },
         QString("One")},
        {"deleted", [&](Account& a) { runTask(service->deletePlaylist(a.playlistId())); },
         std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts from an empty database and a new service, so nothing one case did is
        // visible to the next.
        runTask(db->writeTxn([](kit::storage::WriteTxn& txn) { txn.clearAll(); }));
        // A direct write bypasses the service: each case starts with a new one.
        service = std::make_unique<IsarService>(*db, *prefs);
        Account account = storeAccount("One");
        // The first read must equal the row exactly as storeAccount wrote it.
        ASSERT_EQ(runTask(service->getAccount(account.playlistId())), account);
        c.write(account);
        const std::optional<Account> read = runTask(service->getAccount(account.playlistId()));
        ASSERT_EQ(read.has_value(), c.nameAfter.has_value());
        if (!read) continue;
        EXPECT_EQ(read->name, c.nameAfter);
        // The stamp read back must equal the one the case last left in account.
        EXPECT_EQ(read->lastUpdated, account.lastUpdated) << "the stamp of the last write";
    }
}

// ---- saving ------------------------------------------------------------------

using IsarSaveTest = IsarFixture;

// Names are trimmed. A blank or missing name becomes the next default name: with "Existing" and
// "Living room" already saved, that is "Playlist 3", then "Playlist 4". Kind texts are normalised:
// " M3U " to m3u_url, "local" to local_file, and an empty text to xtream.
TEST_F(IsarSaveTest, SaveAccountNormalisesStampsNamesAndMirrors) {
    storeAccount("Existing");
    const struct {
        std::optional<QString> name;
        const char* loginType;
        const char* storedName;
        const char* storedKind;
    } cases[] = {
        {QString("  Living room  "), " M3U ", "Living room", "m3u_url"},
        {QString("   "), "local", "Playlist 3", "local_file"},
        {std::nullopt, "", "Playlist 4", "xtream"},
    };
    for (const auto& c : cases) {
        Account a;
        a.name = c.name;
        a.loginType = Account::normalizeType(QString::fromLatin1(c.loginType));
        // The reference time is taken one millisecond early, giving the stamp comparison a margin.
        const QDateTime before = QDateTime::currentDateTime().addMSecs(-1);
        const Account saved = runTask(service->saveAccount(a));
        // kAutoIncrement marks an unsaved id, so a saved account must have been given a real one.
        EXPECT_NE(saved.id, kAutoIncrement);
        EXPECT_EQ(saved.name, c.storedName);
        EXPECT_EQ(playlistKindText(saved.loginType), c.storedKind);
        ASSERT_TRUE(saved.lastUpdated.has_value());
        EXPECT_GE(*saved.lastUpdated, before);
        // The row is read straight from the database, so the check covers what was stored and not
        // just the returned copy.
        const auto stored = runTask(db->get<Account>(saved.id));
        ASSERT_TRUE(stored.has_value());
        EXPECT_EQ(stored->name, c.storedName);
        EXPECT_EQ(playlistKindText(stored->loginType), c.storedKind);
    }

    // The mirror holds every account, ascending by id, and reads back.
    const QJsonDocument mirror =
        QJsonDocument::fromJson(storedPref("saved_playlists_v1").value_or("").toUtf8());
    ASSERT_TRUE(mirror.isArray());
    QStringList names;
    // Starting at 0 with a strictly greater check proves the mirror's ids ascend with no
    // duplicates.
    qint64 lastId = 0;
    for (const QJsonValue& v : mirror.array()) {
        const Account a = Account::fromJson(v.toObject());
        EXPECT_GT(a.id, lastId);
        lastId = a.id;
        names << a.name.value_or("");
    }
    EXPECT_EQ(names, (QStringList{"Existing", "Living room", "Playlist 3", "Playlist 4"}));
    // A save without setActive must not write an active id.
    EXPECT_FALSE(storedPref("active_playlist_id").has_value()) << "not made active";
}

// Saving with setActive stores both the id and the name. A second save with the same id replaces
// the row instead of adding one, and without setActive it leaves the stored name as it was.
TEST_F(IsarSaveTest, SaveAccountReplacesByIdAndCanMakeActive) {
    Account a;
    a.name = "First";
    a = runTask(service->saveAccount(a, true));
    EXPECT_EQ(storedPref("active_playlist_id"), a.playlistId());
    EXPECT_EQ(storedPref("playlist_name"), "First");

    a.name = "Renamed";
    const Account again = runTask(service->saveAccount(a, false));
    EXPECT_EQ(again.id, a.id);
    const QList<Account> all = accountsInDb();
    ASSERT_EQ(all.size(), 1);
    EXPECT_EQ(all[0].name, "Renamed");
    EXPECT_EQ(storedPref("playlist_name"), "First") << "only setActive stores the name";
}

// The candidate is the playlist count plus one. It is raised past any existing name that matches
// it once trimmed and compared without case: with "Home" and "  PLAYLIST 3 ", the candidate 3 is
// taken, so the result is 4.
TEST_F(IsarSaveTest, NextDefaultPlaylistName) {
    const struct {
        QStringList existing;
        const char* expected;
    } cases[] = {
        {{}, "Playlist 1"},
        {{"Home", "Work"}, "Playlist 3"},  // counts from the number of playlists, not from 1
        {{"Home", "  PLAYLIST 3 "}, "Playlist 4"},
        {{"playlist 2", "Playlist 3", "x"}, "Playlist 4"},
        {{"Playlist 1"}, "Playlist 2"},
    };
    for (const auto& c : cases) {
        // Each case clears the database first, so the count covers only that case's names.
        runTask(db->writeTxn([](kit::storage::WriteTxn& txn) { txn.clearAll(); }));
        for (const QString& name : c.existing) storeAccount(name);
        EXPECT_EQ(runTask(service->getNextDefaultPlaylistName()), c.expected)
            << c.existing.join(",").toStdString();
    }
}

// ---- passwords at rest ------------------------------------------------------

using IsarPasswordTest = IsarFixture;

// After a save that also makes the account active, the plain password must not appear in the
// database, its write-ahead log or the preference file. This holds both as raw bytes and as base64
// of its UTF-8 form. The protected marker must appear in the log or the main file, since the
// commit may not yet have reached the main file.
TEST_F(IsarPasswordTest, PasswordNeverReachesTheFilesInClear) {
    const QByteArray password = "S3cret-Test-Pa55word";
    Account a;
    a.name = "Secret";
    a.username = "me";
    a.serverUrl = "http://panel";
    a.password = QString::fromUtf8(password);
    a = runTask(service->saveAccount(a, true));

    EXPECT_EQ(runTask(service->getAccount(a.playlistId()))->password, QString::fromUtf8(password));
    const QList<Account> all = runTask(service->getAllPlaylists());
    ASSERT_EQ(all.size(), 1);
    EXPECT_EQ(all[0].password, QString::fromUtf8(password));

    // dbPath() + "-wal" is the database's write-ahead log file, next to the main file.
    for (const QString& path : {dbPath(), dbPath() + "-wal", prefsPath()}) {
        const QByteArray bytes = fileBytes(path);
        EXPECT_FALSE(bytes.contains(password)) << path.toStdString();
        EXPECT_FALSE(bytes.contains(QString::fromUtf8(password).toUtf8().toBase64()))
            << path.toStdString();
    }
    EXPECT_TRUE(fileBytes(dbPath() + "-wal").contains("enc:v1:") ||
                fileBytes(dbPath()).contains("enc:v1:"));
}

// A mirror with a plain password reads back as that plain text. The restored row is written
// protected right away, but the mirror text is rewritten only on the next save.
TEST_F(IsarPasswordTest, PlainPasswordOfOlderDataIsStoredProtectedOnNextSave) {
    prefs->setString("saved_playlists_v1", R"([{"id":2,"name":"Old","password":"legacy-pw"}])");
    QList<Account> all = runTask(service->getAllPlaylists());
    ASSERT_EQ(all.size(), 1);
    EXPECT_EQ(all[0].password, "legacy-pw");

    // Restored rows are written protected; the mirror stays as it was until the next save.
    EXPECT_FALSE(fileBytes(dbPath()).contains("legacy-pw"));
    EXPECT_FALSE(fileBytes(dbPath() + "-wal").contains("legacy-pw"));
    EXPECT_TRUE(storedPref("saved_playlists_v1").value_or("").contains("legacy-pw"));

    // Saving rewrites the mirror, so from here on it holds the protected form. The account still
    // reads back as the plain password.
    runTask(service->saveAccount(all[0]));
    const QString mirror = storedPref("saved_playlists_v1").value_or("");
    EXPECT_FALSE(mirror.contains("legacy-pw")) << mirror.toStdString();
    EXPECT_TRUE(mirror.contains("enc:v1:"));
    EXPECT_EQ(runTask(service->getAccount("2"))->password, "legacy-pw");
}

// The copied row is put straight into the database with only a sealed password, plus one channel.
// Listing still returns both accounts, with an empty password for the copy and its sealed text
// preserved.
TEST_F(IsarPasswordTest, UnreadablePasswordBlocksNoPlaylistAndSigningInAgainReplacesIt) {
    Account fine;
    fine.name = "Fine";
    fine.serverUrl = "http://fine";
    fine.username = "f";
    fine.password = "fine-pw";
    fine = runTask(service->saveAccount(fine));
    // The row as a copied documents folder holds it.
    Account copied;
    copied.name = "Copied";
    copied.serverUrl = "http://panel";
    copied.username = "me";
    copied.unreadablePassword = sealedElsewhere("old-pw");
    runTask(db->writeTxn([&copied](kit::storage::WriteTxn& txn) { txn.put(copied); }));
    std::vector<Channel> rows{channel("http://panel/live/me/x/1.ts", copied.playlistId())};
    storeChannels(rows);
    tavrin::testing::LogCapture log;

    const QList<Account> all = runTask(service->getAllPlaylists());
    ASSERT_EQ(all.size(), 2);
    EXPECT_EQ(all[0].password, "fine-pw");
    EXPECT_EQ(all[1].name, "Copied");
    EXPECT_EQ(all[1].password, "");
    EXPECT_EQ(runTask(service->getAccount(copied.playlistId()))->unreadablePassword,
              copied.unreadablePassword);
    EXPECT_FALSE(log.contains(*copied.unreadablePassword));

    // A save (a stamp, say) writes the stored form back as it was.
    runTask(service->saveAccount(all[1]));
    EXPECT_EQ(runTask(db->get<Account>(copied.id))->unreadablePassword, copied.unreadablePassword);
    EXPECT_TRUE(storedPref("saved_playlists_v1")->contains(*copied.unreadablePassword));

    // Signing in again to the same panel takes the account's place and keeps its rows.
    Account again;
    again.name = "Copied";
    again.serverUrl = "http://panel";
    again.username = "me";
    again.password = "new-pw";
    again = runTask(service->saveAccount(again, true));
    EXPECT_EQ(again.id, copied.id);
    const QList<Account> after = runTask(service->getAllPlaylists());
    ASSERT_EQ(after.size(), 2);
    EXPECT_EQ(after[1].password, "new-pw");
    EXPECT_FALSE(after[1].unreadablePassword);
    EXPECT_EQ(runTask(service->getAllChannels(copied.playlistId())).size(), 1);
    EXPECT_EQ(after[0], all[0]) << "the other account is untouched";
}

// Deleting the copied account returns the id of the remaining playlist, and the copy disappears
// from both the list and the mirror.
TEST_F(IsarPasswordTest, PlaylistWithUnreadablePasswordCanBeDeleted) {
    Account copied;
    copied.name = "Copied";
    copied.unreadablePassword = sealedElsewhere("old-pw");
    runTask(db->writeTxn([&copied](kit::storage::WriteTxn& txn) { txn.put(copied); }));
    Account fine = storeAccount("Fine");

    EXPECT_EQ(runTask(service->deletePlaylist(copied.playlistId())), fine.playlistId());
    EXPECT_EQ(ids(runTask(service->getAllPlaylists())), QStringList{fine.playlistId()});
    EXPECT_FALSE(storedPref("saved_playlists_v1")->contains("Copied"));
}

// ---- opening -------------------------------------------------------------------

TEST(IsarInitTest, OpensTheDefaultInstanceOnceAndRefusesAFileThatIsNoDatabase) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // Opens the shared preference instance, so the only missing piece in the checks below is the
    // database.
    kit::storage::Preferences::openInstance(dir.filePath("preferences.json"));
    ASSERT_EQ(IsarService::openDatabase(), nullptr);
    EXPECT_THROW(IsarService(), kit::storage::DatabaseError)
        << "building the service needs an open database";
    {
        // The scope ends this container, so the failed read leaves nothing behind for the
        // container built at the end.
        kit::state::ProviderContainer early;
        EXPECT_THROW(early.read(isarServiceProvider), kit::storage::DatabaseError);
    }

    const QString badFolder = dir.filePath("bad");
    ASSERT_TRUE(QDir().mkpath(badFolder));
    const QString badFile = badFolder + "/default.sqlite";
    const QByteArray junk = QByteArray("This is a text file, not a database.\n").repeated(200);
    {
        QFile f(badFile);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(junk);
    }
    IsarService::setDatabaseFolder(badFolder);
    // try/catch is used instead of EXPECT_THROW so the error's message can be checked as well.
    try {
        runTask(IsarService::initIsar());
        ADD_FAILURE() << "no error for a file that is not a database";
    } catch (const kit::storage::DatabaseError& e) {
        EXPECT_NE(std::string(e.what()).find("not a database"), std::string::npos) << e.what();
    }
    EXPECT_EQ(fileBytes(badFile), junk) << "the file is left as it was";
    EXPECT_EQ(IsarService::openDatabase(), nullptr);

    const QString goodFolder = dir.filePath("documents/nested");
    IsarService::setDatabaseFolder(goodFolder);
    // The nested folder does not exist yet; the checks below expect initIsar to create it along
    // with the file.
    runTask(IsarService::initIsar());
    kit::storage::ObjectDb* opened = IsarService::openDatabase();
    ASSERT_NE(opened, nullptr);
    EXPECT_EQ(opened->path(), goodFolder + "/default.sqlite");
    EXPECT_TRUE(QFile::exists(goodFolder + "/default.sqlite"));

    // After a successful open, a new folder and a second initIsar call change nothing: the same
    // instance stays open.
    IsarService::setDatabaseFolder(badFolder);
    runTask(IsarService::initIsar());
    EXPECT_EQ(IsarService::openDatabase(), opened) << "a second call does nothing";
    // Clears the folder setting so that it does not carry into other tests.
    IsarService::setDatabaseFolder(QString());

    // The provider builds its service over the opened database, and it gives the same shared
    // pointer on every read from this container.
    kit::state::ProviderContainer container;
    const std::shared_ptr<IsarService> service = container.read(isarServiceProvider);
    ASSERT_NE(service, nullptr);
    EXPECT_EQ(&service->db(), opened);
    EXPECT_EQ(container.read(isarServiceProvider), service)
        << "one service for the life of the container";
}

}  // namespace
