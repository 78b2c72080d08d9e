/*
 * Checks the application's route table through a live Router read from the shell container. Each
 * location must build the screen whose object name the test expects. Paths that are unknown or
 * miss a segment must land on RouterErrorPage. Path parameters and payloads must reach the
 * screens. The RouteArguments tests call the argument parsers directly on hand-built RouteMatch
 * values, so their defaults are checked without any screen. The fixture holds the only test-side
 * reference to the router, and the last test expects the container to drop the provider once that
 * reference goes.
 */
#include <gtest/gtest.h>

#include <QUrl>
#include <QVariantHash>

#include "app/routing/app_router.h"
#include "app/screens/live_player/live_video_player_screen.h"
#include "app/screens/lists/category_list_screen.h"
#include "app/screens/lists/channel_list_screen.h"
#include "app/screens/video_player/video_player_screen.h"
#include "tests/support/run_task.h"
#include "kit/routing/router.h"
#include "tests/support/app/shell_fixture.h"

using kit::routing::RouteMatch;
using kit::routing::Router;

namespace {

class RouteTable : public ShellFixture {
protected:
    void SetUp() override {
        ShellFixture::SetUp();
        // The router is read once per test and kept in the fixture, which keeps it alive until
        // TearDown or RouterIsReleasedWhenNothingUsesIt resets it.
        router = container->read(goRouterProvider);
    }
    void TearDown() override {
        // Released before ShellFixture::TearDown, so the fixture no longer holds the router while
        // the base tears down its container.
        router.reset();
        ShellFixture::TearDown();
    }

    QString screen() const {
        // Screens are told apart by objectName. An empty stack gives an empty string, which
        // matches no expected name.
        return router->topPage() ? router->topPage()->objectName() : QString();
    }

    std::shared_ptr<Router> router;
};

// Builds a RouteMatch by hand, with only the payload and path parameters set, so the parsers can
// be called without going through the router.
RouteMatch withExtra(QVariant extra, QHash<QString, QString> parameters = {}) {
    RouteMatch m;
    m.extra = std::move(extra);
    m.pathParameters = std::move(parameters);
    return m;
}

Channel channelNamed(const QString& name) {
    Channel c;
    c.name = name;
    c.url = "http://live/" + name;
    return c;
}

}  // namespace

TEST_F(RouteTable, StartsAtTheSplash) {
    EXPECT_EQ(router->location(), "/splash");
    EXPECT_EQ(screen(), "SplashScreen");
    EXPECT_EQ(router->pages().size(), 1);
}

// Each go replaces the whole stack, so after every case canPop is false and location echoes the
// exact string given.
TEST_F(RouteTable, EveryLocationBuildsItsScreen) {
    struct Case {
        const char* location;
        const char* screen;
    };
    // /categories and /channels/12 each lack a required segment and fall through to the error page
    // like /nowhere, while both / and /playlists build the selection screen.
    const Case cases[] = {
        {"/splash", "SplashScreen"},
        {"/", "PlaylistSelectionScreen"},
        {"/playlists", "PlaylistSelectionScreen"},
        {"/login", "LoginScreen"},
        {"/m3u_login", "M3uLoginScreen"},
        {"/dashboard", "DashboardScreen"},
        {"/live_tv_dashboard", "LiveTvDashboardScreen"},
        {"/movies_dashboard", "MoviesDashboardScreen"},
        {"/series_dashboard", "SeriesDashboardScreen"},
        {"/history", "HistoryScreen"},
        {"/categories/1", "CategoryListScreen"},
        {"/channels/12/0", "ChannelListScreen"},
        {"/player", "VideoPlayerScreen"},
        {"/live_player", "LiveVideoPlayerScreen"},
        {"/nowhere", "RouterErrorPage"},
        {"/categories", "RouterErrorPage"},
        {"/channels/12", "RouterErrorPage"},
    };
    for (const Case& c : cases) {
        router->go(c.location);
        EXPECT_EQ(screen(), c.screen) << c.location;
        EXPECT_FALSE(router->canPop()) << c.location;
        EXPECT_EQ(router->location(), c.location);
    }
}

