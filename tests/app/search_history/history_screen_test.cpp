/*
 * Drives the watch-history screen through ScreensFixture: each test saves a playlist, seeds
 * history entries and pushes the /history route. It then checks rows, key presses and dialogs as a
 * user would meet them. Screen work completes asynchronously, so steps poll with waitUntil before
 * asserting, and runTask waits for repository and provider calls. The fixture's liveMatch and
 * vodArguments show which player was opened and with what arguments. Preferences are a shared
 * singleton: the clear tests inspect it key by key, and the full-disk test moves it onto a small
 * filesystem and back.
 */
#include <gtest/gtest.h>

#include <QDateTime>
#include <QFile>
#include <QTest>

#include "app/providers/history_provider.h"
#include "app/providers/playlist_provider.h"
#include "app/repositories/history_repository.h"
#include "app/screens/history/history_controls.h"
#include "app/screens/history/history_screen.h"
#include "app/widgets/dialog_button.h"
#include "app/widgets/app_bar.h"
#include "tests/support/run_task.h"
#include "kit/state/container.h"
#include "kit/storage/preferences.h"
#include "kit/ui/elided_label.h"
#include "kit/ui/network_image.h"
#include "kit/ui/virtual_list.h"
#include "tests/app/search_history/screens_fixture.h"
#include "tests/support/small_filesystem.h"

using history::formatTimeAgo;
using kit::testing::runTask;
using kit::testing::waitUntil;

namespace {

// Builds a history entry with only id, name, stream type and view time set; the default time is
// taken anew at each call.
HistoryItem entry(const QString& id, const QString& name, const QString& kind,
                  QDateTime viewedAt = QDateTime::currentDateTime()) {
    HistoryItem item;
    item.id = id;
    item.name = name;
    item.streamType = kind;
    item.viewedAt = viewedAt;
    return item;
}

class HistoryScreenTest : public ScreensFixture {
protected:
    // Opens the fixture window, pushes the history route and returns the HistoryScreen page the
    // fixture finds.
    HistoryScreen* openHistory() {
        open();
        router().push(QStringLiteral("/history"));
        auto* screen = page<HistoryScreen>();
        EXPECT_NE(screen, nullptr);
        return screen;
    }
    // Waits until the screen lists exactly count items and, unless count is zero, the widget for
    // row 0 exists, since items can be listed before their rows are built.
    bool waitForRows(HistoryScreen* screen, int count) {
        return waitUntil(
            [&] { return screen->shownItems().size() == count && (count == 0 || screen->row(0)); });
    }
    // Returns the first visible clear-history dialog or null; tests wait for null to know the
    // dialog has closed.
    history::ClearHistoryDialog* dialog() const {
        // A closed dialog is hidden at once and deleted later.
        for (auto* d : window->findChildren<history::ClearHistoryDialog*>()) {
            if (d->isVisible()) return d;
        }
        return nullptr;
    }
};

}  // namespace

// Under two minutes, including a time in the future, reads 1 MINUTES AGO. Minutes, hours and days
// are whole units rounded down, so 119 minutes is 1 HOURS, and 47 hours, about 1.96 days, is 1
// DAYS. From seven days on the text is LAST WEEK. The unit is always plural.
TEST(HistoryTimeAgo, WholeUnitsWithoutSingular) {
    const QDateTime now = QDateTime::currentDateTime();
    const std::pair<qint64, const char*> cases[] = {
        {-120, "1 MINUTES AGO"},       {30, "1 MINUTES AGO"},        {119, "1 MINUTES AGO"},
        {120, "2 MINUTES AGO"},        {59 * 60, "59 MINUTES AGO"},  {60 * 60, "1 HOURS AGO"},
        {119 * 60, "1 HOURS AGO"},     {3 * 3600, "3 HOURS AGO"},    {47 * 3600, "1 DAYS AGO"},
        {6 * 86400, "6 DAYS AGO"},     {7 * 86400, "LAST WEEK"},     {400 * 86400, "LAST WEEK"},
    };
    for (const auto& [secondsAgo, text] : cases) {
        // Both times are passed, so the result depends only on their difference and not on when
        // the test runs.
        EXPECT_EQ(formatTimeAgo(now.addSecs(-secondsAgo), now), text) << secondsAgo;
    }
}

