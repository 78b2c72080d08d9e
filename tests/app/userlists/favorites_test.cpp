/*
 * Tests how favourites are keyed and stored per playlist, using the UserListsTest fixture's
 * preferences. FavoritesRepository tests check that a trimmed playlist id is appended to the base
 * key. They also check that playlist 1 copies the bare legacy list while leaving it in place, and
 * that adds keep each key once in order. Changes that change nothing must not write, and blocked
 * writes throw PreferencesWriteError without altering the list. Notifier tests use loaded() to
 * wait out the first read before toggling. A container test shows that a notifier replaced after a
 * playlist switch still writes to its old key.
 */
#include <gtest/gtest.h>

#include <optional>

#include "app/providers/favorites_provider.h"
#include "app/repositories/favorites_repository.h"
#include "kit/state/state.h"
#include "tests/app/userlists/userlists_fixture.h"

using kit::state::ProviderContainer;
using kit::state::Ref;
using kit::state::StateNotifierProvider;
using kit::state::StateProvider;
using kit::storage::PreferencesWriteError;
using kit::testing::runTask;
using kit::testing::waitUntil;

namespace {

const QString kLive = FavoritesRepository::kLiveBaseKey;
// The storage key for playlist "1", e.g. kLive followed by "_1".
const QString kLiveOf1 = kLive + "_1";

using Favorites = UserListsTest;

// Reads the stored list once, as the notifier does on creation.
std::shared_ptr<FavoritesNotifier> loaded(FavoritesRepository repository) {
    // The first read is asynchronous, so waitUntil holds until the state matches what the
    // repository returns; EXPECT rather than ASSERT because the helper returns a value.
    auto notifier = FavoritesNotifier::create(std::move(repository));
    const QStringList stored = runTask(notifier->repository().getFavorites());
    EXPECT_TRUE(waitUntil([&] { return notifier->state() == stored; }));
    return notifier;
}

}  // namespace

// An absent, empty or blank id gives the base key alone; " 12 " is trimmed to "12".
TEST(FavoritesKeys, StorageKeyCarriesTheTrimmedPlaylistId) {
    const struct {
        QString base;
        std::optional<QString> playlistId;
        QString expected;
    } cases[] = {
        {kLive, QStringLiteral("12"), QStringLiteral("favorite_stream_ids_12")},
        {FavoritesRepository::kVodBaseKey, QStringLiteral(" 12 "),
         QStringLiteral("favorite_vod_ids_12")},
        {FavoritesRepository::kSeriesBaseKey, QStringLiteral("3"),
         QStringLiteral("favorite_series_ids_3")},
        {kLive, std::nullopt, QStringLiteral("favorite_stream_ids")},
        {kLive, QString(), QStringLiteral("favorite_stream_ids")},
        {kLive, QStringLiteral("   "), QStringLiteral("favorite_stream_ids")},
    };
    for (const auto& c : cases) {
        // The loop reports which base and id failed, with "<absent>" for no id.
        EXPECT_EQ(FavoritesRepository(c.base, c.playlistId).storageKey(), c.expected)
            << c.base.toStdString() << " / " << c.playlistId.value_or("<absent>").toStdString();
    }
}

TEST_F(Favorites, BareLegacyListBelongsToPlaylistOneOnly) {
    const QStringList bare{"http://a", "http://b"};
    const struct {
        const char* name;
        std::optional<QString> playlistId;
        std::optional<QStringList> ownList;
        QStringList expected;
        // What the playlist's own key holds afterwards (absent: not written).
        std::optional<QStringList> ownAfter;
    } cases[] = {
        {"playlist 1 takes a copy", QStringLiteral("1"), std::nullopt, bare, bare},
        {"its own list wins, even empty", QStringLiteral("1"), QStringList(), {}, QStringList()},
        {"another playlist ignores it", QStringLiteral("2"), std::nullopt, {}, std::nullopt},
        {"no playlist reads the bare key itself", std::nullopt, std::nullopt, bare, bare},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Clears every key so each case starts from only the bare list.
        for (const QString& key : prefs->keys()) prefs->remove(key);
        prefs->setStringList(kLive, bare);
        const FavoritesRepository repository(kLive, c.playlistId);
        // An own list, even an empty one, is stored under the playlist's key before the read.
        if (c.ownList) prefs->setStringList(repository.storageKey(), *c.ownList);

        EXPECT_EQ(runTask(repository.getFavorites()), c.expected);
        EXPECT_EQ(storedList(repository.storageKey()), c.ownAfter);
        EXPECT_EQ(storedList(kLive), bare) << "the bare list stays";
    }
}

// The add starts from the copied legacy list, so playlist 1 ends with a then b, while the bare key
// keeps only a.
TEST_F(Favorites, CopiedLegacyListIsEditedUnderThePlaylistKey) {
    prefs->setStringList(kLive, {"http://a"});
    const FavoritesRepository repository(kLive, QStringLiteral("1"));
    runTask(repository.addFavorite(QStringLiteral("http://b")));
    EXPECT_EQ(storedList(kLiveOf1), (QStringList{"http://a", "http://b"}));
    EXPECT_EQ(storedList(kLive), QStringList{"http://a"});
}

