/*
 * Keeps the four picture formats and maps each one to a box ratio and a fit. The chosen format is
 * read from and written to the preferences store, and anything unknown falls back to Auto.
 * videoViewFit translates the fit into the video view's own enum.
 */
#include "app/screens/player/picture_format.h"

#include "kit/log/log.h"
#include "kit/storage/preferences.h"

namespace player {

namespace {
const kit::Log formatLog("player");
}

const QStringList& pictureFormats() {
    // A function-local static, built on the first call and shared afterwards; its order is the
    // order the settings list shows.
    static const QStringList formats = {kAutoFormat, QStringLiteral("16:9"), QStringLiteral("4:3"),
                                        QStringLiteral("Fill / Zoom")};
    return formats;
}

bool isPictureFormat(const QString& text) {
    return pictureFormats().contains(text);
}

PictureLayout pictureLayout(const QString& format) {
    if (format == QLatin1String("16:9")) return {16.0 / 9.0, VideoFit::Fill};
    if (format == QLatin1String("4:3")) return {4.0 / 3.0, VideoFit::Fill};
    if (format == QLatin1String("Fill / Zoom")) return {std::nullopt, VideoFit::Cover};
    // "Auto" and any unrecognised text end here: no box and Contain.
    return {std::nullopt, VideoFit::Contain};
}

QString storedPictureFormat() {
    const std::optional<QString> stored =
        kit::storage::Preferences::instance().getString(kPictureFormatKey);
    // A stored value that is not one of the four is treated like no stored value.
    return stored && isPictureFormat(*stored) ? *stored : kAutoFormat;
}

bool storePictureFormat(const QString& format) {
    try {
        kit::storage::Preferences::instance().setString(kPictureFormatKey, format);
        return true;
    } catch (const kit::storage::PreferencesWriteError& e) {
        formatLog.warning(QStringLiteral("Picture format not stored: %1").arg(e.what()));
        return false;
    }
}

kit::playback::VideoView::Fit videoViewFit(VideoFit fit) {
    switch (fit) {
        case VideoFit::Fill:
            return kit::playback::VideoView::Fit::Fill;
        case VideoFit::Cover:
            return kit::playback::VideoView::Fit::Cover;
        case VideoFit::Contain:
            // Contain falls out of the switch to the shared return below.
            break;
    }
    return kit::playback::VideoView::Fit::Contain;
}

}  // namespace player
