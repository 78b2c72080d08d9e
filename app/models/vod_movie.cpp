/*
 * Reads one catalogue movie from a reply object as text. The name falls back to "Unknown" and the
 * container extension falls back to "mp4", so an address can still be built without one.
 */
#include "app/models/vod_movie.h"

VodMovie VodMovie::fromJson(const QJsonObject& json) {
    return fromMembers(QJsonMembers(json));
}

VodMovie VodMovie::fromMembers(const JsonMembers& members) {
    VodMovie movie;
    movie.streamId = members.textOr("stream_id", QString());
    movie.name = members.textOr("name", QStringLiteral("Unknown"));
    movie.streamIcon = members.textOr("stream_icon", QString());
    movie.rating = members.textOr("rating", QString());
    movie.added = members.textOr("added", QString());
    movie.containerExtension = members.textOr("container_extension", QStringLiteral("mp4"));
    return movie;
}
