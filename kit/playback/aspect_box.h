#pragma once

#include <QRectF>
#include <QSizeF>

namespace kit::playback {

// The largest box of the given width-to-height ratio that fits in an area of
// the given size, centred in it. Empty for an empty area or a ratio that is
// not positive.
QRectF aspectBox(const QSizeF& area, double ratio);

}  // namespace kit::playback
