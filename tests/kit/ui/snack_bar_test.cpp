/*
 * Tests the per-window snack bar queue. showSnackBar creates or reuses a SnackBarHost for the
 * page's window, and SnackBarHost::find returns it. The host shows one bar at a time and emits
 * shown and hidden with each bar's text. The checks cover order, default stay, placement and
 * resizing, accent colours, line cutting, stacking under dialogs and separate queues per window.
 * The fixture shows an 800x600 black page with focus. brief gives a 30 ms stay so queue tests
 * finish quickly.
 */
#include "kit/ui/snack_bar.h"

#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QSignalSpy>

#include "tests/support/run_task.h"
#include "kit/ui/dialog.h"
#include "ui_test_support.h"

using kit::testing::waitUntil;
using kit::ui::SnackBarAccent;
using kit::ui::SnackBarHost;
using kit::ui::SnackBarOptions;
using kit::ui::testing::ShownWindow;

namespace {

class SnackBarFixture : public ::testing::Test {
protected:
    void SetUp() override {
        page = new kit::ui::testing::SolidControl(QStringLiteral("page"), Qt::black, window.get());
        page->setGeometry(0, 0, 800, 600);
        ASSERT_TRUE(window.show());
        page->setFocus();
    }

    SnackBarOptions brief(SnackBarAccent accent = SnackBarAccent::Standard) {
        SnackBarOptions options;
        options.durationMs = 30;
        options.accent = accent;
        return options;
    }

    ShownWindow window;
    kit::ui::testing::SolidControl* page = nullptr;
};

}  // namespace

TEST_F(SnackBarFixture, OneAtATimeInTheOrderAskedFor) {
    kit::ui::showSnackBar(page, QStringLiteral("first"), brief());
    // The first showSnackBar created the host, so find must return it.
    SnackBarHost* host = SnackBarHost::find(page);
    ASSERT_NE(host, nullptr);
    QStringList events;
    // The signals are connected after the first bar started, so no "shown first" event is
    // recorded; the list begins with "hidden first".
    QObject::connect(host, &SnackBarHost::shown,
                     [&](const QString& t) { events << QStringLiteral("shown ") + t; });
    QObject::connect(host, &SnackBarHost::hidden,
                     [&](const QString& t) { events << QStringLiteral("hidden ") + t; });
    kit::ui::showSnackBar(page, QStringLiteral("second"), brief());
    kit::ui::showSnackBar(page, QStringLiteral("third"), brief());
    // Only the first bar shows; later ones wait in the order they were asked for.
    EXPECT_EQ(host->currentText(), QStringLiteral("first"));
    EXPECT_EQ(host->queuedTexts(),
              (QStringList{QStringLiteral("second"), QStringLiteral("third")}));

    // Allows up to 10 seconds for the whole queue to drain.
    ASSERT_TRUE(waitUntil([&] { return !host->isShowing(); }, 10000));
    EXPECT_EQ(events, (QStringList{QStringLiteral("hidden first"), QStringLiteral("shown second"),
                                   QStringLiteral("hidden second"), QStringLiteral("shown third"),
                                   QStringLiteral("hidden third")}));
    EXPECT_FALSE(host->isVisible());
}

TEST_F(SnackBarFixture, StaysFourSecondsByDefault) {
    QElapsedTimer shownFor;
    shownFor.start();
    kit::ui::showSnackBar(page, QStringLiteral("saved"));
    SnackBarHost* host = SnackBarHost::find(page);
    // Options left at their defaults give a 4000 ms stay.
    EXPECT_EQ(host->currentOptions().durationMs, 4000);
    QSignalSpy hidden(host, &SnackBarHost::hidden);
    ASSERT_TRUE(waitUntil([&] { return hidden.count() == 1; }, 10000));
    EXPECT_EQ(hidden.first().first().toString(), QStringLiteral("saved"));
    // The two slides add half a second to the stay, more than the 5 % a
    // coarse timer may fire early.
    EXPECT_GE(shownFor.elapsed(), 4000);
}

