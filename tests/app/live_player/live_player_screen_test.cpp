/*
 * Drives the live player screen through a router, pushing it over a plain "/home" page and acting
 * by keys, clicks and drags, as a user would. LivePlayerFixture builds the router, view and screen
 * for each open() and tears them down before the shell's own state. Most tests use addresses that
 * refuse at once, so only controls, focus, timers, the overlay, settings, lock, favourites and
 * what gets recorded are at stake. LiveStreams adds a fake panel serving real media, to check
 * frames, failures, switching on one player, and that closing mid-open leaves no player core or
 * thread. The last test syncs M3U playlists, from the network and from a local file, to compare
 * which local addresses are played and which are refused.
 */
#include "app/screens/live_player/live_video_player_screen.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QSignalSpy>
#include <QTest>
#include <QUrl>
#include <tuple>

#include "app/models/catalogue_db.h"
#include "app/providers/favorites_provider.h"
#include "app/providers/playlist_provider.h"
#include "app/providers/sync_data.h"
#include "app/screens/live_player/channels_list_dialog.h"
#include "app/screens/live_player/programme_panel.h"
#include "app/screens/player/player_settings_dialog.h"
#include "tests/app/player/button_styles.h"
#include "tests/support/run_task.h"
#include "kit/playback/core_reaper.h"
#include "kit/playback/player.h"
#include "kit/playback/video_view.h"
#include "kit/routing/router.h"
#include "kit/routing/router_view.h"
#include "kit/storage/preferences.h"
#include "kit/ui/dialog.h"
#include "kit/ui/focus.h"
#include "kit/ui/virtual_list.h"
#include "tests/support/app/shell_fixture.h"
#include "tests/kit/ui/ui_test_support.h"
#include "tests/support/fake_panel.h"
#include "tests/support/log_capture.h"
#include "tests/support/manual_clock.h"
#include "tests/support/test_media.h"

using kit::testing::waitUntil;
using kit::ui::KeyPhase;
using kit::ui::testing::sendKey;
using tavrin::testing::FakePanel;

namespace {

// Channels whose addresses refuse at once: these tests are about the screen.
QList<Channel> channelList(int count) {
    QList<Channel> channels;
    for (int i = 0; i < count; ++i) {
        Channel c;
        // Ids start at 100, so a channel with neither address nor name is recorded as "100".
        c.id = 100 + i;
        c.name = QStringLiteral("Channel %1").arg(i + 1);
        c.url = QStringLiteral("http://127.0.0.1:9/live/user/pass/%1.ts").arg(i + 1);
        c.logo = QStringLiteral("http://127.0.0.1:9/logo%1.png").arg(i + 1);
        channels.append(c);
    }
    return channels;
}

class LivePlayerFixture : public ShellFixture {
protected:
    void TearDown() override {
        // The view, which holds the router and its pages, goes first, then the fixture's router
        // reference, all before ShellFixture::TearDown.
        window.reset();
        router.reset();
        // The popped pages go before the state they read.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        ShellFixture::TearDown();
    }

    // The player pushed over a plain home page, in a shown 1280 x 720 window.
    LiveVideoPlayerScreen* open(QList<Channel> channels, int index) {
        // A new router per open(): the previous view and screen are dropped when window is reset
        // below, so one test can open several screens in turn.
        router = std::make_shared<kit::routing::Router>(
            QList<kit::routing::Route>{{"/home", [](const kit::routing::RouteMatch&) {
                                            auto* page = new QWidget;
                                            page->setObjectName("home");
                                            return page;
                                        }},
                                       {"/live_player", [this](const kit::routing::RouteMatch& m) {
                                            // The push's QVariantMap carries the channel list and
                                            // start index; this helper reads them back for the
                                            // screen's constructor.
                                            const auto a = liveVideoPlayerArguments(m);
                                            return new LiveVideoPlayerScreen(*container, a.channels,
                                                                             a.initialIndex);
                                        }}},
            "/home");
        auto* view = new kit::routing::RouterView;
        view->setRouter(router);
        window.reset(view);
        window->setGeometry(0, 0, 1280, 720);
        window->show();
        window->activateWindow();
        // EXPECT rather than ASSERT, since a fatal assertion cannot return from a function that
        // returns a pointer.
        EXPECT_TRUE(QTest::qWaitForWindowActive(window.get()));
        router->push("/live_player", QVariantMap{{"channels", QVariant::fromValue(channels)},
                                                 {"initialIndex", index}});
        // Null when the top page is not the player, which makes each ASSERT_TRUE(open(...)) fail.
        screen = dynamic_cast<LiveVideoPlayerScreen*>(router->topPage());
        return screen;
    }

