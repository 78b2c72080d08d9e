/*
 * Loads the logo once into a process-wide image, looking first at the runtime's asset path and
 * otherwise at a fallback folder, and fits it into boxes for BrandLogoView and the other painters.
 */
#include "app/widgets/brand_logo.h"

#include <QCoreApplication>
#include <QDir>
#include <QImageReader>
#include <QPainter>
#include <cmath>

#include "kit/log/log.h"
#include "runtime/include/tavrin_app_api.h"

namespace {

const QString logoAsset = QStringLiteral("images/logo_transparent.png");

QString& fallbackFolder() {
    static QString folder;
    return folder;
}

QString logoFile() {
    const QString fromEngine = tavrin::runtime::assetPath(logoAsset);
    // An empty path from the runtime means no engine; then the folder set by
    // setFallbackAssetFolder is used, or data/assets beside the program.
    if (!fromEngine.isEmpty()) return fromEngine;
    const QString folder = fallbackFolder().isEmpty() ? QCoreApplication::applicationDirPath() +
                                                            QStringLiteral("/data/assets")
                                                      : fallbackFolder();
    return QDir(folder).filePath(logoAsset);
}

}  // namespace

const QImage& brandLogo() {
    static QImage logo;
    static bool warned = false;
    // While the image is null, each call tries to read it again, but the warning is logged only
    // the first time.
    if (logo.isNull()) {
        const QString file = logoFile();
        // Read as the PNG it is: left to guess, Qt would load every image
        // format plugin to ask each whether it knows the file.
        QImageReader reader(file, "png");
        reader.setAutoDetectImageFormat(false);
        if (!reader.read(&logo) && !warned) {
            warned = true;
            kit::Log("widgets").warning(QStringLiteral("The logo %1 cannot be read").arg(file));
        }
        // The form the painter draws with, so no drawing converts it again.
        if (logo.hasAlphaChannel()) logo.convertTo(QImage::Format_ARGB32_Premultiplied);
    }
    return logo;
}

QRectF logoRectIn(const QRectF& box) {
    QSizeF size = brandLogo().size();
    if (size.isEmpty()) return {};
    // Only a logo larger than the box shrinks: a 400 by 200 logo in a 100 by 100 box becomes 100
    // by 50, centred, while a smaller one keeps its size.
    if (size.width() > box.width() || size.height() > box.height())
        size.scale(box.size(), Qt::KeepAspectRatio);
    QRectF rect(QPointF(), size);
    rect.moveCenter(box.center());
    return rect;
}

void setFallbackAssetFolder(const QString& folder) {
    fallbackFolder() = folder;
}

BrandLogoView::BrandLogoView(QWidget* parent) : QWidget(parent) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void BrandLogoView::setLogoHeight(int h) {
    const QImage& logo = brandLogo();
    // With no readable image the view is square; a 400 by 200 logo at height 40 gives width 80.
    const int w = logo.isNull() || logo.height() == 0
                      ? h
                      : int(std::round(h * qreal(logo.width()) / logo.height()));
    setFixedSize(w, h);
}

void BrandLogoView::paintEvent(QPaintEvent*) {
    const QImage& logo = brandLogo();
    if (logo.isNull()) return;
    QPainter p(this);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    p.setRenderHint(QPainter::Antialiasing);
    p.drawImage(logoRectIn(QRectF(rect())), logo);
}
