#include "app/repositories/live_repository.h"

#include "app/repositories/reply_json.h"

#include <QJsonArray>
#include <QUrl>

namespace {

QString segment(const QString& text) {
    return QString::fromLatin1(QUrl::toPercentEncoding(text));
}

// Same address form as the synchronisation's live rows, so favourites and
// recents keyed by address match across both.
QString liveAddress(const QString& serverUrl, const QString& username, const QString& password,
                    const QString& streamId) {
    return serverUrl + QStringLiteral("/live/") + segment(username) + QLatin1Char('/') +
           segment(password) + QLatin1Char('/') + segment(streamId) + QStringLiteral(".ts");
}

}  // namespace

QList<Channel> LiveRepository::parseLiveStreams(const QByteArray& body, const QString& serverUrl,
                                                const QString& username,
                                                const QString& password) {
    QList<Channel> channels;
    if (body.isEmpty()) return channels;
    forEachArrayObject(body, [&](const JsonMembers& members) {
        Channel channel;
        channel.name = members.textOr("name", QStringLiteral("Unknown"));
        channel.url =
            liveAddress(serverUrl, username, password, members.textOr("stream_id", QString()));
        channel.logo = members.text("stream_icon");
        channel.groupTitle = members.textOr("category_id", QStringLiteral("Uncategorized"));
        channels.append(std::move(channel));
    });
    return channels;
}

QList<Category> LiveRepository::parseCategories(const QByteArray& body) {
    QList<Category> categories;
    // A value that is not an array reads as an empty array.
    for (const QJsonValue& element : decodeJson(body).toArray()) {
        if (!element.isObject()) continue;
        const QJsonObject object = element.toObject();
        const QJsonMembers members(object);
        Category category;
        category.name = members.textOr("category_name", QStringLiteral("Unknown"));
        category.apiId = members.text("category_id");
        category.type = 0;
        category.count = readCategoryCount(members);
        categories.append(std::move(category));
    }
    return categories;
}
