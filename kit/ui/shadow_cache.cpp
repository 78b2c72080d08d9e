/*
 * Renders soft shadows for rounded rectangles and ellipses and caches them by their exact
 * parameters. shadowImage normalises the key, looks it up in a process-wide cost-bounded QCache,
 * and otherwise renders it: the shape, grown by spread, is filled on a transparent premultiplied
 * image padded by three sigmas, then blurred by three box-blur passes per axis. The returned
 * offset places the image's top-left relative to the unspread shape's corner.
 */
#include "kit/ui/shadow_cache.h"

#include <QCache>
#include <QHashFunctions>
#include <QPainter>
#include <algorithm>
#include <cmath>
#include <vector>

namespace kit::ui {

namespace {

// Bounds the images kept, in KiB: dozens of card-sized shadows.
constexpr qsizetype cacheLimitKiB = 16 * 1024;

// One pass of a box blur of the given radius over every channel, along rows
// (horizontal) or columns. Pixels beyond the image count as transparent.
void boxBlurPass(std::vector<int>& channels, int width, int height, int radius, bool horizontal) {
    // A radius of 0 leaves the channels unchanged.
    if (radius <= 0) return;
    const int lines = horizontal ? height : width;
    const int length = horizontal ? width : height;
    const int window = 2 * radius + 1;
    // Each line is copied first because results are written back into channels while the running
    // sum still needs the unblurred values.
    std::vector<int> line(static_cast<size_t>(length) * 4);
    for (int l = 0; l < lines; ++l) {
        auto at = [&](int i) -> size_t {
            const int x = horizontal ? i : l;
            const int y = horizontal ? l : i;
            return (static_cast<size_t>(y) * width + x) * 4;
        };
        for (int i = 0; i < length; ++i) {
            for (int c = 0; c < 4; ++c) line[static_cast<size_t>(i) * 4 + c] = channels[at(i) + c];
        }
        int sum[4] = {0, 0, 0, 0};
        // The window for pixel 0 covers pixels 0 to radius; the positions before the line's start
        // add nothing.
        for (int i = 0; i <= radius && i < length; ++i) {
            for (int c = 0; c < 4; ++c) sum[c] += line[static_cast<size_t>(i) * 4 + c];
        }
        for (int i = 0; i < length; ++i) {
            // The sum is always divided by the full window, even near the ends, so edges fade
            // toward transparent: with radius 1, pixel 0 becomes (p0 + p1) / 3.
            for (int c = 0; c < 4; ++c) channels[at(i) + c] = sum[c] / window;
            // After writing pixel i the window slides: pixel i + radius + 1 enters and pixel i -
            // radius leaves, ready for i + 1.
            const int enter = i + radius + 1;
            const int leave = i - radius;
            for (int c = 0; c < 4; ++c) {
                if (enter < length) sum[c] += line[static_cast<size_t>(enter) * 4 + c];
                if (leave >= 0) sum[c] -= line[static_cast<size_t>(leave) * 4 + c];
            }
        }
    }
}

// Three box blurs approximate a Gaussian of the given sigma.
void gaussianBlur(QImage& image, qreal sigma) {
    if (sigma <= 0) return;
    const int n = 3;
    // Box width whose three passes come close to the Gaussian's variance. For sigma 2, sqrt(17) ≈
    // 4.12 gives lower 3 and upper 5, mIdeal 1.5 rounds to 2, so the passes use widths 3, 3 and 5.
    const double ideal = std::sqrt(12.0 * sigma * sigma / n + 1);
    int lower = static_cast<int>(std::floor(ideal));
    // Box widths are kept odd so that each box has a centre pixel.
    if (lower % 2 == 0) --lower;
    const int upper = lower + 2;
    const double mIdeal =
        (12.0 * sigma * sigma - n * lower * lower - 4.0 * n * lower - 3.0 * n) / (-4.0 * lower - 4);
    const int m = static_cast<int>(std::round(mIdeal));

    const int width = image.width();
    const int height = image.height();
    std::vector<int> channels(static_cast<size_t>(width) * height * 4);
    // The premultiplied channels are averaged as they are, so each colour stays weighted by its
    // coverage.
    for (int y = 0; y < height; ++y) {
        const auto* row = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        for (int x = 0; x < width; ++x) {
            const size_t i = (static_cast<size_t>(y) * width + x) * 4;
            channels[i] = qAlpha(row[x]);
            channels[i + 1] = qRed(row[x]);
            channels[i + 2] = qGreen(row[x]);
            channels[i + 3] = qBlue(row[x]);
        }
    }
    for (int pass = 0; pass < n; ++pass) {
        // A width w box has radius (w - 1) / 2: width 3 gives 1, width 5 gives 2.
        const int radius = ((pass < m ? lower : upper) - 1) / 2;
        boxBlurPass(channels, width, height, radius, true);
        boxBlurPass(channels, width, height, radius, false);
    }
    for (int y = 0; y < height; ++y) {
        auto* row = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < width; ++x) {
            const size_t i = (static_cast<size_t>(y) * width + x) * 4;
            row[x] = qRgba(channels[i + 1], channels[i + 2], channels[i + 3], channels[i]);
        }
    }
}

ShadowImage render(const ShadowKey& key) {
    const qreal sigma = blurSigma(key.blur);
    // The padding gives the blur's tail room to fade inside the image; blur 10 gives sigma ≈ 6.27
    // and a 7 px pad.
    const int pad = static_cast<int>(std::ceil(3 * sigma));
    const QRectF shape(-key.spread, -key.spread, key.size.width() + 2 * key.spread,
                       key.size.height() + 2 * key.spread);
    // For spread 4 and a 7 px pad the origin is (-11, -11), in the unspread shape's coordinates.
    const QPoint origin(static_cast<int>(std::floor(shape.left())) - pad,
                        static_cast<int>(std::floor(shape.top())) - pad);
    // The two extra pixels leave room for the fraction dropped by flooring the origin.
    const QSize imageSize(static_cast<int>(std::ceil(shape.width())) + 2 * pad + 2,
                          static_cast<int>(std::ceil(shape.height())) + 2 * pad + 2);
    QImage image(imageSize, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    {
        QPainter p(&image);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(QColor::fromRgba64(key.color));
        const QRectF local = shape.translated(-origin);
        if (key.round) {
            p.drawEllipse(local);
        } else {
            // The corner radius grows with the spread; a negative spread can drive it below zero,
            // so it is clamped there.
            const qreal radius = std::max(key.cornerRadius + key.spread, 0.0);
            p.drawRoundedRect(local, radius, radius);
        }
    }
    gaussianBlur(image, sigma);
    return ShadowImage{image, QPointF(origin)};
}

QCache<ShadowKey, ShadowImage>& cache() {
    // Costs are in KiB, so the images kept total about 16 MiB.
    static QCache<ShadowKey, ShadowImage> images(cacheLimitKiB);
    return images;
}

}  // namespace

bool operator==(const ShadowKey& a, const ShadowKey& b) {
    // Exact, unlike QSizeF's fuzzy comparison, so equal keys hash alike.
    return a.size.width() == b.size.width() && a.size.height() == b.size.height() &&
           a.cornerRadius == b.cornerRadius && a.round == b.round && a.blur == b.blur &&
           a.spread == b.spread && a.color == b.color;
}

size_t qHash(const ShadowKey& key, size_t seed) {
    return qHashMulti(seed, key.size.width(), key.size.height(), key.cornerRadius, key.round,
                      key.blur, key.spread, quint64(key.color));
}

qreal blurSigma(qreal blur) {
    // A blur of 0 or less means no blur; blur 6 gives sigma ≈ 3.96.
    return blur > 0 ? blur * 0.57735 + 0.5 : 0;
}

ShadowImage shadowImage(const ShadowKey& key) {
    ShadowKey normal = key;
    // Ellipses ignore the corner radius, so zeroing it lets keys that differ only in radius share
    // one entry.
    if (normal.round) normal.cornerRadius = 0;
    if (const ShadowImage* found = cache().object(normal)) return *found;
    ShadowImage made = render(normal);
    // The cost is at least 1, so small images still count toward the limit; a 100 × 60 image of
    // 24000 bytes costs 23.
    const qsizetype cost = std::max<qsizetype>(made.image.sizeInBytes() / 1024, 1);
    // An image larger than the whole cache is not kept; the copy returned is.
    cache().insert(normal, new ShadowImage(made), cost);
    return made;
}

}  // namespace kit::ui
