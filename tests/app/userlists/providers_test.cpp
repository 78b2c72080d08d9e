/*
 * Checks that the favourites, recents and history providers follow activePlaylistIdProvider. With
 * the first playlist active, the lists show the bare legacy favourites and history, which get
 * copied under "_1", plus recents_live_1. After setActive(second), every list reloads from the
 * "_2" keys and the notifiers are replaced. Later changes land only under "_2" keys, while the
 * first playlist's stored keys stay as they were.
 */
#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <optional>

#include "app/providers/favorites_provider.h"
#include "app/providers/history_provider.h"
#include "app/providers/playlist_provider.h"
#include "app/providers/recents_provider.h"
#include "kit/state/state.h"
#include "tests/app/userlists/userlists_fixture.h"

using kit::state::ProviderContainer;
using kit::testing::runTask;
using kit::testing::waitUntil;

namespace {

// One-entry array text from toJsonText, compared byte for byte with what gets copied under "_1".
QString historyText(const QString& id) {
    HistoryItem item;
    item.id = id;
    item.name = id;
    item.streamType = QStringLiteral("movie");
    item.viewedAt = QDateTime(QDate(2024, 3, 5), QTime(20, 0));
    return QString::fromUtf8("[" + item.toJsonText() + "]");
}

QStringList historyIds(const QList<HistoryItem>& items) {
    QStringList ids;
    for (const HistoryItem& item : items) ids.append(item.id);
    return ids;
}

// Everything the lists show for the active playlist.
struct Shown {
    QStringList live, vod, series, liveRecents, movieRecents, history;
    bool operator==(const Shown&) const = default;
};

// Lets gtest print a Shown in failure messages, one bracketed list per field.
void PrintTo(const Shown& s, std::ostream* os) {
    for (const QStringList* list :
         {&s.live, &s.vod, &s.series, &s.liveRecents, &s.movieRecents, &s.history}) {
        *os << "[" << list->join(',').toStdString() << "] ";
    }
}

class UserListProviders : public UserListsDbTest {
protected:
    void SetUp() override {
        UserListsDbTest::SetUp();
        first = storePlaylist("First");
        second = storePlaylist("Second");
        // ASSERT because only the playlist with id "1" owns the bare keys the test relies on.
        ASSERT_EQ(first, "1") << "the first stored playlist owns the bare legacy keys";
        runTask(isar->setActivePlaylistId(first));
        // The container is built after the active id is set, so its providers start on the first
        // playlist.
        container.emplace(std::vector{isarServiceProvider.overrideWithValue(isar)});
    }
    void TearDown() override {
        container.reset();
        UserListsDbTest::TearDown();
    }

    Shown shown() {
        return {container->read(favoritesProvider),
                container->read(vodFavoritesProvider),
                container->read(seriesFavoritesProvider),
                container->read(recentsProvider(QStringLiteral("live"))),
                container->read(recentsProvider(QStringLiteral("movie"))),
                historyIds(container->read(historyProvider))};
    }
    bool showsEventually(const Shown& expected) {
        return waitUntil([&] { return shown() == expected; });
    }
    std::optional<QString> activeId() { return container->read(activePlaylistIdProvider); }

    QString first;
    QString second;
    std::optional<ProviderContainer> container;
};

}  // namespace

TEST_F(UserListProviders, ListsBelongToTheActivePlaylistAndFollowASwitch) {
    // The first playlist has only the lists stored before playlists had ids.
    prefs->setStringList("favorite_stream_ids", {"http://legacy/1.ts"});
    prefs->setString("user_watch_history", historyText("legacy-movie"));
    prefs->setStringList("recents_live_1", {"http://one/1.ts"});
    prefs->setStringList("favorite_vod_ids_2", {"201"});
    prefs->setStringList("favorite_series_ids_2", {"301"});
    prefs->setStringList("recents_movie_2", {"202"});
    prefs->setString("user_watch_history_2", historyText("202"));

    // The first read creates the providers and starts their asynchronous loads.
    shown();
    ASSERT_TRUE(waitUntil([&] { return activeId() == first; }));
    EXPECT_TRUE(showsEventually(
        {{"http://legacy/1.ts"}, {}, {}, {"http://one/1.ts"}, {}, {"legacy-movie"}}))
        << ::testing::PrintToString(shown());
    EXPECT_EQ(storedList("favorite_stream_ids_1"), QStringList{"http://legacy/1.ts"});
    EXPECT_EQ(storedText("user_watch_history_1"), historyText("legacy-movie"));

    const auto oldFavourites = container->read(favoritesProvider.notifier());
    runTask(container->read(activePlaylistIdProvider.notifier())->setActive(second));
    EXPECT_TRUE(showsEventually({{}, {"201"}, {"301"}, {}, {"202"}, {"202"}}))
        << ::testing::PrintToString(shown());
    EXPECT_NE(container->read(favoritesProvider.notifier()), oldFavourites);
    // The history repository is rebuilt with the second playlist's id.
    EXPECT_EQ(container->read(historyRepositoryProvider).playlistId(), second);

    // Changes go to the new playlist's keys.
    runTask(container->read(favoritesProvider.notifier())->toggleFavorite("http://two/5.ts"));
    runTask(container->read(recentsProvider(QStringLiteral("series")).notifier())->add("305"));
    auto history = container->read(historyProvider.notifier());
    HistoryItem watched;
    watched.id = "http://two/5.ts";
    watched.name = "Five";
    watched.streamType = "live";
    watched.viewedAt = QDateTime::currentDateTime();
    runTask(history->add(watched));

    EXPECT_EQ(storedList("favorite_stream_ids_2"), QStringList{"http://two/5.ts"});
    EXPECT_EQ(storedList("recents_series_2"), QStringList{"305"});
    EXPECT_EQ(historyIds(container->read(historyProvider)),
              (QStringList{"http://two/5.ts", "202"}));
    EXPECT_EQ(storedList("favorite_stream_ids_1"), QStringList{"http://legacy/1.ts"});
    // The series add went under "_2", so no "_1" key for series recents was ever written.
    EXPECT_FALSE(storedKey("recents_series_1"));
}
