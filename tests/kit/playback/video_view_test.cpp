/*
 * Exercises the video view on top of the playback fixture's player and window: keep-awake requests
 * sent on the video-surface channel, pausing on minimise or hide, which stream's picture reaches
 * the screen, how each fit and aspect box places the picture, and full-screen calls on the
 * window-manager channel. Channel traffic is observed through FakeMethodHandler callbacks that
 * record what arrives and reply success, and on-screen results are checked by sampling pixel
 * colours. Most checks poll with waitUntil because playback, frames and replies arrive
 * asynchronously.
 */
#include "tests/support/fake_method_handler.h"
#include "runtime/include/tavrin_channels.h"
#include "tests/kit/playback/playback_fixture.h"
#include "tests/support/fake_panel.h"

#include <QApplication>
#include <QVariant>

namespace {

using kit::playback::VideoView;
using kit::playback::AddressSource;
using kit::testing::waitUntil;
using tavrin::runtime::MethodReply;
using tavrin::runtime::testing::FakeMethodHandler;
using namespace tavrin::testing;

// The video-surface module as the view sees it: the keep-awake state it was last told.
struct FakeVideoSurface {
    // Every setKeepScreenOn argument in arrival order; other methods on the channel are answered
    // but not recorded, so the list is exactly the sequence of keep-awake changes.
    QList<bool> requests;
    FakeMethodHandler handler{QString::fromLatin1(tavrin::channels::videoSurface::name),
                              [this](const QString& method, const QVariant& arguments, MethodReply reply) {
                                  if (method == tavrin::channels::videoSurface::setKeepScreenOn) {
                                      requests << arguments.toBool();
                                  }
                                  reply.success();
                              }};
    // True only when at least one request arrived and the latest asked to stay on; before any
    // request the screen counts as not held awake.
    bool awake() const { return !requests.isEmpty() && requests.last(); }
};

class VideoViewTest : public PlaybackFixture {
protected:
    // Built with each test, so its handler is in place for the whole test and its request list
    // starts empty.
    FakeVideoSurface surface;
};

TEST_F(VideoViewTest, KeepsTheScreenAwakeOnlyWhilePlaying) {
    player->open(fileAddress(channelClip(channelLook(1))), AddressSource::Local);
    ASSERT_TRUE(waitUntil([&] { return surface.awake(); }));
    player->pause();
    ASSERT_TRUE(waitUntil([&] { return !surface.awake(); }));
    player->play();
    ASSERT_TRUE(waitUntil([&] { return surface.awake(); }));
    // Destroying the view must release the hold even though the player was still playing.
    view.reset();
    ASSERT_TRUE(waitUntil([&] { return !surface.awake(); }));
    // Exactly four entries: besides the final state, this proves no request was repeated, such as
    // a second true while already playing.
    EXPECT_EQ(surface.requests, (QList<bool>{true, false, true, false}));
}

TEST_F(VideoViewTest, PausesWhenTheWindowIsMinimisedOrHiddenButNotOnFocusLoss) {
    player->open(fileAddress(channelClip(channelLook(2))), AddressSource::Local);
    // Waiting out buffering first makes sure a later pause comes from the window state and not
    // from loading.
    ASSERT_TRUE(waitUntil([&] { return !player->isBuffering(); }));

    QWidget other;
    other.show();
    // Another window becomes active and takes focus from the player's window; playback must carry
    // on through that.
    QApplication::setActiveWindow(&other);
    QCoreApplication::processEvents();
    EXPECT_TRUE(player->isPlaying());

    window->showMinimized();
    ASSERT_TRUE(waitUntil([&] { return !player->isPlaying(); }));
    EXPECT_FALSE(view->keepsScreenAwake());
    // Back on screen it stays paused until asked.
    window->showNormal();
    QCoreApplication::processEvents();
    EXPECT_FALSE(player->isPlaying());

    player->play();
    ASSERT_TRUE(player->isPlaying());
    window->hide();
    // Hiding pauses at once, with no polling, unlike minimising.
    EXPECT_FALSE(player->isPlaying());
}

// A picture wider than the view (blue band at its left edge) shows where
// each fit puts it: letterboxed, stretched, or cropped at the sides.
TEST_F(VideoViewTest, OnlyTheLastOpensPictureShows) {
    FakePanel panel;
    // The route answers 404 but holds the reply back until release, leaving a span in which the
    // stream is opened but unanswered.
    panel.route("/held.ts", FakePanel::status(404).heldBack());
    const QColor black(Qt::black);
    player->open(fileAddress(channelClip(channelLook(1))), AddressSource::Local);
    ASSERT_TRUE(waitForColour(channelLook(1).colour));

    // Black from the open on, while the new stream is not answered, and
    // after it failed.
    player->open(panel.url() + "/held.ts", AddressSource::Network);
    // Checked right after open returns: the previous clip's frame must already be gone.
    EXPECT_TRUE(nearColour(centre(), black, 8)) << centre().name().toStdString();
    // Waits for the request to reach the panel so the next check falls while the answer is still
    // pending.
    ASSERT_TRUE(waitUntil([&] { return !panel.requests("/held.ts").empty(); }));
    EXPECT_TRUE(nearColour(centre(), black, 8)) << centre().name().toStdString();
    panel.release();
    // The 404 surfaces as an error recorded by the fixture; the picture must stay black after it.
    ASSERT_TRUE(waitUntil([&] { return !record->lastError.isEmpty(); }));
    EXPECT_TRUE(nearColour(centre(), black, 8)) << centre().name().toStdString();

    // The next stream that plays shows.
    player->open(fileAddress(channelClip(channelLook(2))), AddressSource::Local);
    // Still black right after the open, before the new clip has drawn anything.
    EXPECT_TRUE(nearColour(centre(), black, 8)) << centre().name().toStdString();
    ASSERT_TRUE(waitForColour(channelLook(2).colour));

    // Straight from one playing stream to the next: no frame of the old one
    // shows after the open.
    QList<QColor> drawn;
    // Records the centre colour on every rendered frame from the switch until the new colour
    // shows.
    const auto watch = QObject::connect(view.get(), &VideoView::frameRendered, [&] { drawn << centre(); });
    player->open(fileAddress(channelClip(channelLook(3))), AddressSource::Local);
    const bool shows = waitForColour(channelLook(3).colour);
    // Disconnected before the ASSERT, so an early return cannot leave a connection holding a
    // reference to the local list.
    QObject::disconnect(watch);
    ASSERT_TRUE(shows);
    for (const QColor& colour : drawn) {
        EXPECT_FALSE(nearColour(colour, channelLook(2).colour)) << "an old frame was drawn";
    }
}

TEST_F(VideoViewTest, FitsThePictureAsAsked) {
    window->resize(200, 200);
    view->setGeometry(0, 0, 200, 200);
    // A 320x180 red picture with a 40-pixel blue band at x=0, wider than the square 200x200 view.
    const auto clip = lavfiClip("color=c=red:s=320x180:r=25,drawbox=x=0:y=0:w=40:h=180:color=blue:t=fill");
    const QColor red(255, 0, 0), blue(0, 0, 255), black(0, 0, 0);
    // Worked numbers for 200x200: Contain scales to 200x112.5 and centres it, so the point 4
    // pixels from the top is in the black bar while the left middle is in the 25-pixel band; Fill
    // stretches to 200x200, red at the top and blue at the left; Cover scales to about 356x200 and
    // crops about 78 pixels per side, cutting off the roughly 44-pixel band so the left edge is
    // red.
    const struct {
        VideoView::Fit fit;
        QColor top;   // centre of the top edge
        QColor left;  // middle of the left edge
    } cases[] = {
        {VideoView::Fit::Contain, black, blue},
        {VideoView::Fit::Fill, red, blue},
        {VideoView::Fit::Cover, red, red},
    };
    player->open(fileAddress(clip), AddressSource::Local);
    for (const auto& c : cases) {
        view->setFit(c.fit);
        // Each fit change is polled because the new layout appears only on a later frame.
        EXPECT_TRUE(waitUntil([&] {
            return nearColour(pixelAt(0.5, 0.02), c.top) && nearColour(pixelAt(0.01, 0.5), c.left);
        })) << static_cast<int>(c.fit) << " top " << pixelAt(0.5, 0.02).name().toStdString() << " left "
            << pixelAt(0.01, 0.5).name().toStdString();
    }
}

TEST_F(VideoViewTest, AnAspectBoxIsCentredAndStretched) {
    window->resize(400, 400);
    view->setGeometry(0, 0, 400, 400);
    view->setAspectBox(4.0 / 3.0);
    view->setFit(VideoView::Fit::Fill);
    // Worked numbers: a 4:3 box in 400x400 is 400 wide and 400*3/4 = 300 high, centred with
    // (400-300)/2 = 50 pixels above and below.
    EXPECT_EQ(view->pictureBox(), QRect(0, 50, 400, 300));
    player->open(fileAddress(channelClip(channelLook(3))), AddressSource::Local);
    ASSERT_TRUE(waitForColour(channelLook(3).colour));
    // The box is filled edge to edge; the view around it stays black.
    EXPECT_EQ(view->grabFrame().size(), QSize(400, 300));
    EXPECT_TRUE(nearColour(pixelAt(0.01, 0.02), channelLook(3).colour));
    const QImage whole = view->grab().toImage();
    // y=10 lies in the 50-pixel band above the box, y=200 inside it.
    EXPECT_TRUE(nearColour(whole.pixelColor(200, 10), Qt::black));
    EXPECT_TRUE(nearColour(whole.pixelColor(200, 200), channelLook(3).colour));

    // Clearing the box gives back the whole view.
    view->setAspectBox(std::nullopt);
    EXPECT_EQ(view->pictureBox(), QRect(0, 0, 400, 400));
    // A zero-wide view leaves no room, so the 16:9 box comes out empty.
    view->resize(0, 400);
    view->setAspectBox(16.0 / 9.0);
    EXPECT_TRUE(view->pictureBox().isEmpty());
}

TEST_F(VideoViewTest, FullScreenGoesThroughTheWindowManager) {
    QStringList calls;
    bool fullScreen = false;
    // Records every method name in order; setFullScreen stores the flag and isFullScreen answers
    // with it, standing in as the window manager's state.
    FakeMethodHandler windowManager(QString::fromLatin1(tavrin::channels::windowManager::name),
                                    [&](const QString& method, const QVariant& arguments, MethodReply reply) {
                                        calls << method;
                                        if (method == "setFullScreen") fullScreen = arguments.toBool();
                                        if (method == "isFullScreen") return reply.success(fullScreen);
                                        reply.success();
                                    });
    // runTask drives each returned task to completion before the next step.
    kit::testing::runTask(view->setFullScreen(true));
    EXPECT_TRUE(kit::testing::runTask(view->isFullScreen()));
    kit::testing::runTask(view->setFullScreen(false));
    EXPECT_FALSE(kit::testing::runTask(view->isFullScreen()));
    // Each isFullScreen call reaches the window manager, so the view answers from its reply every
    // time.
    EXPECT_EQ(calls, (QStringList{"setFullScreen", "isFullScreen", "setFullScreen", "isFullScreen"}));
}

}  // namespace
