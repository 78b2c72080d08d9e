/*
 * Tests a spinner widget and its free arc-painting function: the widget turns only while it and
 * every ancestor are visible, and the painter strokes a ring in the given colour that stays within
 * the given box.
 */
#include "kit/ui/spinner.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>

namespace {

using kit::ui::Spinner;

TEST(Spinner, TurnsOnlyWhileShown) {
    QWidget page;
    page.resize(100, 100);
    auto* spinner = new Spinner(&page);
    spinner->setDiameter(24);
    // Setting the diameter resizes the widget to a square of that side.
    EXPECT_EQ(spinner->size(), QSize(24, 24));
    EXPECT_FALSE(spinner->isTurning());

    page.show();
    EXPECT_TRUE(spinner->isTurning());

    spinner->hide();
    EXPECT_FALSE(spinner->isTurning());
    spinner->show();
    // The spinner is shown again, but its page is hidden, so it is not visible and must stay
    // still.
    page.hide();
    EXPECT_FALSE(spinner->isTurning());
}

TEST(Spinner, PaintsItsArcInItsColourInsideItsBox) {
    QImage image(40, 40, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    {
        QPainter p(&image);
        // Phase 0.5 has the longest sweep, so some pixel of the ring is always hit.
        kit::ui::paintSpinnerArc(p, QRectF(10, 10, 20, 20), 0.5, Qt::red, 2);
    }
    int inside = 0;
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 40; ++x) {
            const QColor c = image.pixelColor(x, y);
            if (c.alpha() == 0) continue;
            // The box spans 10 to 30, and one pixel of slack is allowed on each side.
            EXPECT_TRUE(x >= 9 && x <= 30 && y >= 9 && y <= 30) << x << "," << y;
            EXPECT_GT(c.red(), 0);
            EXPECT_EQ(c.green(), 0);
            ++inside;
        }
    EXPECT_GT(inside, 20);
}

}  // namespace
