#pragma once

// The pages the browsing screens open to play or show one item: the live
// player on a list of channels, the movie and episode player, and the series
// details. One place, so every screen hands them the same arguments.

#include <QList>
#include <QString>
#include <optional>

#include "app/models/channel.h"
#include "app/models/tv_series.h"
#include "app/screens/vod_player/vod_video_player_screen.h"

namespace kit::routing {
class Router;
}
namespace kit::state {
class ProviderContainer;
}

// "/live_player" on the channels, starting at `initialIndex`.
void openLivePlayer(kit::routing::Router& router, const QList<Channel>& channels, int initialIndex);
// The movie and episode player as a page on top.
void openVodPlayer(kit::routing::Router& router, kit::state::ProviderContainer& container,
                   VodVideoPlayerArguments item);
// The series' details page on top.
void openSeriesDetails(kit::routing::Router& router, kit::state::ProviderContainer& container,
                       const TvSeries& series);

// An extension the catalogue left out plays as "mp4".
QString extensionOrMp4(const std::optional<QString>& extension);