    // Focus is named by objectName, which the tests use as the control's label; empty when nothing
    // has the focus.
    static QString focused() {
        QWidget* w = QApplication::focusWidget();
        return w ? w->objectName() : QString();
    }
    bool focusIs(const QString& label) const {
        // Waits up to 5 s, since focus may move after queued events.
        return waitUntil([&] { return focused() == label; }, 5000);
    }
    void press(int key, KeyPhase phase = KeyPhase::Down,
               Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        sendKey(QApplication::focusWidget(), key, phase, modifiers);
    }
    QWidget* stop(const QString& label) const { return kit::ui::findFocusStop(window.get(), label); }
    // The widget a click at this window point lands on, as the pointer would.
    QWidget* under(QPoint at) const {
        // The deepest child under the point, or the window itself when the point hits no child.
        QWidget* w = window->childAt(at);
        return w ? w : window.get();
    }
    void clickAt(QPoint at) {
        QWidget* target = under(at);
        // QTest wants the target's own coordinates, so the window point is mapped into them.
        QTest::mouseClick(target, Qt::LeftButton, {}, target->mapFrom(window.get(), at));
    }
    // On the video beside the middle row.
    void tapVideo() { clickAt(QPoint(300, 360)); }
    template <typename T>
    T* openDialog() const {
        // A dialog closed just before may still wait for deletion among the children; only one
        // that still has a route counts as open.
        for (T* d : window->findChildren<T*>()) {
            if (kit::ui::dialogRouteOf(d)) return d;
        }
        return nullptr;
    }

    // The layer's timers go by it: nothing hides while a slow machine gets
    // to a check.
    kit::testing::ManualClock clock;
    std::shared_ptr<kit::routing::Router> router;
    std::unique_ptr<QWidget> window;
    LiveVideoPlayerScreen* screen = nullptr;
};

}  // namespace

TEST_F(LivePlayerFixture, RoundButtonsCarryTheirOwnStyles) {
    ASSERT_TRUE(open(channelList(3), 1));
    using kit::ui::Icon;
    const QColor white(Qt::white);
    const QColor cyan = QColor::fromRgba(kit::ui::theme::accentCyan);
    // Each entry gives a control's label, its icons (Play/Pause has two, for playing and paused),
    // its size and margin values and its colour; only Play/Pause is accent cyan.
    tavrin::testing::expectButtonStyles(
        screen, {{"LiveBack", {Icon::ArrowBack}, {}, {}, 4, white},
                 {"LiveFav", {Icon::FavoriteBorder}, {}, {}, 4, white},
                 {"LiveLock", {Icon::LockOutline}, {}, {}, 4, white},
                 {"LiveSettings", {Icon::Settings}, {}, {}, 4, white},
                 {"LivePrev", {Icon::SkipPrevious}, {}, 48, 20, white},
                 {"LivePlayPause", {Icon::PauseCircleFilled, Icon::PlayCircleFilled}, {}, 72, 20, cyan},
                 {"LiveNext", {Icon::SkipNext}, {}, 48, 20, white},
                 {"LiveUnlock", {Icon::LockOpen}, {}, 48, 20, white}});
}

TEST_F(LivePlayerFixture, ControlsFollowTheFixedFocusMap) {
    ASSERT_TRUE(open(channelList(3), 1));
    ASSERT_TRUE(focusIs("LivePlayPause"));
    // Up from the middle row goes to Settings before any top-bar button had focus.
    press(Qt::Key_Up);
    EXPECT_EQ(focused(), "LiveSettings");
    struct Step {
        int key;
        const char* then;
    };
    // Each step is a key and the label focused after it; a key with no target keeps the focus, as
    // Right on Settings, Left on Back and Prev, or Down, Left and Right on LiveList show.
    const Step walk[] = {
        {Qt::Key_Right, "LiveSettings"}, {Qt::Key_Up, "LiveSettings"},   {Qt::Key_Left, "LiveLock"},
        {Qt::Key_Left, "LiveFav"},       {Qt::Key_Left, "LiveBack"},     {Qt::Key_Left, "LiveBack"},
        {Qt::Key_Up, "LiveBack"},        {Qt::Key_Right, "LiveFav"},     {Qt::Key_Down, "LivePlayPause"},
        {Qt::Key_Up, "LiveFav"},         {Qt::Key_Right, "LiveLock"},    {Qt::Key_Down, "LivePlayPause"},
        {Qt::Key_Left, "LivePrev"},      {Qt::Key_Left, "LivePrev"},     {Qt::Key_Up, "LiveLock"},
        {Qt::Key_Down, "LivePlayPause"}, {Qt::Key_Right, "LiveNext"},    {Qt::Key_Right, "LiveNext"},
        {Qt::Key_Down, "LiveList"},      {Qt::Key_Left, "LiveList"},     {Qt::Key_Right, "LiveList"},
        {Qt::Key_Down, "LiveList"},      {Qt::Key_Up, "LivePlayPause"},  {Qt::Key_Down, "LiveList"},
    };
    for (const Step& s : walk) {
        press(s.key);
        EXPECT_EQ(focused(), s.then) << "after key " << s.key;
    }
    // Every key-down on a control restarts the hide timer, even one it does not use.
    EXPECT_TRUE(screen->overlayTimer().isActive());
    // 3000 ms is the same hide delay the timing test measures.
    EXPECT_EQ(screen->overlayTimer().interval(), 3000);
}

