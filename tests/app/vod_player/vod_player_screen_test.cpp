/*
 * Tests the VOD player page inside a router. Pure helpers are checked directly: the stream address
 * chosen from an item and account, and the lenient reading of episode entries. Page tests push a
 * player page over a plain root page in a shown window, then drive it with real key and mouse
 * events on whichever widget has the focus, covering button styles, recents and history records,
 * arrow-key focus moves, next-episode replacement, seek keys with the controls hidden or locked,
 * and clicks on the seek bar. Time-driven checks advance the fixture's ManualClock instead of
 * waiting.
 */
#include <gtest/gtest.h>

#include <QJsonDocument>
#include <QSignalSpy>
#include <QTest>
#include <memory>

#include "app/providers/history_provider.h"
#include "app/providers/recents_provider.h"
#include "app/screens/vod_player/next_episode_button.h"
#include "app/screens/vod_player/seek_bar.h"
#include "app/screens/vod_player/seek_scrubber.h"
#include "app/screens/vod_player/vod_video_player_screen.h"
#include "tests/support/run_task.h"
#include "kit/routing/router.h"
#include "kit/routing/router_view.h"
#include "kit/ui/focus.h"
#include "tests/kit/ui/ui_test_support.h"
#include "tests/support/app/shell_fixture.h"
#include "tests/app/player/button_styles.h"
#include "tests/support/manual_clock.h"

using kit::testing::waitUntil;

namespace {

QJsonArray episodes(const char* json) {
    // Text that is not a JSON array gives an empty array.
    return QJsonDocument::fromJson(json).array();
}

// The second entry has a numeric id and no extension; the first and third are complete.
const char* kSeason = R"([{"id":"e1","title":"One","container_extension":"mkv"},
                          {"id":2,"title":"Two"},
                          {"id":"e3","title":"Three","container_extension":"mp4"}])";

// An item that is a full address with no episode data.
VodVideoPlayerArguments movie(const QString& id = QStringLiteral("https://cdn.test/m.mp4")) {
    return {.id = id,
            .title = QStringLiteral("Night Train"),
            .containerExtension = QStringLiteral("mp4"),
            .streamType = QStringLiteral("movie"),
            .coverUrl = QStringLiteral("http://img.test/p.png"),
            .episodes = std::nullopt,
            .episodeIndex = std::nullopt,
            .seriesId = std::nullopt};
}

VodVideoPlayerArguments episode(int index, const char* season = kSeason,
                                std::optional<QString> seriesId = QStringLiteral("s9")) {
    // Fields come from episodeEntry of the chosen entry, and the whole list and index are kept so
    // the page can find a next episode. seriesId defaults to s9, while nullopt gives a series
    // without an id.
    const QJsonArray list = episodes(season);
    const EpisodeEntry entry = episodeEntry(list.at(index));
    return {.id = entry.id,
            .title = entry.title,
            .containerExtension = entry.containerExtension,
            .streamType = QStringLiteral("series"),
            .coverUrl = QStringLiteral("http://img.test/s.png"),
            .episodes = list,
            .episodeIndex = index,
            .seriesId = seriesId};
}

class VodPlayerScreen : public ShellFixture {
protected:
    void SetUp() override {
        ShellFixture::SetUp();
        // The root page is named Below so tests can tell when the player has popped back to it.
        router = std::make_shared<kit::routing::Router>(
            QList<kit::routing::Route>{
                {"/", [](const kit::routing::RouteMatch&) -> QWidget* {
                     auto* page = new QWidget;
                     page->setObjectName("Below");
                     return page;
                 }},
                {"/dashboard", [](const kit::routing::RouteMatch&) -> QWidget* {
                     auto* page = new QWidget;
                     page->setObjectName("Dashboard");
                     return page;
                 }}},
            "/");
        window = std::make_unique<kit::routing::RouterView>();
        window->setRouter(router);
        window->resize(1280, 720);
        window->show();
    }
    void TearDown() override {
        // The window goes before the router it shows.
        window.reset();
        router.reset();
        // The popped and replaced pages go before the state they read.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        ShellFixture::TearDown();
    }

