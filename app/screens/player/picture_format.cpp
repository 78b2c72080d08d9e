#include "app/screens/player/picture_format.h"

#include "kit/log/log.h"
#include "kit/storage/preferences.h"

namespace player {

namespace {
const kit::Log formatLog("player");
}

const QStringList& pictureFormats() {
    static const QStringList formats = {kAutoFormat, QStringLiteral("16:9"),
                                        QStringLiteral("4:3"), QStringLiteral("Fill / Zoom")};
    return formats;
}

bool isPictureFormat(const QString& text) {
    return pictureFormats().contains(text);
}

VideoPlacement placeVideo(const QString& format, const QSizeF& layer) {
    const qreal w = layer.width();
    const qreal h = layer.height();
    if (!(w > 0) || !(h > 0)) return {QRectF(), VideoFit::Contain};
    const auto boxOfRatio = [&](qreal r) {
        const QSizeF size = w / h > r ? QSizeF(r * h, h) : QSizeF(w, w / r);
        return QRectF(QPointF((w - size.width()) / 2, (h - size.height()) / 2), size);
    };
    if (format == QLatin1String("16:9")) return {boxOfRatio(16.0 / 9.0), VideoFit::Fill};
    if (format == QLatin1String("4:3")) return {boxOfRatio(4.0 / 3.0), VideoFit::Fill};
    if (format == QLatin1String("Fill / Zoom")) return {QRectF(0, 0, w, h), VideoFit::Cover};
    return {QRectF(0, 0, w, h), VideoFit::Contain};
}

QString storedPictureFormat() {
    const std::optional<QString> stored =
        kit::storage::Preferences::instance().getString(kPictureFormatKey);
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

}  // namespace player