TEST_F(LivePlayerFixture, NextAndPreviousStopAtTheEndsAndKeepOnePlayer) {
    ASSERT_TRUE(open(channelList(3), 0));
    ASSERT_TRUE(focusIs("LivePlayPause"));
    kit::playback::Player* player = screen->mediaPlayer();
    EXPECT_EQ(screen->shownName(), "Channel 1");
    press(Qt::Key_Left);
    press(Qt::Key_Return);  // Previous at the first channel
    EXPECT_EQ(screen->currentIndex(), 0);
    // Two Rights go from Prev through Play/Pause to Next.
    press(Qt::Key_Right);
    press(Qt::Key_Right);
    press(Qt::Key_Return);
    press(Qt::Key_Return);
    press(Qt::Key_Return);  // the third press finds the last channel
    EXPECT_EQ(screen->currentIndex(), 2);
    EXPECT_EQ(screen->currentChannel()->name, "Channel 3");
    EXPECT_EQ(screen->shownName(), "Channel 3");
    // Switching reuses the same Player object instead of creating one per channel.
    EXPECT_EQ(screen->mediaPlayer(), player);
    // The programme panel follows: these addresses carry the stream id 3.
    EXPECT_EQ(live_player::guideStreamId(*screen->currentChannel()), "3");
}

TEST_F(LivePlayerFixture, TheHiddenLayerWakesOnSelectEnterAndArrowsOnly) {
    ASSERT_TRUE(open(channelList(2), 0));
    ASSERT_TRUE(focusIs("LivePlayPause"));
    // A tap on the video hides the layer and leaves the focus on the screen's root.
    tapVideo();
    ASSERT_FALSE(screen->controlsVisible());
    EXPECT_EQ(focused(), "LivePlayerRoot");
    // Space, keypad Enter and a repeated Up do not wake the hidden layer.
    press(Qt::Key_Space);
    press(Qt::Key_Enter, KeyPhase::Down, Qt::KeypadModifier);
    press(Qt::Key_Up, KeyPhase::Repeat);
    EXPECT_FALSE(screen->controlsVisible());
    // Each of these key-downs wakes it with the focus on Play/Pause; the tap after it hides it
    // again and stops the hide timer.
    for (int key : {Qt::Key_Select, Qt::Key_Return, Qt::Key_Down, Qt::Key_Left}) {
        press(key);
        EXPECT_TRUE(screen->controlsVisible()) << key;
        EXPECT_TRUE(focusIs("LivePlayPause")) << key;
        tapVideo();
        EXPECT_FALSE(screen->controlsVisible());
        EXPECT_FALSE(screen->overlayTimer().isActive());
    }
}

TEST_F(LivePlayerFixture, TheLayerHidesThreeSecondsAfterTheLastKey) {
    ASSERT_TRUE(open(channelList(2), 0));
    ASSERT_TRUE(focusIs("LivePlayPause"));
    EXPECT_TRUE(screen->overlayTimer().isActive());
    // At 2 s the key restarts the 3 s timer, so at 2999 ms after it the layer still shows and at
    // 3000 ms it hides.
    clock.advanceBy(2000);
    press(Qt::Key_Right);
    ASSERT_EQ(focused(), "LiveNext");
    clock.advanceBy(2999);
    EXPECT_TRUE(screen->controlsVisible()) << "the key started the 3 s again";
    clock.advanceBy(1);
    EXPECT_FALSE(screen->controlsVisible());
    EXPECT_TRUE(focusIs("LivePlayerRoot"));
}

TEST_F(LivePlayerFixture, TheOverlayPicksAChannelByItsRow) {
    QList<Channel> channels = channelList(300);
    // Row 250 equals row 5; the screen must switch to the row chosen, 250, not the first equal
    // channel.
    channels[250] = channels[5];  // an equal twin further down
    ASSERT_TRUE(open(channels, 150));
    ASSERT_TRUE(focusIs("LivePlayPause"));
    // Down from Play/Pause reaches LiveList, and Return opens the overlay.
    press(Qt::Key_Down);
    press(Qt::Key_Return);
    ChannelsListDialog* overlay = nullptr;
    ASSERT_TRUE(waitUntil([&] { return (overlay = openDialog<ChannelsListDialog>()); }));
    EXPECT_FALSE(screen->overlayTimer().isActive()) << "stopped while the overlay is open";
    // Both the list's current row and the focused row widget must reach 150, the playing channel,
    // before the Downs are counted.
    ASSERT_TRUE(waitUntil([&] { return overlay->list()->currentIndex() == 150 &&
                                       overlay->list()->indexOf(QApplication::focusWidget()) == 150; }));
    // 100 Downs from 150 reach row 250.
    for (int i = 0; i < 100; ++i) press(Qt::Key_Down);
    ASSERT_EQ(overlay->list()->currentIndex(), 250);
    press(Qt::Key_Return);
    ASSERT_TRUE(waitUntil([&] { return screen->currentIndex() == 250; }));
    // After a pick the focus returns to LiveList and the hide timer runs again.
    EXPECT_TRUE(focusIs("LiveList"));
    EXPECT_TRUE(screen->overlayTimer().isActive());

    // Dismissed: nothing changes, the timer runs again.
    press(Qt::Key_Return);
    ASSERT_TRUE(waitUntil([&] { return (overlay = openDialog<ChannelsListDialog>()); }));
    press(Qt::Key_Escape);
    ASSERT_TRUE(waitUntil([&] { return screen->overlayTimer().isActive(); }));
    EXPECT_EQ(screen->currentIndex(), 250);
}

