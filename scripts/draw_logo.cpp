// Draws the player's logo and program icons:
//   <out>/images/logo_transparent.png  the emblem, on transparency
//   <out>/icons/app_icon.png           256 px program icon (Linux window icon)
//   <out>/icons/app_icon.ico           16 to 256 px, 32-bit (Windows resource)

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QtEndian>

#include <cstdio>
#include <vector>

namespace {

const QColor cyan(0x00, 0xFF, 0xFF);
const QColor tile(0x0B, 0x0E, 0x14);

// A play triangle with rounded corners, pointing right, inside `box`.
QPainterPath playMark(const QRectF& box) {
    // w is h·0.866, the width of an equilateral triangle of height h. Putting the left edge at
    // center−w/3 and the apex at center+2w/3 places the triangle's centroid on the box center. The
    // corner radius r is 12% of the height.
    const qreal h = box.height();
    const qreal w = h * 0.866;
    const QPointF a(box.center().x() - w / 3, box.center().y() - h / 2);
    const QPointF b(box.center().x() - w / 3, box.center().y() + h / 2);
    const QPointF c(box.center().x() + 2 * w / 3, box.center().y());
    const qreal r = h * 0.12;
    const QPointF corners[3] = {a, b, c};
    QPainterPath path;
    // At each corner, in and out are points r along the edges toward the previous and next
    // corners. The path runs straight to in, then curves to out with the corner as control point.
    // closeSubpath adds the last straight edge back to the first in point.
    for (int i = 0; i < 3; ++i) {
        const QPointF p = corners[i];
        const QPointF prev = corners[(i + 2) % 3];
        const QPointF next = corners[(i + 1) % 3];
        auto towards = [&](QPointF to) {
            const QPointF d = to - p;
            // The box height must be positive, otherwise length is zero.
            const qreal length = std::hypot(d.x(), d.y());
            return p + d * (r / length);
        };
        const QPointF in = towards(prev);
        const QPointF out = towards(next);
        if (i == 0) {
            path.moveTo(in);
        } else {
            path.lineTo(in);
        }
        path.quadTo(p, out);
    }
    path.closeSubpath();
    return path;
}

// The emblem: the play mark in a cyan-rimmed rounded square. Square, so it
// fits the screens' logo boxes; the screens set the name beside it as text.
QImage drawLogo() {
    // Worked at 512 px: the rim is 23.04 px, and the stroke is centered on a box spanning 23.04 to
    // 488.96 with corner radius 112.64. The play mark's box starts at 138.24 with a side of
    // 235.52.
    const qreal size = 512;
    QImage image(512, 512, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    const qreal rim = size * 0.045;
    const QRectF box(rim, rim, size - 2 * rim, size - 2 * rim);
    QColor fill = cyan;
    // The inside is cyan at 14% opacity under the full-cyan rim.
    fill.setAlphaF(0.14);
    painter.setBrush(fill);
    painter.setPen(QPen(cyan, rim));
    painter.drawRoundedRect(box, size * 0.22, size * 0.22);
    painter.setPen(Qt::NoPen);
    painter.setBrush(cyan);
    const qreal inset = size * 0.27;
    painter.drawPath(playMark(QRectF(inset, inset, size - 2 * inset, size - 2 * inset)));
    return image;
}

// An opaque tile fills the whole square, with a corner radius of 20% of size. At 16 px the radius
// is 3.2 and the play box starts at 3.84 with a side of 8.32.
QImage drawIcon(int size) {
    QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(tile);
    painter.drawRoundedRect(QRectF(0, 0, size, size), size * 0.2, size * 0.2);
    painter.setBrush(cyan);
    const qreal inset = size * 0.24;
    painter.drawPath(playMark(QRectF(inset, inset, size - 2 * inset, size - 2 * inset)));
    return image;
}

// ICO and BMP fields are little-endian. On a little-endian host the conversion changes nothing.
void put16(QByteArray& out, quint16 v) {
    v = qToLittleEndian(v);
    out.append(reinterpret_cast<const char*>(&v), 2);
}
void put32(QByteArray& out, quint32 v) {
    v = qToLittleEndian(v);
    out.append(reinterpret_cast<const char*>(&v), 4);
}

// A 32-bit device-independent bitmap as an icon image: bottom-up BGRA rows,
// then an all-zero AND mask (the alpha channel carries the transparency).
QByteArray iconBitmap(const QImage& source) {
    // Converted to non-premultiplied ARGB, so the written colour bytes carry straight alpha.
    const QImage image = source.convertToFormat(QImage::Format_ARGB32);
    const int size = image.width();
    QByteArray out;
    put32(out, 40);
    put32(out, size);
    // The height is doubled to count both the colour rows and the mask rows, as icon bitmaps
    // require.
    put32(out, size * 2);
    put16(out, 1);
    put16(out, 32);
    put32(out, 0);
    // Mask rows hold 1 bit per pixel, padded to 4 bytes: 16 px gives 4 bytes and 48 px gives 8. At
    // 16 px the image data is 16·16·4 + 4·16 = 1088 bytes.
    const int maskStride = ((size + 31) / 32) * 4;
    put32(out, size * size * 4 + maskStride * size);
    put32(out, 0);
    put32(out, 0);
    put32(out, 0);
    put32(out, 0);
    // Rows are written from the last scanline up, because a positive height means a bottom-up
    // bitmap.
    for (int y = size - 1; y >= 0; --y) {
        const auto* row = reinterpret_cast<const quint32*>(image.constScanLine(y));
        // An ARGB32 pixel value written little-endian yields the bytes B, G, R, A on any host.
        for (int x = 0; x < size; ++x) put32(out, row[x]);
    }
    out.append(QByteArray(maskStride * size, '\0'));
    return out;
}

QByteArray iconFile(const std::vector<int>& sizes) {
    std::vector<QByteArray> images;
    for (int size : sizes) {
        const QImage icon = drawIcon(size);
        // Only sizes of 256 and above are stored as PNG; smaller ones are stored as bitmaps.
        if (size >= 256) {
            // The large image as PNG, as Windows expects for 256 px.
            QByteArray png;
            QBuffer buffer(&png);
            buffer.open(QIODevice::WriteOnly);
            icon.save(&buffer, "PNG");
            images.push_back(png);
        } else {
            images.push_back(iconBitmap(icon));
        }
    }
    QByteArray out;
    // Header: a reserved 0, type 1, then the image count.
    put16(out, 0);
    put16(out, 1);
    put16(out, static_cast<quint16>(sizes.size()));
    // The first image starts after the 6-byte header and one 16-byte entry per image: 6 + 16·6 =
    // 102 for six sizes. Each entry's offset then grows by the previous image's size, and the
    // images are appended in the same order.
    quint32 offset = 6 + 16 * static_cast<quint32>(sizes.size());
    for (size_t i = 0; i < sizes.size(); ++i) {
        // Width and height are single bytes, so 256 is written as 0.
        out.append(static_cast<char>(sizes[i] >= 256 ? 0 : sizes[i]));
        out.append(static_cast<char>(sizes[i] >= 256 ? 0 : sizes[i]));
        out.append('\0');
        out.append('\0');
        put16(out, 1);
        put16(out, 32);
        put32(out, static_cast<quint32>(images[i].size()));
        put32(out, offset);
        offset += static_cast<quint32>(images[i].size());
    }
    for (const QByteArray& image : images) out.append(image);
    return out;
}

bool write(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    // False when the file cannot be opened or fewer bytes are written than given.
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

}  // namespace

int main(int argc, char** argv) {
    QGuiApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: draw_logo <output folder>\n");
        return 2;
    }
    const QDir out(QString::fromLocal8Bit(argv[1]));
    // The mkpath results are not checked; a folder that cannot be made shows up as a failed save
    // below.
    out.mkpath(QStringLiteral("images"));
    out.mkpath(QStringLiteral("icons"));
    // && stops at the first failed write, so the later files are not attempted.
    const bool ok = drawLogo().save(out.filePath(QStringLiteral("images/logo_transparent.png"))) &&
                    drawIcon(256).save(out.filePath(QStringLiteral("icons/app_icon.png"))) &&
                    write(out.filePath(QStringLiteral("icons/app_icon.ico")), iconFile({16, 32, 48, 64, 128, 256}));
    if (!ok) {
        std::fprintf(stderr, "draw_logo: cannot write into %s\n", argv[1]);
        return 1;
    }
    return 0;
}
