/*
 * Tests FocusLook, the scale and shadows a focusable control takes on when highlighted, by
 * grabbing the painted container and finding colours pixel by pixel. The row fixture sets its
 * controls to manual highlighting so setHighlighted drives the look. Most tests use a zero
 * duration so the look applies at once. boxOf locates where a control's fill colour was painted,
 * which shows scaling separately from the layout geometry, which stays unchanged.
 */
#include "kit/ui/focus_look.h"

#include <gtest/gtest.h>

#include <QHBoxLayout>
#include <QImage>
#include <QPainter>

#include "tests/support/run_task.h"
#include "kit/ui/focusable_control.h"
#include "ui_test_support.h"

using kit::testing::waitUntil;
using kit::ui::FocusLook;
using kit::ui::HighlightSource;
using kit::ui::testing::ShownWindow;
using kit::ui::testing::SolidControl;

namespace {

// The bounding box of the pixels of one colour in an image.
QRect boxOf(const QImage& image, QColor color) {
    QRect box;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            // Uniting an empty QRect with a pixel yields that pixel, so the result stays empty
            // when the colour is absent.
            if (image.pixelColor(x, y) == color) box |= QRect(x, y, 1, 1);
        }
    }
    return box;
}

// A row of three solid controls, 100 x 60 each, 4 apart, filling a container
// whose margins leave room for the look.
class RowFixture : public ::testing::Test {
protected:
    void SetUp() override {
        container = new QWidget(window.get());
        container->setAutoFillBackground(true);
        QPalette palette;
        palette.setColor(QPalette::Window, Qt::black);
        container->setPalette(palette);
        auto* row = new QHBoxLayout(container);
        row->setContentsMargins(30, 30, 30, 30);
        row->setSpacing(4);
        left = new SolidControl(QStringLiteral("left"), Qt::red);
        middle = new SolidControl(QStringLiteral("middle"), Qt::green);
        right = new SolidControl(QStringLiteral("right"), Qt::blue);
        for (SolidControl* c : {left, middle, right}) {
            c->setFixedSize(100, 60);
            c->setHighlightSource(HighlightSource::Manual);
            row->addWidget(c);
        }
        // 368 = 30 + 3 * 100 + 2 * 4 + 30 and 120 = 30 + 60 + 30, so the fixed-size controls fill
        // the space inside the margins exactly.
        container->setGeometry(0, 0, 368, 120);
        ASSERT_TRUE(window.show());
    }

    // Converting to RGB32 makes pixelColor return opaque colours, which compare equal to the plain
    // Qt colours.
    QImage grab() { return container->grab().toImage().convertToFormat(QImage::Format_RGB32); }

    ShownWindow window;
    QWidget* container = nullptr;
    SolidControl* left = nullptr;
    SolidControl* middle = nullptr;
    SolidControl* right = nullptr;
};

}  // namespace

TEST_F(RowFixture, ScaleGrowsAboutTheCentreWithoutMovingNeighbours) {
    FocusLook look;
    look.scale = 1.2;
    look.durationMs = 0;
    middle->setFocusLook(look);
    const QRect leftBefore = left->geometry();
    const QRect middleBefore = middle->geometry();
    const QRect rightBefore = right->geometry();
    // Before highlighting, the green fill matches the layout geometry exactly.
    EXPECT_EQ(boxOf(grab(), Qt::green), middleBefore);

    middle->setHighlighted(true);
    // With durationMs 0 the scale is already final right after setHighlighted.
    ASSERT_EQ(middle->currentScale(), 1.2);
    const QImage image = grab();

    EXPECT_EQ(left->geometry(), leftBefore);
    EXPECT_EQ(middle->geometry(), middleBefore);
    EXPECT_EQ(right->geometry(), rightBefore);

    // 120 x 72 around the same centre.
    const QRect drawn = boxOf(image, Qt::green);
    EXPECT_NEAR(drawn.center().x(), middleBefore.center().x(), 1);
    EXPECT_NEAR(drawn.center().y(), middleBefore.center().y(), 1);
    EXPECT_NEAR(drawn.width(), 120, 2);
    EXPECT_NEAR(drawn.height(), 72, 2);
    // It is drawn over both neighbours, the one laid out after it included.
    EXPECT_EQ(image.pixelColor(middleBefore.left() - 6, middleBefore.center().y()),
              QColor(Qt::green));
    EXPECT_EQ(image.pixelColor(middleBefore.right() + 6, middleBefore.center().y()),
              QColor(Qt::green));
    // The neighbours are still drawn where they were, beyond the overlap.
    EXPECT_EQ(image.pixelColor(leftBefore.center()), QColor(Qt::red));
    EXPECT_EQ(image.pixelColor(rightBefore.center()), QColor(Qt::blue));

    middle->setHighlighted(false);
    // Removing the highlight restores the original painted box.
    EXPECT_EQ(boxOf(grab(), Qt::green), middleBefore);
}

