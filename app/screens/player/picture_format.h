#pragma once

// The picture formats both large players offer, how each one places the
// video in the video layer, and the one stored choice shared by the players
// and kept across restarts.

#include <QString>
#include <QStringList>
#include <optional>

#include "kit/playback/video_view.h"

namespace player {

inline const QString kPictureFormatKey = QStringLiteral("video_aspect_ratio");
inline const QString kAutoFormat = QStringLiteral("Auto");

// "Auto", "16:9", "4:3", "Fill / Zoom", in the order the settings show them.
const QStringList& pictureFormats();
bool isPictureFormat(const QString& text);

// How the picture fills its box.
enum class VideoFit {
    Contain,  // uniformly scaled to fit inside, bars around
    Fill,     // stretched to the box exactly
    Cover,    // uniformly scaled to cover the box, overflow cut off
};

struct PictureLayout {
    // The width-to-height ratio of the largest centred box the picture goes
    // in; none: the whole video layer.
    std::optional<double> boxRatio;
    VideoFit fit = VideoFit::Contain;

    bool operator==(const PictureLayout&) const = default;
};

// "16:9" and "4:3" stretch the picture into a box of that shape, "Fill /
// Zoom" covers the layer, anything else ("Auto") fits inside it.
PictureLayout pictureLayout(const QString& format);

// The stored format; "Auto" when none is stored or the text is not one of
// the four.
QString storedPictureFormat();
// Stores the format; false when the store refused the write (the format
// still applies to the player that chose it).
bool storePictureFormat(const QString& format);

// How the video view draws a format's fit.
kit::playback::VideoView::Fit videoViewFit(VideoFit fit);

}  // namespace player
