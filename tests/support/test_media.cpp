/*
 * Builds test media with ffmpeg from lavfi filter graphs and caches each result in the media
 * folder under a hash of the ffmpeg inputs. inputs() assembles the video graph and sine tone with
 * H.264/AAC settings, and solid() or timecoded() supply the graph. generate() then picks the
 * container, runs ffmpeg into a per-process scratch path and renames the result into place.
 * burnedInSecond() reads back the bit band that timecoded() draws, and channelLook() maps stream
 * ids onto the fixed table of looks.
 */
#include "tests/support/test_media.h"

#include <QByteArray>
#include <QCryptographicHash>
#include <QProcess>
#include <QStringList>

#include <cstdlib>
#include <stdexcept>
#include <unistd.h>

namespace tavrin::testing {

namespace {

namespace fs = std::filesystem;

// Created on every call, so the first generate() of a run finds the folder.
fs::path mediaDir() {
    const fs::path dir = fs::path(TAVRIN_TEST_MEDIA_DIR);
    fs::create_directories(dir);
    return dir;
}

// Only the low 24 bits, padded to six hex digits: QColor(220, 30, 30) gives "0xdc1e1e".
QString hexColour(QColor colour) {
    return QStringLiteral("0x%1").arg(colour.rgb() & 0xFFFFFF, 6, 16, QLatin1Char('0'));
}

// keyFrameEvery is ffmpeg's -g in frames: the default 12 at solid()'s 25 frames a second is about
// half a second, and the timecoded callers pass 5 at 5 frames a second.
QStringList inputs(const std::string& videoGraph, int seconds, int toneHz, int keyFrameEvery = 12) {
    return {QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
            QString::fromStdString(videoGraph),
            QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
            QStringLiteral("sine=frequency=%1:duration=%2").arg(toneHz).arg(seconds),
            QStringLiteral("-c:v"), QStringLiteral("libx264"), QStringLiteral("-preset"),
            QStringLiteral("ultrafast"), QStringLiteral("-g"), QString::number(keyFrameEvery),
            QStringLiteral("-pix_fmt"), QStringLiteral("yuv420p"), QStringLiteral("-c:a"),
            QStringLiteral("aac"), QStringLiteral("-t"), QString::number(seconds)};
}

// Runs ffmpeg into a scratch name and moves the result into place, so test
// programs running side by side never see half a file.
fs::path generate(const QStringList& arguments, const QString& outputName, bool isFolder) {
    // The first 12 hex digits of the SHA-1 of the joined arguments: a changed colour, tone, graph
    // or length gives a new file name, and the same request reuses the old file.
    const QByteArray key =
        QCryptographicHash::hash(arguments.join(QLatin1Char(' ')).toUtf8(), QCryptographicHash::Sha1)
            .toHex()
            .left(12);
    const fs::path target = mediaDir() / (key.toStdString() + "_" + outputName.toStdString());
    if (fs::exists(target)) return target;
    // The process id keeps scratch paths of concurrent test programs apart; a leftover from an
    // earlier run with the same id is removed first.
    const fs::path scratch = mediaDir() / (target.filename().string() + ".part" + std::to_string(::getpid()));
    fs::remove_all(scratch);
    QStringList command = {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-y")};
    command += arguments;
    fs::path output = scratch;
    if (isFolder) {
        fs::create_directories(scratch);
        command += {QStringLiteral("-f"), QStringLiteral("hls"), QStringLiteral("-hls_time"),
                    QStringLiteral("1"), QStringLiteral("-hls_list_size"), QStringLiteral("0"),
                    QStringLiteral("-hls_segment_filename"),
                    QString::fromStdString((scratch / "segment%d.ts").string())};
        // For HLS the scratch path is a folder holding the playlist and segment0.ts, segment1.ts
        // and so on, and the whole folder is renamed at the end.
        output = scratch / "index.m3u8";
    } else if (outputName.endsWith(QStringLiteral(".mp4"))) {
        // The index first, so a player reading over HTTP can seek at once.
        command += {QStringLiteral("-movflags"), QStringLiteral("+faststart"), QStringLiteral("-f"),
                    QStringLiteral("mp4")};
    } else {
        command += {QStringLiteral("-f"), QStringLiteral("mpegts")};
    }
    command += QString::fromStdString(output.string());
    QProcess ffmpeg;
    ffmpeg.start(QStringLiteral("ffmpeg"), command);
    // Waits up to two minutes; a timeout or a nonzero exit throws with ffmpeg's error output.
    if (!ffmpeg.waitForFinished(120000) || ffmpeg.exitCode() != 0) {
        throw std::runtime_error("ffmpeg failed: " + ffmpeg.readAllStandardError().toStdString());
    }
    std::error_code error;
    fs::rename(scratch, target, error);
    // Another program may have won the race; its file is the same.
    if (error) fs::remove_all(scratch);
    return target;
}

std::string solid(QColor colour) {
    return QStringLiteral("color=c=%1:s=%2x%3:r=25").arg(hexColour(colour)).arg(kClipWidth).arg(kClipHeight).toStdString();
}

// A picture of `seconds` on the colour, each frame with its second in the
// band of blocks and in text.
std::string timecoded(QColor colour, const QString& label) {
    // With 320 pixels and 12 bits each block is 26 pixels wide, drawn 22 wide so that neighbouring
    // blocks stay apart.
    const int block = kClipWidth / kTimecodeBits;
    const int band = int(kTimecodeBand * kClipHeight);
    QString graph = QStringLiteral("color=c=%1:s=%2x%3:r=5,drawbox=x=0:y=0:w=iw:h=%4:color=black:t=fill")
                        .arg(hexColour(colour))
                        .arg(kClipWidth)
                        .arg(kClipHeight)
                        .arg(band);
    for (int bit = 0; bit < kTimecodeBits; ++bit) {
        // Block i is lit while floor(t / 2^i) is odd, that is while bit i of the whole second is
        // set: at t=5, blocks 0 and 2 are white. The 0.01 s nudge keeps a frame that falls on a
        // whole second from rounding into the second before.
        graph += QStringLiteral(
                     ",drawbox=x=%1:y=0:w=%2:h=%3:color=white:t=fill:"
                     "enable='mod(floor((t+0.01)/%4)\\,2)'")
                     .arg(bit * block)
                     .arg(block - 4)
                     .arg(band)
                     .arg(1 << bit);
    }
    graph += QStringLiteral(
                 ",drawtext=fontfile=/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf:"
                 "text='%1%{pts\\:hms}':x=(w-tw)/2:y=(h-th)/2+10:fontsize=24:fontcolor=white")
                 .arg(label);
    return graph.toStdString();
}

}  // namespace

std::filesystem::path timecodedMovie() {
    return generate(inputs(timecoded(kMovieBackground, QString()), kMovieSeconds, 440, 5),
                    QStringLiteral("movie.mp4"), false);
}

const ChannelLook& episodeLook(int number) {
    return channelLook(number);
}

// The "E<n> " label goes into the graph, so each episode hashes to its own file even though all of
// them are named episode.mp4.
std::filesystem::path timecodedEpisode(int number) {
    const ChannelLook& look = episodeLook(number);
    return generate(inputs(timecoded(look.colour, QStringLiteral("E%1 ").arg(number)),
                           kEpisodeSeconds, look.toneHz, 5),
                    QStringLiteral("episode.mp4"), false);
}

std::optional<int> burnedInSecond(const QImage& picture) {
    if (picture.isNull()) return std::nullopt;
    // Samples the band's vertical middle, scaled to the picture's height, so a picture of any size
    // can be read.
    const int y = int(picture.height() * kTimecodeBand / 2);
    int second = 0;
    for (int bit = 0; bit < kTimecodeBits; ++bit) {
        const int block = kClipWidth / kTimecodeBits;
        // The centre of the block's drawn part in clip pixels, scaled to the picture's width:
        // block 0 in a 320-wide picture is x=11.
        const int x = int((bit * block + (block - 4) / 2.0) * picture.width() / kClipWidth);
        const int level = qGray(picture.pixel(x, y));
        // Gray above 190 is a set bit and 60 or below a clear one; anything in between is read as
        // neither, and nothing is returned.
        if (level > 190) {
            second |= 1 << bit;
        } else if (level > 60) {
            return std::nullopt;
        }
    }
    return second;
}

const std::vector<ChannelLook>& channelLooks() {
    static const std::vector<ChannelLook> looks = {
        {QColor(220, 30, 30), 440},   {QColor(30, 200, 30), 494},  {QColor(40, 60, 230), 523},
        {QColor(230, 220, 40), 587},  {QColor(220, 40, 220), 659}, {QColor(40, 210, 220), 698},
        {QColor(240, 240, 240), 784}, {QColor(240, 130, 20), 880},
    };
    return looks;
}

const ChannelLook& channelLook(int streamId) {
    const auto& looks = channelLooks();
    const int count = static_cast<int>(looks.size());
    // The double modulo keeps the index in range for zero and negative ids: with 8 looks, id 1 and
    // id 9 give 0, and id 0 gives 7.
    return looks[static_cast<std::size_t>(((streamId - 1) % count + count) % count)];
}

fs::path channelClip(const ChannelLook& look) {
    return generate(inputs(solid(look.colour), kClipSeconds, look.toneHz), QStringLiteral("clip.ts"), false);
}

// The inputs match channelClip's, so the hash is shared; only the output name keeps the two apart.
fs::path channelHls(const ChannelLook& look) {
    return generate(inputs(solid(look.colour), kClipSeconds, look.toneHz), QStringLiteral("hls"), true);
}

fs::path lavfiClip(const std::string& videoGraph, int seconds) {
    return generate(inputs(videoGraph, seconds, 440), QStringLiteral("clip.ts"), false);
}

bool nearColour(QColor actual, QColor expected, int tolerance) {
    return std::abs(actual.red() - expected.red()) <= tolerance &&
           std::abs(actual.green() - expected.green()) <= tolerance &&
           std::abs(actual.blue() - expected.blue()) <= tolerance;
}

}  // namespace tavrin::testing
