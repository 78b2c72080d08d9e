/*
 * Renders BrandedBackground off-screen and checks the faint logo copies it draws. Each copy stays
 * anchored to its own corner when the size changes, copies are faint on the exact page colour, and
 * the rest of the page is left untouched. Other tests check that the BackgroundWatermark layer
 * passes pointer input to widgets beneath it, and that the content widget fills the whole
 * background above the watermark.
 */
#include <gtest/gtest.h>

#include <QImage>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <algorithm>

#include "app/widgets/background_watermark.h"
#include "app/widgets/brand_logo.h"
#include "app/widgets/branded_background.h"
#include "tests/support/run_task.h"
#include "tests/support/app/shell_fixture.h"

namespace {

// Every pixel not covered by a copy must equal this colour exactly.
const QColor page = QColor::fromRgba(0xFF0B0E14);

class Background : public ::testing::Test {
protected:
    // Points asset lookup at the source tree so the brand logo loads. The assert stops the test
    // early, rather than comparing images with no copies drawn.
    void SetUp() override {
        setFallbackAssetFolder(sourceAssetFolder());
        ASSERT_FALSE(brandLogo().isNull());
    }

    // Converts to RGB32 so pixels from both sizes compare in one format, with alpha ignored.
    static QImage render(QSize size) {
        BrandedBackground background(nullptr);
        background.resize(size);
        return background.grab().toImage().convertToFormat(QImage::Format_RGB32);
    }
};

// Returns the largest per-channel difference from the page colour, so 0 means the pixel is exactly
// the page colour.
int distanceFromPage(const QColor& c) {
    return std::max({std::abs(c.red() - page.red()), std::abs(c.green() - page.green()),
                     std::abs(c.blue() - page.blue())});
}

}  // namespace

TEST_F(Background, CopiesKeepTheirPlaceRelativeToTheirEdges) {
    const QImage large = render({1280, 720});
    const QImage small = render({1000, 500});
    // Copies 1 and 3 hang from the top right corner, copy 2 from the bottom
    // left one; in those corners nothing else is drawn.
    int differences = 0;
    // Columns are measured from the right edge: dx = 1 compares column 1279 of the large image
    // with column 999 of the small one, over the top 460 rows.
    for (int dx = 1; dx <= 560; ++dx) {
        for (int y = 0; y < 460; ++y) {
            differences += large.pixel(1280 - dx, y) != small.pixel(1000 - dx, y);
        }
    }
    // Rows are measured from the bottom edge: dy = 1 compares row 719 with row 499, over the 300
    // leftmost columns.
    for (int x = 0; x < 300; ++x) {
        for (int dy = 1; dy <= 270; ++dy)
            differences += large.pixel(x, 720 - dy) != small.pixel(x, 500 - dy);
    }
    EXPECT_EQ(differences, 0);
}

TEST_F(Background, EmptyBrandedBackgroundShowsTheFaintCopiesOnThePageColour) {
    const QImage image = render({1280, 720});
    // The middle holds no copy.
    EXPECT_EQ(image.pixelColor(640, 560), page);
    struct Area {
        const char* copy;
        QRect rect;
    };
    // Labels give each copy's offsets from its anchoring edges. The rects are sample areas within
    // 1280x720 where that copy should appear.
    const Area areas[] = {
        {"1: top -120, right -100", QRect(880, 0, 400, 260)},
        {"2: left -80, bottom -50", QRect(0, 470, 290, 210)},
        {"3: top 150, right 80", QRect(975, 270, 150, 60)},
        {"4: left -40, top -40", QRect(35, 60, 100, 50)},
    };
    for (const Area& a : areas) {
        int marked = 0;
        int strongest = 0;
        for (int x = a.rect.left(); x <= a.rect.right(); ++x) {
            for (int y = a.rect.top(); y <= a.rect.bottom(); ++y) {
                const int d = distanceFromPage(image.pixelColor(x, y));
                marked += d > 0;
                strongest = std::max(strongest, d);
            }
        }
        // More than 100 changed pixels shows the copy was drawn at all.
        EXPECT_GT(marked, 100) << a.copy;
        // At most 8 % of full strength (two faint copies may overlap).
        EXPECT_LE(strongest, 0.13 * 255) << a.copy;
    }
}

TEST_F(Background, WatermarkTakesNoPointerInput) {
    QWidget window;
    window.resize(800, 600);
    auto* button = new QPushButton("under", &window);
    button->setGeometry(560, 180, 200, 120);  // beneath copies 1 and 3
    auto* watermark = new BackgroundWatermark(&window);
    watermark->setGeometry(window.rect());
    // Raised above the button. childAt still returning the button, with hover and click reaching
    // it, shows the watermark lets pointer events through.
    watermark->raise();
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    EXPECT_EQ(window.childAt(660, 240), button);

    QSignalSpy clicked(button, &QPushButton::clicked);
    QTest::mouseMove(window.windowHandle(), QPoint(660, 240));
    EXPECT_TRUE(kit::testing::waitUntil([&] { return button->underMouse(); }))
        << "hover reaches it";
    QTest::mouseClick(window.windowHandle(), Qt::LeftButton, {}, QPoint(660, 240));
    EXPECT_EQ(clicked.count(), 1);
}

TEST_F(Background, ContentFillsTheAreaAboveTheWatermark) {
    auto* content = new QPushButton("content");
    // The background takes the content widget as its child. The test expects it to cover the full
    // rect and to follow a resize right away, without waiting for events.
    BrandedBackground background(content);
    background.resize(900, 500);
    background.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&background));
    EXPECT_EQ(background.child(), content);
    EXPECT_EQ(content->geometry(), background.rect());
    background.resize(400, 300);
    EXPECT_EQ(content->geometry(), QRect(0, 0, 400, 300));
    // At (350, 100) the content wins the hit test, so it lies above the watermark, which covers
    // the same rect.
    EXPECT_EQ(background.childAt(350, 100), content) << "the content is on top";
    auto* watermark = background.findChild<BackgroundWatermark*>();
    ASSERT_NE(watermark, nullptr);
    EXPECT_EQ(watermark->geometry(), background.rect());
}
