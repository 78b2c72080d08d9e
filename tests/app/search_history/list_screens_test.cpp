/*
 * Drives the category and channel list screens through the router against the saved catalogue
 * playlist. Each test stores rows, pushes a route and checks what the screen shows or what it
 * hands the player routes. Category tiles open channel lists, and channel rows or posters open a
 * player. The go helper is the one way in: it opens the window on first use and waits for loading
 * to end before any check. Route paths carry a group or category id and a type index, and an
 * optional push payload becomes the channel list's title.
 */
#include <gtest/gtest.h>

#include <QTest>
#include <QUrl>

#include "app/providers/language_provider.h"
#include "app/providers/playlist_provider.h"
#include "app/screens/lists/category_list_screen.h"
#include "app/screens/lists/channel_list_screen.h"
#include "app/screens/lists/list_controls.h"
#include "app/widgets/app_bar.h"
#include "tests/support/run_task.h"
#include "kit/ui/virtual_grid.h"
#include "kit/ui/virtual_list.h"
#include "tests/app/search_history/screens_fixture.h"

using kit::testing::runTask;
using kit::testing::waitUntil;

namespace {

// Builds a category from only a name, an optional api id and a type; passing nullopt models a
// category stored without an id.
Category category(const QString& name, std::optional<QString> apiId, CategoryType type) {
    Category c;
    c.name = name;
    c.apiId = std::move(apiId);
    c.type = type;
    return c;
}

// The name is optional so a nameless channel can be stored. The group title is what a channel
// route's id segment selects: channels in group "8" are left out of "/channels/7/0".
Channel channel(std::optional<QString> name, const QString& url, const QString& group) {
    Channel c;
    c.name = std::move(name);
    c.url = url;
    c.groupTitle = group;
    return c;
}

class ListScreensTest : public ScreensFixture {
protected:
    void SetUp() override {
        ScreensFixture::SetUp();
        // Every test starts with the catalogue playlist saved, and its account supplies the
        // playlist id that stored rows belong to.
        account = saveCataloguePlaylist();
    }
    template <typename Screen>
    Screen* go(const QString& location, const QVariant& extra = {}) {
        if (!window) open();
        router().push(location, extra);
        auto* screen = page<Screen>();
        EXPECT_NE(screen, nullptr) << location.toStdString();
        if (screen) {
            EXPECT_TRUE(waitUntil([&] { return !screen->isLoading(); }));
        }
        return screen;
    }
    Account account;
};

}  // namespace

TEST_F(ListScreensTest, CategoryTitlesAndEmptyViews) {
    // Only the Live type has a stored category, so only "/categories/0" shows a tile.
    QList<Category> live{category("News", "1", CategoryType::Live)};
    storeCategories(live, account.playlistId());
    struct Case {
        const char* location;
        const char* title;
        const char* message;
        int tiles;
    };
    // The type index in the path picks the title: 0 Live TV, 1 Movies and 2 Series, while 7 gets
    // the plain "Categories" title. Each type without rows shows the sync hint and no tiles.
    const Case cases[] = {
        {"/categories/0", "Live TV", "", 1},
        {"/categories/1", "Movies", "No categories found.\nPlease tap the sync button on the "
                                    "dashboard.", 0},
        {"/categories/2", "Series", "No categories found.\nPlease tap the sync button on the "
                                    "dashboard.", 0},
        {"/categories/7", "Categories", "No categories found.\nPlease tap the sync button on the "
                                        "dashboard.", 0},
    };
    for (const Case& c : cases) {
        auto* screen = go<CategoryListScreen>(c.location);
        ASSERT_NE(screen, nullptr);
        EXPECT_EQ(screen->title(), c.title) << c.location;
        EXPECT_EQ(screen->message(), c.message) << c.location;
        EXPECT_EQ(screen->grid()->count(), c.tiles) << c.location;
    }
    // A language switch rebuilds open pages. The "/categories/7" page on top still reads
    // "Categories" in French, and the Series page below shows "Séries" once it is uncovered.
    setLanguage("fr");
    EXPECT_TRUE(waitUntil([&] { return page<CategoryListScreen>()->title() == "Categories"; }));
    router().pop();
    ASSERT_TRUE(waitUntil([&] { return page<CategoryListScreen>()->title() == "Séries"; }));
}

