/*
 * Builds the application's route table and turns route matches into screen constructor arguments.
 * Each entry of appRoutes pairs a path pattern with a builder, and routes() wraps every builder in
 * a closure that holds the provider container. goRouter hands that table to a Router that starts
 * at "/splash". The argument readers take a payload entry only when it has the expected type and
 * otherwise keep a default, so a malformed navigation payload gives an empty or zero argument
 * instead of an error.
 */
#include "app/routing/app_router.h"

#include <QVariantHash>
#include <QVariantMap>
#include <algorithm>
#include <limits>

#include "app/screens/browse/category_browser_screen.h"
#include "app/screens/dashboard/dashboard_screen.h"
#include "app/screens/history/history_screen.h"
#include "app/screens/lists/category_list_screen.h"
#include "app/screens/lists/channel_list_screen.h"
#include "app/screens/live_player/live_video_player_screen.h"
#include "app/screens/login/login_screen.h"
#include "app/screens/login/m3u_login_screen.h"
#include "app/screens/playlist_selection/playlist_selection_screen.h"
#include "app/screens/splash_screen.h"
#include "app/screens/video_player/video_player_screen.h"

using kit::routing::Route;
using kit::routing::RouteMatch;

namespace {

// Text that is not a whole number, such as "" or "3.5", gives 0.
int wholeNumber(const QString& text) {
    bool ok = false;
    const int value = text.toInt(&ok);
    return ok ? value : 0;
}

// Only a QString variant counts; a QByteArray or a number is rejected even if it would convert to
// text.
bool isText(const QVariant& value) {
    return value.metaType() == QMetaType::fromType<QString>();
}

// The payload's entry, or an invalid value when the payload is no map.
QVariant payloadEntry(const QVariant& payload, const QString& key) {
    // Both map kinds are accepted; any other payload, an invalid one included, gives an invalid
    // QVariant, which every reader below treats as absent.
    if (payload.metaType() == QMetaType::fromType<QVariantMap>()) return payload.toMap().value(key);
    if (payload.metaType() == QMetaType::fromType<QVariantHash>())
        return payload.toHash().value(key);
    return {};
}

// Only integer variants count; a double, a bool or a numeric string gives nullopt.
std::optional<int> wholeNumberValue(const QVariant& value) {
    switch (value.metaType().id()) {
        case QMetaType::Int:
        case QMetaType::UInt:
        case QMetaType::Long:
        case QMetaType::ULong:
        case QMetaType::LongLong:
        case QMetaType::ULongLong:
        case QMetaType::Short:
        case QMetaType::UShort: {
            // Values outside int range are clamped, e.g. 5000000000 as a LongLong becomes
            // 2147483647.
            const qlonglong n = value.toLongLong();
            return int(std::clamp<qlonglong>(n, std::numeric_limits<int>::min(),
                                             std::numeric_limits<int>::max()));
        }
        default:
            return std::nullopt;
    }
}

using kit::state::ProviderContainer;

// A route's screen, built over the container of the view that shows the router.
struct AppRoute {
    const char* pattern;
    // A plain function pointer: each builder in the table is a template instance or a lambda
    // without captures, so each converts to it.
    QWidget* (*build)(ProviderContainer& container, const RouteMatch& match);
};

// The screens built from the container alone.
template <typename Screen>
QWidget* page(ProviderContainer& container, const RouteMatch&) {
    // Requires Screen to have a constructor that takes the container alone.
    return new Screen(container);
}

// Patterns with ":name" segments give the path parameters that the argument readers below read;
// "/" and "/playlists" both lead to playlist selection.
const AppRoute appRoutes[] = {
    {"/splash", page<SplashScreen>},
    {"/", page<PlaylistSelectionScreen>},
    {"/playlists", page<PlaylistSelectionScreen>},
    {"/login", page<LoginScreen>},
    {"/m3u_login", page<M3uLoginScreen>},
    {"/dashboard", page<DashboardScreen>},
    {"/live_tv_dashboard", page<LiveTvDashboardScreen>},
    {"/movies_dashboard", page<MoviesDashboardScreen>},
    {"/series_dashboard", page<SeriesDashboardScreen>},
    {"/history", page<HistoryScreen>},
    {"/categories/:type",
     [](ProviderContainer& c, const RouteMatch& m) -> QWidget* {
         // "/categories/2", for example, opens the list for CategoryType(2).
         return new CategoryListScreen(c, categoryListType(m));
     }},
    {"/channels/:apiId/:type",
     [](ProviderContainer& c, const RouteMatch& m) -> QWidget* {
         ChannelListArguments a = channelListArguments(m);
         // apiId and title are moved into the screen; only type is copied.
         return new ChannelListScreen(c, std::move(a.apiId), a.type, std::move(a.title));
     }},
    {"/player",
     [](ProviderContainer&, const RouteMatch& m) -> QWidget* {
         // The player screens are built from the payload alone; this one ignores the container.
         const auto a = videoPlayerArguments(m);
         return new VideoPlayerScreen(a.url, a.title, a.source);
     }},
    {"/live_player",
     [](ProviderContainer& c, const RouteMatch& m) -> QWidget* {
         const auto a = liveVideoPlayerArguments(m);
         return new LiveVideoPlayerScreen(c, a.channels, a.initialIndex);
     }},
};

QList<Route> routes(ProviderContainer& container) {
    QList<Route> table;
    for (const AppRoute& route : appRoutes) {
        table.append({QString::fromLatin1(route.pattern),
                      [&container, build = route.build](const RouteMatch& match) {
                          return build(container, match);
                      }});
    }
    return table;
}

}  // namespace

