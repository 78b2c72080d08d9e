/*
 * Tests the watch history stored as one JSON array text under "user_watch_history", with "_" and
 * the playlist id appended when an id is given. HistoryRepository tests cover moving a re-added id
 * to the front with its new data, keeping one entry per id whatever its kind, and keeping only
 * forty. They also cover returning entries newest first and treating unreadable text as empty
 * without rewriting it until the next add. Playlist 1 takes over the bare history and clearing
 * removes both keys, while blocked writes throw and keep the text. Notifier tests follow add and
 * clear, and check a notifier replaced after a playlist switch.
 */
#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <optional>

#include "app/providers/history_provider.h"
#include "app/repositories/history_repository.h"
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

// A fixed start time; entry adds whole minutes to it, so a larger minute means a newer entry.
const QDateTime kStart(QDate(2024, 3, 5), QTime(20, 0));

HistoryItem entry(const QString& id, int minute, const QString& kind = QStringLiteral("movie")) {
    HistoryItem item;
    item.id = id;
    item.name = "Title " + id;
    item.streamType = kind;
    item.coverUrl = "http://img/" + id + ".jpg";
    // Live entries get no container extension.
    if (kind != "live") item.containerExtension = QStringLiteral("mkv");
    item.viewedAt = kStart.addSecs(60 * minute);
    return item;
}

QStringList idsOf(const QList<HistoryItem>& items) {
    QStringList ids;
    for (const HistoryItem& item : items) ids.append(item.id);
    return ids;
}

// Compact JSON array text for seeding the stored string directly.
QString arrayText(const QList<HistoryItem>& items) {
    QJsonArray array;
    for (const HistoryItem& item : items) array.append(item.toJson());
    return QString::fromUtf8(QJsonDocument(array).toJson(QJsonDocument::Compact));
}

class History : public UserListsTest {
protected:
    // The stored history as another process would decode it, ids in order.
    std::optional<QStringList> storedIds(const QString& key) const {
        // Returns nullopt when the key is absent; text that does not parse as an array yields an
        // empty list.
        const std::optional<QString> text = storedText(key);
        if (!text) return std::nullopt;
        QStringList ids;
        for (const QJsonValue& value : QJsonDocument::fromJson(text->toUtf8()).array()) {
            ids.append(value.toObject().value("id").toString());
        }
        return ids;
    }
};

}  // namespace

TEST_F(History, AddingAKnownIdMovesItToTheFrontWithItsNewData) {
    const HistoryRepository repository(QStringLiteral("3"));
    runTask(repository.addToHistory(entry("a", 1)));
    runTask(repository.addToHistory(entry("b", 2)));
    HistoryItem again = entry("a", 3);
    again.name = "Renamed";
    again.coverUrl = "http://img/new.jpg";
    runTask(repository.addToHistory(again));

    const QList<HistoryItem> history = runTask(repository.getHistory());
    // a re-added at minute 3 is newer than b at minute 2, so it leads.
    ASSERT_EQ(idsOf(history), (QStringList{"a", "b"}));
    EXPECT_EQ(history.front(), again);
    EXPECT_EQ(storedIds("user_watch_history_3"), (QStringList{"a", "b"}));
}

TEST_F(History, SameIdOfAnotherKindReplacesTheEntry) {
    const HistoryRepository repository(QStringLiteral("3"));
    runTask(repository.addToHistory(entry("http://x/1", 1, "live")));
    runTask(repository.addToHistory(entry("http://x/1", 2, "movie")));
    const QList<HistoryItem> history = runTask(repository.getHistory());
    ASSERT_EQ(history.size(), 1);
    EXPECT_EQ(history.front().streamType, "movie");
}

TEST_F(History, KeepsTheFortyNewest) {
    const HistoryRepository repository(QStringLiteral("3"));
    // Adds e0 to e40 at minutes 0 to 40; the oldest, e0, is dropped, leaving e40 first and e1
    // last.
    for (int i = 0; i < 41; ++i)
        runTask(repository.addToHistory(entry("e" + QString::number(i), i)));
    const QStringList ids = idsOf(runTask(repository.getHistory()));
    ASSERT_EQ(ids.size(), 40);
    EXPECT_EQ(ids.front(), "e40");
    EXPECT_EQ(ids.back(), "e1");
    EXPECT_EQ(storedIds("user_watch_history_3")->size(), 40);
}

TEST_F(History, StoredEntriesAreReturnedNewestFirst) {
    // Stored as minutes 5, 1, 9 and read back sorted by time, 9, 5, 1.
    prefs->setString("user_watch_history_3",
                     arrayText({entry("mid", 5), entry("old", 1), entry("new", 9)}));
    EXPECT_EQ(idsOf(runTask(HistoryRepository(QStringLiteral("3")).getHistory())),
              (QStringList{"new", "mid", "old"}));
}

