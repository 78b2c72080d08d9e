#include "app/widgets/background_watermark.h"

#include <QPaintEvent>
#include <QPainter>
#include <optional>

#include "app/widgets/brand_logo.h"

namespace {

// Each copy is placed by its distances from two edges of the area, then
// scaled and turned (clockwise for positive angles) about its own centre.
struct LogoCopy {
    std::optional<qreal> top = std::nullopt;
    std::optional<qreal> right = std::nullopt;
    std::optional<qreal> bottom = std::nullopt;
    std::optional<qreal> left = std::nullopt;
    qreal box = 0;
    qreal scale = 1;
    qreal degrees = 0;
    qreal opacity = 1;
};

const LogoCopy copies[] = {
    {.top = -120, .right = -100, .box = 500, .scale = 1.0, .degrees = 15, .opacity = 0.05},
    {.bottom = -50, .left = -80, .box = 400, .scale = 0.8, .degrees = -22.5, .opacity = 0.08},
    {.top = 150, .right = 80, .box = 300, .scale = 0.5, .degrees = 30, .opacity = 0.06},
    {.top = -40, .left = -40, .box = 250, .scale = 0.4, .degrees = -11.25, .opacity = 0.05},
};

void paintCopies(QPainter& p, const QSizeF& area) {
    const QImage& logo = brandLogo();
    if (logo.isNull()) return;
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    p.setRenderHint(QPainter::Antialiasing);
    for (const LogoCopy& c : copies) {
        const qreal x = c.left ? *c.left : area.width() - *c.right - c.box;
        const qreal y = c.top ? *c.top : area.height() - *c.bottom - c.box;
        const QRectF box(x, y, c.box, c.box);
        p.save();
        p.translate(box.center());
        p.rotate(c.degrees);
        p.scale(c.scale, c.scale);
        p.translate(-box.center());
        p.setOpacity(c.opacity);
        p.drawImage(logoRectIn(box), logo);
        p.restore();
    }
}

// The copies drawn once per size, for every watermark: the home screen and
// the browsers cover the same window, so a screen opened later shows them at
// once instead of drawing the copies again.
const QImage& layerFor(const QSize& pixels, qreal ratio) {
    static QImage layer;
    if (layer.size() != pixels || layer.devicePixelRatio() != ratio) {
        layer = QImage(pixels, QImage::Format_ARGB32_Premultiplied);
        layer.setDevicePixelRatio(ratio);
        layer.fill(Qt::transparent);
        QPainter painter(&layer);
        paintCopies(painter, QSizeF(pixels) / ratio);
    }
    return layer;
}

}  // namespace

BackgroundWatermark::BackgroundWatermark(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("BackgroundWatermark"));
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setFocusPolicy(Qt::NoFocus);
}

void BackgroundWatermark::paintEvent(QPaintEvent* event) {
    const qreal ratio = devicePixelRatioF();
    const QImage& layer = layerFor((QSizeF(size()) * ratio).toSize(), ratio);
    QPainter p(this);
    p.drawImage(
        event->rect(), layer,
        QRectF(QPointF(event->rect().topLeft()) * ratio, QSizeF(event->rect().size()) * ratio));
}