TEST_F(ListScreensTest, ATileOpensItsChannelsWithTheIdUnchanged) {
    // The first id holds a slash, a space, '?', '#' and '%', so it checks the id reaches the
    // channel screen unsplit and undecoded. The second category has no id and arrives as an empty
    // string.
    QList<Category> categories{category("Odd / Id", "a/b c?#%", CategoryType::Movies),
                               category("No Id", std::nullopt, CategoryType::Movies)};
    storeCategories(categories, account.playlistId());
    auto* screen = go<CategoryListScreen>("/categories/1");
    ASSERT_NE(screen, nullptr);
    // Tiles are built lazily, so the test waits for the second one. The first tile takes the focus
    // when the screen opens.
    ASSERT_TRUE(waitUntil([&] { return screen->tile(1) != nullptr; }));
    EXPECT_EQ(screen->tile(0)->nameText(), "Odd / Id");
    ASSERT_TRUE(focusIs(screen->tile(0)));

    struct Case {
        int tile;
        const char* categoryId;
        const char* title;
    };
    // For each tile, Return pushes a channel list that carries that category's id, its Movies type
    // and its name as title. Popping must then return to the same grid instance.
    for (const Case& c : {Case{0, "a/b c?#%", "Odd / Id"}, Case{1, "", "No Id"}}) {
        screen->grid()->focusIndex(c.tile);
        ASSERT_TRUE(focusIs(screen->tile(c.tile)));
        press(Qt::Key_Return);
        ASSERT_TRUE(waitUntil([&] { return page<ChannelListScreen>() != nullptr; })) << c.title;
        auto* list = page<ChannelListScreen>();
        EXPECT_EQ(list->categoryId(), c.categoryId);
        EXPECT_EQ(list->type(), CategoryType::Movies);
        EXPECT_EQ(list->title(), c.title);
        router().pop();
        ASSERT_TRUE(waitUntil([&] { return top() == screen; }));
    }
}

TEST_F(ListScreensTest, LiveRowsAreNumberedAndPlayTheWholeList) {
    // Three channels are in group "7" and one is in "8", so the list for "7" holds exactly the
    // first three, in stored order.
    QList<Channel> channels{channel("One", "http://x/1.ts", "7"), channel("Two", "http://x/2.ts", "7"),
                            channel("Three", "http://x/3.ts", "7"),
                            channel("Elsewhere", "http://x/4.ts", "8")};
    storeChannels(channels, account.playlistId());
    // Type 0 shows a vertical list of rows, and the string payload becomes the title.
    auto* screen = go<ChannelListScreen>("/channels/7/0", QStringLiteral("News"));
    ASSERT_NE(screen, nullptr);
    EXPECT_EQ(screen->title(), "News");
    ASSERT_EQ(screen->channels().size(), 3);
    auto* list = qobject_cast<kit::ui::VirtualList*>(screen->view());
    ASSERT_NE(list, nullptr);
    ASSERT_TRUE(waitUntil([&] { return list->itemWidget(2) != nullptr; }));
    // Row numbers are 1-based positions, for example "1" for index 0.
    for (int i = 0; i < 3; ++i) {
        auto* row = qobject_cast<lists::ChannelRow*>(list->itemWidget(i));
        EXPECT_EQ(row->numberText(), QString::number(i + 1));
        EXPECT_EQ(row->nameText(), channels[i].name);
    }
    // On failure the message names the class and object name of whatever holds the focus, or
    // "none".
    ASSERT_TRUE(focusIs(list->itemWidget(0)))
        << (focused() ? focused()->metaObject()->className() + std::string(" ") + focused()->objectName().toStdString() : "none");
    press(Qt::Key_Down);
    ASSERT_TRUE(focusIs(list->itemWidget(1)));
    // Return on the second row hands the live player the whole three-channel list with
    // initialIndex 1, not only the chosen channel.
    press(Qt::Key_Return);
    ASSERT_TRUE(liveMatch);
    const LiveVideoPlayerArguments a = liveVideoPlayerArguments(*liveMatch);
    EXPECT_EQ(a.channels, channels.mid(0, 3));
    EXPECT_EQ(a.initialIndex, 1);
}

