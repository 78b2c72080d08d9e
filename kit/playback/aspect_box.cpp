/*
 * Fits the largest box of a fixed width-to-height ratio, centred, inside an area.
 */
#include "kit/playback/aspect_box.h"

#include <cmath>

namespace kit::playback {

QRectF aspectBox(const QSizeF& area, double ratio) {
    const double width = area.width();
    const double height = area.height();
    if (!(width > 0) || !(height > 0) || !(ratio > 0) || !std::isfinite(ratio)) return {};
    // 1920x1200 at 16:9: 1.6 is below 1.78, so the box is 1920x1080 at y 60.
    QSizeF box =
        width / height > ratio ? QSizeF(height * ratio, height) : QSizeF(width, width / ratio);
    return QRectF(QPointF((width - box.width()) / 2, (height - box.height()) / 2), box);
}

}  // namespace kit::playback
