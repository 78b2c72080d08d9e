/*
 * Tests the icon font and the icon table. The checks are that the font loads and covers every
 * icon's code point, that allIcons lists the enumerators in order, and that code points agree with
 * the font package's own name table. Further checks are that painted glyphs leave visible,
 * distinct ink and that IconLabel sizes itself to its pixel size. The helpers paint one icon into
 * a 48x48 transparent image and count its pixels with alpha above 128.
 */
#include "kit/ui/icons.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QFontMetrics>
#include <QHash>
#include <QImage>
#include <QPainter>
#include <QRegularExpression>

using kit::ui::Icon;

namespace {

QImage render(Icon icon) {
    QImage image(48, 48, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter p(&image);
    // The icon is drawn in white at pixel size 40, inside the 48x48 canvas.
    kit::ui::paintIcon(p, QRectF(0, 0, 48, 48), icon, 40, Qt::white);
    return image;
}

// Counts strongly opaque pixels only, from 0 for a blank image up to 48 × 48 = 2304.
int inkOf(const QImage& image) {
    int ink = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) ink += image.pixelColor(x, y).alpha() > 128 ? 1 : 0;
    }
    return ink;
}

}  // namespace

TEST(Icons, TheFontLoadsAndHoldsEveryGlyph) {
    ASSERT_TRUE(kit::ui::ensureIconFont());
    const QFontMetrics metrics(kit::ui::iconFont(24));
    for (Icon icon : kit::ui::allIcons()) {
        EXPECT_TRUE(metrics.inFontUcs4(kit::ui::iconCodePoint(icon)))
            << kit::ui::iconName(icon).toStdString();
    }
}

TEST(Icons, TableFollowsTheEnum) {
    const auto& icons = kit::ui::allIcons();
    // Assumes WbSunny is the last enumerator, so the table size must be its value plus one. Each
    // index i must then hold enumerator i.
    ASSERT_EQ(icons.size(), static_cast<int>(Icon::WbSunny) + 1);
    for (int i = 0; i < icons.size(); ++i) EXPECT_EQ(static_cast<int>(icons[i]), i);
}

TEST(Icons, CodePointsMatchTheFontsOwnNameTable) {
    // The font package ships its name table as a stylesheet map.
    QFile names(
        QStringLiteral("/usr/share/fonts-material-design-icons-iconfont/scss/_variables.scss"));
    // Without the package's name table, the test is skipped rather than failed.
    if (!names.open(QIODevice::ReadOnly))
        GTEST_SKIP() << "the font package's name table is not installed";
    QHash<QString, uint> table;
    // Captures each quoted lower-case name and the hex number after its colon; the number is then
    // parsed in base 16.
    const QRegularExpression entry(QStringLiteral("\"([a-z0-9_]+)\":\\s*([0-9a-f]+)"));
    for (auto it = entry.globalMatch(QString::fromUtf8(names.readAll())); it.hasNext();) {
        const auto m = it.next();
        table.insert(m.captured(1), m.captured(2).toUInt(nullptr, 16));
    }
    ASSERT_FALSE(table.isEmpty());
    for (Icon icon : kit::ui::allIcons()) {
        const QString name = kit::ui::iconName(icon);
        ASSERT_TRUE(table.contains(name)) << name.toStdString();
        EXPECT_EQ(table.value(name), kit::ui::iconCodePoint(icon)) << name.toStdString();
    }
}

TEST(Icons, GlyphsAreDrawnAndDiffer) {
    // A missing glyph would draw nothing or the same box for every icon.
    const QImage filled = render(Icon::Favorite);
    const QImage outline = render(Icon::FavoriteBorder);
    EXPECT_GT(inkOf(filled), 200);
    EXPECT_GT(inkOf(outline), 50);
    // The filled heart must leave more ink than the outline, and both must clear a floor, so a
    // blank or shared box glyph fails.
    EXPECT_GT(inkOf(filled), inkOf(outline));
    EXPECT_EQ(kit::ui::iconText(Icon::Favorite), QString(QChar(0xe87d)));
}

TEST(IconLabel, IsASquareOfItsSizeAndNoFocusStop) {
    kit::ui::IconLabel label(Icon::Search, 22, Qt::cyan);
    EXPECT_EQ(label.sizeHint(), QSize(22, 22));
    // The label is decorative, so keyboard focus must pass over it.
    EXPECT_EQ(label.focusPolicy(), Qt::NoFocus);
    label.setPixelSize(18);
    EXPECT_EQ(label.sizeHint(), QSize(18, 18));
}