TEST_F(LivePlayerFixture, SettingsChangeVolumeAndFormatAndHandTheFocusBack) {
    ASSERT_TRUE(open(channelList(2), 0));
    ASSERT_TRUE(focusIs("LivePlayPause"));
    press(Qt::Key_Up);
    ASSERT_EQ(focused(), "LiveSettings");
    press(Qt::Key_Return);
    ASSERT_TRUE(focusIs("LiveSettingsBrightness"));
    // The hide timer is stopped while the settings dialog is open.
    EXPECT_FALSE(screen->overlayTimer().isActive());
    // Down from Brightness reaches the volume row; two Lefts bring the volume to 90, on the screen
    // and in the player alike.
    press(Qt::Key_Down);
    press(Qt::Key_Left);
    press(Qt::Key_Left);
    EXPECT_DOUBLE_EQ(screen->volume(), 90);
    EXPECT_DOUBLE_EQ(screen->mediaPlayer()->volume(), 90);
    press(Qt::Key_Down);
    EXPECT_EQ(focused(), "LiveAspect_Auto");
    // From Auto, Right then Return selects 16:9, which is stored under video_aspect_ratio and
    // applied as a 16:9 box filled by the video.
    press(Qt::Key_Right);
    press(Qt::Key_Return);
    EXPECT_EQ(screen->aspectRatio(), "16:9");
    EXPECT_EQ(kit::storage::Preferences::instance().getString("video_aspect_ratio"), "16:9");
    EXPECT_EQ(screen->videoView()->aspectBox(), 16.0 / 9.0);
    EXPECT_EQ(screen->videoView()->fit(), kit::playback::VideoView::Fit::Fill);
    // Escape hands the focus back to Settings with the layer shown and its timer running.
    press(Qt::Key_Escape);
    EXPECT_TRUE(focusIs("LiveSettings"));
    EXPECT_TRUE(screen->controlsVisible());
    EXPECT_TRUE(screen->overlayTimer().isActive());
}

TEST_F(LivePlayerFixture, TheStoredFormatAppliesAtStart) {
    // Stored before open(), so the screen reads it as it starts; "Fill / Zoom" maps to Fit::Cover
    // with no aspect box.
    kit::storage::Preferences::instance().setString("video_aspect_ratio", "Fill / Zoom");
    ASSERT_TRUE(open(channelList(1), 0));
    EXPECT_EQ(screen->aspectRatio(), "Fill / Zoom");
    EXPECT_EQ(screen->videoView()->fit(), kit::playback::VideoView::Fit::Cover);
    EXPECT_FALSE(screen->videoView()->aspectBox().has_value());
}

TEST_F(LivePlayerFixture, LockSwallowsKeysAndTapsUntilUnlock) {
    ASSERT_TRUE(open(channelList(2), 0));
    ASSERT_TRUE(focusIs("LivePlayPause"));
    // Up, then Left, goes from Play/Pause to Settings and then to Lock.
    press(Qt::Key_Up);
    press(Qt::Key_Left);
    ASSERT_EQ(focused(), "LiveLock");
    press(Qt::Key_Return);
    EXPECT_TRUE(screen->isLocked());
    // Locking hides the controls, and the unlock button stays hidden until a tap or key.
    EXPECT_FALSE(screen->controlsVisible());
    EXPECT_FALSE(screen->showsUnlockButton());
    // A tap shows the unlock button without moving the focus.
    clickAt(QPoint(300, 360));
    EXPECT_TRUE(screen->showsUnlockButton());
    EXPECT_TRUE(screen->unlockHintTimer().isActive());
    // Repeats and releases do nothing; a key-down shows it, focused.
    press(Qt::Key_Down, KeyPhase::Repeat);
    press(Qt::Key_Down, KeyPhase::Up);
    EXPECT_TRUE(screen->isLocked());
    press(Qt::Key_Right);
    ASSERT_TRUE(focusIs("LiveUnlock"));
    press(Qt::Key_Left);  // no arrow map: shown again, focus kept
    EXPECT_EQ(focused(), "LiveUnlock");
    EXPECT_TRUE(screen->isLocked());
    // Unlocking brings back the controls, with focus on Play/Pause and the hide timer running.
    press(Qt::Key_Return);
    EXPECT_FALSE(screen->isLocked());
    EXPECT_TRUE(screen->controlsVisible());
    EXPECT_TRUE(focusIs("LivePlayPause"));
    EXPECT_TRUE(screen->overlayTimer().isActive());
}

