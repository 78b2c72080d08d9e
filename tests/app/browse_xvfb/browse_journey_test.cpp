/*
 * Drives the browse dashboards in a real window on an X display, by key presses alone, and checks
 * both behaviour and pixels. BrowseOnScreen extends BrowseFixture with a window grab, a wait for a
 * visually settled screen and a probe for the cyan focus mark. The journey test walks the live
 * dashboard through categories, searches, a favourite and into the player, then restarts and
 * checks that the favourite persisted. The parameterised Screenshots suite opens each dashboard at
 * two sizes, saves a grab of the focused row and of the focused card, and checks the mark's colour
 * on each.
 */
#include <gtest/gtest.h>

#include <QCursor>
#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QTest>

#include "app/providers/favorites_provider.h"
#include "tests/support/run_task.h"
#include "kit/ui/network_image.h"
#include "kit/ui/text_field.h"
#include "kit/ui/virtual_grid.h"
#include "kit/ui/virtual_list.h"
#include "tests/support/app/browse_fixture.h"
#include "tests/support/journey/staged_program.h"
#include "tests/support/wrapped_run.h"

using kit::testing::waitUntil;

namespace {

// The colour the focus mark is expected to show; it is compared with a tolerance because it is
// blended as focus animates.
const QColor cyan(0, 255, 255);

void keep(const QImage& image, const QString& name) {
    // The folder is created first because QImage::save fails when the folder is missing; a failed
    // save is recorded, but it only ends this helper.
    QDir().mkpath(TAVRIN_SCREENSHOT_DIR);
    ASSERT_TRUE(image.save(QDir(TAVRIN_SCREENSHOT_DIR).filePath(name)));
}

// Compares channel by channel with an inclusive bound and ignores alpha; for example, (40, 220,
// 255) is within 90 of cyan.
bool nearColour(const QColor& a, const QColor& b, int tolerance) {
    return std::abs(a.red() - b.red()) <= tolerance &&
           std::abs(a.green() - b.green()) <= tolerance &&
           std::abs(a.blue() - b.blue()) <= tolerance;
}

class BrowseOnScreen : public BrowseFixture {
protected:
    void SetUp() override {
        TAVRIN_REQUIRE_X_DISPLAY();
        BrowseFixture::SetUp();
        saveCataloguePlaylist();
    }

    // The window as it stands on the X screen, once painted.
    QImage shot() {
        return tavrin::testing::paintedWindow(window.get());
    }

    // Waits until the focused control's look has arrived and the shown
    // images have loaded or failed (the slow one excepted).
    bool settled() {
        return waitUntil([&] {
            auto* control = qobject_cast<kit::ui::FocusableControl*>(focused());
            if (control && control->highlightProgress() < 1.0) return false;
            // Only visible cards count, and a failed image counts as settled, so the wait ends
            // once no image is still loading.
            for (int i = 0; i < screen()->grid()->count(); ++i) {
                auto* c = card(i);
                if (!c || !c->isVisible()) continue;
                const bool slow = c->image()->url().endsWith(
                    QString::fromStdString(tavrin::testing::FakeCatalogue::kSlowImage));
                if (!slow && c->image()->state() == kit::ui::NetworkImage::State::Loading)
                    return false;
            }
            return true;
        });
    }

    // The cyan mark on a widget's top edge, drawn at its scale about the centre.
    void expectCyanTop(const QImage& image, const QWidget* widget, qreal scale = 1.0) {
        // Finds the mark's row in widget coordinates once the widget is scaled about its centre.
        // At scale 1 and height 100 this is 0 + 1.5, so row 1. At scale 1.05 it is 50 × (−0.05) +
        // 1.575 = −0.925, which int() truncates to row 0.
        const qreal edge = widget->height() / 2.0 * (1 - scale) + 1.5 * scale;
        const QPoint top = widget->mapTo(window.get(), QPoint(widget->width() / 2, int(edge)));
        EXPECT_TRUE(nearColour(image.pixelColor(top), cyan, 90))
            << image.pixelColor(top).name().toStdString();
    }
};

class Screenshots : public BrowseOnScreen,
                    public ::testing::WithParamInterface<std::tuple<const char*, QSize>> {};

}  // namespace