TEST_F(RowFixture, GlowShowsAroundTheHighlightedControlOnly) {
    FocusLook look;
    look.durationMs = 0;
    look.cornerRadius = 8;
    look.highlightShadows = {{QColor(0, 255, 255), 14, 1, QPointF()}};
    middle->setFocusLook(look);
    const QPoint above(middle->geometry().center().x(), middle->geometry().top() - 5);
    // Five pixels above the top edge shows the black container background before highlighting.
    EXPECT_EQ(grab().pixelColor(above), QColor(Qt::black));

    middle->setHighlighted(true);
    const QColor glow = grab().pixelColor(above);
    // A cyan glow has equal green and blue and no red.
    EXPECT_GT(glow.green(), 40);
    EXPECT_EQ(glow.green(), glow.blue());
    EXPECT_EQ(glow.red(), 0);
    // The glow fades with the distance.
    const QColor far = grab().pixelColor(above - QPoint(0, 20));
    EXPECT_LT(far.green(), glow.green());
}

TEST_F(RowFixture, RestShadowGivesWayToTheHighlightShadow) {
    FocusLook look;
    look.durationMs = 0;
    look.restShadows = {{QColor(255, 0, 255), 4, 0, QPointF(0, 4)}};
    look.highlightShadows = {{QColor(0, 255, 255), 10, 1, QPointF()}};
    middle->setFocusLook(look);
    // Three pixels below the bottom edge lies where the magenta rest shadow shows before
    // highlighting.
    const QPoint below(middle->geometry().center().x(), middle->geometry().bottom() + 3);
    const QColor rest = grab().pixelColor(below);
    EXPECT_GT(rest.red(), 20);
    EXPECT_EQ(rest.green(), 0);

    middle->setHighlighted(true);
    const QColor highlighted = grab().pixelColor(below);
    // With the highlight on, no red remains, so the rest shadow is replaced rather than drawn
    // beneath the highlight shadow.
    EXPECT_EQ(highlighted.red(), 0);
    EXPECT_GT(highlighted.green(), 20);
}

TEST(FocusLook, AnimatedScaleFollowsTheCurve) {
    ShownWindow window;
    auto* control = new SolidControl(QStringLiteral("card"), Qt::green, window.get());
    control->setGeometry(100, 100, 100, 100);
    control->setHighlightSource(HighlightSource::Manual);
    FocusLook look;
    look.scale = 1.04;
    look.durationMs = 200;
    look.curve = QEasingCurve::OutCubic;
    control->setFocusLook(look);
    ASSERT_TRUE(window.show());

    control->setHighlighted(true);
    // The first wait shows the animation has started. The second shows it ends exactly at 1.04
    // rather than near it.
    ASSERT_TRUE(waitUntil([&] { return control->highlightProgress() > 0; }));
    EXPECT_TRUE(waitUntil([&] { return control->currentScale() == 1.04; }));
}

TEST(PaintBox, TheBorderLiesInsideTheBox) {
    QImage image(40, 40, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    {
        QPainter p(&image);
        // A border of width 2 falls inside the 20 x 20 box: x 10 and 11 are blue border, x 12
        // onward is red fill, and x 9 stays transparent.
        kit::ui::paintBox(p, QRectF(10, 10, 20, 20), 0, QColor(Qt::red), QColor(Qt::blue), 2);
    }
    EXPECT_EQ(image.pixelColor(9, 20).alpha(), 0) << "nothing outside the box";
    EXPECT_EQ(image.pixelColor(10, 20), QColor(Qt::blue));
    EXPECT_EQ(image.pixelColor(11, 20), QColor(Qt::blue));
    EXPECT_EQ(image.pixelColor(12, 20), QColor(Qt::red));
    EXPECT_EQ(image.pixelColor(20, 20), QColor(Qt::red));
}
