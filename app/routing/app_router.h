#pragma once

// The application's route table: the locations of its top-level screens and
// the arguments each screen takes from the location and the payload.
//
// Screens navigate through the router of their page:
//   auto* router = kit::routing::Router::of(this);
//   router->go("/dashboard");
//   router->push("/channels/" + QUrl::toPercentEncoding(category.apiId) + "/1", category.name);
//   router->push("/live_player", QVariantMap{{"channels", QVariant::fromValue(channels)},
//                                            {"initialIndex", index}});
// A value placed in a location is percent-encoded by the caller; the screen
// gets it decoded.

#include <QList>
#include <QString>
#include <memory>

#include "app/models/category.h"
#include "app/models/channel.h"
#include "kit/playback/address.h"
#include "kit/routing/router.h"
#include "kit/state/container.h"
#include "kit/state/providers.h"

// "/categories/:type": the "type" parameter as a whole number (0 live,
// 1 movies, 2 series); live when absent or not a whole number.
CategoryType categoryListType(const kit::routing::RouteMatch& match);

// "/channels/:apiId/:type", payload: the title text.
struct ChannelListArguments {
    QString apiId;
    CategoryType type = CategoryType::Live;
    QString title = QStringLiteral("Channels");
};
ChannelListArguments channelListArguments(const kit::routing::RouteMatch& match);

// "/player", payload: a map with "url" and "title" texts and "localFiles",
// true when the address comes from a local playlist file (and so may name a
// local file).
struct VideoPlayerArguments {
    QString url;
    QString title = QStringLiteral("Unknown");
    kit::playback::AddressSource source = kit::playback::AddressSource::Network;
};
VideoPlayerArguments videoPlayerArguments(const kit::routing::RouteMatch& match);

// "/live_player", payload: a map with "channels" (QList<Channel>) and
// "initialIndex" (a whole number).
struct LiveVideoPlayerArguments {
    QList<Channel> channels;
    int initialIndex = 0;
};
LiveVideoPlayerArguments liveVideoPlayerArguments(const kit::routing::RouteMatch& match);

// The fourteen routes, starting at "/splash". An entry of the wrong type in
// a payload, or a payload of the wrong form, gives that argument's default.
// The screens are built over the container the router's provider lives in:
// the one of the root view that shows the router.
std::shared_ptr<kit::routing::Router> goRouter(kit::state::Ref& ref);

extern const kit::state::Provider<std::shared_ptr<kit::routing::Router>> goRouterProvider;
