/*
 * Tests the recents lists, one list of keys per content kind and playlist, kept in the preference
 * store under a key built from both. RecentsScope rebuilds the provider wiring, with a watched
 * playlist id feeding a notifier, so a test can change the id and see which list the notifier
 * reads and writes. The database tests override the service provider with the fixture's service,
 * so that with no watched id the notifier can fall back to the stored active playlist. The checks
 * cover ordering, the forty-entry cap, empty keys, a playlist switch, an add that races the first
 * read, and a failed first read.
 */
#include <gtest/gtest.h>

#include <QSemaphore>
#include <optional>

#include "app/providers/recents_provider.h"
#include "app/repositories/recents_repository.h"
#include "app/services/isar_service.h"
#include "kit/state/state.h"
#include "tests/app/userlists/userlists_fixture.h"

using kit::state::ProviderContainer;
using kit::state::Ref;
using kit::state::StateNotifierProvider;
using kit::state::StateProvider;
using kit::testing::runTask;
using kit::testing::waitUntil;

namespace {

// Recents of one kind for the playlist id a test sets, the way the
// application's provider builds them for the active playlist.
struct RecentsScope {
    // The recents provider captures this to watch the playlist member, so a scope must outlive
    // every container that reads it and must not be copied or moved. Each test declares the scope
    // before its container for that reason.
    explicit RecentsScope(QString kind = QStringLiteral("live"),
                          std::optional<QString> first = std::nullopt)
        : playlist([first](Ref&) { return first; }), recents([this, kind](Ref& ref) {
              // The notifier is built with the kind and the watched id as they stand at that
              // moment. The playlist-switch test relies on a notifier made before the switch
              // keeping its own playlist.
              return RecentsNotifier::create(ref, kind, ref.watch(playlist));
          }) {}

    // nullopt, and an empty id as the key test shows, leave the playlist key to the database's
    // active id or to the default.
    StateProvider<std::optional<QString>> playlist;
    StateNotifierProvider<RecentsNotifier> recents;
};

// The range is half open. For example numbered("k", 0, 41) gives k0 through k40, which is 41 keys.
QStringList numbered(const QString& prefix, int from, int to) {
    QStringList keys;
    for (int i = from; i < to; ++i) keys.append(prefix + QString::number(i));
    return keys;
}

using Recents = UserListsTest;

// The container is built lazily because the override needs isar, which exists only after SetUp has
// run.
class RecentsWithDb : public UserListsDbTest {
protected:
    ProviderContainer& container() {
        if (!_container)
            _container.emplace(std::vector{isarServiceProvider.overrideWithValue(isar)});
        return *_container;
    }
    // The container's notifiers may still use the service, so the container is dropped before
    // UserListsDbTest::TearDown resets isar and db.
    void TearDown() override {
        _container.reset();
        UserListsDbTest::TearDown();
    }

private:
    std::optional<ProviderContainer> _container;
};

}  // namespace

// The later tests read their lists back through storedList using this same layout, so changing the
// layout would break them too.
TEST(RecentsKeys, StorageKeyIsKindThenPlaylistKey) {
    EXPECT_EQ(RecentsRepository::storageKey("movie", "12"), "recents_movie_12");
    EXPECT_EQ(RecentsRepository::storageKey("live", RecentsRepository::kDefaultPlaylistKey),
              "recents_live_default");
}

TEST(RecentsOrder, ItemsFollowTheRecentKeys) {
    struct Item {
        QString key;
        int tag;
    };
    // Key a appears twice (tags 1 and 3) so the cases can show which duplicate is kept. In the
    // first case, b gives 2, x matches no item, and a gives 1 rather than 3, so the result is {2,
    // 1}.
    const QList<Item> items{{"a", 1}, {"b", 2}, {"a", 3}, {"c", 4}};
    const struct {
        const char* name;
        QStringList recent;
        QList<int> expected;
    } cases[] = {
        {"first item of a key wins, unknown keys skipped", {"b", "x", "a"}, {2, 1}},
        {"recent order, not item order", {"c", "b", "a"}, {4, 2, 1}},
        {"no recents", {}, {}},
        {"only unknown keys", {"x", "y"}, {}},
    };
    for (const auto& c : cases) {
        QList<int> tags;
        for (const Item& item :
             orderByRecents(c.recent, items, [](const Item& i) { return i.key; })) {
            tags.append(item.tag);
        }
        EXPECT_EQ(tags, c.expected) << c.name;
    }
    // An empty item list gives nothing, even when the recent list is not empty.
    EXPECT_TRUE(orderByRecents(QStringList{"a"}, QList<Item>(), [](const Item& i) {
                    return i.key;
                }).isEmpty());
}

