/*
 * Builds one global-search hit from a live channel, a movie or a series by copying that source's
 * key, title and picture into the shared fields and tagging the kind as "live", "movie" or
 * "series".
 */
#include "app/models/search_result_item.h"

#include "app/models/tv_series.h"
#include "app/models/vod_movie.h"

SearchResultItem SearchResultItem::fromChannel(const Channel& channel) {
    SearchResultItem hit;
    // A channel with no address is keyed by its numeric id as text, so id 42 gives "42".
    hit.id = channel.url.isEmpty() ? QString::number(channel.id) : channel.url;
    hit.title = channel.name.value_or(QString());
    hit.type = QStringLiteral("live");
    hit.imageUrl = channel.logo;
    // Only a live hit carries its whole channel.
    hit.channel = channel;
    return hit;
}

SearchResultItem SearchResultItem::fromMovie(const VodMovie& movie) {
    SearchResultItem hit;
    hit.id = movie.streamId;
    hit.title = movie.name;
    hit.type = QStringLiteral("movie");
    hit.imageUrl = movie.streamIcon;
    hit.containerExtension = movie.containerExtension;
    return hit;
}

SearchResultItem SearchResultItem::fromSeries(const TvSeries& series) {
    SearchResultItem hit;
    hit.id = series.seriesId;
    hit.title = series.name;
    hit.type = QStringLiteral("series");
    hit.imageUrl = series.cover;
    return hit;
}
