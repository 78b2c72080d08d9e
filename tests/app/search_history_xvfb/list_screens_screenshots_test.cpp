#include <gtest/gtest.h>

#include <QDir>
#include <QGuiApplication>

#include "app/providers/sync_data.h"
#include "app/screens/lists/category_list_screen.h"
#include "app/screens/lists/channel_list_screen.h"
#include "app/screens/lists/list_controls.h"
#include "kit/ui/focusable_control.h"
#include "kit/ui/network_image.h"
#include "kit/ui/virtual_view.h"
#include "tests/app/search_history/screens_fixture.h"
#include "tests/support/run_task.h"
#include "tests/support/wrapped_run.h"
#include "tests/support/x_input.h"
#include "tests/support/journey/staged_program.h"

using kit::testing::runTask;
using kit::testing::waitUntil;
using tavrin::testing::xKey;

namespace {

// No control opens the category list: only its location does. So these two
// screens are shown in a real window over the synchronised catalogue, the
// location pushed as a link would, and driven with real keys from there.
class ListScreensOnScreen : public ScreensFixture {
protected:
    void SetUp() override {
        TAVRIN_REQUIRE_X_DISPLAY();
        ScreensFixture::SetUp();
        const Account account = saveCataloguePlaylist();
        auto watched = container->listen(syncDataProvider, [](const auto&) {});
        runTask(container->read(syncDataProvider.notifier())->syncPlaylist(account.playlistId()));
        ASSERT_FALSE(container->read(syncDataProvider).hasError());
        open(QSize(1280, 720));
        // Without a window manager the keyboard follows the pointer: it rests
        // on the window's edge, where it marks nothing.
        ASSERT_TRUE(tavrin::testing::xMovePointer(window->mapToGlobal(QPoint(2, 700))));
    }

    // The window as the X server shows it, once its images have arrived
    // and the focused control's look has.
    QImage shot(const QWidget* holder) {
        EXPECT_TRUE(waitUntil([&] {
            auto* control = qobject_cast<kit::ui::FocusableControl*>(focused());
            if (control && control->highlightProgress() < 1.0) return false;
            for (auto* image : holder->findChildren<kit::ui::NetworkImage*>()) {
                if (image->isVisible() && image->state() == kit::ui::NetworkImage::State::Loading)
                    return false;
            }
            return true;
        }));
        return tavrin::testing::paintedWindow(window.get());
    }
    void keep(const QImage& image, const QString& name) {
        QDir().mkpath(TAVRIN_SCREENSHOT_DIR);
        ASSERT_TRUE(image.save(QDir(TAVRIN_SCREENSHOT_DIR).filePath(name + ".png")));
    }
    template <typename Screen>
    Screen* shown() {
        Screen* screen = nullptr;
        EXPECT_TRUE(waitUntil([&] {
            screen = page<Screen>();
            return screen && !screen->isLoading();
        }));
        return screen;
    }
};

}  // namespace

TEST_F(ListScreensOnScreen, LiveCategoriesToAChannelList) {
    router().push(QStringLiteral("/categories/0"));
    auto* categories = shown<CategoryListScreen>();
    ASSERT_NE(categories, nullptr);
    ASSERT_EQ(categories->categories().size(), 4);
    ASSERT_TRUE(focusIs(categories->tile(0)));
    keep(shot(categories), "categories_live");

    // Right to Sports, opened with Enter: its channels, numbered.
    ASSERT_TRUE(xKey("Right"));
    ASSERT_TRUE(focusIs(categories->tile(1)));
    ASSERT_TRUE(xKey("Return"));
    auto* channels = shown<ChannelListScreen>();
    ASSERT_NE(channels, nullptr);
    EXPECT_EQ(channels->title(), "Sports");
    ASSERT_EQ(channels->channels().size(), 4);
    ASSERT_TRUE(waitUntil([&] { return channels->view()->itemWidget(0) != nullptr; }));
    ASSERT_TRUE(focusIs(channels->view()->itemWidget(0)));
    keep(shot(channels), "channels_live");

    // The second row plays with the whole list.
    ASSERT_TRUE(xKey("Down"));
    ASSERT_TRUE(focusIs(channels->view()->itemWidget(1)));
    ASSERT_TRUE(xKey("Return"));
    ASSERT_TRUE(waitUntil([&] { return liveMatch.has_value(); }));
    const QVariantMap payload = liveMatch->extra.toMap();
    EXPECT_EQ(payload.value("channels").value<QList<Channel>>().size(), 4);
    EXPECT_EQ(payload.value("initialIndex").toInt(), 1);
}

TEST_F(ListScreensOnScreen, MovieCategoriesToAPosterGrid) {
    router().push(QStringLiteral("/categories/1"));
    auto* categories = shown<CategoryListScreen>();
    ASSERT_NE(categories, nullptr);
    ASSERT_EQ(categories->categories().size(), 2);
    ASSERT_TRUE(focusIs(categories->tile(0)));
    keep(shot(categories), "categories_movies");

    ASSERT_TRUE(xKey("Return"));
    auto* posters = shown<ChannelListScreen>();
    ASSERT_NE(posters, nullptr);
    EXPECT_EQ(posters->title(), "Action");
    ASSERT_EQ(posters->channels().size(), 4);
    ASSERT_TRUE(waitUntil([&] { return posters->view()->itemWidget(3) != nullptr; }));
    const QImage image = shot(posters);
    keep(image, "channels_movies");
    // The name lies on a dark band at the poster's foot.
    QWidget* first = posters->view()->itemWidget(0);
    const QPoint foot = first->mapTo(window.get(), QPoint(8, first->height() - 6));
    EXPECT_LT(qGray(image.pixel(foot)), 80) << "the band under the name is dark";
}