// Starting from a stored list shows that add moves an existing key to the front instead of adding
// a second copy, and that state and storage agree after each add.
TEST_F(Recents, AddPutsTheKeyInFrontWithoutDuplicate) {
    prefs->setStringList("recents_movie_5", {"a", "b", "c"});
    RecentsScope scope("movie", "5");
    ProviderContainer container;
    auto recents = container.read(scope.recents.notifier());

    // The result keeps a and c, so this add took effect after the notifier had loaded the stored
    // a, b, c.
    runTask(recents->add("b"));
    EXPECT_EQ(recents->state(), (QStringList{"b", "a", "c"}));
    EXPECT_EQ(storedList("recents_movie_5"), (QStringList{"b", "a", "c"}));

    runTask(recents->add("d"));
    EXPECT_EQ(storedList("recents_movie_5"), (QStringList{"d", "b", "a", "c"}));
    // Reading the provider's state through the container gives the same list as the notifier it
    // came from.
    EXPECT_EQ(container.read(scope.recents), (QStringList{"d", "b", "a", "c"}));
}

TEST_F(Recents, ListKeepsTheFortyMostRecent) {
    RecentsScope scope("series", "5");
    ProviderContainer container;
    auto recents = container.read(scope.recents.notifier());
    // Adding 41 keys pushes out the oldest one, k0.
    for (const QString& key : numbered("k", 0, 41)) runTask(recents->add(key));

    // Reversing k1..k40 gives k40 down to k1, newest first, which is the forty entries kept.
    QStringList expected = numbered("k", 1, 41);
    std::reverse(expected.begin(), expected.end());
    EXPECT_EQ(recents->state(), expected);
    EXPECT_EQ(storedList("recents_series_5"), expected);

    // An entry already listed moves up without pushing the last one out.
    runTask(recents->add("k1"));
    // k1 moves from last place to first and the size stays 40, so k2 (second oldest before) is now
    // last.
    EXPECT_EQ(recents->state().size(), 40);
    EXPECT_EQ(recents->state().front(), "k1");
    EXPECT_EQ(recents->state().back(), "k2");
}

TEST_F(Recents, EmptyKeyIsIgnoredWithoutWriting) {
    prefs->setStringList("recents_live_5", {"a"});
    RecentsScope scope("live", "5");
    ProviderContainer container;
    auto recents = container.read(scope.recents.notifier());
    // The wait makes sure the stored a has loaded before writes are blocked, so any write attempt
    // by add would fail. No throw and an unchanged state show that the empty key is dropped before
    // any write.
    ASSERT_TRUE(waitUntil([&] { return recents->state() == QStringList{"a"}; }));
    blockWrites();
    EXPECT_NO_THROW(runTask(recents->add(QString())));
    EXPECT_EQ(recents->state(), QStringList{"a"});
}

TEST_F(Recents, NotifierOfAnotherPlaylistStillStoresButNoLongerChangesItsState) {
    prefs->setStringList("recents_live_6", {"six"});
    RecentsScope scope("live", "5");
    ProviderContainer container;
    auto old = container.read(scope.recents.notifier());
    // Switching the id to 6 makes the container's state show playlist 6's list, while old keeps
    // its id of 5.
    container.read(scope.playlist.notifier())->setState(QStringLiteral("6"));
    EXPECT_TRUE(waitUntil([&] { return container.read(scope.recents) == QStringList{"six"}; }));

    runTask(old->add("late"));
    EXPECT_EQ(storedList("recents_live_5"), QStringList{"late"});
    EXPECT_EQ(storedList("recents_live_6"), QStringList{"six"});
    // old's own state stays empty even after its add; only its stored list under playlist 5
    // changes.
    EXPECT_EQ(old->state(), QStringList());
}