// Adding c, a, c, b stores c, a, b; removing a leaves c, b, and removing an absent key changes
// nothing.
TEST_F(Favorites, RepositoryStoresEachKeyOnceInOrderOfAdding) {
    const FavoritesRepository repository(kLive, QStringLiteral("4"));
    for (const char* key : {"c", "a", "c", "b"})
        runTask(repository.addFavorite(QString::fromLatin1(key)));
    EXPECT_EQ(storedList(kLive + "_4"), (QStringList{"c", "a", "b"}));
    runTask(repository.removeFavorite(QStringLiteral("a")));
    runTask(repository.removeFavorite(QStringLiteral("missing")));
    EXPECT_EQ(storedList(kLive + "_4"), (QStringList{"c", "b"}));
    EXPECT_EQ(runTask(FavoritesRepository(kLive, QStringLiteral("5")).getFavorites()),
              QStringList())
        << "lists are per playlist";
}

TEST_F(Favorites, ChangesThatChangeNothingDoNotWriteAndFailedWritesKeepTheList) {
    const FavoritesRepository repository(kLive, QStringLiteral("4"));
    prefs->setStringList(repository.storageKey(), {"a"});
    // Once writes are blocked, adding the present a and removing the absent b succeed, which shows
    // they never write; the two real changes throw.
    blockWrites();
    EXPECT_NO_THROW(runTask(repository.addFavorite(QStringLiteral("a"))));
    EXPECT_NO_THROW(runTask(repository.removeFavorite(QStringLiteral("b"))));
    EXPECT_THROW(runTask(repository.addFavorite(QStringLiteral("b"))), PreferencesWriteError);
    EXPECT_THROW(runTask(repository.removeFavorite(QStringLiteral("a"))), PreferencesWriteError);
    EXPECT_EQ(runTask(repository.getFavorites()), QStringList{"a"});
    EXPECT_EQ(storedList(repository.storageKey()), QStringList{"a"});
}

TEST_F(Favorites, NotifierLoadsTheStoredListAndTogglingTwiceRestoresIt) {
    prefs->setStringList(kLive + "_7", {"a", "b"});
    auto notifier = loaded(FavoritesRepository(kLive, QStringLiteral("7")));
    EXPECT_EQ(notifier->state(), (QStringList{"a", "b"}));
    // A snapshot of the whole preferences file, so toggling twice is shown to leave its bytes
    // unchanged, not just the list.
    const QByteArray before = fileBytes();

    runTask(notifier->toggleFavorite(QStringLiteral("c")));
    EXPECT_EQ(notifier->state(), (QStringList{"a", "b", "c"}));
    EXPECT_EQ(storedList(kLive + "_7"), (QStringList{"a", "b", "c"}));

    runTask(notifier->toggleFavorite(QStringLiteral("c")));
    EXPECT_EQ(notifier->state(), (QStringList{"a", "b"}));
    EXPECT_EQ(fileBytes(), before);
}

// From a, b, a, toggling a off empties the state of both copies, giving b, while storage loses
// only the first, giving b, a.
TEST_F(Favorites, ToggleOffDropsEveryOccurrenceFromStateButOneFromStorage) {
    prefs->setStringList(kLive + "_7", {"a", "b", "a"});
    auto notifier = loaded(FavoritesRepository(kLive, QStringLiteral("7")));
    runTask(notifier->toggleFavorite(QStringLiteral("a")));
    EXPECT_EQ(notifier->state(), QStringList{"b"});
    EXPECT_EQ(storedList(kLive + "_7"), (QStringList{"b", "a"}));
}

TEST_F(Favorites, FailedToggleLeavesTheState) {
    prefs->setStringList(kLive + "_7", {"a"});
    auto notifier = loaded(FavoritesRepository(kLive, QStringLiteral("7")));
    blockWrites();
    // Neither the add of b nor the removal of a may reach the state when its write fails.
    EXPECT_THROW(runTask(notifier->toggleFavorite(QStringLiteral("b"))), PreferencesWriteError);
    EXPECT_THROW(runTask(notifier->toggleFavorite(QStringLiteral("a"))), PreferencesWriteError);
    EXPECT_EQ(notifier->state(), QStringList{"a"});
}

// favourites watches playlist, so changing it from 7 to 8 builds a new notifier.
TEST_F(Favorites, NotifierOfAnotherPlaylistStillStoresButNoLongerChangesItsState) {
    StateProvider<std::optional<QString>> playlist{
        [](Ref&) { return std::optional<QString>("7"); }};
    StateNotifierProvider<FavoritesNotifier> favourites{[&](Ref& ref) {
        return FavoritesNotifier::create(FavoritesRepository(kLive, ref.watch(playlist)));
    }};
    prefs->setStringList(kLive + "_8", {"eight"});
    ProviderContainer container;
    auto old = container.read(favourites.notifier());

    container.read(playlist.notifier())->setState(QStringLiteral("8"));
    auto current = container.read(favourites.notifier());
    ASSERT_NE(current, old);
    // Waits for the new notifier's asynchronous load of the list under key _8.
    EXPECT_TRUE(waitUntil([&] { return container.read(favourites) == QStringList{"eight"}; }));

    // The old notifier still writes under _7, but its own state stays as loaded (empty) and the
    // container keeps showing the new notifier's list.
    runTask(old->toggleFavorite(QStringLiteral("late")));
    EXPECT_EQ(storedList(kLive + "_7"), QStringList{"late"});
    EXPECT_EQ(old->state(), QStringList());
    EXPECT_EQ(container.read(favourites), QStringList{"eight"});
}
