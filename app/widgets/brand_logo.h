#pragma once

#include <QImage>
#include <QRectF>
#include <QString>
#include <QWidget>

// The product logo, the asset "images/logo_transparent.png". Read once; a
// null image (nothing is drawn) while it cannot be read.
const QImage& brandLogo();

// Where the logo sits in a box: fitted with its aspect ratio kept, never
// enlarged beyond its own size, centred.
QRectF logoRectIn(const QRectF& box);

// The asset folder used while no runtime engine runs (tests, tools); without
// one, data/assets beside the program.
void setFallbackAssetFolder(const QString& folder);

// The logo as a widget, fitted into its rectangle; the pointer passes through.
class BrandLogoView : public QWidget {
    Q_OBJECT

public:
    explicit BrandLogoView(QWidget* parent = nullptr);
    // Fixed height h, the width following the image's aspect ratio.
    void setLogoHeight(int h);

protected:
    void paintEvent(QPaintEvent*) override;
};