TEST_F(LivePlayerFixture, DragsChangeVolumeOnTheRightAndNothingWhileLocked) {
    ASSERT_TRUE(open(channelList(1), 0));
    ASSERT_TRUE(focusIs("LivePlayPause"));
    // Press, two moves and release all go to the widget under the start point, with dy in window
    // pixels.
    const auto drag = [&](QPoint from, int dy) {
        QWidget* target = under(from);
        const QPoint at = target->mapFrom(window.get(), from);
        QTest::mousePress(target, Qt::LeftButton, {}, at);
        QTest::mouseMove(target, at + QPoint(0, dy / 2));
        QTest::mouseMove(target, at + QPoint(0, dy));
        QTest::mouseRelease(target, Qt::LeftButton, {}, at + QPoint(0, dy));
    };
    const double before = screen->volume();
    // x = 900 is on the right side; a 72 px drag down, a tenth of the 720 px window, lowers the
    // volume by 10.
    drag(QPoint(900, 200), 72);  // a tenth of 720
    EXPECT_NEAR(screen->volume(), before - 10, 1e-6);
    EXPECT_NEAR(screen->mediaPlayer()->volume(), before - 10, 1e-6);
    EXPECT_TRUE(screen->controlsVisible()) << "a drag is no tap";
    // The focus is put on Lock directly, and Return locks; the same drag then changes nothing.
    stop("LiveLock")->setFocus();
    press(Qt::Key_Return);
    drag(QPoint(900, 200), 72);
    EXPECT_NEAR(screen->volume(), before - 10, 1e-6);
}

TEST_F(LivePlayerFixture, RecordsTheFirstChannelOnceInRecentsAndHistory) {
    // With an active playlist, both keys end in its playlist id.
    const Account account = saveXtreamAccount("Panel");
    kit::testing::runTask(
        container->read(activePlaylistIdProvider.notifier())->setActive(account.playlistId()));
    QList<Channel> channels = channelList(3);
    ASSERT_TRUE(open(channels, 1));
    const QString recentsKey = "recents_live_" + account.playlistId();
    const QString historyKey = "user_watch_history_" + account.playlistId();
    auto& prefs = kit::storage::Preferences::instance();
    // Recording happens after open() returns, so the test waits for both keys.
    ASSERT_TRUE(waitUntil([&] { return prefs.getStringList(recentsKey).has_value() &&
                                       prefs.getString(historyKey).has_value(); }));
    // Only the channel opened with, index 1, is in recents.
    EXPECT_EQ(prefs.getStringList(recentsKey), QStringList{channels[1].url});
    ASSERT_TRUE(focusIs("LivePlayPause"));
    press(Qt::Key_Right);
    press(Qt::Key_Return);  // switching records nothing
    ASSERT_EQ(screen->currentIndex(), 2);
    // Lets queued work run, so a write from the switch would show up before the checks.
    QCoreApplication::processEvents();
    EXPECT_EQ(prefs.getStringList(recentsKey), QStringList{channels[1].url});
    // The history is a JSON array; its single entry describes channel 2 by address, name, "live"
    // type and logo.
    const QJsonArray history = QJsonDocument::fromJson(prefs.getString(historyKey)->toUtf8()).array();
    ASSERT_EQ(history.size(), 1);
    EXPECT_EQ(history[0]["id"].toString(), channels[1].url);
    EXPECT_EQ(history[0]["name"].toString(), "Channel 2");
    EXPECT_EQ(history[0]["streamType"].toString(), "live");
    EXPECT_EQ(history[0]["coverUrl"].toString(), *channels[1].logo);
}

TEST_F(LivePlayerFixture, AChannelWithoutAddressOrNameIsRecordedByItsId) {
    QList<Channel> channels = channelList(1);
    // Without an address or name, the history entry falls back to the channel id, 100, and the
    // name "Unknown".
    channels[0].url.clear();
    channels[0].name.reset();
    ASSERT_TRUE(open(channels, 0));
    EXPECT_EQ(screen->shownName(), "Unknown");
    auto& prefs = kit::storage::Preferences::instance();
    // No active playlist: the history under its bare key.
    ASSERT_TRUE(waitUntil([&] { return prefs.getString("user_watch_history").has_value(); }));
    const QJsonArray history =
        QJsonDocument::fromJson(prefs.getString("user_watch_history")->toUtf8()).array();
    ASSERT_EQ(history.size(), 1);
    EXPECT_EQ(history[0]["id"].toString(), "100");
    EXPECT_EQ(history[0]["name"].toString(), "Unknown");
    // The recents key ending in "default" stays unset.
    EXPECT_FALSE(prefs.getStringList("recents_live_default").has_value());
}

