/*
 * Drives the desktop playback controls over a real player: play-pause, seek, volume, mute and full
 * screen, plus the top bar and the timer that hides them all. The fixture places the controls over
 * the video view with a fixed-height label as top bar. Tests press buttons by emitting activated,
 * send mouse and key events, and step the hide timer with a manual clock instead of waiting. Full
 * screen goes through a fake handler on the window-manager channel, and timeText is checked on its
 * own.
 */
#include "kit/playback/desktop_controls.h"
#include "tests/support/fake_method_handler.h"
#include "runtime/include/tavrin_channels.h"
#include "tests/kit/playback/playback_fixture.h"
#include "tests/support/manual_clock.h"

#include <QLabel>
#include <QTest>

namespace {

using kit::playback::DesktopControls;
using kit::playback::AddressSource;
using kit::testing::waitUntil;
using tavrin::runtime::MethodReply;
using tavrin::runtime::testing::FakeMethodHandler;
using namespace tavrin::testing;

class DesktopControlsTest : public PlaybackFixture {
protected:
    void SetUp() override {
        PlaybackFixture::SetUp();
        window->resize(640, 360);
        view->setGeometry(0, 0, 640, 360);
        // The controls get the window as Qt parent, so the window deletes them and the raw pointer
        // is never freed here.
        controls = new DesktopControls(player, view.get(), window.get());
        top = new QLabel(QStringLiteral("Title"));
        top->setFixedHeight(40);
        controls->setTopBar(top);
        controls->show();
    }

    // sendEvent delivers the move to the controls at once, without an event-loop turn, so the next
    // check already sees its effect.
    void moveMouse(QPoint at) {
        QMouseEvent move(QEvent::MouseMove, at, controls->mapToGlobal(at), Qt::NoButton,
                         Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(controls, &move);
    }

    // The hide timer goes by it.
    kit::testing::ManualClock clock;
    DesktopControls* controls = nullptr;
    QLabel* top = nullptr;
};

}  // namespace

TEST_F(DesktopControlsTest, FollowThePlayerAndSeekWhereTheSliderIsLetGo) {
    player->open(fileAddress(channelClip(channelLook(2))), AddressSource::Local);
    ASSERT_TRUE(waitUntil([&] { return player->duration() > 0; }));
    // A clip of about three seconds shows as 0:03 once its duration is known; while it plays, the
    // button shows Pause.
    EXPECT_EQ(controls->durationText(), "0:03");
    EXPECT_EQ(controls->playPauseButton()->icon(), kit::ui::Icon::Pause);
    emit controls->playPauseButton()->activated();
    ASSERT_TRUE(waitUntil([&] { return !player->isPlaying(); }));
    EXPECT_EQ(controls->playPauseButton()->icon(), kit::ui::Icon::PlayArrow);

    kit::playback::ControlSlider* seek = controls->seekSlider();
    // Pressing at the slider's x for 2.5 s already shows 0:02 before any seek. So the text follows
    // the pressed slider, seconds are cut rather than rounded, and the player is only asked to
    // seek on release.
    const QPoint at(int(seek->xOf(2.5)), seek->height() / 2);
    QTest::mousePress(seek, Qt::LeftButton, {}, at);
    EXPECT_EQ(controls->positionText(), "0:02") << "while dragging";
    QTest::mouseRelease(seek, Qt::LeftButton, {}, at);
    ASSERT_TRUE(waitUntil([&] { return player->position() >= 1900; }));
    EXPECT_EQ(controls->positionText(), "0:02");
}

TEST_F(DesktopControlsTest, HideWithoutMovementAndComeBackOnMovementOrAKey) {
    ASSERT_TRUE(controls->areShown());
    ASSERT_TRUE(controls->hideTimer().isActive());
    EXPECT_EQ(controls->hideTimer().interval(), 3000) << "they hide 3 s after the last movement";
    // 2999 ms leave the controls shown, and one more ms hides them, top bar and buttons included.
    clock.advanceBy(2999);
    EXPECT_TRUE(controls->areShown());
    clock.advanceBy(1);
    ASSERT_FALSE(controls->areShown());
    EXPECT_FALSE(top->isVisible());
    EXPECT_FALSE(controls->playPauseButton()->isVisible());
    moveMouse(QPoint(300, 100));
    EXPECT_TRUE(controls->areShown());
    EXPECT_TRUE(top->isVisible());
    EXPECT_TRUE(controls->hideTimer().isActive());

    // The second move restarts the full 3000 ms, so 2000 + 2999 ms after the first move the
    // controls still show.
    clock.advanceBy(2000);
    moveMouse(QPoint(310, 100));
    clock.advanceBy(2999);
    EXPECT_TRUE(controls->areShown()) << "the last movement counts";
    clock.advanceBy(1);
    ASSERT_FALSE(controls->areShown());
    // The key goes to whichever widget has focus, or to the controls when none has it.
    QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : controls,
                    Qt::Key_Space);
    EXPECT_TRUE(controls->areShown());
    EXPECT_FALSE(top->isHidden());
}

