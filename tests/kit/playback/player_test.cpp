#include "kit/playback/address.h"
#include "kit/playback/aspect_box.h"
#include "kit/playback/core_reaper.h"
#include "tests/kit/playback/playback_fixture.h"
#include "tests/support/fake_panel.h"
#include "tests/support/log_capture.h"

#include <cmath>
#include <limits>

namespace {

using kit::playback::Player;
using kit::playback::VideoView;
using kit::testing::waitUntil;
using namespace tavrin::testing;

TEST(PlayableAddress, OnlyNetworkAndFileSchemesOpen) {
    const struct {
        const char* address;
        bool playable;
    } cases[] = {
        {"http://h/live/u/p/1.ts", true},
        {"HTTPS://h/a.m3u8", true},
        {"rtmp://h/app/key", true},
        {"rtmps://h/app/key", true},
        {"rtsp://h/cam", true},
        {"rtp://239.0.0.1:5004", true},
        {"udp://@239.0.0.1:1234", true},
        {"mms://h/x", true},
        {"mmsh://h/x", true},
        {"file:///tmp/clip.ts", true},
        {"", false},
        {"/tmp/clip.ts", false},
        {"h/live/1.ts", false},
        {" http://h/1.ts", false},
        {"http://", false},
        {"av://lavfi:sine", false},
        {"lavfi://sine", false},
        {"memory://abc", false},
        {"edl://a.ts,0,1", false},
        {"ytdl://x", false},
        {"fd://0", false},
        {"appending://x", false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(kit::playback::isPlayableAddress(QString::fromUtf8(c.address)), c.playable) << c.address;
    }
}

TEST(AspectBox, LargestCentredBoxOfTheRatio) {
    const struct {
        QSizeF area;
        double ratio;
        QRectF box;
    } cases[] = {
        {{1920, 1080}, 4.0 / 3.0, {240, 0, 1440, 1080}},
        {{1000, 1000}, 16.0 / 9.0, {0, 218.75, 1000, 562.5}},
        {{1920, 1080}, 16.0 / 9.0, {0, 0, 1920, 1080}},
        {{0, 1080}, 16.0 / 9.0, {}},
        {{1920, 0}, 4.0 / 3.0, {}},
        {{-5, 100}, 4.0 / 3.0, {}},
        {{100, 100}, 0, {}},
        {{100, 100}, std::numeric_limits<double>::infinity(), {}},
    };
    for (const auto& c : cases) {
        const QRectF box = kit::playback::aspectBox(c.area, c.ratio);
        EXPECT_EQ(box, c.box) << c.area.width() << "x" << c.area.height() << " ratio " << c.ratio;
    }
}

using PlayerTest = PlaybackFixture;

TEST_F(PlayerTest, PlaysAFileAndShowsItsPicture) {
    const auto& look = channelLook(1);
    player->open(fileAddress(channelClip(look)));
    EXPECT_TRUE(player->isBuffering());
    EXPECT_TRUE(player->isPlaying());
    ASSERT_TRUE(waitForColour(look.colour));
    ASSERT_TRUE(waitUntil([&] { return !player->isBuffering(); }));
    EXPECT_GT(record->frames, 0);
    EXPECT_EQ(record->events.mid(0, 2), (QStringList{"buffering:1", "playing:1"}));
    EXPECT_TRUE(record->events.contains("buffering:0"));
    ASSERT_TRUE(waitUntil([&] { return player->duration() > 0; }));
    EXPECT_NEAR(player->duration(), kClipSeconds * 1000, 200);
}

TEST_F(PlayerTest, OneCoreServesEveryOpen) {
    // Cores of earlier cases in this process are destroyed on the reaper's
    // thread, so a count read at once may still hold them: wait until only
    // this player's core is left.
    ASSERT_TRUE(waitUntil([] { return kit::playback::livePlayerCores() == 1; }))
        << kit::playback::livePlayerCores();
    for (int id : {2, 3, 2}) {
        player->open(fileAddress(channelClip(channelLook(id))));
        ASSERT_TRUE(waitForColour(channelLook(id).colour)) << id;
    }
    EXPECT_EQ(kit::playback::livePlayerCores(), 1);
    EXPECT_TRUE(record->lastError.isEmpty());
}

TEST_F(PlayerTest, RefusedAddressesStopPlaybackAndReportTheFailure) {
    player->open(fileAddress(channelClip(channelLook(1))));
    ASSERT_TRUE(waitForColour(channelLook(1).colour));
    for (const char* address : {"", "no scheme here", "av://lavfi:sine", "lavfi://testsrc"}) {
        record->events.clear();
        player->open(QString::fromUtf8(address));
        EXPECT_EQ(record->lastError, "unsupported address") << address;
        EXPECT_FALSE(player->isPlaying()) << address;
        EXPECT_FALSE(player->isBuffering()) << address;
    }
    // Nothing from the clip counts any more.
    const int frames = record->frames;
    record->events.clear();
    player->open(fileAddress(channelClip(channelLook(2))));
    ASSERT_TRUE(waitForColour(channelLook(2).colour));
    EXPECT_GT(record->frames, frames);
    EXPECT_FALSE(record->events.join(',').contains("error"));
}

TEST_F(PlayerTest, EndOfFileStopsPlaying) {
    build({false, /*untimed=*/true});
    player->open(fileAddress(channelClip(channelLook(4))));
    ASSERT_TRUE(waitUntil([&] { return record->endOfFile; }));
    EXPECT_FALSE(player->isPlaying());
    EXPECT_FALSE(player->isBuffering());
    EXPECT_FALSE(player->isStarted()) << "the stream is closed";
    EXPECT_EQ(record->events.last(), "eof");
    EXPECT_TRUE(record->lastError.isEmpty());
}

TEST_F(PlayerTest, AFileThatStaysAtItsEndPlaysAgainFromTheStartOrFromASeek) {
    build({.audioOutput = false, .stayAtEnd = true});
    const auto& look = channelLook(3);
    player->open(fileAddress(channelClip(look)));
    const auto reachesEnd = [&] {
        record->endOfFile = false;
        return waitUntil([&] { return record->endOfFile; });
    };
    ASSERT_TRUE(reachesEnd());
    // Held on its last picture, the position at the end.
    EXPECT_FALSE(player->isPlaying());
    EXPECT_FALSE(player->isBuffering());
    EXPECT_TRUE(player->isStarted());
    ASSERT_GT(player->duration(), 0);
    EXPECT_EQ(player->position(), player->duration());
    EXPECT_TRUE(nearColour(centre(), look.colour));
    EXPECT_TRUE(record->lastError.isEmpty());

    // A seek plays on from its position, to the end again.
    player->seek(1000);
    EXPECT_TRUE(player->isPlaying());
    ASSERT_TRUE(waitUntil([&] { return player->position() >= 1000 && player->position() < 2500; }))
        << player->position();
    ASSERT_TRUE(reachesEnd());

    // Play: again from the start.
    player->play();
    EXPECT_TRUE(player->isPlaying());
    ASSERT_TRUE(waitUntil([&] { return player->position() > 0 && player->position() < 1000; }))
        << player->position();
    ASSERT_TRUE(reachesEnd());
    EXPECT_EQ(player->position(), player->duration());
}

TEST_F(PlayerTest, PauseResumeAndToggle) {
    player->open(fileAddress(channelClip(channelLook(5))));
    ASSERT_TRUE(waitUntil([&] { return !player->isBuffering(); }));
    record->events.clear();
    player->pause();
    EXPECT_FALSE(player->isPlaying());
    player->toggle();
    EXPECT_TRUE(player->isPlaying());
    player->toggle();
    player->play();
    EXPECT_EQ(record->events, (QStringList{"playing:0", "playing:1", "playing:0", "playing:1"}));
    // mpv's own pause reports agree and add nothing.
    ASSERT_TRUE(waitUntil([&] { return player->position() > 0; }));
    EXPECT_TRUE(player->isPlaying());
}

TEST_F(PlayerTest, SeeksToAPosition) {
    player->open(fileAddress(channelClip(channelLook(6))));
    // Paused from the start: a clip left playing can end before a busy
    // machine gets to the seek, and a player at its end seeks nowhere.
    player->pause();
    ASSERT_TRUE(waitUntil([&] { return !player->isBuffering(); }));
    ASSERT_FALSE(record->endOfFile) << "the paused clip has not run to its end";
    player->seek(2000);
    ASSERT_TRUE(waitUntil([&] { return std::abs(player->position() - 2000) <= 100; }))
        << player->position();
}

TEST_F(PlayerTest, VolumeIsClamped) {
    const struct {
        double asked;
        double kept;
    } cases[] = {{42, 42}, {-5, 0}, {150, 100}, {100, 100}, {0, 0},
                 {std::numeric_limits<double>::quiet_NaN(), 0}};
    EXPECT_EQ(player->volume(), 100);
    for (const auto& c : cases) {
        player->setVolume(c.asked);
        EXPECT_EQ(player->volume(), c.kept) << c.asked;
    }
}

TEST_F(PlayerTest, ANotFoundStreamReportsMpvsReason) {
    FakePanel panel;
    LogCapture log;
    const QString password = QStringLiteral("Pa55-w0rd");
    player->open(panel.url() + "/live/viewer/" + password + "/404.ts");
    ASSERT_TRUE(waitUntil([&] { return !record->lastError.isEmpty(); }));
    EXPECT_EQ(record->lastError, "loading failed");
    EXPECT_FALSE(player->isBuffering());
    EXPECT_FALSE(player->isPlaying());
    EXPECT_TRUE(log.contains("[mpv]")) << log.text().toStdString();
    EXPECT_FALSE(log.contains(password)) << log.text().toStdString();
}

TEST_F(PlayerTest, NoSignalAfterDisposal) {
    player->open(fileAddress(channelClip(channelLook(7))));
    ASSERT_TRUE(waitUntil([&] { return record->frames > 0; }));
    player->dispose();
    EXPECT_TRUE(player->isDisposed());
    EXPECT_FALSE(player->isPlaying());
    const QStringList events = record->events;
    const int frames = record->frames;
    // Calls on a disposed player do nothing.
    player->open(fileAddress(channelClip(channelLook(1))));
    player->toggle();
    player->seek(1000);
    player->setVolume(10);
    ASSERT_TRUE(waitUntil([] { return kit::playback::livePlayerCores() == 0; }));
    QCoreApplication::processEvents();
    EXPECT_EQ(record->events, events);
    EXPECT_EQ(record->frames, frames);
}

}  // namespace