CategoryType categoryListType(const RouteMatch& match) {
    // A type parameter that does not read as a whole number becomes CategoryType(0).
    return CategoryType(wholeNumber(match.pathParameter("type")));
}

ChannelListArguments channelListArguments(const RouteMatch& match) {
    ChannelListArguments a;
    a.apiId = match.pathParameter("apiId");
    a.type = categoryListType(match);
    // The title is taken only when the extra payload is itself a plain string, not a map;
    // otherwise it keeps its default.
    if (isText(match.extra)) a.title = match.extra.toString();
    return a;
}

VideoPlayerArguments videoPlayerArguments(const RouteMatch& match) {
    VideoPlayerArguments a;
    // url and title keep their defaults when missing or not strings.
    if (const QVariant url = payloadEntry(match.extra, "url"); isText(url)) a.url = url.toString();
    if (const QVariant title = payloadEntry(match.extra, "title"); isText(title))
        a.title = title.toString();
    // Only a bool true switches the source to local files; a string "true" or a number is ignored.
    if (const QVariant local = payloadEntry(match.extra, "localFiles");
        local.metaType() == QMetaType::fromType<bool>() && local.toBool())
        a.source = kit::playback::AddressSource::Local;
    return a;
}

LiveVideoPlayerArguments liveVideoPlayerArguments(const RouteMatch& match) {
    LiveVideoPlayerArguments a;
    const QVariant channels = payloadEntry(match.extra, "channels");
    // The variant must hold exactly QList<Channel>; any other type leaves the channel list at its
    // default.
    if (channels.metaType() == QMetaType::fromType<QList<Channel>>())
        a.channels = channels.value<QList<Channel>>();
    // A missing or non-integer initialIndex starts at 0.
    a.initialIndex = wholeNumberValue(payloadEntry(match.extra, "initialIndex")).value_or(0);
    return a;
}

std::shared_ptr<kit::routing::Router> goRouter(kit::state::Ref& ref) {
    // The routes use the container of the Ref that builds the router, and "/splash" is the first
    // location shown.
    return std::make_shared<kit::routing::Router>(routes(ref.container()),
                                                  QStringLiteral("/splash"));
}

const kit::state::Provider<std::shared_ptr<kit::routing::Router>> goRouterProvider{
    [](kit::state::Ref& ref) { return goRouter(ref); }, kit::state::Lifetime::AutoDispose,
    "goRouterProvider"};
