/*
 * Tests the playback kit: which addresses may be opened from a local or a network source, the
 * aspect-ratio box, and a real Player driven through the fixture. The player tests open generated
 * colour clips and watch the picture, the recorded signals and the player's state. One opens a
 * stream from a fake panel to check the failure reason and that logs hide the password. Core
 * counts come from livePlayerCores, which lags because cores are destroyed on the reaper's thread.
 */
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
using kit::playback::AddressSource;
using kit::testing::waitUntil;
using namespace tavrin::testing;

// Local files open only from a local source; network streams from either.
TEST(PlayableAddress, NetworkSchemesOpenAndLocalFilesOnlyFromALocalSource) {
    const struct {
        const char* address;
        bool fromLocal;
        bool fromNetwork;
    } cases[] = {
        {"http://h/live/u/p/1.ts", true, true},
        {"HTTPS://h/a.m3u8", true, true},
        {"rtmp://h/app/key", true, true},
        {"rtmps://h/app/key", true, true},
        {"rtsp://h/cam", true, true},
        {"rtp://239.0.0.1:5004", true, true},
        {"udp://@239.0.0.1:1234", true, true},
        {"mms://h/x", true, true},
        {"mmsh://h/x", true, true},
        {"file:///tmp/clip.ts", true, false},
        {"FILE:///etc/passwd", true, false},
        {"file://localhost/etc/passwd", true, false},
        {"/tmp/clip.ts", true, false},
        {"/etc/passwd", true, false},
        {"", false, false},
        {"file:/etc/passwd", false, false},
        {"h/live/1.ts", false, false},
        {"clip.ts", false, false},
        {"-", false, false},
        {":/assets/clip.ts", false, false},
        {" http://h/1.ts", false, false},
        {"http://", false, false},
        {"av://lavfi:sine", false, false},
        {"lavfi://sine", false, false},
        {"memory://abc", false, false},
        {"edl://a.ts,0,1", false, false},
        {"ytdl://x", false, false},
        {"fd://0", false, false},
        {"appending://x", false, false},
    };
    using kit::playback::AddressSource;
    // Schemes match case-insensitively. A network source takes only network schemes, while a local
    // one also takes file URLs and absolute paths. A leading space, a bare scheme, a single-slash
    // file: or a pseudo-protocol is refused from either source.
    for (const auto& c : cases) {
        const QString address = QString::fromUtf8(c.address);
        EXPECT_EQ(kit::playback::isPlayableAddress(address, AddressSource::Local), c.fromLocal)
            << c.address;
        EXPECT_EQ(kit::playback::isPlayableAddress(address, AddressSource::Network), c.fromNetwork)
            << c.address;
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
    // For example, 1920x1080 at 4:3 keeps the full height with width 1080 × 4/3 = 1440, centred at
    // x = (1920 − 1440) / 2 = 240. 1000x1000 at 16:9 keeps the width with height 562.5, at y =
    // 218.75. An empty or negative area, or a ratio of 0 or infinity, gives an empty rect.
    for (const auto& c : cases) {
        const QRectF box = kit::playback::aspectBox(c.area, c.ratio);
        EXPECT_EQ(box, c.box) << c.area.width() << "x" << c.area.height() << " ratio " << c.ratio;
    }
}

using PlayerTest = PlaybackFixture;

TEST_F(PlayerTest, PlaysAFileAndShowsItsPicture) {
    const auto& look = channelLook(1);
    player->open(fileAddress(channelClip(look)), AddressSource::Local);
    // Both flags are already set when open returns, before any frame arrives.
    EXPECT_TRUE(player->isBuffering());
    EXPECT_TRUE(player->isPlaying());
    ASSERT_TRUE(waitForColour(look.colour));
    ASSERT_TRUE(waitUntil([&] { return !player->isBuffering(); }));
    EXPECT_GT(record->frames, 0);
    // The first two events come in this order; buffering:0 follows later.
    EXPECT_EQ(record->events.mid(0, 2), (QStringList{"buffering:1", "playing:1"}));
    EXPECT_TRUE(record->events.contains("buffering:0"));
    ASSERT_TRUE(waitUntil([&] { return player->duration() > 0; }));
    // The duration must lie within 200 ms of the clip's length.
    EXPECT_NEAR(player->duration(), kClipSeconds * 1000, 200);
}

TEST_F(PlayerTest, OneCoreServesEveryOpen) {
    // Cores of earlier cases in this process are destroyed on the reaper's
    // thread, so a count read at once may still hold them: wait until only
    // this player's core is left.
    ASSERT_TRUE(waitUntil([] { return kit::playback::livePlayerCores() == 1; }))
        << kit::playback::livePlayerCores();
    // Opening the same clip again after another one still reuses the one core.
    for (int id : {2, 3, 2}) {
        player->open(fileAddress(channelClip(channelLook(id))), AddressSource::Local);
        ASSERT_TRUE(waitForColour(channelLook(id).colour)) << id;
    }
    EXPECT_EQ(kit::playback::livePlayerCores(), 1);
    EXPECT_TRUE(record->lastError.isEmpty());
}

TEST_F(PlayerTest, RefusedAddressesStopPlaybackAndReportTheFailure) {
    player->open(fileAddress(channelClip(channelLook(1))), AddressSource::Local);
    ASSERT_TRUE(waitForColour(channelLook(1).colour));
    // A real clip on disk, named by a source from the network, opens no more
    // than a pseudo-protocol.
    const std::filesystem::path clip = channelClip(channelLook(2));
    // Each is refused from a network source: empty text, text with no scheme, pseudo-protocols,
    // and the real clip both as a file URL and as a plain path.
    const QString refused[] = {"",
                               "no scheme here",
                               "av://lavfi:sine",
                               "lavfi://testsrc",
                               fileAddress(clip),
                               QString::fromStdString(clip.string())};
    for (const QString& address : refused) {
        // Cleared for each address, so the checks see only this open's events.
        record->events.clear();
        player->open(address, AddressSource::Network);
        EXPECT_EQ(record->lastError, "unsupported address") << address.toStdString();
        EXPECT_FALSE(player->isPlaying()) << address.toStdString();
        EXPECT_FALSE(player->isBuffering()) << address.toStdString();
    }
    // Nothing from the clip counts any more.
    const int frames = record->frames;
    record->events.clear();
    player->open(fileAddress(channelClip(channelLook(2))), AddressSource::Local);
    ASSERT_TRUE(waitForColour(channelLook(2).colour));
    EXPECT_GT(record->frames, frames);
    EXPECT_FALSE(record->events.join(',').contains("error"));
}

TEST_F(PlayerTest, EndOfFileStopsPlaying) {
    // Rebuilt with untimed set, replacing the player made in SetUp.
    build({false, /*untimed=*/true});
    player->open(fileAddress(channelClip(channelLook(4))), AddressSource::Local);
    ASSERT_TRUE(waitUntil([&] { return record->endOfFile; }));
    EXPECT_FALSE(player->isPlaying());
    EXPECT_FALSE(player->isBuffering());
    EXPECT_FALSE(player->isStarted()) << "the stream is closed";
    EXPECT_EQ(record->events.last(), "eof");
    EXPECT_TRUE(record->lastError.isEmpty());
}

TEST_F(PlayerTest, AFileThatStaysAtItsEndPlaysAgainFromTheStartOrFromASeek) {
    // With stayAtEnd the file is kept open on its last picture instead of closed at its end, as
    // the checks below show.
    build({.audioOutput = false, .stayAtEnd = true});
    const auto& look = channelLook(3);
    player->open(fileAddress(channelClip(look)), AddressSource::Local);
    // Clears the flag before waiting, so each call waits for a new end rather than seeing the last
    // one.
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
    // The seek plays on from 1000 ms; the window below 2500 ms shows it went to the target and did
    // not start over.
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
    player->open(fileAddress(channelClip(channelLook(5))), AddressSource::Local);
    ASSERT_TRUE(waitUntil([&] { return !player->isBuffering(); }));
    record->events.clear();
    // Each call emits its playingChanged at once, with no wait needed: pause, two toggles and play
    // give four alternating events.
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
    player->open(fileAddress(channelClip(channelLook(6))), AddressSource::Local);
    // Paused from the start: a clip left playing can end before a busy
    // machine gets to the seek, and a player at its end seeks nowhere.
    player->pause();
    ASSERT_TRUE(waitUntil([&] { return !player->isBuffering(); }));
    ASSERT_FALSE(record->endOfFile) << "the paused clip has not run to its end";
    player->seek(2000);
    // Within 100 ms of the target, that is from 1900 to 2100.
    ASSERT_TRUE(waitUntil([&] { return std::abs(player->position() - 2000) <= 100; }))
        << player->position();
}

TEST_F(PlayerTest, VolumeIsClamped) {
    const struct {
        double asked;
        double kept;
    } cases[] = {{42, 42}, {-5, 0}, {150, 100}, {100, 100}, {0, 0},
                 {std::numeric_limits<double>::quiet_NaN(), 0}};
    // The volume starts at 100; values asked for are clamped to 0..100, and NaN gives 0.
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
    // The password sits in the path; the open fails to load, and the reason comes from mpv.
    player->open(panel.url() + "/live/viewer/" + password + "/404.ts", AddressSource::Network);
    ASSERT_TRUE(waitUntil([&] { return !record->lastError.isEmpty(); }));
    EXPECT_EQ(record->lastError, "loading failed");
    EXPECT_FALSE(player->isBuffering());
    EXPECT_FALSE(player->isPlaying());
    EXPECT_TRUE(log.contains("[mpv]")) << log.text().toStdString();
    // Lines from mpv reach the log, and none of them carries the password.
    EXPECT_FALSE(log.contains(password)) << log.text().toStdString();
}

TEST_F(PlayerTest, NoSignalAfterDisposal) {
    player->open(fileAddress(channelClip(channelLook(7))), AddressSource::Local);
    ASSERT_TRUE(waitUntil([&] { return record->frames > 0; }));
    player->dispose();
    EXPECT_TRUE(player->isDisposed());
    EXPECT_FALSE(player->isPlaying());
    const QStringList events = record->events;
    const int frames = record->frames;
    // Calls on a disposed player do nothing.
    player->open(fileAddress(channelClip(channelLook(1))), AddressSource::Local);
    player->toggle();
    player->seek(1000);
    player->setVolume(10);
    // The core is destroyed on the reaper's thread, so the test waits for the count to reach 0.
    ASSERT_TRUE(waitUntil([] { return kit::playback::livePlayerCores() == 0; }));
    // Delivers any queued signals before comparing, so a late one would show up in the record.
    QCoreApplication::processEvents();
    EXPECT_EQ(record->events, events);
    EXPECT_EQ(record->frames, frames);
}

}  // namespace
