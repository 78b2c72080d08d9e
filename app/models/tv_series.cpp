/*
 * Reads one series of the catalogue from a reply object, directly or through a member view. Every
 * field is taken as text and the name falls back to "Unknown".
 */
#include "app/models/tv_series.h"

TvSeries TvSeries::fromJson(const QJsonObject& json) {
    return fromMembers(QJsonMembers(json));
}

TvSeries TvSeries::fromMembers(const JsonMembers& members) {
    TvSeries series;
    series.seriesId = members.textOr("series_id", QString());
    series.name = members.textOr("name", QStringLiteral("Unknown"));
    series.cover = members.textOr("cover", QString());
    series.cast = members.textOr("cast", QString());
    series.rating = members.textOr("rating", QString());
    series.lastModified = members.textOr("last_modified", QString());
    return series;
}
