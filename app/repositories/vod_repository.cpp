#include "app/repositories/vod_repository.h"

#include "app/repositories/reply_json.h"

#include <QJsonArray>

QList<VodMovie> VodRepository::parseVodMovies(const QByteArray& body) {
    QList<VodMovie> movies;
    forEachArrayObject(body, [&](const JsonMembers& members) {
        movies.append(VodMovie::fromMembers(members));
    });
    return movies;
}

QList<VodCategory> VodRepository::parseCategories(const QByteArray& body) {
    QList<VodCategory> categories;
    for (const QJsonValue& element : decodeJson(body).toArray()) {
        if (element.isObject()) categories.append(VodCategory::fromJson(element.toObject()));
    }
    return categories;
}