// push stacks the selection screen above the home page, so pop must return the very same widget
// pointer rather than a rebuilt page. go to / replaces the stack, leaving nothing to pop.
TEST_F(RouteTable, PlaylistsPushedFromTheHomeScreenPopsBackWhileGoCannot) {
    router->go("/dashboard");
    QWidget* home = router->topPage();
    router->push("/playlists");
    EXPECT_EQ(screen(), "PlaylistSelectionScreen");
    ASSERT_TRUE(router->canPop());
    router->pop();
    EXPECT_EQ(router->topPage(), home);

    router->go("/");
    EXPECT_EQ(screen(), "PlaylistSelectionScreen");
    EXPECT_FALSE(router->canPop());
}

TEST_F(RouteTable, PathParametersArriveDecoded) {
    const auto channelList = [&] { return qobject_cast<ChannelListScreen*>(router->topPage()); };
    // The id holds /, a space, ?, # and %, each of which would split or cut the path if sent raw.
    // Percent-encoding keeps it one segment, and the screen must get it back decoded.
    const QString apiId = QStringLiteral("news/sport 24?#100%");
    router->push("/channels/" + QString::fromUtf8(QUrl::toPercentEncoding(apiId)) + "/2");
    ASSERT_NE(channelList(), nullptr);
    EXPECT_EQ(channelList()->categoryId(), apiId);
    // The trailing segment 2 is the type and gives Series. With no payload the title falls back to
    // Channels.
    EXPECT_EQ(channelList()->type(), CategoryType::Series);
    EXPECT_EQ(channelList()->title(), "Channels") << "no payload";

    // A QString payload becomes the channel list's title.
    router->push("/channels/7/1", QStringLiteral("Sport"));
    ASSERT_NE(channelList(), nullptr);
    EXPECT_EQ(channelList()->title(), "Sport");

    // A category without an id: the empty segment is the empty text.
    router->push("/channels//1");
    ASSERT_NE(channelList(), nullptr);
    EXPECT_EQ(channelList()->categoryId(), "");
    EXPECT_EQ(channelList()->type(), CategoryType::Movies);

    // /categories/2 takes its type from its single segment, giving Series just as 2 does for
    // channels.
    router->push("/categories/2");
    auto* categories = qobject_cast<CategoryListScreen*>(router->topPage());
    ASSERT_NE(categories, nullptr);
    EXPECT_EQ(categories->type(), CategoryType::Series);
}

// The player routes accept a missing payload. The plain player falls back to an empty url and the
// title Unknown, and the live player to no channels and no current channel. A QVariantMap payload
// fills these in.
TEST_F(RouteTable, PlayersWithoutPayloadGetTheirDefaults) {
    router->push("/player");
    auto* plain = dynamic_cast<VideoPlayerScreen*>(router->topPage());
    ASSERT_TRUE(plain);
    EXPECT_EQ(plain->url(), "");
    EXPECT_EQ(plain->shownTitle(), "Unknown");
    router->push("/player", QVariantMap{{"url", "http://a/b.ts"}, {"title", "News"}});
    plain = dynamic_cast<VideoPlayerScreen*>(router->topPage());
    ASSERT_TRUE(plain);
    EXPECT_EQ(plain->url(), "http://a/b.ts");
    EXPECT_EQ(plain->shownTitle(), "News");

    router->push("/live_player");
    auto* live = dynamic_cast<LiveVideoPlayerScreen*>(router->topPage());
    ASSERT_TRUE(live);
    EXPECT_TRUE(live->channels().isEmpty());
    EXPECT_FALSE(live->currentChannel().has_value());

    const QList<Channel> channels{channelNamed("a"), channelNamed("b")};
    // The channels travel as a QList<Channel> wrapped in a QVariant, and initialIndex 1 selects
    // the channel named b.
    router->push("/live_player",
                 QVariantMap{{"channels", QVariant::fromValue(channels)}, {"initialIndex", 1}});
    live = dynamic_cast<LiveVideoPlayerScreen*>(router->topPage());
    ASSERT_TRUE(live);
    EXPECT_EQ(live->channels(), channels);
    EXPECT_EQ(live->currentIndex(), 1);
}

