#pragma once

// Media for playback tests, made by ffmpeg on first use and kept in the
// build folder (tests/media) for later runs. Each test channel is a solid
// colour with a tone of its own, so a test can tell channels apart by a
// pixel.
//
//   const auto& look = tavrin::testing::channelLook(3);
//   player.open(QUrl::fromLocalFile(tavrin::testing::channelClip(look).c_str()).toString(),
//               kit::playback::AddressSource::Local);
//   ... wait until the view's centre pixel is near look.colour ...

#include <QColor>
#include <QImage>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace tavrin::testing {

struct ChannelLook {
    QColor colour;
    int toneHz = 440;
};

// Eight looks far apart in colour; stream id N uses look (N - 1) % 8.
const std::vector<ChannelLook>& channelLooks();
const ChannelLook& channelLook(int streamId);

inline constexpr int kClipSeconds = 3;
inline constexpr int kClipWidth = 320;
inline constexpr int kClipHeight = 180;

// An MPEG-TS clip of kClipSeconds (H.264 and AAC, a key frame every half second).
std::filesystem::path channelClip(const ChannelLook& look);
// The same clip cut as HLS: a folder with "index.m3u8" and one-second segments.
std::filesystem::path channelHls(const ChannelLook& look);

// Any clip from an ffmpeg lavfi video filter graph, e.g.
// "color=c=red:s=320x180:r=25,drawbox=x=0:y=0:w=40:h=180:color=blue:t=fill".
std::filesystem::path lavfiClip(const std::string& videoGraph, int seconds = kClipSeconds);

// On-demand media: MP4 files (H.264 and AAC, 5 frames a second, a key frame
// every second) whose every frame tells its own time. A band across the top
// holds twelve blocks, block i white when bit i of the frame's whole second
// is set, black otherwise; the time is also written in the middle for the eye.
// The movie is long enough for a held seek key to scrub for seconds inside it.
inline constexpr int kMovieSeconds = 600;
inline constexpr int kEpisodeSeconds = 20;
inline constexpr int kEpisodeCount = 3;
inline constexpr int kTimecodeBits = 12;
// The band's height as a share of the picture's.
inline constexpr double kTimecodeBand = 20.0 / kClipHeight;

// The movie's background, below the band.
inline const QColor kMovieBackground{32, 48, 80};
std::filesystem::path timecodedMovie();
// Episode 1 to kEpisodeCount, each on the background of channelLook(number).
std::filesystem::path timecodedEpisode(int number);
const ChannelLook& episodeLook(int number);

// The whole second a picture of such a file shows, read from its band;
// nothing when the band is not clearly there.
std::optional<int> burnedInSecond(const QImage& picture);

// Whether a pixel is within a tolerance of a colour (encoding shifts colours a little).
bool nearColour(QColor actual, QColor expected, int tolerance = 40);

}  // namespace tavrin::testing
