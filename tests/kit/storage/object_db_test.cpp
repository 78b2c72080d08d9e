/*
 * Checks ObjectDb, a record store in SQLite opened as a task. Writes go through WriteTxn bodies
 * queued one at a time, and reads use get, getAll, findAll, findFirst, ReadScope and synchronous
 * calls. ObjectDbTest gives each test a fresh temporary directory, plus helpers that run a task to
 * completion and return its result. Some tests change shared schema settings from test_records
 * (currentTaggedSchema and probeOrdinals) and set them back afterwards, so later tests see the
 * defaults. Other tests look at the SQLite file itself: the stored schema ids, the journal mode,
 * and the write-ahead log after large or failed transactions.
 */
#include "kit/storage/object_db.h"
#include "kit/storage/private_files.h"

#include "tests/support/run_task.h"
#include "tests/support/small_filesystem.h"
#include "tests/kit/storage/test_records.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QList>
#include <QTemporaryDir>

#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Statement.h>
#include <gtest/gtest.h>

#include <string_view>
#include <tuple>

#include <atomic>
#include <functional>
#include <future>
#include <limits>
#include <map>
#include <mutex>
#include <span>

using kit::storage::CollectionSchema;
using kit::storage::DatabaseError;
using kit::storage::Filter;
using kit::storage::ObjectDb;
using kit::storage::UnknownPropertyError;
using kit::storage::WriteTxn;
using kit::testing::runTask;
using storage_test::Item;
using storage_test::Probe;
using storage_test::Tagged;

namespace {

// The id keeps Item's default, so put assigns the next id and writes it back into the record.
Item makeItem(QString url, std::optional<QString> label = std::nullopt,
              std::optional<qint64> amount = {}) {
    Item item;
    item.url = std::move(url);
    item.label = std::move(label);
    item.amount = amount;
    return item;
}

// Keeps the order of the records, so results can be compared as id sequences in id order.
std::vector<qint64> idsOf(const std::vector<Item>& items) {
    std::vector<qint64> ids;
    for (const Item& item : items) ids.push_back(item.id);
    return ids;
}

class ObjectDbTest : public ::testing::Test {
protected:
    // No docs directory is created before open in these tests, so ObjectDb::open has to make it.
    QString path() const { return _dir.filePath(QStringLiteral("docs/default.sqlite")); }

    // By default only the Item collection, so any other record type counts as foreign.
    std::unique_ptr<ObjectDb> open(std::vector<CollectionSchema> schemas = {
                                       storage_test::itemSchema()}) {
        return runTask(ObjectDb::open(path(), std::move(schemas)));
    }

    // Returns what the body returns; for example DeleteByIdsCountsWhatExisted gets a count back.
    template <typename Fn>
    auto write(ObjectDb& db, Fn body) {
        return runTask(db.writeTxn(std::move(body)));
    }