TEST_F(History, UnreadableHistoryReadsAsEmptyAndTheNextAddReplacesIt) {
    QJsonObject noTime = entry("b", 2).toJson();
    noTime.remove("viewedAt");
    // A valid entry followed by one without a time, so one bad element is enough to make the whole
    // history unreadable.
    const QString oneBroken = QString::fromUtf8(
        QJsonDocument(QJsonArray{entry("a", 1).toJson(), noTime}).toJson(QJsonDocument::Compact));
    const struct {
        const char* name;
        QString text;
    } cases[] = {
        {"not JSON", "[{\"id\":"},
        {"empty text", ""},
        {"an object", "{\"id\":\"a\"}"},
        {"an element that is no object", "[\"a\"]"},
        {"one entry without time", oneBroken},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        prefs->setString("user_watch_history_3", c.text);
        const HistoryRepository repository(QStringLiteral("3"));
        // Reading returns nothing and leaves the stored text as it was; the next add starts from
        // empty, so only n is stored.
        EXPECT_EQ(runTask(repository.getHistory()), QList<HistoryItem>());
        EXPECT_EQ(storedText("user_watch_history_3"), c.text) << "reading leaves it";

        runTask(repository.addToHistory(entry("n", 3)));
        EXPECT_EQ(storedIds("user_watch_history_3"), QStringList{"n"});
    }
}

TEST_F(History, PlaylistOneTakesOverTheBareHistoryAndClearRemovesBoth) {
    const QString bare = arrayText({entry("old", 1)});
    prefs->setString("user_watch_history", bare);
    const HistoryRepository repository(QStringLiteral("1"));

    // Reading as playlist 1 copies the bare text under "_1" unchanged and keeps the bare key.
    EXPECT_EQ(idsOf(runTask(repository.getHistory())), QStringList{"old"});
    EXPECT_EQ(storedText("user_watch_history_1"), bare);
    EXPECT_EQ(storedText("user_watch_history"), bare);

    runTask(repository.clearHistory());
    EXPECT_FALSE(storedKey("user_watch_history_1"));
    EXPECT_FALSE(storedKey("user_watch_history"));
    EXPECT_EQ(runTask(repository.getHistory()), QList<HistoryItem>());
}

TEST_F(History, HistoryKeyPerPlaylist) {
    const QString bare = arrayText({entry("bare", 1)});
    const struct {
        const char* name;
        std::optional<QString> playlistId;
        QString key;
        QStringList readsFromBare;
    } cases[] = {
        {"another playlist ignores the bare key",
         QStringLiteral(" 2 "),
         "user_watch_history_2",
         {}},
        {"no playlist uses the bare key", std::nullopt, "user_watch_history", {"bare"}},
        {"blank playlist id uses the bare key",
         QStringLiteral("  "),
         "user_watch_history",
         {"bare"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        for (const QString& key : prefs->keys()) prefs->remove(key);
        prefs->setString("user_watch_history", bare);
        const HistoryRepository repository(c.playlistId);
        EXPECT_EQ(idsOf(runTask(repository.getHistory())), c.readsFromBare);

        runTask(repository.addToHistory(entry("new", 5)));
        QStringList expected{"new"};
        expected += c.readsFromBare;
        EXPECT_EQ(storedIds(c.key), expected);

        runTask(repository.clearHistory());
        EXPECT_FALSE(storedKey(c.key));
        // The bare key is gone only when it was the repository's own key.
        EXPECT_EQ(storedKey("user_watch_history"), c.key != "user_watch_history")
            << "only its own key is removed";
    }
}

TEST_F(History, FailedWriteFailsTheAdditionAndKeepsTheStoredText) {
    const HistoryRepository repository(QStringLiteral("3"));
    runTask(repository.addToHistory(entry("a", 1)));
    const std::optional<QString> before = storedText("user_watch_history_3");
    blockWrites();
    // Both the add and the clear fail, and neither the stored text nor the read history changes.
    EXPECT_THROW(runTask(repository.addToHistory(entry("b", 2))), PreferencesWriteError);
    EXPECT_THROW(runTask(repository.clearHistory()), PreferencesWriteError);
    EXPECT_EQ(storedText("user_watch_history_3"), before);
    EXPECT_EQ(idsOf(runTask(repository.getHistory())), QStringList{"a"});
}

TEST_F(History, NotifierFollowsAddAndClear) {
    prefs->setString("user_watch_history_3", arrayText({entry("a", 1)}));
    auto notifier = HistoryNotifier::create(HistoryRepository(QStringLiteral("3")));
    // ASSERT because the notifier loads asynchronously and nothing below makes sense before it
    // has.
    ASSERT_TRUE(waitUntil([&] { return idsOf(notifier->state()) == QStringList{"a"}; }));

    runTask(notifier->add(entry("b", 2)));
    EXPECT_EQ(idsOf(notifier->state()), (QStringList{"b", "a"}));

    runTask(notifier->clear());
    EXPECT_TRUE(notifier->state().isEmpty());
    EXPECT_FALSE(storedKey("user_watch_history_3"));
}

TEST_F(History, NotifierOfAnotherPlaylistStillStoresButNoLongerChangesItsState) {
    StateProvider<std::optional<QString>> playlist{
        [](Ref&) { return std::optional<QString>("3"); }};
    StateNotifierProvider<HistoryNotifier> history{
        [&](Ref& ref) { return HistoryNotifier::create(HistoryRepository(ref.watch(playlist))); }};
    ProviderContainer container;
    auto old = container.read(history.notifier());
    // history watches playlist, so switching from 3 to 4 builds a new notifier.
    container.read(playlist.notifier())->setState(QStringLiteral("4"));
    ASSERT_NE(container.read(history.notifier()), old);

    // The old notifier still writes under "_3" but neither its state nor the container's shown
    // history changes.
    runTask(old->add(entry("late", 1)));
    EXPECT_EQ(storedIds("user_watch_history_3"), QStringList{"late"});
    EXPECT_TRUE(old->state().isEmpty());
    EXPECT_TRUE(container.read(history).isEmpty());
}