TEST_F(LivePlayerFixture, AnEmptyListShowsBackAndOpensNothingAndAnIndexIsClamped) {
    ASSERT_TRUE(open({}, 0));
    // An empty list creates no player and no current channel, and shows only the Back control,
    // which has the focus.
    EXPECT_FALSE(screen->mediaPlayer());
    EXPECT_FALSE(screen->currentChannel().has_value());
    ASSERT_TRUE(focusIs("LiveBack"));
    for (const char* label : {"LivePlayPause", "LiveFav", "LiveLock", "LiveSettings", "LiveList"})
        EXPECT_FALSE(stop(label)->isVisible()) << label;
    press(Qt::Key_Return);
    ASSERT_TRUE(waitUntil([&] { return router->topPage()->objectName() == "home"; }));

    // Indexes are clamped into range: 7 of 3 channels gives 2, and -4 gives 0.
    ASSERT_TRUE(open(channelList(3), 7));
    EXPECT_EQ(screen->currentIndex(), 2);
    ASSERT_TRUE(open(channelList(3), -4));
    EXPECT_EQ(screen->currentIndex(), 0);
}

TEST_F(LivePlayerFixture, FavouriteTogglesTheAddressAndBackLeaves) {
    ASSERT_TRUE(open(channelList(2), 0));
    ASSERT_TRUE(focusIs("LivePlayPause"));
    // Up, Left, Left goes from Play/Pause to Settings, then Lock, then Fav.
    press(Qt::Key_Up);
    press(Qt::Key_Left);
    press(Qt::Key_Left);
    ASSERT_EQ(focused(), "LiveFav");
    press(Qt::Key_Return);
    ASSERT_TRUE(waitUntil([&] { return screen->isFavoriteShown(); }));
    press(Qt::Key_Return);
    ASSERT_TRUE(waitUntil([&] { return !screen->isFavoriteShown(); }));
    // The platform's back request does not leave; the Back control does.
    router->back();
    EXPECT_EQ(router->topPage(), screen);
    press(Qt::Key_Left);
    press(Qt::Key_Return);
    ASSERT_TRUE(waitUntil([&] { return router->topPage()->objectName() == "home"; }));
}

// The heart acts on the playing channel: neither the first of the list nor
// the one the screen opened with.
TEST_F(LivePlayerFixture, TheHeartAfterASwitchStoresThePlayingChannel) {
    const QList<Channel> channels = channelList(3);
    ASSERT_TRUE(open(channels, 1));
    ASSERT_TRUE(focusIs("LivePlayPause"));
    // Right then Return switches from index 1 to 2 before the heart is pressed.
    press(Qt::Key_Right);
    press(Qt::Key_Return);
    ASSERT_EQ(screen->currentIndex(), 2);
    press(Qt::Key_Up);
    press(Qt::Key_Left);
    press(Qt::Key_Left);
    ASSERT_EQ(focused(), "LiveFav");
    EXPECT_FALSE(screen->isFavoriteShown());
    press(Qt::Key_Return);
    ASSERT_TRUE(waitUntil([&] { return !container->read(favoritesProvider).isEmpty(); }));
    kit::testing::handlePostedEvents();  // the screen's rebuild for the change
    auto favourites = container->read(favoritesProvider.notifier());
    // The stored favourites and the provider both hold only the playing channel's address.
    EXPECT_EQ(kit::testing::runTask(favourites->repository().getFavorites()),
              QStringList{channels[2].url});
    EXPECT_EQ(container->read(favoritesProvider), QStringList{channels[2].url});
    EXPECT_TRUE(screen->isFavoriteShown());
}

namespace {

// The screen over live streams of a fake panel, with real media.
class LiveStreams : public LivePlayerFixture {
protected:
    // The panel serves these credentials; a later test checks that the password never appears in
    // the log.
    static inline const std::string kUser = "viewer";
    static inline const std::string kPassword = "Str3am-Pa55";

    void SetUp() override {
        LivePlayerFixture::SetUp();
        // Serves three live channels, ids 1 to 3, each with its own colour from channelLook.
        panel.serveLiveChannels(kUser, kPassword, 3);
    }

    static Channel channelAt(const QString& url, const QString& name) {
        Channel c;
        c.name = name;
        c.url = url;
        return c;
    }
    QString live(int streamId, const std::string& extension = "ts") const {
        return panel.liveUrl(kUser, kPassword, streamId, extension);
    }

    // The centre of the last drawn frame is near the colour.
    bool shows(const QColor& colour, int timeoutMs = 20000) const {
        // A null frame counts as not yet drawn; the wait lasts up to 20 s by default.
        return waitUntil(
            [&] {
                const QImage frame = screen->videoView()->grabFrame();
                return !frame.isNull() &&
                       tavrin::testing::nearColour(frame.pixelColor(frame.rect().center()), colour);
            },
            timeoutMs);
    }
    // Neither playing nor opening, with the play icon and no spinner.
    bool failed() const {
        return waitUntil([&] { return !screen->isBuffering() && !screen->isPlaying(); }, 20000);
    }