// Entries are added oldest first but must show newest first: the live channel from three hours
// ago, then the episode from a day ago, then the movie from eight days ago. Per the expected rows,
// only the live row shows a time, and the detail text depends on the kind.
TEST_F(HistoryScreenTest, RowsShowEachKindNewestFirst) {
    saveCataloguePlaylist();
    const QDateTime now = QDateTime::currentDateTime();
    HistoryItem movie = entry("501", "Night Chase", "movie", now.addDays(-8));
    // The cover is served by the fixture's panel, so the movie row's image can finish loading.
    movie.coverUrl = panel.url() + "/posters/501.png";
    addHistory({movie, entry("9001", "Episode One", "series", now.addDays(-1)),
                entry("http://live/a.ts", "Channel A", "live", now.addSecs(-3 * 3600))});
    HistoryScreen* screen = openHistory();
    ASSERT_TRUE(waitForRows(screen, 3));
    EXPECT_EQ(screen->appBar()->title(), "Recently Watched");

    struct Row {
        const char* name;
        const char* badge;
        const char* detail;
        const char* time;
    };
    const Row rows[] = {
        {"Channel A", "LIVE", "Playing Now", "3 HOURS AGO"},
        {"Episode One", "SERIES", "Episode • VOD", ""},
        {"Night Chase", "MOVIE", "VOD • 2h 15m", ""},
    };
    for (int i = 0; i < 3; ++i) {
        // A row widget may not exist yet while its item is already listed, so each row is waited
        // for.
        ASSERT_TRUE(waitUntil([&] { return screen->row(i) != nullptr; })) << i;
        history::HistoryRow* row = screen->row(i);
        EXPECT_EQ(row->nameText(), rows[i].name);
        EXPECT_EQ(row->badgeText(), rows[i].badge);
        EXPECT_EQ(row->detailText(), rows[i].detail);
        EXPECT_EQ(row->timeText(), rows[i].time);
    }
    EXPECT_TRUE(focusIs(screen->row(0))) << "the newest row takes the focus";
    // The movie row, now last, reaches Ready from its cover, while the live row, which has no
    // cover, stays Empty.
    ASSERT_TRUE(waitUntil([&] { return screen->row(2)->image()->state() ==
                                       kit::ui::NetworkImage::State::Ready; }));
    EXPECT_EQ(screen->row(0)->image()->state(), kit::ui::NetworkImage::State::Empty);
}

