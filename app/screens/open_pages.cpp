/*
 * Opens the pages that play or show a single item. The live player is reached by route, with its
 * channel list and start index passed in the argument map. The VOD player and series details are
 * built here, given the container, and pushed as pages on the router.
 */
#include "app/screens/open_pages.h"

#include <QVariantMap>

#include "app/screens/details/series_details_screen.h"
#include "kit/routing/router.h"

void openLivePlayer(kit::routing::Router& router, const QList<Channel>& channels,
                    int initialIndex) {
    router.push(QStringLiteral("/live_player"),
                QVariantMap{{QStringLiteral("channels"), QVariant::fromValue(channels)},
                            {QStringLiteral("initialIndex"), initialIndex}});
}

void openVodPlayer(kit::routing::Router& router, kit::state::ProviderContainer& container,
                   VodVideoPlayerArguments item) {
    router.pushPage(new VodVideoPlayerScreen(container, std::move(item)));
}

void openSeriesDetails(kit::routing::Router& router, kit::state::ProviderContainer& container,
                       const TvSeries& series) {
    router.pushPage(new SeriesDetailsScreen(container, series));
}

// An absent extension and an empty one both give "mp4"; any other text is returned as it is.
QString extensionOrMp4(const std::optional<QString>& extension) {
    return extension && !extension->isEmpty() ? *extension : QStringLiteral("mp4");
}
