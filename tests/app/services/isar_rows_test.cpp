/*
 * Tests IsarService's storage of channels, categories and accounts against the SQLite database
 * that IsarFixture sets up, using the fixture's `service`, `db` and `prefs` with helpers that
 * store rows directly and read them back. Write tests count committed transactions with
 * walCommitCount, so each save, replace or clear is checked for being one transaction or none.
 * Failure tests use a trigger added over a second connection to refuse one row, then compare the
 * tables with snapshots taken before. The owner tests rely on one rule: rows with an absent or
 * empty owner also count for playlist "1", and owner ids are otherwise compared exactly. Deletion
 * tests also check the per-playlist preference keys and the saved_playlists_v1 mirror.
 */
#include <SQLiteCpp/SQLiteCpp.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSet>
#include <algorithm>
#include <numeric>

#include "isar_fixture.h"

namespace {

using kit::storage::kAutoIncrement;
using kit::testing::runTask;

// Keeps the order of the rows, so comparing the result checks both which rows came back and in
// what order.
QStringList urls(const QList<Channel>& channels) {
    QStringList out;
    for (const Channel& c : channels) out << c.url;
    return out;
}

// ---- storing ---------------------------------------------------------------

// Records what putInBatches hands to the transaction.
struct RecordingTxn {
    // Size of each span handed to putAll, in call order; an empty input must leave this empty.
    std::vector<std::size_t> batches;
    // Start pointer of each span, so the test can prove the batches are consecutive windows over
    // the caller's storage and not copies.
    std::vector<const Channel*> firsts;
    // Same call shape that putInBatches makes on a real transaction; it only records.
    void putAll(std::span<Channel> records) {
        batches.push_back(records.size());
        firsts.push_back(records.data());
    }
};

// Boundaries around the batch size: 2500 splits into 1000, 1000 and 500, exactly 1000 is one full
// batch, 1001 leaves a trailing batch of 1, and 0 makes no call at all.
TEST(IsarBatches, ConsecutiveBatchesOfAThousand) {
    const struct {
        int count;
        std::vector<std::size_t> batches;
    } cases[] = {
        {2500, {1000, 1000, 500}}, {1000, {1000}}, {1001, {1000, 1}}, {999, {999}}, {0, {}}};
    for (const auto& c : cases) {
        std::vector<Channel> channels(std::size_t(c.count));
        RecordingTxn txn;
        IsarService::putInBatches(txn, std::span<Channel>(channels),
                                  IsarService::kChannelBatchSize);
        EXPECT_EQ(txn.batches, c.batches) << c.count;
        // Batch i must start i*1000 elements in; for 2500 the third batch starts at
        // channels.data() + 2000.
        for (std::size_t i = 0; i < txn.firsts.size(); ++i)
            EXPECT_EQ(txn.firsts[i], channels.data() + i * 1000);
    }
}

using IsarRowsTest = IsarFixture;

// 2500 rows needs three batches, yet the commit count may grow by only one.
TEST_F(IsarRowsTest, SaveChannelsStoresEveryRowInOneTransaction) {
    QList<Channel> channels;
    for (int i = 0; i < 2500; ++i)
        channels << channel(QString("http://h/%1").arg(i), QString("other"));
    // This id is set before saving; the test checks that it survives while every other row gets a
    // new id.
    channels[7].id = 100000;  // an assigned id is kept

    // The difference between the counts before and after the call is taken as the number of write
    // transactions the call made.
    const int commitsBefore = walCommitCount(dbPath());
    runTask(service->saveChannels(channels, "3"));
    EXPECT_EQ(walCommitCount(dbPath()) - commitsBefore, 1) << "one write transaction";

    // A set size of 2500 proves that no two rows share an id, counting the kept 100000.
    QSet<qint64> seen;
    for (const Channel& c : channels) {
        EXPECT_EQ(c.playlistId, "3") << "the caller's records get the owner";
        EXPECT_NE(c.id, kAutoIncrement) << "and their new ids";
        seen.insert(c.id);
    }
    EXPECT_EQ(seen.size(), 2500);
    EXPECT_EQ(channels[7].id, 100000);

    // Read back from the database, apart from the caller's list, to check that the owner really
    // was stored.
    const std::vector<Channel> stored = channelsInDb();
    ASSERT_EQ(stored.size(), 2500u);
    EXPECT_TRUE(std::all_of(stored.begin(), stored.end(),
                            [](const Channel& c) { return c.playlistId == "3"; }));
}

TEST_F(IsarRowsTest, SaveCategoriesSetsOwnerInOneTransaction) {
    // CategoryType(i) casts 0, 1 and 2, giving one category of each of the first three enum
    // values.
    QList<Category> categories(3);
    for (int i = 0; i < 3; ++i) {
        categories[i].name = QString("c%1").arg(i);
        categories[i].type = CategoryType(i);
        categories[i].count = 10;
    }
    const int commitsBefore = walCommitCount(dbPath());
    runTask(service->saveCategories(categories, "5"));
    EXPECT_EQ(walCommitCount(dbPath()) - commitsBefore, 1);
    const std::vector<Category> stored = categoriesInDb();
    ASSERT_EQ(stored.size(), 3u);
    for (std::size_t i = 0; i < stored.size(); ++i) {
        EXPECT_EQ(stored[i].playlistId, "5");
        // Each stored id must equal the id written back into the caller's category at the same
        // index, which ties storage order to input order.
        EXPECT_EQ(stored[i].id, categories[qsizetype(i)].id);
    }
}

// ---- owners ------------------------------------------------------------------

// Playlists 1 and 2 exist; rows of 1, of 2, of "10" and legacy rows without owner.
class IsarOwnerTest : public IsarFixture {
protected:
    // Two accounts, then channels owned by "1", absent, empty, "2", "10" and " 1"; the last two
    // check that owners are neither prefix-matched nor trimmed.
    void SetUp() override {
        IsarFixture::SetUp();
        storeAccount("One");
        storeAccount("Two");
        std::vector<Channel> rows = {
            channel("one-a", QString("1"), QString("g"), true),
            channel("legacy-absent", std::nullopt, QString("g")),
            channel("legacy-empty", QString(""), QString(" g "), true),
            channel("two-a", QString("2"), QString("g"), true),
            channel("ten", QString("10")),
            channel("one-padded-owner", QString(" 1")),
        };
        storeChannels(rows);
        // cat0 and cat3 belong to "1", cat1 has no owner and cat2 belongs to "2"; only cat3 is
        // Movies, and the others keep the default type that the Live queries below find.
        std::vector<Category> categories(4);
        categories[0].playlistId = "1";
        categories[1].playlistId = std::nullopt;
        categories[2].playlistId = "2";
        categories[3].playlistId = "1";
        categories[3].type = CategoryType::Movies;
        for (std::size_t i = 0; i < categories.size(); ++i)
            categories[i].name = QString("cat%1").arg(i);
        storeCategories(categories);
    }
};

// Only the exact id "1" also gets the rows without an owner. "" matches only the row whose owner
// is empty, not the absent one, and gets no categories. "10" and " 1" see only their own rows, and
// an unknown "7" gets nothing.
TEST_F(IsarOwnerTest, RowsWithoutOwnerBelongToPlaylistOneOnly) {
    const struct {
        const char* playlist;
        QStringList channels;
        QStringList liveCategories;
    } cases[] = {
        {"1", {"one-a", "legacy-absent", "legacy-empty"}, {"cat0", "cat1"}},
        {"2", {"two-a"}, {"cat2"}},
        {"10", {"ten"}, {}},
        {"", {"legacy-empty"}, {}},  // exact comparison: an empty owner is the empty id
        {" 1", {"one-padded-owner"}, {}},
        {"7", {}, {}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(urls(runTask(service->getAllChannels(QString(c.playlist)))), c.channels)
            << c.playlist;
        // hasChannels must agree with getAllChannels for every case, including the legacy rows
        // counted for "1".
        EXPECT_EQ(runTask(service->hasChannels(QString(c.playlist))), !c.channels.isEmpty())
            << c.playlist;
        QStringList names;
        for (const Category& cat :
             runTask(service->getCategories(CategoryType::Live, QString(c.playlist))))
            names << cat.name;
        EXPECT_EQ(names, c.liveCategories) << c.playlist;
    }
    // cat3 belongs to "1" but is Movies, so it must be missing from the Live list above and appear
    // only here.
    QStringList movies;
    for (const Category& cat : runTask(service->getCategories(CategoryType::Movies, QString("1"))))
        movies << cat.name;
    EXPECT_EQ(movies, QStringList{"cat3"});
}

TEST_F(IsarOwnerTest, NoneMeansTheActivePlaylist) {
    // With no playlist argument, reads use the id stored under active_playlist_id; with "2",
    // neither playlist 1's rows nor the legacy rows may appear.
    prefs->setString("active_playlist_id", "2");
    EXPECT_EQ(urls(runTask(service->getAllChannels())), QStringList{"two-a"});
    EXPECT_EQ(runTask(service->getFavoriteUrls()), QStringList{"two-a"});
    // The single category is cat2.
    EXPECT_EQ(runTask(service->getCategories(CategoryType::Live)).size(), 1);
    EXPECT_EQ(urls(runTask(service->getChannelsByCategory("g"))), QStringList{"two-a"});
}

TEST_F(IsarOwnerTest, NoPlaylistMeansEmptyResultsEvenWithRowsStored) {
    // Removing every account leaves channel and category rows in place; each read must still come
    // back empty, even a lookup of a stored url.
    runTask(db->writeTxn([](kit::storage::WriteTxn& txn) { txn.clear<Account>(); }));
    EXPECT_TRUE(runTask(service->getAllChannels()).isEmpty());
    EXPECT_FALSE(runTask(service->hasChannels()));
    EXPECT_TRUE(runTask(service->getFavoriteUrls()).isEmpty());
    EXPECT_TRUE(runTask(service->getCategories(CategoryType::Live)).isEmpty());
    EXPECT_TRUE(runTask(service->getChannelsByCategory("All")).isEmpty());
    EXPECT_TRUE(runTask(service->getChannelsByUrls({"one-a"})).isEmpty());
    EXPECT_FALSE(runTask(service->getAccount()).has_value());
}

// Playlist 1 must still report channels until its last remaining row is gone, so a legacy row with
// an absent owner, and then one with an empty owner, each count alone.
TEST_F(IsarOwnerTest, RowsWithoutOwnerAloneStillFillPlaylistOne) {
    // The rows go one by one, the legacy ones last: an absent owner, then an
    // empty one.
    for (const char* url : {"one-a", "two-a", "ten", "one-padded-owner", "legacy-absent",
                            "legacy-empty"}) {
        EXPECT_TRUE(runTask(service->hasChannels(QString("1")))) << "before " << url;
        // Collects every row with this url, since a url can appear more than once.
        std::vector<qint64> gone;
        for (const Channel& c : channelsInDb()) {
            if (c.url == QLatin1String(url)) gone.push_back(c.id);
        }
        runTask(db->writeTxn([&](kit::storage::WriteTxn& txn) { txn.deleteAll<Channel>(gone); }));
    }
    EXPECT_FALSE(runTask(service->hasChannels(QString("1"))));
}

TEST_F(IsarOwnerTest, ClearPlaylistDataRemovesOnlyThatOwnersRows) {
    // Clearing "1" takes one-a, both legacy rows and cat0, cat1 and cat3; "10" and " 1" are other
    // owners and stay.
    runTask(service->clearPlaylistData("1"));
    QStringList left;
    for (const Channel& c : channelsInDb()) left << c.url;
    EXPECT_EQ(left, (QStringList{"two-a", "ten", "one-padded-owner"}))
        << "legacy rows go with playlist 1";
    QStringList cats;
    for (const Category& c : categoriesInDb()) cats << c.name;
    EXPECT_EQ(cats, QStringList{"cat2"});

    // An owner with no rows must not commit any transaction.
    const int commitsBefore = walCommitCount(dbPath());
    runTask(service->clearPlaylistData("99"));
    EXPECT_EQ(walCommitCount(dbPath()), commitsBefore) << "nothing to delete, nothing written";
    EXPECT_EQ(channelsInDb().size(), 3u);
}

TEST_F(IsarOwnerTest, ReplacePlaylistDataSwapsTheRowsInOneTransaction) {
    QList<Category> categories(2);
    categories[0].name = "new-cat";
    categories[1].name = "new-movies";
    categories[1].type = CategoryType::Movies;
    QList<Channel> channels;
    // The new rows have no owner; replacePlaylistData must give them the owner's id.
    for (int i = 0; i < 1500; ++i) channels << channel(QString("new-%1").arg(i), std::nullopt);

    Account owner = storeAccount("One", 1);
    const int commitsBefore = walCommitCount(dbPath());
    EXPECT_TRUE(runTask(service->replacePlaylistData(owner, categories, channels)));
    // One commit covers deleting the old rows, inserting the new ones and updating the account.
    EXPECT_EQ(walCommitCount(dbPath()) - commitsBefore, 1) << "rows and the stamped account";
    // The stored account's lastUpdated must equal the value left in the caller's owner.
    EXPECT_EQ(accountsInDb().first().lastUpdated, owner.lastUpdated);

    EXPECT_EQ(channels[0].playlistId, "1");
    EXPECT_NE(channels[1499].id, kAutoIncrement);
    const QList<Channel> own = runTask(service->getAllChannels(QString("1")));
    // Exactly 1500: neither the old one-a row nor the legacy rows remain under "1".
    ASSERT_EQ(own.size(), 1500) << "the old rows of 1 and the legacy rows are gone";
    EXPECT_EQ(own[0].url, "new-0");
    QStringList names;
    for (const Category& c : runTask(service->getCategories(CategoryType::Live, QString("1"))))
        names << c.name;
    EXPECT_EQ(names, QStringList{"new-cat"});
    EXPECT_EQ(urls(runTask(service->getAllChannels(QString("2")))), QStringList{"two-a"})
        << "other playlists stay";
}

TEST_F(IsarOwnerTest, FailedReplaceOrSaveKeepsWhatWasStored) {
    {
        // A row the database refuses, at the very end of the new rows.
        SQLite::Database file(dbPath().toStdString(), SQLite::OPEN_READWRITE);
        // The trigger aborts only an insert whose url is 'refused'; that row comes after 2100 new
        // rows, so at least two full batches are written before the failure.
        file.exec(
            "CREATE TRIGGER refuse BEFORE INSERT ON Channel WHEN NEW.url = 'refused' "
            "BEGIN SELECT RAISE(ABORT, 'refused row'); END");
    }
    const std::vector<Channel> before = channelsInDb();
    const std::vector<Category> categoriesBefore = categoriesInDb();
    QList<Channel> channels;
    for (int i = 0; i < 2100; ++i) channels << channel(QString("new-%1").arg(i), std::nullopt);
    channels << channel("refused", std::nullopt);
    QList<Category> categories(1);

    Account owner = storeAccount("One", 1);
    const QList<Account> accountsBefore = accountsInDb();
    // Accounts, channels and categories must all equal their snapshots after the throw.
    EXPECT_THROW(runTask(service->replacePlaylistData(owner, categories, channels)), std::exception);
    EXPECT_EQ(accountsInDb(), accountsBefore);
    EXPECT_EQ(channelsInDb(), before);
    EXPECT_EQ(categoriesInDb(), categoriesBefore);

    // saveChannels gets the same list; the batches written before the refused row must not remain
    // either.
    EXPECT_THROW(runTask(service->saveChannels(channels, "1")), std::exception);
    EXPECT_EQ(channelsInDb(), before)
        << "the batches stored before the failure are rolled back too";
}

// The only playlist's rows are all of the table: replacing them empties it
// at once, which must still roll back, keep the series when asked and never
// hand out an id again.
TEST_F(IsarRowsTest, ReplacingEveryStoredRowKeepsTheGuarantees) {
    // The whole scenario runs twice, once for each value of keepSeries, each time from empty
    // tables.
    for (const bool keepSeries : {false, true}) {
        SCOPED_TRACE(keepSeries ? "series kept" : "all replaced");
        runTask(db->writeTxn([](kit::storage::WriteTxn& txn) { txn.clearAll(); }));
        Account owner = storeAccount("One", 1);
        // The row "77" is the one expected to survive with its favorite flag when keepSeries is
        // set.
        std::vector<Channel> rows = {channel("http://h/live/1.ts", QString("1")),
                                     channel("77", QString("1"), std::nullopt, true)};
        storeChannels(rows);
        std::vector<Category> stored(2);
        stored[0].name = "old-live";
        stored[1].name = "old-series";
        stored[1].type = CategoryType::Series;
        for (Category& c : stored) c.playlistId = "1";
        storeCategories(stored);
        const std::vector<Channel> before = channelsInDb();
        const std::vector<Category> categoriesBefore = categoriesInDb();

        QList<Category> categories(1);
        categories[0].name = "new-live";
        // The first row is accepted and the second aborts, so the rollback must also restore the
        // rows that the replace had already deleted.
        QList<Channel> refused = {channel("http://h/live/2.ts", std::nullopt),
                                  channel("refused", std::nullopt)};
        {
            SQLite::Database file(dbPath().toStdString(), SQLite::OPEN_READWRITE);
            file.exec(
                "CREATE TRIGGER refuse BEFORE INSERT ON Channel WHEN NEW.url = 'refused' "
                "BEGIN SELECT RAISE(ABORT, 'refused row'); END");
        }
        EXPECT_THROW(runTask(service->replacePlaylistData(owner, categories, refused, keepSeries)),
                     std::exception);
        EXPECT_EQ(channelsInDb(), before);
        EXPECT_EQ(categoriesInDb(), categoriesBefore);
        {
            SQLite::Database file(dbPath().toStdString(), SQLite::OPEN_READWRITE);
            // Dropping the trigger lets the second replace succeed.
            file.exec("DROP TRIGGER refuse");
        }

        QList<Channel> fresh = {channel("http://h/live/3.ts", std::nullopt)};
        EXPECT_TRUE(runTask(service->replacePlaylistData(owner, categories, fresh, keepSeries)));
        QStringList left;
        for (const Channel& c : channelsInDb()) left << c.url;
        QStringList names;
        for (const Category& c : categoriesInDb()) names << c.name;
        // With keepSeries, the old row "77" and old-series stay ahead of the new rows; otherwise
        // only the new rows are left.
        if (keepSeries) {
            EXPECT_EQ(left, (QStringList{"77", "http://h/live/3.ts"}));
            EXPECT_EQ(names, (QStringList{"old-series", "new-live"}));
            EXPECT_TRUE(channelsInDb().front().isFavorite);
        } else {
            EXPECT_EQ(left, QStringList{"http://h/live/3.ts"});
            EXPECT_EQ(names, QStringList{"new-live"});
        }
        // The new id must exceed the highest id before the table was emptied, so ids of deleted
        // rows are not handed out again.
        EXPECT_GT(fresh[0].id, before.back().id) << "ids of emptied rows stay used";
    }
}

// ---- reading rows ------------------------------------------------------------

TEST_F(IsarRowsTest, ChannelsByCategory) {
    storeAccount("One");
    // Owner "1" rows with group titles that differ in padding, are blank or absent, equal "All",
    // or differ in case; the row of playlist 2 must never appear.
    std::vector<Channel> rows = {
        channel("a", QString("1"), QString("5")),   channel("b", QString("1"), QString(" 5 ")),
        channel("c", QString("1"), std::nullopt),   channel("d", QString("1"), QString("  ")),
        channel("e", QString("1"), QString("All")), channel("f", QString("1"), QString("5a")),
        channel("g", QString("2"), QString("5")),
    };
    storeChannels(rows);
    // Titles and the requested category are both trimmed and compared case-sensitively. "All" and
    // a padded "all_001" return every row, while "all" and "ALL_001" return none. An empty
    // category matches an absent or blank title, and "5A" does not match "5a".
    const struct {
        const char* category;
        QStringList expected;
    } cases[] = {
        {"5", {"a", "b"}},
        {"  5\t", {"a", "b"}},
        {"All", {"a", "b", "c", "d", "e", "f"}},
        {"  all_001 ", {"a", "b", "c", "d", "e", "f"}},
        {"all", {}},
        {"ALL_001", {}},
        {"", {"c", "d"}},
        {"5A", {}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(urls(runTask(service->getChannelsByCategory(c.category, QString("1")))),
                  c.expected)
            << "'" << c.category << "'";
    }
}

TEST_F(IsarRowsTest, FavoriteUrlsAndChannelsByUrls) {
    storeAccount("One");
    // Two rows share the url "x", and "w" is a favorite of playlist 2.
    std::vector<Channel> rows = {
        channel("x", QString("1"), std::nullopt, true),
        channel("y", QString("1"), std::nullopt, false),
        channel("z", QString("1"), std::nullopt, true),
        channel("x", QString("1"), std::nullopt, true),
        channel("w", QString("2"), std::nullopt, true),
    };
    storeChannels(rows);
    EXPECT_EQ(runTask(service->getFavoriteUrls(QString("1"))), (QStringList{"x", "z"}))
        << "repeats dropped";

    // Results follow the stored order rather than the requested order, include every row of a url,
    // and skip unknown urls and other playlists.
    const QList<Channel> byUrls =
        runTask(service->getChannelsByUrls({"z", "w", "x", "nope"}, QString("1")));
    EXPECT_EQ(urls(byUrls), (QStringList{"x", "z", "x"})) << "stored order, own playlist only";
    // The first result is the first stored "x" row, as its id shows.
    EXPECT_EQ(byUrls[0].id, rows[0].id);
}

// Titles padded with any white space, other playlists' rows and rows without owner.
TEST_F(IsarRowsTest, ChannelsByCategoryAndUrlsMatchTrimmedTitlesOfTheirOwnRows) {
    storeAccount("One");
    storeAccount("Two");
    // Trimming must cover tab, newline, the no-break space and the ideographic space. Rows with an
    // absent or empty owner count for "1", and "10" is a separate owner.
    std::vector<Channel> rows = {
        channel("a", QString("1"), QString("News")),
        channel("b", std::nullopt, QString("\tNews\n")),
        channel("c", QString("2"), QString("News")),
        channel("d", QString(""), QString("\u00a0News\u3000")),
        channel("e", QString("1"), QString("news")),
        channel("f", QString("1"), QString("News 2")),
        channel("g", QString("10"), QString(" News")),
        channel("a", QString("1"), QString("Sport")),
        channel("h", QString("1"), QString("\u00a0")),
        channel("i", QString("2"), std::nullopt),
    };
    storeChannels(rows);
    // "news" and "News 2" each match only their own exact title, and "h", whose title is a lone
    // no-break space, matches the empty category.
    const struct {
        const char* playlist;
        const char* category;
        QStringList expected;
    } cases[] = {
        {"1", "News", {"a", "b", "d"}}, {"1", "\tNews ", {"a", "b", "d"}},
        {"2", "News", {"c"}},           {"10", "News", {"g"}},
        {"1", "news", {"e"}},           {"1", "News 2", {"f"}},
        {"1", "Sport", {"a"}},          {"1", "", {"h"}},
        {"2", "", {"i"}},               {"2", "Sport", {}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(urls(runTask(service->getChannelsByCategory(QString::fromUtf8(c.category),
                                                              QString(c.playlist)))),
                  c.expected)
            << c.playlist << " '" << c.category << "'";
    }

    // "a" is requested twice but each stored "a" row comes back once, in stored order.
    const QList<Channel> own =
        runTask(service->getChannelsByUrls({"a", "d", "c", "zz", "a", "h"}, QString("1")));
    EXPECT_EQ(urls(own), (QStringList{"a", "d", "a", "h"})) << "stored order, every row of a url";
    ASSERT_EQ(own.size(), 4);
    EXPECT_EQ(own[0].id, rows[0].id);
    // The third result is the second stored "a" row, grouped under Sport.
    EXPECT_EQ(own[2].groupTitle, "Sport");
    EXPECT_EQ(urls(runTask(service->getChannelsByUrls({"a", "c"}, QString("2")))),
              QStringList{"c"});
    // An empty url list gives an empty result.
    EXPECT_TRUE(runTask(service->getChannelsByUrls({}, QString("1"))).isEmpty());
}

// ---- deleting and signing out --------------------------------------------------

class IsarDeleteTest : public IsarFixture {
protected:
    // Prefixes of the per-playlist preference keys: each key is a base plus the playlist id, for
    // example "recents_live_2".
    const QStringList bases = {"favorite_stream_ids_", "favorite_vod_ids_", "favorite_series_ids_",
                               "recents_live_",        "recents_movie_",    "recents_series_",
                               "user_watch_history_"};

    // The cases rely on these three accounts getting ids 1, 2 and 3, each with one row, plus a
    // legacy row that belongs to 1.
    void SetUp() override {
        IsarFixture::SetUp();
        for (const char* name : {"One", "Two", "Three"}) {
            Account a;
            a.name = name;
            runTask(service->saveAccount(a));
        }
        std::vector<Channel> rows = {channel("one", QString("1")), channel("legacy", std::nullopt),
                                     channel("two", QString("2")), channel("three", QString("3"))};
        storeChannels(rows);
        for (const QString& id : {QString("1"), QString("2"), QString("3")}) {
            for (const QString& base : bases) prefs->setString(base + id, "[\"x\"]");
        }
        // Keys without a playlist id must survive every deletion.
        prefs->setString("favorite_stream_ids", "legacy");
        prefs->setString("recents_live_default", "kept");
    }

    QStringList remainingUrls() {
        QStringList out;
        for (const Channel& c : channelsInDb()) out << c.url;
        return out;
    }
    // Parses saved_playlists_v1 as a JSON array and lists each entry's "id" as text; a missing key
    // gives an empty document and so an empty list.
    QStringList mirrorIds() {
        QStringList out;
        const QJsonDocument doc =
            QJsonDocument::fromJson(storedPref("saved_playlists_v1").value_or("").toUtf8());
        for (const QJsonValue& v : doc.array())
            out << QString::number(v.toObject().value("id").toInteger());
        return out;
    }
};

struct DeleteCase {
    const char* label;
    // The active id before: a saved playlist's, or one no playlist has (stale).
    QString active;
    // When set, the active id is written straight to prefs instead of through setActivePlaylistId.
    bool stale;
    QString deleted;
    // The active playlist afterwards, as returned and as stored.
    QString nowActive;
    QString nowActiveName;
    QStringList remainingUrls;
    QStringList mirrorIds;
};

class IsarDeleteCases : public IsarDeleteTest, public ::testing::WithParamInterface<DeleteCase> {};

// Checks the returned id, the stored active id and name, the remaining rows, the mirror, and every
// per-playlist key: only the deleted id's keys may be gone.
TEST_P(IsarDeleteCases, DeletingAPlaylistTakesItsRowsAndKeysAndLeavesOneActive) {
    const DeleteCase& c = GetParam();
    if (c.stale) {
        prefs->setString("active_playlist_id", c.active);
    } else {
        runTask(service->setActivePlaylistId(c.active));
    }
    EXPECT_EQ(runTask(service->deletePlaylist(c.deleted)), c.nowActive);
    EXPECT_EQ(storedPref("active_playlist_id"), c.nowActive);
    EXPECT_EQ(storedPref("playlist_name"), c.nowActiveName);
    EXPECT_EQ(remainingUrls(), c.remainingUrls);
    EXPECT_EQ(mirrorIds(), c.mirrorIds);
    for (const QString& id : {QString("1"), QString("2"), QString("3")}) {
        for (const QString& base : bases) {
            EXPECT_EQ(storedPref(base + id).has_value(), id != c.deleted)
                << (base + id).toStdString();
        }
    }
    EXPECT_EQ(storedPref("favorite_stream_ids"), "legacy") << "bare legacy keys stay";
    EXPECT_EQ(storedPref("recents_live_default"), "kept");
}

// Deleting the active "1" also removes the legacy row and activates "2". Deleting "2" while "3" is
// active keeps "3". A stale "17" makes deleting "3" activate "1", the lowest one left.
INSTANTIATE_TEST_SUITE_P(IsarDeleteTest, IsarDeleteCases,
                         ::testing::Values(
                             // Playlist 1 owns the rows stored without an owner too.
                             DeleteCase{"TheActiveOneActivatesTheLowestRemaining",
                                        "1",
                                        false,
                                        "1",
                                        "2",
                                        "Two",
                                        {"two", "three"},
                                        {"2", "3"}},
                             DeleteCase{"AnotherOneKeepsTheActiveOne",
                                        "3",
                                        false,
                                        "2",
                                        "3",
                                        "Three",
                                        {"one", "legacy", "three"},
                                        {"1", "3"}},
                             DeleteCase{"WithAStaleActiveIdActivatesTheLowest",
                                        "17",
                                        true,
                                        "3",
                                        "1",
                                        "One",
                                        {"one", "legacy", "two"},
                                        {"1", "2"}}),
                         [](const auto& info) { return std::string(info.param.label); });

// Once all three are gone, no playlist stays active, both active keys are removed and the mirror
// becomes "[]".
TEST_F(IsarDeleteTest, DeletingTheLastPlaylistClearsTheActiveKeys) {
    runTask(service->setActivePlaylistId(QString("1")));
    runTask(service->deletePlaylist("2"));
    runTask(service->deletePlaylist("3"));
    EXPECT_EQ(runTask(service->deletePlaylist("1")), std::nullopt);
    EXPECT_FALSE(storedPref("active_playlist_id").has_value());
    EXPECT_FALSE(storedPref("playlist_name").has_value());
    EXPECT_EQ(storedPref("saved_playlists_v1"), "[]");
    EXPECT_TRUE(accountsInDb().isEmpty());
    EXPECT_TRUE(runTask(service->getAllPlaylists()).isEmpty())
        << "the deleted playlists do not come back";
}

// "x1" matches no account, so all three remain, yet its rows and its keys are still removed and
// the active "2" stays.
TEST_F(IsarDeleteTest, IdThatIsNoNumberDeletesNoAccountButItsRowsAndKeys) {
    std::vector<Channel> rows = {channel("odd", QString("x1"))};
    storeChannels(rows);
    prefs->setString("recents_live_x1", "[]");
    runTask(service->setActivePlaylistId(QString("2")));
    EXPECT_EQ(runTask(service->deletePlaylist("x1")), "2");
    EXPECT_EQ(accountsInDb().size(), 3);
    EXPECT_FALSE(remainingUrls().contains("odd"));
    EXPECT_FALSE(storedPref("recents_live_x1").has_value());
}

// Logout deletes only the active "2", along with its row, and "1" becomes active.
TEST_F(IsarDeleteTest, LogoutDeletesExactlyTheActivePlaylist) {
    runTask(service->setActivePlaylistId(QString("2")));
    runTask(service->logout());
    QStringList left;
    for (const Account& a : accountsInDb()) left << a.playlistId();
    EXPECT_EQ(left, (QStringList{"1", "3"}));
    EXPECT_EQ(remainingUrls(), (QStringList{"one", "legacy", "three"}));
    EXPECT_EQ(storedPref("active_playlist_id"), "1");
}

TEST_F(IsarDeleteTest, LogoutWithoutPlaylistsEmptiesTheDatabase) {
    // No accounts and an empty mirror; logout must still remove every channel and category row.
    runTask(db->writeTxn([](kit::storage::WriteTxn& txn) { txn.clear<Account>(); }));
    prefs->setString("saved_playlists_v1", "[]");
    std::vector<Category> categories(2);
    storeCategories(categories);
    runTask(service->logout());
    EXPECT_TRUE(channelsInDb().empty());
    EXPECT_TRUE(categoriesInDb().empty());
    EXPECT_TRUE(accountsInDb().isEmpty());
}

}  // namespace