TEST_F(DesktopControlsTest, VolumeStepsAndMute) {
    kit::playback::ControlSlider* volume = controls->volumeSlider();
    volume->setFocus();
    // Each arrow key moves the volume by 5 from its start at 100: Left gives 95, and two presses
    // of Right stop at 100.
    QTest::keyClick(volume, Qt::Key_Left);
    EXPECT_EQ(player->volume(), 95);
    QTest::keyClick(volume, Qt::Key_Right);
    QTest::keyClick(volume, Qt::Key_Right);
    EXPECT_EQ(player->volume(), 100) << "stays in range";
    // Mute sets the volume to 0; unmute brings back the 100 held before, and the slider follows.
    emit controls->muteButton()->activated();
    EXPECT_EQ(player->volume(), 0);
    EXPECT_EQ(controls->muteButton()->icon(), kit::ui::Icon::VolumeOff);
    emit controls->muteButton()->activated();
    EXPECT_EQ(player->volume(), 100);
    EXPECT_EQ(volume->value(), 100);
}

TEST_F(DesktopControlsTest, FullScreenHidesTheTopBar) {
    bool fullScreen = false;
    // Stands in for the window manager. setFullScreen records its argument, isFullScreen answers
    // with it, and every call gets a success reply, so the controls' full-screen state can be read
    // back.
    FakeMethodHandler windowManager(
        QString::fromLatin1(tavrin::channels::windowManager::name),
        [&](const QString& method, const QVariant& arguments, MethodReply reply) {
            if (method == "setFullScreen") fullScreen = arguments.toBool();
            if (method == "isFullScreen") return reply.success(fullScreen);
            reply.success();
        });
    emit controls->fullScreenButton()->activated();
    ASSERT_TRUE(waitUntil([&] { return controls->isFullScreen(); }));
    EXPECT_TRUE(fullScreen);
    EXPECT_FALSE(top->isVisible());
    // Entering full screen hides the top bar and swaps the icon; leaving shows the bar again.
    EXPECT_EQ(controls->fullScreenButton()->icon(), kit::ui::Icon::FullscreenExit);
    emit controls->fullScreenButton()->activated();
    ASSERT_TRUE(waitUntil([&] { return !controls->isFullScreen(); }));
    EXPECT_FALSE(fullScreen);
    EXPECT_TRUE(top->isVisible());
}

TEST(DesktopControlsTimes, MinutesAndSecondsOrHours) {
    const std::pair<qint64, const char*> cases[] = {
        {0, "0:00"}, {65'000, "1:05"}, {3'599'000, "59:59"}, {3'723'000, "1:02:03"}};
    // Under an hour the form is m:ss, and from an hour on it is h:mm:ss. For example, 3,723,000 ms
    // is 3723 s, which is 1 h 2 min 3 s and gives 1:02:03.
    for (const auto& [ms, text] : cases) EXPECT_EQ(DesktopControls::timeText(ms), text) << ms;
}