// The type parameter must parse as a whole number. Anything else, including 1.5 and the empty
// string, gives CategoryType(0). With the parameter absent both parsers give Live, and
// channelListArguments gives an empty apiId.
TEST(RouteArguments, TypeIsAWholeNumberElseZero) {
    const std::pair<const char*, int> cases[] = {{"0", 0}, {"1", 1},   {"2", 2},
                                                 {"x", 0}, {"1.5", 0}, {"", 0}};
    for (const auto& [text, expected] : cases) {
        const RouteMatch m = withExtra({}, {{"type", text}});
        EXPECT_EQ(categoryListType(m), CategoryType(expected)) << text;
        EXPECT_EQ(channelListArguments(m).type, CategoryType(expected)) << text;
    }
    EXPECT_EQ(categoryListType(RouteMatch{}), CategoryType::Live) << "absent";
    const ChannelListArguments absent = channelListArguments(RouteMatch{});
    EXPECT_EQ(absent.apiId, "");
    EXPECT_EQ(absent.type, CategoryType::Live);
}

// Each parser checks the payload's form and falls back field by field. Only a QString payload sets
// the channel title: an int gives Channels, and an empty string stays empty.
TEST(RouteArguments, PayloadsOfAnotherFormGiveTheDefaults) {
    EXPECT_EQ(channelListArguments(withExtra(QVariant(5))).title, "Channels");
    EXPECT_EQ(channelListArguments(withExtra(QStringLiteral(""))).title, "")
        << "an empty text is a text";

    struct PlayerCase {
        const char* label;
        QVariant payload;
        QString url;
        QString title;
    };
    // Player payloads: a plain string is not read as a url, and a QVariantHash is accepted like a
    // map. A key is taken only when its value is text, so 42 and a string list leave the defaults.
    const PlayerCase players[] = {
        {"none", QVariant(), "", "Unknown"},
        {"not a map", QVariant(QStringLiteral("http://x")), "", "Unknown"},
        {"empty map", QVariantMap{}, "", "Unknown"},
        {"entries", QVariantMap{{"url", "http://a/b.ts"}, {"title", "News"}}, "http://a/b.ts",
         "News"},
        {"hash", QVariantHash{{"url", "http://a/b.ts"}}, "http://a/b.ts", "Unknown"},
        {"wrong types", QVariantMap{{"url", 42}, {"title", QStringList{"x"}}}, "", "Unknown"},
    };
    for (const PlayerCase& c : players) {
        const VideoPlayerArguments a = videoPlayerArguments(withExtra(c.payload));
        EXPECT_EQ(a.url, c.url) << c.label;
        EXPECT_EQ(a.title, c.title) << c.label;
    }

    struct LiveCase {
        const char* label;
        QVariant payload;
        qsizetype channels;
        int index;
    };
    const QList<Channel> two{channelNamed("a"), channelNamed("b")};
    // Live payloads: a bare channel list is not a map and gives nothing. initialIndex is read even
    // without channels. A qlonglong index converts, but the text "1" does not and leaves 0.
    // Channels held as a QStringList are ignored.
    const LiveCase lives[] = {
        {"none", QVariant(), 0, 0},
        {"a list", QVariant::fromValue(two), 0, 0},
        {"index only", QVariantMap{{"initialIndex", 3}}, 0, 3},
        {"long index",
         QVariantMap{{"channels", QVariant::fromValue(two)}, {"initialIndex", qlonglong(1)}}, 2, 1},
        {"text index", QVariantMap{{"channels", QVariant::fromValue(two)}, {"initialIndex", "1"}},
         2, 0},
        {"channels of another type", QVariantMap{{"channels", QStringList{"a"}}}, 0, 0},
    };
    for (const LiveCase& c : lives) {
        const LiveVideoPlayerArguments a = liveVideoPlayerArguments(withExtra(c.payload));
        EXPECT_EQ(a.channels.size(), c.channels) << c.label;
        EXPECT_EQ(a.initialIndex, c.index) << c.label;
    }
}

// After the fixture's reference is dropped, waitUntil polls until the container no longer has the
// router provider. The weak pointer then shows the Router object itself was destroyed.
TEST_F(RouteTable, RouterIsReleasedWhenNothingUsesIt) {
    std::weak_ptr<Router> weak = router;
    router.reset();
    EXPECT_TRUE(kit::testing::waitUntil([&] { return !container->exists(goRouterProvider); }));
    EXPECT_TRUE(weak.expired());
}
