#include "kit/ui/focus_look.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QSignalBlocker>
#include <algorithm>
#include <cmath>
#include <vector>

namespace kit::ui {

namespace {

// A box shadow's blur radius as a Gaussian sigma.
qreal sigmaFor(qreal blur) {
    return blur > 0 ? blur * 0.57735 + 0.5 : 0;
}

qreal reachOf(const Shadow& s) {
    return s.spread + 3 * sigmaFor(s.blur) +
           std::max(std::abs(s.offset.x()), std::abs(s.offset.y()));
}

// One pass of a box blur of the given radius over every channel, along rows
// (horizontal) or columns. Pixels beyond the image count as transparent.
void boxBlurPass(std::vector<int>& channels, int width, int height, int radius, bool horizontal) {
    if (radius <= 0) return;
    const int lines = horizontal ? height : width;
    const int length = horizontal ? width : height;
    const int window = 2 * radius + 1;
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
        for (int i = 0; i <= radius && i < length; ++i) {
            for (int c = 0; c < 4; ++c) sum[c] += line[static_cast<size_t>(i) * 4 + c];
        }
        for (int i = 0; i < length; ++i) {
            for (int c = 0; c < 4; ++c) channels[at(i) + c] = sum[c] / window;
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
    const double ideal = std::sqrt(12.0 * sigma * sigma / n + 1);
    int lower = static_cast<int>(std::floor(ideal));
    if (lower % 2 == 0) --lower;
    const int upper = lower + 2;
    const double mIdeal =
        (12.0 * sigma * sigma - n * lower * lower - 4.0 * n * lower - 3.0 * n) / (-4.0 * lower - 4);
    const int m = static_cast<int>(std::round(mIdeal));

    const int width = image.width();
    const int height = image.height();
    std::vector<int> channels(static_cast<size_t>(width) * height * 4);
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

}  // namespace

HighlightAnimation::HighlightAnimation(QObject* parent) : QObject(parent) {
    connect(&_animation, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
        _progress = value.toReal();
        emit progressChanged(_progress);
    });
    setDuration(150, QEasingCurve::Linear);
}

void HighlightAnimation::setDuration(int ms, const QEasingCurve& curve) {
    _animation.setDuration(std::max(ms, 0));
    _animation.setEasingCurve(curve);
}

void HighlightAnimation::setTarget(bool highlighted) {
    if (highlighted == _target) return;
    _target = highlighted;
    const qreal end = highlighted ? 1.0 : 0.0;
    _animation.stop();
    if (_animation.duration() == 0) {
        _progress = end;
        emit progressChanged(_progress);
        return;
    }
    {
        // Setting the values of a stopped animation reports a value already.
        const QSignalBlocker quiet(&_animation);
        _animation.setStartValue(_progress);
        _animation.setEndValue(end);
    }
    _animation.start();
}

FocusLookEffect::FocusLookEffect(QObject* parent) : QGraphicsEffect(parent) {}

void FocusLookEffect::setLook(const FocusLook& look) {
    _look = look;
    _shadowCache.clear();
    updateBoundingRect();
    update();
}

void FocusLookEffect::setProgress(qreal progress) {
    if (progress == _progress) return;
    _progress = progress;
    update();
}

qreal FocusLookEffect::currentScale() const {
    return 1.0 + (_look.scale - 1.0) * _progress;
}

QRectF FocusLookEffect::boundingRectFor(const QRectF& sourceRect) const {
    // The largest the look ever draws, so the area to repaint never changes
    // while the progress runs.
    qreal reach = 0;
    for (const Shadow& s : _look.highlightShadows) reach = std::max(reach, reachOf(s));
    for (const Shadow& s : _look.restShadows) reach = std::max(reach, reachOf(s));
    QRectF r = sourceRect.adjusted(-reach, -reach, reach, reach);
    const qreal scale = std::max(_look.scale, 1.0);
    const QPointF c = sourceRect.center();
    return QRectF(c + (r.topLeft() - c) * scale, c + (r.bottomRight() - c) * scale).toAlignedRect();
}

const FocusLookEffect::Blurred& FocusLookEffect::shadowImage(const Shadow& shadow,
                                                             const QSizeF& size) {
    const QString key = QStringLiteral("%1x%2 %3 %4 %5")
                            .arg(size.width())
                            .arg(size.height())
                            .arg(shadow.color.rgba())
                            .arg(shadow.blur)
                            .arg(shadow.spread);
    auto found = _shadowCache.constFind(key);
    if (found != _shadowCache.constEnd()) return *found;
    if (_shadowCache.size() > 16) _shadowCache.clear();

    const qreal sigma = sigmaFor(shadow.blur);
    const int pad = static_cast<int>(std::ceil(3 * sigma));
    const QRectF shape(-shadow.spread, -shadow.spread, size.width() + 2 * shadow.spread,
                       size.height() + 2 * shadow.spread);
    const QPoint origin(static_cast<int>(std::floor(shape.left())) - pad,
                        static_cast<int>(std::floor(shape.top())) - pad);
    const QSize imageSize(static_cast<int>(std::ceil(shape.width())) + 2 * pad + 2,
                          static_cast<int>(std::ceil(shape.height())) + 2 * pad + 2);
    QImage image(imageSize, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    {
        QPainter p(&image);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(shadow.color);
        const QRectF local = shape.translated(-origin);
        if (_look.round) {
            p.drawEllipse(local);
        } else {
            const qreal radius = std::max(_look.cornerRadius + shadow.spread, 0.0);
            p.drawRoundedRect(local, radius, radius);
        }
    }
    gaussianBlur(image, sigma);
    return *_shadowCache.insert(key, Blurred{image, QPointF(origin)});
}

void FocusLookEffect::drawShadows(QPainter* painter, const QList<Shadow>& shadows,
                                  const QRectF& box, qreal opacity) {
    if (opacity <= 0) return;
    for (const Shadow& shadow : shadows) {
        const Blurred& blurred = shadowImage(shadow, box.size());
        painter->setOpacity(opacity);
        painter->drawImage(box.topLeft() + blurred.origin + shadow.offset, blurred.image);
    }
    painter->setOpacity(1.0);
}

void FocusLookEffect::draw(QPainter* painter) {
    const QRectF box = sourceBoundingRect(Qt::LogicalCoordinates);
    const qreal scale = currentScale();
    painter->save();
    if (scale != 1.0) {
        const QPointF c = box.center();
        painter->translate(c);
        painter->scale(scale, scale);
        painter->translate(-c);
    }
    drawShadows(painter, _look.restShadows, box, 1.0 - _progress);
    drawShadows(painter, _look.highlightShadows, box, _progress);
    if (scale == 1.0) {
        painter->restore();
        drawSource(painter);
        return;
    }
    // Scaled: draw the control's own rendering through the transform.
    QPoint offset;
    const QPixmap pixmap = sourcePixmap(Qt::LogicalCoordinates, &offset, QGraphicsEffect::NoPad);
    painter->setRenderHint(QPainter::SmoothPixmapTransform);
    painter->drawPixmap(offset, pixmap);
    painter->restore();
}

QColor lerpColor(const QColor& from, const QColor& to, qreal t) {
    const QColor a = from.toRgb();
    const QColor b = to.toRgb();
    return QColor::fromRgbF(static_cast<float>(lerp(a.redF(), b.redF(), t)),
                            static_cast<float>(lerp(a.greenF(), b.greenF(), t)),
                            static_cast<float>(lerp(a.blueF(), b.blueF(), t)),
                            static_cast<float>(lerp(a.alphaF(), b.alphaF(), t)));
}

qreal lerp(qreal from, qreal to, qreal t) {
    return from + (to - from) * t;
}

QColor withOpacity(const QColor& color, qreal opacity) {
    QColor c = color;
    c.setAlphaF(static_cast<float>(std::clamp(opacity, 0.0, 1.0)));
    return c;
}

void paintBox(QPainter& painter, const QRectF& rect, qreal cornerRadius, const QBrush& fill,
              const QColor& border, qreal borderWidth) {
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(fill);
    painter.drawRoundedRect(rect, cornerRadius, cornerRadius);
    if (borderWidth > 0 && border.alpha() > 0) {
        // The stroke's centre line runs half a width inside, so the border
        // stays within the box like a decoration's border.
        const qreal half = borderWidth / 2;
        const QRectF inner = rect.adjusted(half, half, -half, -half);
        const qreal radius = std::max(cornerRadius - half, 0.0);
        QPen pen(border, borderWidth);
        painter.setPen(pen);
        painter.setBrush(Qt::NoBrush);
        painter.drawRoundedRect(inner, radius, radius);
    }
    painter.restore();
}

}  // namespace kit::ui