TEST_F(SnackBarFixture, SitsAtTheBottomAcrossTheWindowAndFollowsItsSize) {
    kit::ui::showSnackBar(page, QStringLiteral("at the bottom"), brief());
    SnackBarHost* host = SnackBarHost::find(page);
    // It stays while the test looks, however slow the machine.
    host->enqueue(QStringLiteral("longer"), SnackBarOptions{.durationMs = 100000});
    ASSERT_TRUE(waitUntil([&] { return host->currentText() == QStringLiteral("longer"); }, 5000));
    // QRect's bottom is top + height − 1, so the bar has finished sliding in once its bottom
    // equals the window height minus one.
    ASSERT_TRUE(waitUntil([&] { return host->geometry().bottom() == window->height() - 1; }, 2000));
    EXPECT_EQ(host->geometry().left(), 0);
    EXPECT_EQ(host->width(), window->width());
    window->resize(640, 480);
    ASSERT_TRUE(waitUntil([&] { return window->size() == QSize(640, 480); }));
    // After the resize to 640x480, the bar spans the new width and its bottom is 479.
    EXPECT_EQ(host->width(), 640);
    EXPECT_EQ(host->geometry().bottom(), 479);
    EXPECT_TRUE(page->hasFocus()) << "a snack bar takes no focus";
}

TEST_F(SnackBarFixture, AccentsColourTheBar) {
    // White, the inverse of the 0xFF1A1D24 surface; the red accent of
    // failures; plain red.
    const std::pair<SnackBarAccent, QRgb> cases[] = {{SnackBarAccent::Standard, 0xFFFFFFFF},
                                                     {SnackBarAccent::RedAccent, 0xFFFF5252},
                                                     {SnackBarAccent::Red, 0xFFF44336}};
    for (const auto& [accent, colour] : cases) {
        SnackBarOptions options;
        options.accent = accent;
        options.durationMs = 100000;
        kit::ui::showSnackBar(page, QStringLiteral("colour"), options);
        SnackBarHost* host = SnackBarHost::find(page);
        ASSERT_TRUE(
            waitUntil([&] { return host->geometry().bottom() == window->height() - 1; }, 2000));
        // Samples pixel (2, 2) of the grabbed bar, which must carry the accent colour.
        const QImage image = host->grab().toImage();
        EXPECT_EQ(image.pixelColor(2, 2), QColor(colour)) << static_cast<int>(accent);
        delete host;  // the next case starts with an empty queue
    }
}

TEST_F(SnackBarFixture, LongTextsAreCutAtTheLineLimit) {
    const QString text =
        QStringLiteral("Invalid username, password, or server offline. ").repeated(12);
    SnackBarOptions limited;
    limited.maxLines = 3;
    kit::ui::showSnackBar(page, text, limited);
    SnackBarHost* host = SnackBarHost::find(page);
    // With maxLines 3 the long text is cut to three lines, the last ending with U+2026.
    ASSERT_EQ(host->currentLines().size(), 3);
    EXPECT_TRUE(host->currentLines().last().endsWith(QChar(0x2026)));

    delete host;
    // With default options, the same text must run past three lines, so the limit of 3 above came
    // from maxLines.
    kit::ui::showSnackBar(page, text, SnackBarOptions{});
    EXPECT_GT(SnackBarHost::find(page)->currentLines().size(), 3);
}

TEST_F(SnackBarFixture, ShowsBeneathAnOpenDialog) {
    auto* content = new QWidget;
    content->setFixedSize(200, 100);
    kit::ui::DialogRoute* route = kit::ui::openDialog(page, content);
    kit::ui::showSnackBar(page, QStringLiteral("under the dialog"), brief());
    // Qt paints later siblings over earlier ones, so child order in the window gives the stacking
    // order.
    const QObjectList& order = window->children();
    const qsizetype bar = order.indexOf(SnackBarHost::find(page));
    // The dialog content's parent widget is the layer that openDialog put in the window.
    const qsizetype layer = order.indexOf(content->parentWidget());
    EXPECT_GE(bar, 0);
    EXPECT_LT(bar, layer) << "the dialog's layer stays on top";
    route->dismiss();
}

TEST_F(SnackBarFixture, EachWindowHasItsOwnQueue) {
    // A second shown window must get its own host, with a current bar independent of the first
    // window's.
    ShownWindow second;
    ASSERT_TRUE(second.show());
    kit::ui::showSnackBar(page, QStringLiteral("here"), brief());
    kit::ui::showSnackBar(second.get(), QStringLiteral("there"), brief());
    EXPECT_EQ(SnackBarHost::find(page)->currentText(), QStringLiteral("here"));
    EXPECT_EQ(SnackBarHost::find(second.get())->currentText(), QStringLiteral("there"));
}