    // Waiting for a stream may outlast the control layer: Select brings it
    // back with the focus on Play/Pause.
    bool onPlayPause() {
        // Return is among the keys that wake the hidden layer, with the focus on Play/Pause.
        if (!screen->controlsVisible()) press(Qt::Key_Return);
        return focusIs("LivePlayPause");
    }

    // The process's threads by name, without Qt's pooled workers, which
    // come and go with the load.
    static QStringList threads() {
        QStringList names;
        // Linux only: each entry under /proc/self/task is a thread, and comm holds its name; a
        // thread that ends between listing and reading is skipped.
        for (const QString& id : QDir("/proc/self/task").entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
            QFile comm("/proc/self/task/" + id + "/comm");
            if (!comm.open(QIODevice::ReadOnly)) continue;
            const QString name = QString::fromUtf8(comm.readAll()).trimmed();
            if (name != "Thread (pooled)") names.append(name);
        }
        // Sorted, so the two lists in the failure message line up.
        names.sort();
        return names;
    }

    tavrin::testing::FakePanel panel;
};

}  // namespace

TEST_F(LiveStreams, PlaysTheChannelAndSwitchesOnTheSamePlayer) {
    // The second channel is HLS (m3u8); both must show their colour.
    const QList<Channel> channels{channelAt(live(1), "One"), channelAt(live(2, "m3u8"), "Two")};
    ASSERT_TRUE(open(channels, 0));
    ASSERT_TRUE(shows(tavrin::testing::channelLook(1).colour));
    EXPECT_TRUE(waitUntil([&] { return !screen->isBuffering() && screen->isPlaying(); }));
    ASSERT_TRUE(onPlayPause());
    press(Qt::Key_Right);
    press(Qt::Key_Return);
    ASSERT_TRUE(shows(tavrin::testing::channelLook(2).colour));
    // After a switch exactly one player core is alive.
    EXPECT_EQ(kit::playback::livePlayerCores(), 1);
}

// Each broken stream leaves the screen answering keys, and Next still plays.
TEST_F(LiveStreams, BrokenStreamsShowTheFailureAndKeepTheControls) {
    enum class Breaks { NotFound, NeverAnswers, CutMidStream };
    for (const Breaks kind : {Breaks::NotFound, Breaks::NeverAnswers, Breaks::CutMidStream}) {
        SCOPED_TRACE(int(kind));
        tavrin::testing::LogCapture log;
        // Picks the broken address for this round; the second channel, stream 3, must still play
        // after it.
        const QString broken =
            kind == Breaks::NotFound      ? live(FakePanel::kMissingStreamId)
            : kind == Breaks::NeverAnswers ? panel.neverAnsweringUrl(kUser, kPassword)
                                           : live(FakePanel::kCutStreamId);
        ASSERT_TRUE(open({channelAt(broken, "Broken"), channelAt(live(3), "Three")}, 0));
        // Set up before the switch, so frames drawn before the cut are counted.
        QSignalSpy frames(screen->videoView(), &kit::playback::VideoView::frameRendered);
        switch (kind) {
            case Breaks::NotFound:
                ASSERT_TRUE(failed());
                break;
            case Breaks::NeverAnswers:
                // Still opening, the spinner on, for as long as the server keeps silent.
                ASSERT_TRUE(waitUntil([&] { return panel.silentConnections() > 0; }));
                EXPECT_TRUE(screen->isBuffering());
                break;
            case Breaks::CutMidStream:
                ASSERT_TRUE(waitUntil([&] { return frames.count() > 0; })) << "it played a while";
                ASSERT_TRUE(failed());
                break;
        }
        // Whatever the failure, the controls answer: Next is reached and plays stream 3.
        ASSERT_TRUE(onPlayPause());
        press(Qt::Key_Right);
        EXPECT_EQ(focused(), "LiveNext");
        press(Qt::Key_Return);
        ASSERT_TRUE(shows(tavrin::testing::channelLook(3).colour));
        // The password inside the stream address must not appear in the captured log.
        EXPECT_FALSE(log.contains(QString::fromStdString(kPassword)));
        // Leaves the screen before the next kind, so each round starts with a fresh screen.
        router->pop();
    }
}