    VodVideoPlayerScreen* open(VodVideoPlayerArguments item) {
        // The router takes the page, and open waits until the page is visible so focus checks
        // start on a shown page.
        auto* page = new VodVideoPlayerScreen(*container, std::move(item));
        router->pushPage(page);
        EXPECT_TRUE(waitUntil([&] { return page->isVisible(); }));
        return page;
    }
    VodVideoPlayerScreen* top() const {
        return dynamic_cast<VodVideoPlayerScreen*>(router->topPage());
    }
    QWidget* stop(const char* label) const {
        return kit::ui::findFocusStop(router->topPage(), label);
    }
    QWidget* focused() const { return QApplication::focusWidget(); }
    bool focusIs(const char* label) const {
        // Polls for up to 3000 ms, since a focus move may land only after queued events.
        return waitUntil([&] { return focused() && focused()->objectName() == label; }, 3000);
    }
    void press(Qt::Key key) { QTest::keyClick(focused(), key); }
    void down(Qt::Key key) { QTest::keyPress(focused(), key); }
    void up(Qt::Key key) { QTest::keyRelease(focused(), key); }

    // Reads a kind's recents list through the app's provider on the shared container.
    QStringList recents(const char* kind) {
        return container->read(recentsProvider(QString::fromLatin1(kind)));
    }

    // The scrubber and the control layer go by it.
    kit::testing::ManualClock clock;
    std::shared_ptr<kit::routing::Router> router;
    std::unique_ptr<kit::routing::RouterView> window;
};

}  // namespace

TEST(VodStreamSources, FromAnAddressOrAnXtreamAccount) {
    Account xtream;
    xtream.serverUrl = QStringLiteral("http://panel.test:8080");
    xtream.username = QStringLiteral("al ice");
    xtream.password = QStringLiteral("p/w#1");
    Account m3u;
    m3u.loginType = PlaylistKind::M3uUrl;
    m3u.m3uUrl = QStringLiteral("http://lists.test/a.m3u");
    Account panelList = m3u;
    panelList.m3uUrl = QStringLiteral("http://lists.test/get.php?username=u&password=l%2Fp");
    Account local;
    local.loginType = PlaylistKind::LocalFile;
    local.filePath = QStringLiteral("/home/me/films.m3u");
    // Same as the panel account, but its password exists only as unreadablePassword, so no address
    // can be built from it.
    Account unreadable = xtream;
    unreadable.password = QString();
    unreadable.unreadablePassword = QStringLiteral("protected-elsewhere");
    struct Case {
        const char* label;
        QString id;
        QString kind;
        std::optional<Account> account;
        QString address;  // empty: a failure
    };
    // Network addresses keep their text, and a scheme in upper case counts too. A file address or
    // bare path plays only from a local-file playlist. A bare id builds
    // server/kind/user/password/id.mp4 with each part percent-encoded. A stored address with the
    // password placeholder gets the account's encoded password put back.
    const Case cases[] = {
        {"https address", "https://cdn.test/a.mp4", "movie", std::nullopt, "https://cdn.test/a.mp4"},
        // A local file only from a playlist file on this machine.
        {"file address from a local list", "file:///media/a.mkv", "movie", local,
         "file:///media/a.mkv"},
        {"bare path from a local list", "/media/a.mkv", "movie", local, "/media/a.mkv"},
        {"file address from a panel", "file:///media/a.mkv", "movie", xtream, ""},
        {"file address from a list over HTTP", "file:///etc/passwd", "movie", m3u, ""},
        {"bare path from a list over HTTP", "/etc/passwd", "movie", m3u, ""},
        {"file address without a playlist", "file:///media/a.mkv", "movie", std::nullopt, ""},
        {"upper-case scheme", "HTTP://cdn.test/a", "movie", std::nullopt, "HTTP://cdn.test/a"},
        {"movie id", "42", "movie", xtream, "http://panel.test:8080/movie/al%20ice/p%2Fw%231/42.mp4"},
        {"episode id", "7 b/c", "series", xtream,
         "http://panel.test:8080/series/al%20ice/p%2Fw%231/7%20b%2Fc.mp4"},
        // A stored address gets the playlist's password back.
        {"stored address", "http://panel.test:8080/movie/al%20ice/~password~/42.mp4", "movie", xtream,
         "http://panel.test:8080/movie/al%20ice/p%2Fw%231/42.mp4"},
        {"stored m3u entry", "http://lists.test/u/~password~/5.mkv", "movie", panelList,
         "http://lists.test/u/l%2Fp/5.mkv"},
        {"pseudo-protocol", "lavfi://sine", "movie", xtream, ""},
        {"no account", "42", "movie", std::nullopt, ""},
        {"account without Xtream credentials", "42", "movie", m3u, ""},
        {"no id", "", "movie", xtream, ""},
        {"password this computer cannot read", "42", "movie", unreadable, ""},
    };
    for (const Case& c : cases) {
        VodVideoPlayerArguments item = movie(c.id);
        item.streamType = c.kind;
        // playable() must match a non-empty address, and every playable address must also pass the
        // playback layer's own check.
        const VodStreamSource source = vodStreamSource(item, c.account);
        EXPECT_EQ(source.address, c.address) << c.label;
        EXPECT_EQ(source.playable(), !c.address.isEmpty()) << c.label;
        if (source.playable()) {
            EXPECT_TRUE(kit::playback::isPlayableAddress(source.address, source.source)) << c.label;
        }
    }
}