TEST_F(RecentsWithDb, AddRightAfterCreationKeepsTheStoredListBehindIt) {
    // Without a watched id the key comes from the database; a transaction
    // holding the database thread keeps that first read pending while the
    // player adds its entry.
    const QString active = storePlaylist("Active");
    runTask(isar->setActivePlaylistId(active));
    prefs->setStringList("recents_live_" + active, {"a", "b"});
    QSemaphore release;
    // The write transaction holds the database thread on the semaphore until release(), so the
    // notifier's read of the active id cannot finish yet.
    auto holding = db->writeTxn([&release](kit::storage::WriteTxn&) { release.acquire(); });
    RecentsScope scope("live");

    auto recents = container().read(scope.recents.notifier());
    // add is started but not awaited, so it runs while the first read is still pending.
    auto adding = recents->add("c");
    // Queued work runs once here. The empty state shows that add did not write ahead of the read.
    QCoreApplication::processEvents();
    EXPECT_EQ(recents->state(), QStringList()) << "nothing is added before the first read";
    // Releasing lets the transaction end, then the first read, then the add. The result puts c in
    // front of the stored a, b instead of replacing them.
    release.release();
    runTask(std::move(holding));
    runTask(std::move(adding));

    EXPECT_EQ(recents->state(), (QStringList{"c", "a", "b"}));
    EXPECT_EQ(storedList("recents_live_" + active), (QStringList{"c", "a", "b"}));
}

TEST_F(RecentsWithDb, PlaylistKeyComesFromTheWatchedIdThenTheStoredActiveIdThenDefault) {
    const struct {
        const char* name;
        std::optional<QString> watched;
        bool activeInDb;
        QString expectedKey;  // "<active>" for the database's active id
    } cases[] = {
        {"watched id", QStringLiteral("9"), true, "9"},
        {"no watched id", std::nullopt, true, "<active>"},
        {"empty watched id", QString(), true, "<active>"},
        {"no playlist at all", std::nullopt, false, "default"},
    };
    QString active;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The playlist is stored once for the cases that need it. The clearing case comes last and
        // empties active again.
        if (c.activeInDb && active.isEmpty()) {
            active = storePlaylist("Only");
            runTask(isar->setActivePlaylistId(active));
        }
        if (!c.activeInDb) {
            // Clearing every record removes the active playlist, so the key falls back to default.
            const auto clear = [](kit::storage::WriteTxn& txn) { txn.clearAll(); };
            runTask(db->writeTxn(clear));
            active.clear();
        }
        for (const char* kind : {"live", "movie", "series"}) {
            // Each kind starts with no recents entries, so a list left over from an earlier pass
            // cannot match.
            for (const QString& key : prefs->keys()) {
                if (key.startsWith("recents_")) prefs->remove(key);
            }
            RecentsScope scope(kind, c.watched);
            // A fresh container for each case and kind keeps a notifier from an earlier case from
            // answering.
            ProviderContainer local(std::vector{isarServiceProvider.overrideWithValue(isar)});
            runTask(local.read(scope.recents.notifier())->add("x"));
            // "<active>" resolves to the id stored above.
            const QString playlistKey = c.expectedKey == "<active>" ? active : c.expectedKey;
            EXPECT_EQ(storedList(QStringLiteral("recents_%1_%2").arg(kind, playlistKey)),
                      QStringList{"x"})
                << kind;
        }
    }
}

TEST_F(Recents, FailedFirstReadFailsAddAndKeepsTheStoredList) {
    // No database is open in this process, so the active id cannot be read.
    ASSERT_EQ(IsarService::openDatabase(), nullptr);
    prefs->setStringList("recents_live_default", {"a"});
    RecentsScope scope("live");
    ProviderContainer container;
    auto recents = container.read(scope.recents.notifier());
    EXPECT_THROW(runTask(recents->add("b")), kit::storage::DatabaseError);
    EXPECT_EQ(recents->state(), QStringList());
    EXPECT_EQ(storedList("recents_live_default"), QStringList{"a"});
}