TEST_F(ListScreensTest, AllListsEveryChannelOfTheActivePlaylistOnce) {
    // Channel C of the second account shares group "1" with A. The active playlist is set back to
    // this account, so "All" must filter by playlist and show only A and B.
    QList<Channel> mine{channel("A", "http://x/a.ts", "1"), channel("B", "http://x/b.ts", "2")};
    storeChannels(mine, account.playlistId());
    const Account other = saveXtreamAccount("Other");
    QList<Channel> theirs{channel("C", "http://x/c.ts", "1")};
    storeChannels(theirs, other.playlistId());
    runTask(container->read(activePlaylistIdProvider.notifier())->setActive(account.playlistId()));

    auto* screen = go<ChannelListScreen>("/channels/All/0");
    ASSERT_NE(screen, nullptr);
    EXPECT_EQ(screen->channels(), mine);
    // With no push payload, the title falls back to "Channels".
    EXPECT_EQ(screen->title(), "Channels") << "no payload";
}

TEST_F(ListScreensTest, RowsAreReadOncePerOpening) {
    QList<Category> first{category("News", "1", CategoryType::Live)};
    storeCategories(first, account.playlistId());
    auto* screen = go<CategoryListScreen>("/categories/0");
    ASSERT_NE(screen, nullptr);
    ASSERT_EQ(screen->categories().size(), 1);
    // These are stored after the screen has read its rows. The language rebuild below must not
    // pick them up.
    QList<Category> later{category("Sports", "2", CategoryType::Live)};
    storeCategories(later, account.playlistId());
    setLanguage("fr");
    ASSERT_TRUE(waitUntil([&] { return screen->title() == "En Direct"; }));
    EXPECT_EQ(screen->categories().size(), 1) << "a rebuild reads nothing";

    // A fresh push of the same location reads again and sees both categories.
    auto* again = go<CategoryListScreen>("/categories/0");
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(again->categories().size(), 2) << "a new opening reads again";
}

TEST_F(ListScreensTest, PostersOpenThePlainPlayerByPointerOnly) {
    // The first movie has no name. Type 1 shows a grid of poster tiles instead of rows.
    QList<Channel> movies{channel(std::nullopt, "http://x/m1.mp4", "5"),
                          channel("Named", "http://x/m2.mp4", "5")};
    storeChannels(movies, account.playlistId());
    auto* screen = go<ChannelListScreen>("/channels/5/1");
    ASSERT_NE(screen, nullptr);
    auto* grid = qobject_cast<kit::ui::VirtualGrid*>(screen->view());
    ASSERT_NE(grid, nullptr);
    ASSERT_TRUE(waitUntil([&] { return grid->itemWidget(1) != nullptr; }));
    auto* tile = qobject_cast<lists::PosterTile*>(grid->itemWidget(0));
    // A nameless channel shows "Unknown" on its tile and is given that as its player title. Tiles
    // take no focus, so they are opened by pointer.
    EXPECT_EQ(tile->nameText(), "Unknown");
    EXPECT_EQ(tile->focusPolicy(), Qt::NoFocus);

    // The click lands on the viewport at the centre of item 0's rect. It pushes the plain
    // "/player" route, and the fixture records that match.
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, grid->itemRect(0).center());
    ASSERT_TRUE(playerMatch);
    const VideoPlayerArguments a = videoPlayerArguments(*playerMatch);
    EXPECT_EQ(a.url, "http://x/m1.mp4");
    EXPECT_EQ(a.title, "Unknown");
}

TEST_F(ListScreensTest, EmptyCategoryAndLongListsStayLazy) {
    // No channel has group "none", so the screen shows a message instead of rows.
    auto* empty = go<ChannelListScreen>("/channels/none/0");
    ASSERT_NE(empty, nullptr);
    EXPECT_EQ(empty->message(), "No items in this category.");

    QList<Channel> many;
    // With 20000 rows, the view must report all of them while building fewer than 40 item widgets.
    for (int i = 0; i < 20000; ++i)
        many.append(channel(QString("Channel %1").arg(i), QString("http://x/%1.ts").arg(i), "big"));
    storeChannels(many, account.playlistId());
    auto* screen = go<ChannelListScreen>("/channels/big/0");
    ASSERT_NE(screen, nullptr);
    EXPECT_EQ(screen->view()->count(), 20000);
    EXPECT_LT(screen->view()->itemWidgetCount(), 40) << "rows are built near the view only";
}