TEST_F(LiveStreams, ClosingWhileOpeningLeavesNoCoreOrThreadBehind) {
    const QList<Channel> channels{channelAt(live(1), "One")};
    // A first round starts what lives for the process (the reaper, pools).
    ASSERT_TRUE(open(channels, 0));
    // The first round's screen is deleted at once, so its core can go before the baseline is
    // taken.
    router->pop();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ASSERT_TRUE(waitUntil([] { return kit::playback::livePlayerCores() == 0; }));
    // The thread baseline is taken after that first round, so threads started then are counted in
    // it.
    const QStringList before = threads();
    // The request path for stream 1, used to tell whether the player has asked yet.
    const std::string path = "/live/" + kUser + "/" + kPassword + "/1.ts";
    for (int i = 0; i < 20; ++i) {
        const std::size_t asked = panel.requests(path).size();
        ASSERT_TRUE(open(channels, 0));
        // Half the rounds close before mpv asks, half once the request is out.
        if (i % 2) {
            ASSERT_TRUE(waitUntil([&] { return panel.requests(path).size() > asked; }));
        }
        router->pop();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    // Twenty opens closed early must leave no live core and no more threads than the baseline.
    EXPECT_TRUE(waitUntil([] { return kit::playback::livePlayerCores() == 0; }))
        << kit::playback::livePlayerCores();
    EXPECT_TRUE(waitUntil([&] { return threads().size() <= before.size(); }))
        << threads().join(", ").toStdString() << "\nbefore: " << before.join(", ").toStdString();
}

namespace {

Account m3uPlaylist(PlaylistKind kind, const QString& where) {
    Account account;
    account.name = QStringLiteral("List");
    account.loginType = kind;
    // A local-file playlist takes a path; other kinds take a URL.
    if (kind == PlaylistKind::LocalFile) {
        account.filePath = where;
    } else {
        account.m3uUrl = where;
    }
    return account;
}

}  // namespace

// A list fetched over the network naming the user's files opens none of
// them, as it opens no pseudo-protocol; the same list kept in a playlist
// file on this machine plays them.
TEST_F(LiveStreams, LocalFilesPlayOnlyFromAPlaylistFileOnThisMachine) {
    const tavrin::testing::ChannelLook& look = tavrin::testing::channelLook(4);
    const QString path = QString::fromStdString(tavrin::testing::channelClip(look).string());
    // Two entries point to the same clip: one as a file URL, one as a bare path.
    const QString list = "#EXTM3U\n#EXTINF:-1,File address\n" + QUrl::fromLocalFile(path).toString() +
                         "\n#EXTINF:-1,Bare path\n" + path + "\n";
    // The same text is served over HTTP and written to a local file below, so only where the list
    // comes from differs.
    panel.route("/list.m3u", FakePanel::text(list.toStdString(), "audio/x-mpegurl"));
    const QString file = dir.filePath("list.m3u");
    {
        QFile out(file);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(list.toUtf8());
    }
    const struct {
        const char* label;
        Account playlist;
        bool plays;
    } cases[] = {
        {"list over HTTP", m3uPlaylist(PlaylistKind::M3uUrl, panel.url() + "/list.m3u"), false},
        {"playlist file", m3uPlaylist(PlaylistKind::LocalFile, file), true},
    };
    // What the screen shows for an address it refuses: a pseudo-protocol.
    const auto shownState = [&] {
        return std::tuple(screen->isBuffering(), screen->isPlaying(),
                          screen->mediaPlayer()->isStarted());
    };
    std::tuple<bool, bool, bool> refusedState;
    {
        tavrin::testing::LogCapture log;
        // A pseudo-protocol address is refused; its shown state is the baseline for the network
        // list's refused entries.
        ASSERT_TRUE(open({channelAt("lavfi://testsrc", "Filter")}, 0));
        ASSERT_TRUE(waitUntil([&] { return log.contains("refused to open"); }));
        refusedState = shownState();
        EXPECT_FALSE(screen->mediaPlayer()->isStarted());
        router->pop();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        const Account account = kit::testing::runTask(isar->saveAccount(c.playlist, true));
        // A listener is kept on syncDataProvider through the sync, so its state can still be
        // checked for an error.
        auto keepAlive = container->listen(syncDataProvider, [](const auto&) {});
        kit::testing::runTask(
            container->read(syncDataProvider.notifier())->syncPlaylist(account.playlistId()));
        ASSERT_FALSE(container->read(syncDataProvider).hasError());
        QList<Channel> channels;
        // Only this playlist's rows count; there must be the two list entries.
        for (const Channel& row : kit::testing::runTask(db->getAll<Channel>())) {
            if (row.playlistId == account.playlistId()) channels.append(row);
        }
        ASSERT_EQ(channels.size(), 2);
        for (int index = 0; index < 2; ++index) {
            SCOPED_TRACE(channels[index].name.value_or(QString()).toStdString());
            tavrin::testing::LogCapture log;
            ASSERT_TRUE(open(channels, index));
            // The local-file playlist plays each entry, while the network list refuses both and
            // shows the same state as the pseudo-protocol.
            if (c.plays) {
                EXPECT_TRUE(shows(look.colour));
                EXPECT_FALSE(log.contains("refused to open"));
            } else {
                EXPECT_TRUE(waitUntil([&] { return log.contains("refused to open"); }));
                EXPECT_EQ(shownState(), refusedState);
            }
            router->pop();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        }
    }
}