TEST(EpisodeEntries, ReadDefensively) {
    const QJsonArray list = episodes(R"([{"id":"e1","title":"One","container_extension":"mkv"},
        {"id":12}, {"title":"No id"}, {"id":null,"title":null}, "e5", 6, null, ["e7"]])");
    struct Case {
        int index;
        const char* id;
        const char* title;
        const char* extension;
    };
    // A numeric id becomes its text. A missing or null id gives empty, a missing or null title
    // gives Episode, and a missing extension gives mp4. Entries that are not objects (string,
    // number, null, array) give an empty id with those defaults.
    const Case cases[] = {
        {0, "e1", "One", "mkv"},       {1, "12", "Episode", "mp4"}, {2, "", "No id", "mp4"},
        {3, "", "Episode", "mp4"},     {4, "", "Episode", "mp4"},   {5, "", "Episode", "mp4"},
        {6, "", "Episode", "mp4"},     {7, "", "Episode", "mp4"},
    };
    for (const Case& c : cases) {
        const EpisodeEntry e = episodeEntry(list.at(c.index));
        EXPECT_EQ(e.id, c.id) << c.index;
        EXPECT_EQ(e.title, c.title) << c.index;
        EXPECT_EQ(e.containerExtension, c.extension) << c.index;
    }
}

TEST_F(VodPlayerScreen, RoundButtonsCarryTheirOwnStyles) {
    open(movie());
    using kit::ui::Icon;
    const QColor white(Qt::white);
    // Each row gives a button's focus label, its icons, then style values. Only the lock button's
    // colour is white at 0.7 opacity.
    tavrin::testing::expectButtonStyles(
        top(), {{"VodBack", {Icon::ArrowBack}, 28, {}, 4, white},
                {"VodSettings", {Icon::Settings}, 28, {}, 4, white},
                {"VodPlayPause", {Icon::Pause, Icon::PlayArrow}, {}, 64, 16, white},
                {"VodLock", {Icon::LockOutline}, {}, {}, 4, kit::ui::withOpacity(white, 0.7)},
                {"VodUnlock", {Icon::LockOpen}, {}, 48, 20, white}});
}

TEST_F(VodPlayerScreen, AnAddressOpensUnchangedAndIsRecorded) {
    VodVideoPlayerScreen* screen = open(movie());
    // The address opens unchanged with no failure text. The id goes into the movie recents, and
    // one history entry carries the item's fields.
    ASSERT_TRUE(waitUntil([&] { return screen->openedAddress() == "https://cdn.test/m.mp4"; }));
    EXPECT_TRUE(screen->failureText().isEmpty());
    ASSERT_TRUE(waitUntil([&] { return recents("movie") == QStringList{"https://cdn.test/m.mp4"}; }));
    ASSERT_TRUE(waitUntil([&] { return container->read(historyProvider).size() == 1; }));
    const HistoryItem entry = container->read(historyProvider).first();
    EXPECT_EQ(entry.id, "https://cdn.test/m.mp4");
    EXPECT_EQ(entry.name, "Night Train");
    EXPECT_EQ(entry.streamType, "movie");
    EXPECT_EQ(entry.coverUrl, "http://img.test/p.png");
    EXPECT_EQ(entry.containerExtension, "mp4");
}

TEST_F(VodPlayerScreen, ABareIdPlaysFromTheActiveXtreamAccount) {
    // The saved Xtream account becomes the source of the server, user and password that turn the
    // bare id 42 into an address.
    saveXtreamAccount("Panel");
    VodVideoPlayerScreen* screen = open(movie("42"));
    ASSERT_TRUE(waitUntil([&] { return !screen->openedAddress().isEmpty(); }));
    EXPECT_EQ(screen->openedAddress(), "http://127.0.0.1:9/movie/user/secret/42.mp4");
}