// An id that is an address finds the first stored channel with that address in any playlist and
// uses its stored name. A numeric id is matched as a channel's database id. An address found
// nowhere still plays, as a channel made from the entry's id, name and cover. Anything else shows
// a snack and opens no player.
TEST_F(HistoryScreenTest, ALiveEntryFindsItsChannelOrExplainsWhyNot) {
    const Account active = saveCataloguePlaylist("Active");
    const Account other = saveXtreamAccount("Other");
    // The catalogue playlist is made active, so the other account's channels are stored outside
    // the active playlist.
    runTask(container->read(activePlaylistIdProvider.notifier())->setActive(active.playlistId()));
    QList<Channel> elsewhere(2);
    elsewhere[0].name = QStringLiteral("Stored Elsewhere");
    elsewhere[0].url = QStringLiteral("http://other/one.ts");
    elsewhere[1].name = QStringLiteral("Stored Twice");
    // Both rows share one address, so the case can check that the first stored row is the one
    // opened.
    elsewhere[1].url = QStringLiteral("http://other/one.ts");
    storeChannels(elsewhere, other.playlistId());
    QList<Channel> here(1);
    here[0].name = QStringLiteral("By Id");
    here[0].url = QStringLiteral("http://here/by-id.ts");
    storeChannels(here, active.playlistId());

    struct Case {
        const char* label;
        HistoryItem item;
        std::optional<Channel> opens;
    };
    HistoryItem gone = entry("http://gone/x.ts", "Gone Channel", "live");
    gone.coverUrl = QStringLiteral("http://gone/logo.png");
    Channel unstored;
    unstored.url = gone.id;
    unstored.name = gone.name;
    unstored.logo = gone.coverUrl;
    const Case cases[] = {
        {"an address of another playlist: the first stored row",
         entry("http://other/one.ts", "Old Name", "live"), elsewhere[0]},
        {"a database id", entry(QString::number(here[0].id), "By Id", "live"), here[0]},
        {"a deleted channel with an address plays that address", gone, unstored},
        {"a number that names no channel", entry("424242", "Lost", "live"), std::nullopt},
        {"neither a number nor an address", entry("local-7", "Odd", "live"), std::nullopt},
    };
    HistoryScreen* screen = openHistory();
    for (const Case& c : cases) {
        // Cleared for every case, so a player route from an earlier case cannot satisfy the check.
        liveMatch.reset();
        screen->play(c.item);
        if (c.opens) {
            ASSERT_TRUE(liveMatch) << c.label;
            const LiveVideoPlayerArguments a = liveVideoPlayerArguments(*liveMatch);
            // The player gets exactly the one resolved channel and starts at it.
            EXPECT_EQ(a.channels, QList<Channel>{*c.opens}) << c.label;
            EXPECT_EQ(a.initialIndex, 0);
            // Pops the player and waits for the history screen to be on top again before the next
            // case.
            router().pop();
            ASSERT_TRUE(waitUntil([&] { return router().topPage() == screen; }));
        } else {
            EXPECT_FALSE(liveMatch) << c.label;
            EXPECT_EQ(router().topPage(), screen) << c.label;
            ASSERT_TRUE(waitUntil([&] {
                return snackTexts().contains("Live stream no longer available or invalid.");
            })) << c.label;
        }
    }
}

// Movie and series entries open VodVideoPlayerScreen with id, title, containerExtension and
// streamType. coverUrl appears only when the entry has one, and an entry without an extension gets
// "mp4". Row 0, opened with Return, is expected to be the episode.
TEST_F(HistoryScreenTest, OtherEntriesOpenTheMoviePlayer) {
    saveCataloguePlaylist();
    HistoryItem movie = entry("501", "Night Chase", "movie");
    movie.coverUrl = QStringLiteral("http://covers/501.png");
    HistoryItem episode = entry("9001", "Episode One", "series");
    episode.containerExtension = QStringLiteral("mkv");
    addHistory({movie, episode});
    HistoryScreen* screen = openHistory();
    ASSERT_TRUE(waitForRows(screen, 2));
    ASSERT_TRUE(focusIs(screen->row(0)));
    press(Qt::Key_Return);
    ASSERT_TRUE(waitUntil([&] { return router().topPage() != screen; }));
    EXPECT_EQ(top()->objectName(), "VodVideoPlayerScreen");
    EXPECT_EQ(vodArguments(),
              (QVariantMap{{"id", "9001"}, {"title", "Episode One"}, {"containerExtension", "mkv"},
                           {"streamType", "series"}}));
    router().pop();
    ASSERT_TRUE(waitUntil([&] { return router().topPage() == screen; }));

    // play is called directly for the movie, without focusing its row.
    screen->play(movie);
    EXPECT_EQ(vodArguments(),
              (QVariantMap{{"id", "501"}, {"title", "Night Chase"}, {"containerExtension", "mp4"},
                           {"streamType", "movie"}, {"coverUrl", "http://covers/501.png"}}))
        << "no extension plays as mp4";
}