// Keys only, as from a remote: through the categories, the searches, a
// favourite and into a channel.
TEST_F(BrowseOnScreen, LiveJourneyWithKeysOnly) {
    open(QStringLiteral("/live_tv_dashboard"), QSize(1280, 720));
    ASSERT_TRUE(waitForRows());
    ASSERT_TRUE(rowFocused(0));
    ASSERT_TRUE(waitUntil([&] { return screen()->titleText() == "Favorites"; }));
    ASSERT_TRUE(waitForGrid());

    // Recents, then all.
    press(Qt::Key_Down);
    ASSERT_TRUE(rowFocused(1));
    press(Qt::Key_Return);
    // Recents is empty on a fresh state, so only the grid's message shows.
    ASSERT_TRUE(waitUntil([&] { return screen()->gridMessage() == "No recently watched items yet"; }));
    press(Qt::Key_Down);
    press(Qt::Key_Return);
    ASSERT_TRUE(waitForCards(14));
    EXPECT_EQ(screen()->titleText(), "All Channels");

    // Search the categories for music and open it.
    press(Qt::Key_Up);
    press(Qt::Key_Up);
    press(Qt::Key_Up);
    ASSERT_TRUE(focusIs(screen()->categorySearchField()));
    QTest::keyClicks(focused(), "mus");
    // Only one category matches "mus", so it becomes row 0.
    ASSERT_TRUE(waitUntil([&] { return screen()->shownCategories().size() == 1; }));
    press(Qt::Key_Down);
    ASSERT_TRUE(rowFocused(0));
    press(Qt::Key_Return);
    ASSERT_TRUE(waitForCards(4));
    EXPECT_EQ(screen()->titleText(), "Music");

    // A favourite from the heart of the second card.
    press(Qt::Key_Right);
    ASSERT_TRUE(cardFocused(0));
    press(Qt::Key_Right);
    press(Qt::Key_Right);
    ASSERT_TRUE(cardFocused(1));
    press(Qt::Key_Right);
    ASSERT_TRUE(focusIs(card(1)->heart()));
    press(Qt::Key_Space);
    ASSERT_TRUE(waitUntil([&] { return card(1)->heart()->isFavorite(); }));

    // The grid search over the category: from the row's last card up to the
    // header's toggle above it.
    for (int i = 0; i < 3; ++i) press(Qt::Key_Right);  // card, heart, card
    ASSERT_TRUE(cardFocused(3));
    press(Qt::Key_Up);
    ASSERT_TRUE(focusIs(screen()->searchToggle()));
    press(Qt::Key_Return);
    ASSERT_TRUE(focusIs(screen()->gridSearchField()));
    QTest::keyClicks(focused(), "jazz");
    ASSERT_TRUE(waitForCards(1));
    press(Qt::Key_Down);
    ASSERT_TRUE(cardFocused(0));
    press(Qt::Key_Return);
    // playerMatch is set only once the router opens the player, so this also waits for the
    // navigation.
    ASSERT_TRUE(waitUntil([&] { return playerMatch.has_value(); }));
    EXPECT_EQ(router().location(), "/live_player");
    const QVariantMap payload = playerMatch->extra.toMap();
    const auto channels = payload.value("channels").value<QList<Channel>>();
    ASSERT_EQ(channels.size(), 1);
    EXPECT_EQ(channels[0].name, "Jazz Lounge");
    EXPECT_EQ(payload.value("initialIndex").toInt(), 0);

    // After a restart the favourite is still there.
    const QString url = catalogue->storedChannelUrl(panel, catalogue->channelsOf("4")[1]);
    restart();
    open(QStringLiteral("/live_tv_dashboard"), QSize(1280, 720));
    ASSERT_TRUE(waitForRows());
    ASSERT_TRUE(rowFocused(0));
    ASSERT_TRUE(waitForCards(1));
    // After the restart, row 0 is favourites again and now holds just that one channel.
    EXPECT_EQ(card(0)->nameText(), "Classic Rock");
    EXPECT_EQ(container->read(favoritesProvider), QStringList{url});
}

TEST_P(Screenshots, FocusedRowAndFocusedCard) {
    const auto [location, size] = GetParam();
    // For example, "/live_tv_dashboard" at 1280 × 720 gives "live_tv_dashboard_1280x720".
    const QString name = QString(location).mid(1) + QStringLiteral("_%1x%2")
                                                         .arg(size.width())
                                                         .arg(size.height());
    open(location, size);
    // The pointer rests below the rows, where it marks nothing.
    QCursor::setPos(window->mapToGlobal(QPoint(8, size.height() - 8)));
    ASSERT_TRUE(waitForRows());
    ASSERT_TRUE(rowFocused(0));
    // The "all" entry, focused and selected.
    press(Qt::Key_Down);
    press(Qt::Key_Down);
    ASSERT_TRUE(rowFocused(2));
    press(Qt::Key_Return);
    ASSERT_TRUE(waitUntil([&] { return screen()->shownItemCount() > 0; }));
    ASSERT_TRUE(settled());
    QImage image = shot();
    keep(image, name + "_row.png");
    expectCyanTop(image, row(2));

    press(Qt::Key_Right);
    ASSERT_TRUE(cardFocused(0));
    press(Qt::Key_Down);
    // Down from the first card lands on the first card of the second line, whose index equals the
    // column count.
    ASSERT_TRUE(cardFocused(screen()->grid()->columnCount()));
    ASSERT_TRUE(settled());
    image = shot();
    keep(image, name + "_card.png");
    // The focused card is drawn enlarged by 5% about its centre, so the mark sits higher than the
    // widget's own top edge.
    expectCyanTop(image, focused(), 1.05);
}

INSTANTIATE_TEST_SUITE_P(
    BrowsersAndSizes, Screenshots,
    ::testing::Combine(::testing::Values("/live_tv_dashboard", "/movies_dashboard",
                                         "/series_dashboard"),
                       ::testing::Values(QSize(1280, 720), QSize(1920, 1080))),
    [](const auto& info) {
        const QSize size = std::get<1>(info.param);
        // Test names keep only characters 1 to 6 of the route, giving "live_t", "movies" and
        // "series", for example "movies_1920x1080".
        return std::string(std::get<0>(info.param)).substr(1, 6) + "_" +
               std::to_string(size.width()) + "x" + std::to_string(size.height());
    });