TEST_F(VodPlayerScreen, WithoutAnXtreamAccountNothingOpensAndTheFailureShows) {
    // With a bare id and no Xtream account nothing opens and the failure shows. The recents entry
    // is still written, and the controls still reach Back, whose Return pops back to the root
    // page.
    VodVideoPlayerScreen* screen = open(movie("42"));
    ASSERT_TRUE(waitUntil([&] { return !screen->failureText().isEmpty(); }));
    EXPECT_TRUE(screen->openedAddress().isEmpty());
    EXPECT_FALSE(screen->isBuffering());
    // The controls still work, and the opening is still recorded.
    ASSERT_TRUE(focusIs("VodPlayPause"));
    ASSERT_TRUE(waitUntil([&] { return recents("movie") == QStringList{"42"}; }));
    press(Qt::Key_Up);
    press(Qt::Key_Left);
    ASSERT_TRUE(focusIs("VodBack"));
    press(Qt::Key_Return);
    ASSERT_TRUE(waitUntil([&] { return router->topPage()->objectName() == "Below"; }));
}

TEST_F(VodPlayerScreen, ASeriesWithoutItsIdIsOnlyInTheHistory) {
    // With no series id only the history gets the episode; neither the series nor the movie
    // recents change.
    open(episode(0, kSeason, std::nullopt));
    ASSERT_TRUE(waitUntil([&] { return container->read(historyProvider).size() == 1; }));
    EXPECT_EQ(container->read(historyProvider).first().streamType, "series");
    EXPECT_TRUE(recents("series").isEmpty());
    EXPECT_TRUE(recents("movie").isEmpty());
}

TEST_F(VodPlayerScreen, TheArrowsFollowTheFocusMap) {
    open(movie());
    ASSERT_TRUE(focusIs("VodPlayPause"));
    struct Move {
        Qt::Key key;
        const char* to;
    };
    // The top bar is a row where Left and Right stop at the ends and Up stays put. Down returns to
    // PlayPause, and Up from PlayPause goes back to whichever top-bar button last had the focus.
    // Below PlayPause come the seek bar and then Lock.
    const Move moves[] = {
        {Qt::Key_Up, "VodSettings"},  // the last top-bar button starts at Settings
        {Qt::Key_Right, "VodSettings"}, {Qt::Key_Up, "VodSettings"},
        {Qt::Key_Left, "VodBack"},      {Qt::Key_Left, "VodBack"},
        {Qt::Key_Up, "VodBack"},        {Qt::Key_Down, "VodPlayPause"},
        {Qt::Key_Left, "VodPlayPause"}, {Qt::Key_Right, "VodPlayPause"},
        {Qt::Key_Up, "VodBack"},  // Back had the focus last
        {Qt::Key_Right, "VodSettings"}, {Qt::Key_Down, "VodPlayPause"},
        {Qt::Key_Up, "VodSettings"},    {Qt::Key_Down, "VodPlayPause"},
        {Qt::Key_Down, "VodSeekBar"},   {Qt::Key_Down, "VodLock"},
        {Qt::Key_Right, "VodLock"},  // a movie has no next episode
        {Qt::Key_Left, "VodLock"},      {Qt::Key_Down, "VodLock"},
        {Qt::Key_Up, "VodSeekBar"},     {Qt::Key_Up, "VodPlayPause"},
    };
    for (const Move& m : moves) {
        press(m.key);
        ASSERT_TRUE(focusIs(m.to)) << m.to << " after " << QTest::toString(m.key);
    }
    EXPECT_FALSE(stop("VodNextEpisode")->isVisible());
}