// The player puts a replayed entry first; back in the history the focus is
// on that entry, whichever row the player was opened from.
TEST_F(HistoryScreenTest, TheFocusFollowsAReplayedEntryToTheTop) {
    saveCataloguePlaylist();
    const HistoryItem newest = entry("503", "The Long Road", "movie");
    const HistoryItem middle = entry("502", "Iron Harbour", "movie");
    const HistoryItem oldest = entry("501", "Night Chase", "movie");
    addHistory({oldest, middle, newest});
    HistoryScreen* screen = openHistory();
    ASSERT_TRUE(waitForRows(screen, 3));
    for (const HistoryItem& replayed : {oldest, middle, newest}) {
        SCOPED_TRACE(replayed.name.toStdString());
        int at = -1;
        // Each entry is looked up by id every round, because each replay reorders the list.
        for (int i = 0; i < screen->shownItems().size(); ++i) {
            if (screen->shownItems()[i].id == replayed.id) at = i;
        }
        ASSERT_GE(at, 0);
        screen->list()->focusIndex(at);
        ASSERT_TRUE(focusIs(screen->row(at)));
        press(Qt::Key_Return);
        ASSERT_TRUE(waitUntil([&] { return router().topPage() != screen; }));
        // What the player does once it plays.
        HistoryItem played = replayed;
        played.viewedAt = QDateTime::currentDateTime();
        // Adding the entry again with a fresh viewedAt moves it to the top of the history the
        // screen shows.
        runTask(container->read(historyProvider.notifier())->add(played));
        ASSERT_TRUE(waitUntil([&] { return screen->shownItems().first().id == replayed.id; }));
        router().pop();
        ASSERT_TRUE(waitUntil([&] { return router().topPage() == screen; }));
        // Back on the screen, both keyboard focus and the list's current index are on row 0, the
        // replayed entry.
        EXPECT_TRUE(focusIs(screen->row(0)));
        EXPECT_EQ(screen->list()->currentIndex(), 0);
    }
}

// Clearing must touch only this playlist's history key; another playlist's history and this
// playlist's favourites are seeded beforehand and must come back unchanged.
TEST_F(HistoryScreenTest, ClearingEmptiesOnlyThisPlaylistsHistory) {
    const Account account = saveCataloguePlaylist();
    addHistory({entry("501", "Night Chase", "movie"), entry("http://live/a.ts", "A", "live")});
    auto& prefs = kit::storage::Preferences::instance();
    // History is stored per playlist under user_watch_history_ followed by the playlist id.
    const QString key = "user_watch_history_" + account.playlistId();
    const QString otherKey = QStringLiteral("user_watch_history_99");
    prefs.setString(otherKey, QStringLiteral("[]"));
    prefs.setStringList("favorite_stream_ids_" + account.playlistId(), {"http://live/a.ts"});
    const QStringList keysBefore = prefs.keys();

    HistoryScreen* screen = openHistory();
    ASSERT_TRUE(waitForRows(screen, 2));
    // Cancel first: nothing changes.
    screen->clearButton()->setFocus();
    ASSERT_TRUE(focusIs(screen->clearButton()));
    press(Qt::Key_Return);
    ASSERT_TRUE(waitUntil([&] { return dialog() != nullptr; }));
    auto* title = dialog()->findChild<kit::ui::ElidedLabel*>("dialogTitle");
    auto* message = dialog()->findChild<kit::ui::ElidedLabel*>("dialogMessage");
    ASSERT_TRUE(title && message);
    EXPECT_EQ(title->text(), "clear History");
    EXPECT_EQ(message->text(), "Are you sure you want to delete all recently watched items ? This "
                               "cannot be undone");
    // The dialog opens with Cancel focused, so a bare Return cancels.
    ASSERT_TRUE(focusIs(dialog()->cancelButton()));
    press(Qt::Key_Return);
    ASSERT_TRUE(waitUntil([&] { return dialog() == nullptr; }));
    EXPECT_EQ(screen->shownItems().size(), 2);

    screen->clearButton()->setFocus();
    press(Qt::Key_Return);
    ASSERT_TRUE(waitUntil([&] { return dialog() != nullptr; }));
    dialog()->deleteButton()->setFocus();
    ASSERT_TRUE(focusIs(dialog()->deleteButton()));
    press(Qt::Key_Return);
    ASSERT_TRUE(waitUntil([&] { return screen->message() == "No recently watched items."; }));
    // After Delete, the repository returns no entries, and the stored value is either gone or an
    // empty JSON array.
    EXPECT_TRUE(runTask(HistoryRepository(account.playlistId()).getHistory()).isEmpty());
    const QString stored = prefs.getString(key).value_or(QString());
    EXPECT_TRUE(stored.isEmpty() || stored == "[]") << stored.toStdString();
    EXPECT_EQ(prefs.getString(otherKey), QStringLiteral("[]"));
    EXPECT_EQ(prefs.getStringList("favorite_stream_ids_" + account.playlistId()),
              QStringList{"http://live/a.ts"});
    QStringList keysAfter = prefs.keys();
    // The cleared key may be removed or rewritten, so it is put back before comparing; every other
    // key must be the same as before.
    if (!keysAfter.contains(key)) keysAfter.append(key);
    keysAfter.sort();
    QStringList expected = keysBefore;
    expected.sort();
    EXPECT_EQ(keysAfter, expected) << "no other key changes";

    // With an empty history the button still asks, and Delete leaves it empty.
    screen->clearButton()->setFocus();
    press(Qt::Key_Return);
    ASSERT_TRUE(waitUntil([&] { return dialog() != nullptr; }));
    dialog()->deleteButton()->setFocus();
    press(Qt::Key_Return);
    ASSERT_TRUE(waitUntil([&] { return dialog() == nullptr; }));
    EXPECT_EQ(screen->message(), "No recently watched items.");
}