    QTemporaryDir _dir;
};

// Worked sequence: a=1 and b=2; chosen keeps 10 and next becomes 11; deleting 11 still gives 12;
// after clear the next id is 13; after reopening it is 14. The counter only grows, and it is kept
// in the file.
TEST_F(ObjectDbTest, IdsAreAssignedWrittenBackAndNeverReused) {
    auto db = open();
    Item a = makeItem(QStringLiteral("a"));
    Item b = makeItem(QStringLiteral("b"));
    write(*db, [&](WriteTxn& txn) {
        txn.put(a);
        txn.put(b);
    });
    EXPECT_EQ(a.id, 1);
    EXPECT_EQ(b.id, 2);

    // An assigned id is kept and moves the counter past it.
    Item chosen = makeItem(QStringLiteral("chosen"));
    chosen.id = 10;
    Item next = makeItem(QStringLiteral("next"));
    write(*db, [&](WriteTxn& txn) {
        txn.put(chosen);
        txn.put(next);
    });
    EXPECT_EQ(chosen.id, 10);
    EXPECT_EQ(next.id, 11);

    // Putting a stored record again replaces it.
    a.label = QStringLiteral("changed");
    write(*db, [&](WriteTxn& txn) { txn.put(a); });
    EXPECT_EQ(a.id, 1);
    EXPECT_EQ(runTask(db->get<Item>(1)), a);
    // Four records: a, b, chosen and next; putting a again replaced it rather than adding one.
    EXPECT_EQ(runTask(db->getAll<Item>()).size(), 4u);

    // Neither deleting the newest record nor emptying the collection frees ids.
    Item afterDelete = makeItem(QStringLiteral("after delete"));
    write(*db, [&](WriteTxn& txn) {
        // deleteAll returns how many records existed and were removed, here 1.
        EXPECT_EQ(txn.deleteAll<Item>(std::vector<qint64>{11}), 1);
        txn.put(afterDelete);
    });
    EXPECT_EQ(afterDelete.id, 12);
    write(*db, [&](WriteTxn& txn) { txn.clear<Item>(); });
    Item afterClear = makeItem(QStringLiteral("after clear"));
    write(*db, [&](WriteTxn& txn) { txn.put(afterClear); });
    EXPECT_EQ(afterClear.id, 13);
    write(*db, [&](WriteTxn& txn) { txn.deleteAll<Item>(std::vector<qint64>{13}); });

    db.reset();
    db = open();
    Item afterReopen = makeItem(QStringLiteral("after reopen"));
    write(*db, [&](WriteTxn& txn) { txn.put(afterReopen); });
    EXPECT_EQ(afterReopen.id, 14);
    // clear removed ids 1 to 12 and 13 was deleted, so only 14 remains.
    EXPECT_EQ(idsOf(runTask(db->getAll<Item>())), (std::vector<qint64>{14}));
}

TEST_F(ObjectDbTest, PutAllWritesIdsBackAndGetAllIsInIdOrder) {
    auto db = open();
    std::vector<Item> items;
    for (int i = 0; i < 2500; ++i) {
        items.push_back(
            makeItem(QStringLiteral("http://host/%1").arg(i), QStringLiteral("n%1").arg(i), i));
    }
    // Batches of one transaction, the way the catalogue stores channels.
    write(*db, [&](WriteTxn& txn) {
        std::span<Item> all(items);
        for (size_t start = 0; start < all.size(); start += 1000) {
            // Span sizes: 1000, 1000, then min(1000, 2500 - 2000) = 500.
            txn.putAll(all.subspan(start, std::min<size_t>(1000, all.size() - start)));
        }
    });
    // putAll writes the ids back in span order, 1 to 2500.
    for (size_t i = 0; i < items.size(); ++i) ASSERT_EQ(items[i].id, qint64(i) + 1);
    EXPECT_EQ(runTask(db->getAll<Item>()), items);

    // Any range of records works; assigned ids sort among the others.
    QList<Item> more{makeItem(QStringLiteral("x")), makeItem(QStringLiteral("y"))};
    more[0].id = 5000;
    // A negative id is accepted and sorts first, so it becomes front() and 5000 becomes back().
    more[1].id = -3;
    write(*db, [&](WriteTxn& txn) { txn.putAll(more); });
    const auto all = runTask(db->getAll<Item>());
    ASSERT_EQ(all.size(), 2502u);
    EXPECT_EQ(all.front(), more[1]);
    EXPECT_EQ(all.back(), more[0]);
}

// Rows read in place, as bulk operations read a few properties of many
// records: in id order, texts as their stored UTF-8, null as absent.
TEST_F(ObjectDbTest, ForEachRowReadsStoredTextsInPlaceInIdOrder) {
    auto db = open();
    std::vector<Item> items{makeItem(QString::fromUtf8("http://h/é📺"), QStringLiteral("one")),
                            makeItem(QStringLiteral(""), std::nullopt),
                            makeItem(QStringLiteral("c"), QStringLiteral("three"))};
    write(*db, [&](WriteTxn& txn) { txn.putAll(items); });
    const auto rows = runTask(db->read([](kit::storage::ReadScope& scope) {
        std::vector<std::tuple<qint64, std::string, std::optional<std::string>>> seen;
        scope.forEachRow<Item>([&](const kit::storage::Row& row) {
            // Ordinal 0 holds the label, as the expected rows show; a null label comes back as
            // nullopt.
            const std::optional<std::string_view> label = row.getUtf8(0);
            // Ordinal 4 holds the url; an empty url is an empty string, not null, so value()
            // holds.
            seen.emplace_back(row.id(), std::string(row.getUtf8(4).value()),
                              label ? std::optional<std::string>(*label) : std::nullopt);
        });
        return seen;
    }));
    using Seen = std::tuple<qint64, std::string, std::optional<std::string>>;
    // é and the emoji come back as the same UTF-8 bytes they were stored as.
    EXPECT_EQ(rows, (std::vector<Seen>{{1, "http://h/é📺", "one"},
                                       {2, "", std::nullopt},
                                       {3, "c", "three"}}));
    EXPECT_THROW(runTask(db->read([](kit::storage::ReadScope& scope) {
                     // Ordinal 1 is not a text property, so getUtf8 throws DatabaseError and the
                     // read task passes it out.
                     scope.forEachRow<Item>([](const kit::storage::Row& row) { row.getUtf8(1); });
                 })),
                 kit::storage::DatabaseError);
}

TEST_F(ObjectDbTest, EveryPropertyTypeRoundTrips) {
    const auto at = [](qint64 ms) { return QDateTime::fromMSecsSinceEpoch(ms); };
    // Covers both qint64 limits, a time before the epoch, a UTC time and empty strings.
    std::vector<Item> items = {
        Item{},  // everything absent or default
        Item{kit::storage::kAutoIncrement, QString(), true, 0, at(0), QString()},
        Item{kit::storage::kAutoIncrement, QStringLiteral("Ünïcödé \U0001F600 中文"), false,
             std::numeric_limits<qint64>::min(), at(-1500), QString()},
        Item{kit::storage::kAutoIncrement, QStringLiteral("x"), true,
             std::numeric_limits<qint64>::max(),
             QDateTime::fromMSecsSinceEpoch(1700000000123, Qt::UTC),
             QStringLiteral("http://h/p?q=1")},
    };
    // Three UTF-16 units with a NUL in the middle; the whole string must survive, not just "a".
    items[2].url = QString::fromUtf16(u"a\0b", 3);
    auto db = open();
    write(*db, [&](WriteTxn& txn) { txn.putAll(items); });
    const auto stored = runTask(db->getAll<Item>());
    ASSERT_EQ(stored.size(), items.size());
    for (size_t i = 0; i < items.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(stored[i], items[i]);
        // Null and empty stay apart.
        EXPECT_EQ(stored[i].label.has_value(), items[i].label.has_value());
        if (stored[i].when) {
            // Times come back in local time. QDateTime equality compares instants, so the UTC
            // value still matched above.
            EXPECT_EQ(stored[i].when->timeSpec(), Qt::LocalTime);
        }
    }
}

TEST_F(ObjectDbTest, DeleteByIdsCountsWhatExisted) {
    auto db = open();
    // Five default records, which get ids 1 to 5.
    std::vector<Item> items(5);
    write(*db, [&](WriteTxn& txn) { txn.putAll(items); });
    const int deleted = write(*db, [](WriteTxn& txn) {
        // 2 and 4 exist but 99 does not, so 2 + 0 = 2; an empty id list deletes nothing.
        return txn.deleteAll<Item>(QList<qint64>{2, 4, 99}) +
               txn.deleteAll<Item>(std::vector<qint64>{});
    });
    EXPECT_EQ(deleted, 2);
    EXPECT_EQ(idsOf(runTask(db->getAll<Item>())), (std::vector<qint64>{1, 3, 5}));
    EXPECT_EQ(runTask(db->get<Item>(2)), std::nullopt);
}

TEST_F(ObjectDbTest, ClearAllEmptiesEveryCollectionInOneTransaction) {
    // The Tagged schema is read from this shared setting, so it is set before open; false is the
    // reject mode.
    storage_test::currentTaggedSchema() = storage_test::taggedSchema(false);
    auto db = open({storage_test::itemSchema(), storage_test::currentTaggedSchema()});
    std::vector<Item> items(3);
    Tagged tagged{kit::storage::kAutoIncrement, QStringLiteral("t"), QStringLiteral("n")};
    write(*db, [&](WriteTxn& txn) {
        txn.putAll(items);
        txn.put(tagged);
    });
    EXPECT_THROW((write(*db,
                        [](WriteTxn& txn) {
                            // The throw after clearAll rolls the whole transaction back, so the 3
                            // items remain.
                            txn.clearAll();
                            throw DatabaseError("stop");
                        })),
                 DatabaseError);
    EXPECT_EQ(runTask(db->getAll<Item>()).size(), 3u);
    write(*db, [](WriteTxn& txn) { txn.clearAll(); });
    EXPECT_TRUE(runTask(db->getAll<Item>()).empty());
    EXPECT_TRUE(runTask(db->getAll<Tagged>()).empty());
}

TEST_F(ObjectDbTest, FiltersMatchInIdOrder) {
    auto db = open();
    std::vector<Item> items = {
        makeItem(QStringLiteral("http://A"), QStringLiteral("abc"), 7),             // 1
        makeItem(QStringLiteral("http://a"), QStringLiteral("ABC"), 8),             // 2
        makeItem(QStringLiteral("http://A"), std::nullopt, 7),                      // 3
        makeItem(QStringLiteral("http://b"), QStringLiteral("Abc"), std::nullopt),  // 4
    };
    // flag is left false for 1 and 3, which is what the "bool false" case matches.
    items[1].flag = true;
    items[3].flag = true;
    items[2].when = QDateTime::fromMSecsSinceEpoch(123456789);
    write(*db, [&](WriteTxn& txn) { txn.putAll(items); });

    struct Case {
        const char* name;
        Filter filter;
        std::vector<qint64> ids;
    };
    const std::vector<Case> cases = {
        {"text, case-sensitive",
         Filter::stringEqualTo(QStringLiteral("url"), QStringLiteral("http://A")),
         {1, 3}},
        {"text, ignoring case",
         Filter::stringEqualTo(QStringLiteral("label"), QStringLiteral("aBc"), false),
         {1, 2, 4}},
        {"text, exact case only",
         Filter::stringEqualTo(QStringLiteral("label"), QStringLiteral("ABC")),
         {2}},
        {"long", Filter::longEqualTo(QStringLiteral("amount"), 7), {1, 3}},
        {"bool true", Filter::boolEqualTo(QStringLiteral("flag"), true), {2, 4}},
        {"bool false", Filter::boolEqualTo(QStringLiteral("flag"), false), {1, 3}},
        {"date and time",
         Filter::dateTimeEqualTo(QStringLiteral("when"),
                                 QDateTime::fromMSecsSinceEpoch(123456789, Qt::UTC)),
         {3}},
        {"null", Filter::isNull(QStringLiteral("amount")), {4}},
        {"no match",
         Filter::stringEqualTo(QStringLiteral("url"), QStringLiteral("http://none")),
         {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // findAll returns ids in ascending order; both findFirst forms must return the lowest
        // matching id, or nothing.
        EXPECT_EQ(idsOf(runTask(db->findAll<Item>(c.filter))), c.ids);
        const std::optional<qint64> first =
            c.ids.empty() ? std::nullopt : std::optional(c.ids.front());
        const auto asyncFirst = runTask(db->findFirst<Item>(c.filter));
        const auto syncFirst = db->findFirstSync<Item>(c.filter);
        EXPECT_EQ(asyncFirst ? std::optional(asyncFirst->id) : std::nullopt, first);
        EXPECT_EQ(syncFirst ? std::optional(syncFirst->id) : std::nullopt, first);
    }
}

TEST_F(ObjectDbTest, DistinctStringsAreEachValueOnceInBinaryOrder) {
    auto db = open();
    std::vector<Item> items = {
        makeItem(QStringLiteral("http://b"), QStringLiteral("x")),
        makeItem(QStringLiteral("http://A"), std::nullopt),
        makeItem(QStringLiteral("http://a"), QStringLiteral("")),
        makeItem(QStringLiteral("http://A"), QStringLiteral("x")),
        makeItem(QString(), QStringLiteral("X ")),
        makeItem(QStringLiteral("\u00e9t\u00e9"), std::nullopt),
        makeItem(QStringLiteral("http://b"), QStringLiteral(" x")),
    };
    write(*db, [&](WriteTxn& txn) { txn.putAll(items); });
    const auto distinct = [&](const QString& property) {
        return runTask(db->read(
            [property](kit::storage::ReadScope& scope) { return scope.distinctStrings<Item>(property); }));
    };
    // url leads an index; label does not, and nulls are left out.
    EXPECT_EQ(distinct(QStringLiteral("url")),
              (std::vector<QString>{QString(), QStringLiteral("http://A"), QStringLiteral("http://a"),
                                    QStringLiteral("http://b"), QStringLiteral("\u00e9t\u00e9")}));
    // Label: "" < " x" < "X " < "x", because space < 'X' < 'x'. Null labels are left out and the
    // duplicate "x" appears once.
    EXPECT_EQ(distinct(QStringLiteral("label")),
              (std::vector<QString>{QString(), QStringLiteral(" x"), QStringLiteral("X "),
                                    QStringLiteral("x")}));
    write(*db, [](WriteTxn& txn) { txn.clear<Item>(); });
    EXPECT_TRUE(distinct(QStringLiteral("url")).empty());
}

// Each case must throw DatabaseError with exactly its message. ADD_FAILURE covers no exception at
// all, and any other exception type escapes and fails the test.
TEST_F(ObjectDbTest, MisuseFailsWithAClearError) {
    auto db = open();
    struct Case {
        const char* name;
        std::function<void()> run;
        const char* message;
    };
    const std::vector<Case> cases = {
        {"unknown property in a filter",
         [&] {
             runTask(db->findAll<Item>(Filter::stringEqualTo(QStringLiteral("nope"), QString())));
         },
         "Collection Item has no property nope"},
        {"filter of another type",
         [&] { db->findFirstSync<Item>(Filter::longEqualTo(QStringLiteral("url"), 1)); },
         "Property url of Item is a string and cannot be compared with a long"},
        {"distinct values of an unknown property",
         [&] {
             runTask(db->read([](kit::storage::ReadScope& scope) {
                 return scope.distinctStrings<Item>(QStringLiteral("nope"));
             }));
         },
         "Collection Item has no property nope"},
        {"distinct values of a property that is no text",
         [&] {
             runTask(db->read([](kit::storage::ReadScope& scope) {
                 return scope.distinctStrings<Item>(QStringLiteral("amount"));
             }));
         },
         "Property amount of Item is a long, not a string"},
        {"collection the database was not opened with", [&] { runTask(db->getAll<Probe>()); },
         "Collection Probe is not part of this database"},
        {"write of a collection the database was not opened with",
         [&] {
             Probe probe;
             write(*db, [&](WriteTxn& txn) { txn.put(probe); });
         },
         "Collection Probe is not part of this database"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        try {
            c.run();
            ADD_FAILURE() << "no exception";
        } catch (const DatabaseError& e) {
            EXPECT_STREQ(e.what(), c.message);
        }
    }
}

TEST_F(ObjectDbTest, UnknownPropertyOrdinalIsReportedWithItsNumber) {
    auto db = open({storage_test::probeSchema()});
    // Empty means the normal ordinals, so one valid Probe can be stored first.
    storage_test::probeOrdinals() = {};
    Probe stored{kit::storage::kAutoIncrement, QStringLiteral("text")};
    write(*db, [&](WriteTxn& txn) { txn.put(stored); });

    for (const int ordinal : {1, 9, -1}) {
        SCOPED_TRACE(ordinal);
        const std::string expected = "Unknown property with id " + std::to_string(ordinal);
        // The first entry affects writes and the second affects reads, as the three checks below
        // show.
        storage_test::probeOrdinals() = {ordinal, 0};
        try {
            Probe probe;
            write(*db, [&](WriteTxn& txn) { txn.put(probe); });
            ADD_FAILURE() << "write: no exception";
        } catch (const UnknownPropertyError& e) {
            EXPECT_EQ(e.what(), expected);
            EXPECT_EQ(e.ordinal(), ordinal);
        }
        storage_test::probeOrdinals() = {0, ordinal};
        try {
            runTask(db->get<Probe>(stored.id));
            ADD_FAILURE() << "read: no exception";
        } catch (const UnknownPropertyError& e) {
            EXPECT_EQ(e.what(), expected);
        }
        try {
            db->getSync<Probe>(stored.id);
            ADD_FAILURE() << "sync read: no exception";
        } catch (const UnknownPropertyError& e) {
            EXPECT_EQ(e.what(), expected);
        }
    }
    storage_test::probeOrdinals() = {};
    // The failed writes left nothing behind.
    EXPECT_EQ(runTask(db->getAll<Probe>()).size(), 1u);
}

TEST_F(ObjectDbTest, SyncReadsSeeCommittedWritesWithoutWaitingForARunningOne) {
    auto db = open();
    Item first = makeItem(QStringLiteral("http://first"));
    write(*db, [&](WriteTxn& txn) { txn.put(first); });
    EXPECT_EQ(db->getSync<Item>(first.id), first);

    std::atomic<bool> inside = false;
    // Holds the write open until the test has read; a test that ends early
    // breaks the promise, which lets the write go on too.
    std::promise<void> release;
    Item second = makeItem(QStringLiteral("http://second"));
    // The future is moved into the body. The body puts second, signals inside, then blocks until
    // released.
    auto running = db->writeTxn([&inside, &second, released = release.get_future()](WriteTxn& txn) {
        txn.put(second);
        inside = true;
        released.wait();
    });
    // Waits until the body has put second and is blocked with its transaction still open.
    ASSERT_TRUE(kit::testing::waitUntil([&] { return inside.load(); }));
    // The write is still open: the read connection sees the last commit.
    EXPECT_EQ(db->getSync<Item>(2), std::nullopt);
    EXPECT_EQ(db->findFirstSync<Item>(
                  Filter::stringEqualTo(QStringLiteral("url"), QStringLiteral("http://first"))),
              first);
    release.set_value();
    // Lets the write commit; after that the synchronous reads find second.
    runTask(std::move(running));

    EXPECT_EQ(db->getSync<Item>(2), second);
    EXPECT_EQ(db->findFirstSync<Item>(
                  Filter::stringEqualTo(QStringLiteral("url"), QStringLiteral("http://second"))),
              second);
}

TEST_F(ObjectDbTest, TransactionsRunOneAtATimeInStartOrder) {
    auto db = open();
    std::mutex mutex;
    std::vector<std::string> log;
    const auto note = [&](std::string line) {
        std::lock_guard lock(mutex);
        log.push_back(std::move(line));
    };
    const auto logged = [&] {
        std::lock_guard lock(mutex);
        return log;
    };
    // The first one stays open until all the others are waiting behind it.
    std::promise<void> releaseOne;
    // Makes a named body; a valid held future makes it block after "begin".
    const auto body = [&](std::string name, std::shared_future<void> held = {}) {
        return [&, name, held](WriteTxn& txn) {
            note("begin " + name);
            if (held.valid()) held.wait();
            Item item = makeItem(QString::fromStdString(name));
            txn.put(item);
            // Each body sees its own put plus the ones committed before it: one sees 1, two sees
            // 2, three sees 3.
            note("end " + name + " sees " + std::to_string(txn.getAll<Item>().size()));
        };
    };
    // Started together, none awaited yet.
    auto one = db->writeTxn(body("one", releaseOne.get_future().share()));
    auto two = db->writeTxn(body("two"));
    // Queued between two and three, so it runs after two commits and finds 2 records.
    auto read = db->getAll<Item>();
    auto three = db->writeTxn(body("three"));
    EXPECT_TRUE(kit::testing::waitUntil([&] { return !logged().empty(); }));
    // Two and three must not begin while one is open.
    EXPECT_EQ(logged(), std::vector<std::string>{"begin one"}) << "none begins while one is open";
    releaseOne.set_value();
    // three is awaited first, yet the log still follows start order: one, two, three.
    runTask(std::move(three));
    runTask(std::move(one));
    EXPECT_EQ(runTask(std::move(read)).size(), 2u);
    runTask(std::move(two));
    EXPECT_EQ(log, (std::vector<std::string>{"begin one", "end one sees 1", "begin two",
                                             "end two sees 2", "begin three", "end three sees 3"}));
}

TEST_F(ObjectDbTest, FailedTransactionRollsBackAndKeepsItsMessage) {
    auto db = open();
    Item kept = makeItem(QStringLiteral("kept"));
    write(*db, [&](WriteTxn& txn) { txn.put(kept); });
    try {
        write(*db, [](WriteTxn& txn) {
            Item lost = makeItem(QStringLiteral("lost"));
            txn.put(lost);
            // Both the put of lost and the delete of id 1 are undone by the throw.
            txn.deleteAll<Item>(std::vector<qint64>{1});
            throw std::runtime_error("body failed");
        });
        FAIL() << "no exception";
    } catch (const std::runtime_error& e) {
        // The body's own exception comes out unchanged, with its message kept.
        EXPECT_STREQ(e.what(), "body failed");
    }
    EXPECT_EQ(runTask(db->getAll<Item>()), std::vector<Item>{kept});
    Item next = makeItem(QStringLiteral("next"));
    write(*db, [&](WriteTxn& txn) { txn.put(next); });
    EXPECT_EQ(idsOf(runTask(db->getAll<Item>())), (std::vector<qint64>{1, next.id}));
}

TEST_F(ObjectDbTest, UniqueIndexRejectsOrReplacesACollidingRecord) {
    for (const bool replace : {false, true}) {
        SCOPED_TRACE(replace ? "replace" : "reject");
        QTemporaryDir dir;
        // Each round uses its own directory and sets the shared schema before open.
        storage_test::currentTaggedSchema() = storage_test::taggedSchema(replace);
        auto db = runTask(ObjectDb::open(dir.filePath(QStringLiteral("t.sqlite")),
                                         {storage_test::currentTaggedSchema()}));
        Tagged first{kit::storage::kAutoIncrement, QStringLiteral("News"), QStringLiteral("first")};
        Tagged other{kit::storage::kAutoIncrement, QStringLiteral("Sport"),
                     QStringLiteral("other")};
        runTask(db->writeTxn([&](WriteTxn& txn) {
            txn.put(first);
            txn.put(other);
        }));
        // The index ignores case, so "NEWS" collides with "News".
        Tagged second{kit::storage::kAutoIncrement, QStringLiteral("NEWS"),
                      QStringLiteral("second")};
        auto put = [&] { runTask(db->writeTxn([&](WriteTxn& txn) { txn.put(second); })); };
        std::vector<QString> notes;
        if (replace) {
            // In replace mode first is removed and second gets a new id after other, so id order
            // gives "other", then "second".
            put();
            for (const Tagged& t : runTask(db->getAll<Tagged>())) notes.push_back(t.note);
            EXPECT_EQ(notes,
                      (std::vector<QString>{QStringLiteral("other"), QStringLiteral("second")}));
        } else {
            // In reject mode the colliding put throws and leaves first and other as they were.
            EXPECT_THROW(put(), DatabaseError);
            for (const Tagged& t : runTask(db->getAll<Tagged>())) notes.push_back(t.note);
            EXPECT_EQ(notes,
                      (std::vector<QString>{QStringLiteral("first"), QStringLiteral("other")}));
        }
        // Storing a record again never collides with itself.
        runTask(db->writeTxn([&](WriteTxn& txn) { txn.put(other); }));
    }
    // Puts the shared schema back in reject mode for later tests.
    storage_test::currentTaggedSchema() = storage_test::taggedSchema(false);
}

// The way services use the database: awaiting inside a coroutine, with the
// bodies and filters passed as temporaries.
QCoro::Task<std::vector<qint64>> storeAndQuery(ObjectDb& db) {
    std::vector<Item> items{makeItem(QStringLiteral("http://x")),
                            makeItem(QStringLiteral("http://y"))};
    // items lives in this coroutine's frame, so the body's reference stays valid across the await.
    co_await db.writeTxn([&](WriteTxn& txn) { txn.putAll(items); });
    const int deleted = co_await db.writeTxn(
        [&](WriteTxn& txn) { return txn.deleteAll<Item>(std::vector<qint64>{items[0].id}); });
    std::vector<qint64> seen{deleted};
    const auto found = co_await db.findAll<Item>(
        Filter::stringEqualTo(QStringLiteral("url"), QStringLiteral("http://y")));
    for (const Item& item : found) seen.push_back(item.id);
    const auto again = co_await db.get<Item>(items[1].id);
    seen.push_back(again ? again->id : 0);
    seen.push_back(co_await db.read(
        [](kit::storage::ReadScope& scope) { return qint64(scope.getAll<Item>().size()); }));
    co_return seen;
}

TEST_F(ObjectDbTest, AwaitingFromACoroutineWithTemporaries) {
    auto db = open();
    EXPECT_EQ(runTask(storeAndQuery(*db)), (std::vector<qint64>{1, 2, 2, 1}));
}

// The catalogue schema as the application declares it; its ids are fixed
// numbers that other installations already carry.
std::vector<CollectionSchema> catalogueSchemas() {
    using kit::storage::IndexPart;
    using kit::storage::IndexSchema;
    using kit::storage::IndexType;
    using kit::storage::PropertyType;
    const auto s = PropertyType::String;
    // Channel has a two-part hash index on url and groupTitle, and a value index on groupTitle
    // alone.
    return {
        CollectionSchema{
            QStringLiteral("Channel"),
            {{QStringLiteral("groupTitle"), s},
             {QStringLiteral("isFavorite"), PropertyType::Bool},
             {QStringLiteral("logo"), s},
             {QStringLiteral("name"), s},
             {QStringLiteral("playlistId"), s},
             {QStringLiteral("tvgId"), PropertyType::Long},
             {QStringLiteral("tvgLogo"), s},
             {QStringLiteral("tvgName"), s},
             {QStringLiteral("url"), s}},
            {IndexSchema{QStringLiteral("url_groupTitle"),
                         {IndexPart{QStringLiteral("url"), IndexType::Hash, true},
                          IndexPart{QStringLiteral("groupTitle"), IndexType::Hash, true}}},
             IndexSchema{QStringLiteral("groupTitle"),
                         {IndexPart{QStringLiteral("groupTitle"), IndexType::Value, true}}}}},
        CollectionSchema{QStringLiteral("Category"),
                         {{QStringLiteral("apiId"), s},
                          {QStringLiteral("name"), s},
                          {QStringLiteral("playlistId"), s},
                          {QStringLiteral("type"), PropertyType::Long}},
                         {}},
        CollectionSchema{QStringLiteral("Account"),
                         {{QStringLiteral("filePath"), s},
                          {QStringLiteral("lastUpdated"), PropertyType::DateTime},
                          {QStringLiteral("loginType"), s},
                          {QStringLiteral("m3uUrl"), s},
                          {QStringLiteral("name"), s},
                          {QStringLiteral("password"), s},
                          {QStringLiteral("serverUrl"), s},
                          {QStringLiteral("username"), s}},
                         {}},
    };
}

TEST_F(ObjectDbTest, SchemaNamesAndIdsAreStoredAsDeclared) {
    // Opened twice, to check that reopening with the same schemas works; the file is then read
    // directly.
    open(catalogueSchemas()).reset();
    open(catalogueSchemas()).reset();  // reopening records nothing twice

    // Opened read-only with SQLiteCpp, bypassing ObjectDb, to check what the file itself holds.
    SQLite::Database file(QFile::encodeName(path()).toStdString(), SQLite::OPEN_READONLY);
    std::map<std::string, long long> collections;
    SQLite::Statement c(file, "SELECT name, id FROM kit_collections");
    while (c.executeStep()) collections[c.getColumn(0).getString()] = c.getColumn(1).getInt64();
    // The stored ids must equal these fixed numbers exactly.
    EXPECT_EQ(collections, (std::map<std::string, long long>{{"Channel", 3096422491918372507LL},
                                                             {"Category", 5751694338128944171LL},
                                                             {"Account", -6646797162501847804LL}}));
    std::map<std::string, long long> indexes;
    SQLite::Statement i(file, "SELECT collection || '.' || name, id FROM kit_indexes");
    while (i.executeStep()) indexes[i.getColumn(0).getString()] = i.getColumn(1).getInt64();
    EXPECT_EQ(indexes,
              (std::map<std::string, long long>{{"Channel.url_groupTitle", 3812787149516996804LL},
                                                {"Channel.groupTitle", -4459833654924190251LL}}));

    const auto list = [&](const std::string& sql) {
        std::vector<std::string> names;
        SQLite::Statement q(file, sql);
        while (q.executeStep()) names.push_back(q.getColumn(0).getString());
        return names;
    };
    // Columns follow the declared property order, after id.
    EXPECT_EQ(list("SELECT name FROM pragma_table_info('Channel') ORDER BY cid"),
              (std::vector<std::string>{"id", "groupTitle", "isFavorite", "logo", "name",
                                        "playlistId", "tvgId", "tvgLogo", "tvgName", "url"}));
    EXPECT_EQ(list("SELECT name FROM pragma_table_info('Account') ORDER BY cid"),
              (std::vector<std::string>{"id", "filePath", "lastUpdated", "loginType", "m3uUrl",
                                        "name", "password", "serverUrl", "username"}));
    EXPECT_EQ(list("SELECT name FROM pragma_index_info('url_groupTitle') ORDER BY seqno"),
              (std::vector<std::string>{"url", "groupTitle"}));
    EXPECT_EQ(
        list("SELECT tbl_name FROM sqlite_master WHERE type = 'index' AND name = 'groupTitle'"),
        std::vector<std::string>{"Channel"});
    // The file must be in write-ahead-log mode.
    EXPECT_EQ(list("PRAGMA journal_mode"), std::vector<std::string>{"wal"});
}

TEST_F(ObjectDbTest, FileThatIsNotADatabaseIsRejectedAndLeftAlone) {
    QByteArray binary(8192, '\0');
    // Bytes computed from the position, so the content is binary and the same on every run.
    for (int i = 0; i < binary.size(); ++i) binary[i] = char((i * 7919) % 251);
    const std::vector<std::pair<const char*, QByteArray>> cases = {
        {"text", QByteArrayLiteral("These are my notes, not a database.\n")},
        {"binary", binary},
    };
    for (const auto& [name, bytes] : cases) {
        SCOPED_TRACE(name);
        // Nothing has opened the database yet in this fixture, so the docs directory is made by
        // hand.
        QDir().mkpath(QFileInfo(path()).absolutePath());
        {
            QFile file(path());
            ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
            file.write(bytes);
        }
        try {
            open();
            ADD_FAILURE() << "no exception";
        } catch (const DatabaseError& e) {
            // The message names the full path.
            EXPECT_EQ(std::string(e.what()),
                      "Cannot open database " + path().toStdString() + ": file is not a database");
        }
        QFile file(path());
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        // The rejected file keeps its bytes, and no -wal or -journal file is left beside it.
        EXPECT_EQ(file.readAll(), bytes);
        EXPECT_FALSE(QFile::exists(path() + QStringLiteral("-wal")));
        EXPECT_FALSE(QFile::exists(path() + QStringLiteral("-journal")));
    }
}

TEST_F(ObjectDbTest, TheLogIsEmptiedAfterALargeTransactionKeptOrFailedOnAFullDisk) {
    // A 24 MiB filesystem; the test is skipped where one cannot be mounted.
    kit::testing::SmallFilesystem disk(24 * 1024 * 1024);
    if (!disk.mounted()) GTEST_SKIP() << disk.whyNot().toStdString();
    const QString file = disk.filePath(QStringLiteral("default.sqlite"));
    auto db = runTask(ObjectDb::open(file, {storage_test::itemSchema()}));
    const auto logBytes = [&] { return QFileInfo(file + QStringLiteral("-wal")).size(); };
    // Some 700 bytes a record with its index entry.
    const auto store = [&](int from, int count) {
        return db->writeTxn([from, count](WriteTxn& txn) {
            for (int i = from; i < from + count; ++i) {
                // Each url is the number followed by 300 'u' characters, which keeps every record
                // large.
                Item item = makeItem(QString::number(i) + QString(300, QLatin1Char('u')));
                txn.put(item);
            }
        });
    };
    // The highest log size allowed after each transaction, and also the size of the file written
    // afterwards.
    constexpr qint64 kMostLeft = 4'000'000;

    runTask(store(0, 10000));
    EXPECT_LT(logBytes(), kMostLeft) << "after a kept transaction of 7 MB";
    // More than twice what the disk has left.
    EXPECT_THROW(runTask(store(10000, 60000)), DatabaseError);
    EXPECT_LT(logBytes(), kMostLeft) << "after a failed one";
    // The room the failed transaction took is free again, for the files
    // beside the database too.
    EXPECT_NO_THROW(kit::storage::writeFileAtomically(disk.filePath(QStringLiteral("other")),
                                                      QByteArray(kMostLeft, 'o')));
    // The failed transaction added nothing, and the database takes 10 more records afterwards.
    EXPECT_EQ(runTask(db->getAll<Item>()).size(), 10000u);
    runTask(store(10000, 10));
    EXPECT_EQ(runTask(db->getAll<Item>()).size(), 10010u);
}

}  // namespace