TEST_F(VodPlayerScreen, NextEpisodeReplacesThePageAndBackReturnsBelowTheFirst) {
    // Episode index 1 is the second of three, so a next episode exists.
    open(episode(1));
    ASSERT_TRUE(focusIs("VodPlayPause"));
    EXPECT_TRUE(top()->hasNextEpisode());
    press(Qt::Key_Down);
    press(Qt::Key_Down);
    // Down, Down, Right reaches the next-episode button beside Lock.
    press(Qt::Key_Right);
    ASSERT_TRUE(focusIs("VodNextEpisode"));
    press(Qt::Key_Left);
    ASSERT_TRUE(focusIs("VodLock"));
    press(Qt::Key_Right);
    // Return replaces the page with e3 rather than pushing a new one, so the stack stays the root
    // plus one player page.
    press(Qt::Key_Return);
    ASSERT_TRUE(waitUntil([&] { return top() && top()->item().id == "e3"; }));
    EXPECT_EQ(router->pages().size(), 2);
    const VodVideoPlayerArguments& last = top()->item();
    EXPECT_EQ(last.title, "Three");
    EXPECT_EQ(last.streamType, "series");
    EXPECT_EQ(last.episodeIndex, 2);
    EXPECT_EQ(last.seriesId, "s9");
    EXPECT_EQ(last.coverUrl, "http://img.test/s.png");
    EXPECT_FALSE(top()->hasNextEpisode()) << "the last of the season";
    ASSERT_TRUE(focusIs("VodPlayPause"));
    press(Qt::Key_Down);
    press(Qt::Key_Down);
    press(Qt::Key_Right);
    ASSERT_TRUE(focusIs("VodLock"));
    // Recents holds the series id once after both episodes, while history has an entry for each.
    ASSERT_TRUE(waitUntil([&] { return recents("series") == QStringList{"s9"}; }));
    ASSERT_TRUE(waitUntil([&] { return container->read(historyProvider).size() == 2; }));

    // The platform's back request runs Back.
    press(Qt::Key_Back);
    ASSERT_TRUE(waitUntil([&] { return router->topPage()->objectName() == "Below"; }));
    EXPECT_EQ(router->pages().size(), 1);
}

TEST_F(VodPlayerScreen, ANextEntryWithoutAnIdKeepsThePage) {
    VodVideoPlayerScreen* screen =
        open(episode(0, R"([{"id":"e1"}, "not an episode", {"id":"e3"}])"));
    ASSERT_TRUE(screen->hasNextEpisode());
    ASSERT_TRUE(focusIs("VodPlayPause"));
    auto* next = qobject_cast<vod_player::NextEpisodeButton*>(stop("VodNextEpisode"));
    ASSERT_TRUE(next);
    emit next->activated();
    QCoreApplication::processEvents();
    EXPECT_EQ(top(), screen);
}