// A full disk makes saving the cleared history fail. The screen must keep both rows, show the
// notice once, and leave the preferences file byte for byte as it was.
TEST_F(HistoryScreenTest, AClearThatCannotBeSavedOnAFullDiskKeepsTheRowsAndSaysSo) {
    kit::testing::SmallFilesystem disk;
    // Skips where the small filesystem cannot be mounted, printing the reason.
    if (!disk.mounted()) GTEST_SKIP() << disk.whyNot().toStdString();
    saveCataloguePlaylist();
    addHistory({entry("501", "Night Chase", "movie"), entry("http://live/a.ts", "A", "live")});
    // The history goes onto the small disk with the rest of the preferences.
    const QString kept = disk.filePath(QStringLiteral("preferences.json"));
    // Moves the preferences file onto the small filesystem, so the clear has to write there.
    ASSERT_TRUE(keepPreferencesAt(kept));
    const auto keptBytes = [&] {
        QFile file(kept);
        // An unreadable file yields an empty array.
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    };
    HistoryScreen* screen = openHistory();
    ASSERT_TRUE(waitForRows(screen, 2));
    ASSERT_TRUE(disk.fill());
    // Taken after the disk is filled, so any change seen later comes from the failed clear.
    const QByteArray before = keptBytes();

    screen->clearButton()->setFocus();
    press(Qt::Key_Return);
    ASSERT_TRUE(waitUntil([&] { return dialog() != nullptr; }));
    dialog()->deleteButton()->setFocus();
    ASSERT_TRUE(focusIs(dialog()->deleteButton()));
    press(Qt::Key_Return);
    const QString notice =
        QStringLiteral("Your watch history could not be cleared. It stays as it was.");
    ASSERT_TRUE(waitForSnack(notice)) << snackTexts().join(" / ").toStdString();
    EXPECT_EQ(snackTexts().count(notice), 1);
    EXPECT_EQ(screen->shownItems().size(), 2);
    EXPECT_EQ(keptBytes(), before);
    // Closes the window and reopens the preferences at prefsPath() before the small filesystem is
    // released at the end of the test.
    closeWindow();
    kit::storage::Preferences::openInstance(prefsPath());
}