TEST_F(VodPlayerScreen, WithTheLayerHiddenSeekKeysScrubAndUpWakesPlayPause) {
    VodVideoPlayerScreen* screen = open(movie());
    ASSERT_TRUE(focusIs("VodPlayPause"));
    screen->scrubber()->reportDuration(600'000);
    screen->scrubber()->reportPosition(300'000);
    // Hidden by a tap on the video.
    QTest::mouseClick(screen->rootNode(), Qt::LeftButton, {}, QPoint(640, 300));
    ASSERT_FALSE(screen->controlsVisible());
    ASSERT_TRUE(focusIs("VodPlayerRoot"));

    // With the controls hidden, one seek key shows them, moves the focus to the seek bar and steps
    // 300 to 290 in the same press.
    down(Qt::Key_Left);
    EXPECT_TRUE(screen->controlsVisible());
    ASSERT_TRUE(focusIs("VodSeekBar"));
    EXPECT_EQ(screen->scrubber()->sliderSeconds(), 290);
    EXPECT_EQ(screen->positionText(), "04:50");
    EXPECT_FALSE(screen->overlayTimer().isActive()) << "held up while scrubbing";
    QSignalSpy seeks(screen->scrubber(), &vod_player::SeekScrubber::seekRequested);
    up(Qt::Key_Left);
    // The overlay timer stays stopped during the scrub and runs again once the seek fires after
    // the grace period.
    clock.advanceBy(vod_player::SeekScrubber::kReleaseGraceMs);
    EXPECT_EQ(seeks.count(), 1);
    EXPECT_TRUE(screen->overlayTimer().isActive()) << "restarted when the scrub ends";

    QTest::mouseClick(screen->rootNode(), Qt::LeftButton, {}, QPoint(640, 300));
    ASSERT_TRUE(focusIs("VodPlayerRoot"));
    // Up with the controls hidden shows them and focuses PlayPause.
    press(Qt::Key_Up);
    EXPECT_TRUE(screen->controlsVisible());
    ASSERT_TRUE(focusIs("VodPlayPause"));
}

TEST_F(VodPlayerScreen, UpWhileHoldingASeekKeyEndsTheScrubWithItsSeek) {
    VodVideoPlayerScreen* screen = open(movie());
    screen->scrubber()->reportDuration(600'000);
    ASSERT_TRUE(focusIs("VodPlayPause"));
    press(Qt::Key_Down);
    ASSERT_TRUE(focusIs("VodSeekBar"));
    QSignalSpy seeks(screen->scrubber(), &vod_player::SeekScrubber::seekRequested);
    down(Qt::Key_Right);
    // Holding Right for 300 ms steps 0 to 10 at the press and to 20 at 300 ms.
    clock.advanceBy(300);
    EXPECT_EQ(screen->scrubber()->sliderSeconds(), 20);
    // Up moves the focus and ends the scrub at once with its seek at 20 s.
    press(Qt::Key_Up);
    ASSERT_TRUE(focusIs("VodPlayPause"));
    ASSERT_EQ(seeks.count(), 1);
    EXPECT_EQ(seeks.first().first().toLongLong(), 20'000);
    QTest::keyRelease(focused(), Qt::Key_Right);
    EXPECT_EQ(seeks.count(), 1) << "the release finds no scrub";
}

TEST_F(VodPlayerScreen, AClickOnTheSeekBarSeeksThere) {
    VodVideoPlayerScreen* screen = open(movie());
    screen->scrubber()->reportDuration(400'000);
    vod_player::SeekBar* bar = screen->seekBar();
    ASSERT_TRUE(waitUntil([&] { return bar->isVisible() && bar->width() > 100; }));
    QSignalSpy seeks(screen->scrubber(), &vod_player::SeekScrubber::seekRequested);
    // xOf and valueAt map between seconds and pixel x. The click lands at 125.7 s rounded to a
    // pixel, and the seek target is valueAt(x) cut to whole seconds.
    const int x = int(bar->xOf(125.7));
    QTest::mouseClick(bar, Qt::LeftButton, {}, QPoint(x, bar->height() / 2));
    ASSERT_EQ(seeks.count(), 1);
    const qint64 target = seeks.first().first().toLongLong();
    EXPECT_EQ(target % 1000, 0) << "whole seconds";
    EXPECT_NEAR(target, qint64(bar->valueAt(x)) * 1000, 1);
    EXPECT_TRUE(screen->controlsVisible());
}

TEST_F(VodPlayerScreen, WhileLockedSeekKeysOnlyShowUnlock) {
    VodVideoPlayerScreen* screen = open(movie());
    screen->scrubber()->reportDuration(600'000);
    screen->scrubber()->reportPosition(300'000);
    ASSERT_TRUE(focusIs("VodPlayPause"));
    press(Qt::Key_Down);
    press(Qt::Key_Down);
    ASSERT_TRUE(focusIs("VodLock"));
    // Return on Lock locks the screen and hides the controls.
    press(Qt::Key_Return);
    ASSERT_TRUE(screen->isLocked());
    EXPECT_FALSE(screen->controlsVisible());

    QSignalSpy seeks(screen->scrubber(), &vod_player::SeekScrubber::seekRequested);
    // The first seek key while locked only shows Unlock and focuses it.
    down(Qt::Key_Left);
    ASSERT_TRUE(focusIs("VodUnlock"));
    up(Qt::Key_Left);
    // A second seek key sent to Unlock neither scrubs, seeks nor unlocks; it leaves the unlock
    // hint timer running.
    kit::ui::testing::sendKey(focused(), Qt::Key_AudioForward, kit::ui::KeyPhase::Down);
    EXPECT_TRUE(screen->isLocked());
    EXPECT_FALSE(screen->controlsVisible());
    EXPECT_FALSE(screen->scrubber()->isKeyScrubbing());
    EXPECT_EQ(screen->scrubber()->sliderSeconds(), 300);
    EXPECT_EQ(seeks.count(), 0);
    EXPECT_TRUE(screen->unlockHintTimer().isActive());

    // Return on Unlock unlocks, shows the controls, focuses PlayPause and starts the overlay
    // timer.
    press(Qt::Key_Return);
    EXPECT_FALSE(screen->isLocked());
    EXPECT_TRUE(screen->controlsVisible());
    ASSERT_TRUE(focusIs("VodPlayPause"));
    EXPECT_TRUE(screen->overlayTimer().isActive());
}
