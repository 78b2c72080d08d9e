/*
 * Fetches a provider's live categories and live streams through the player API and turns the
 * replies into Category and Channel lists. Each public fetch turns any failure into an empty list,
 * logging only thrown failures. The static parsers read the body as a JSON array of objects and
 * fill defaults for missing members.
 */
#include "app/repositories/live_repository.h"

#include <QJsonArray>

#include "app/models/reply_json.h"
#include "app/models/stream_address.h"
#include "app/repositories/provider_request.h"
#include "kit/async/async.h"
#include "kit/log/log.h"

namespace {

const kit::Log liveRepositoryLog("live");

// Any failure is an empty list; only transport and decoding failures are
// logged (a bad status is not).
QCoro::Task<QList<Channel>> fetchStreams(QString logPrefix, ProviderCredentials credentials,
                                         std::optional<std::pair<QString, QString>> extra) {
    const QString action = QStringLiteral("get_live_streams");
    try {
        kit::net::HttpResponse reply = co_await getPlayerApi(credentials, action, extra);
        // A non-200 status returns empty without a log line, so such failures stay silent.
        if (reply.status != 200) co_return QList<Channel>();
        // Captures the credentials by value, so the parse callable owns its own copy for the
        // decoding task and can build each channel's address from it.
        auto parse = [credentials](const QByteArray& body) {
            return LiveRepository::parseLiveStreams(body, credentials);
        };
        auto decoding = decodeInBackground<QList<Channel>>(std::move(reply.body), std::move(parse));
        QList<Channel> channels = co_await std::move(decoding);
        co_return channels;
    } catch (...) {
        // Catches everything from the request and the decoding alike; the prefix names which
        // request failed.
        liveRepositoryLog.info(logPrefix + kit::errorMessage(std::current_exception()));
    }
    co_return QList<Channel>();
}

}  // namespace

QCoro::Task<QList<Channel>> LiveRepository::getAllLiveStreams(
    ProviderCredentials credentials) const {
    return fetchStreams(QStringLiteral("Error fetching all Live streams: "), std::move(credentials),
                        std::nullopt);
}

QCoro::Task<QList<Channel>> LiveRepository::getStreamsByCategory(ProviderCredentials credentials,
                                                                 QString categoryId) const {
    // Example: categoryId "12" logs under "Error fetching Live streams for category 12: " and
    // sends category_id=12 as the extra query pair.
    return fetchStreams(
        QStringLiteral("Error fetching Live streams for category %1: ").arg(categoryId),
        std::move(credentials), std::pair{QStringLiteral("category_id"), categoryId});
}

QCoro::Task<QList<Category>> LiveRepository::getCategories(ProviderCredentials credentials) const {
    try {
        const QString action = QStringLiteral("get_live_categories");
        const kit::net::HttpResponse reply = co_await getPlayerApi(credentials, action);
        // Unlike the stream lists, categories are parsed right here rather than through
        // decodeInBackground.
        if (reply.status == 200) co_return parseCategories(reply.body);
    } catch (...) {
        liveRepositoryLog.info(QStringLiteral("Error fetching Live categories: ") +
                               kit::errorMessage(std::current_exception()));
    }
    co_return QList<Category>();
}

QList<Channel> LiveRepository::parseLiveStreams(const QByteArray& body,
                                                const ProviderCredentials& credentials) {
    QList<Channel> channels;
    // An empty body returns an empty list before any parsing.
    if (body.isEmpty()) return channels;
    RepeatedTexts groups;
    forEachArrayObject(body, [&](const JsonMembers& members) {
        Channel channel;
        channel.name = members.textOr("name", QStringLiteral("Unknown"));
        // The synchronisation's address form, so favourites and recents
        // keyed by address match across both.
        channel.url =
            stream_address::xtream(credentials, QStringLiteral("live"),
                                   members.textOr("stream_id", QString()), QStringLiteral("ts"));
        channel.logo = members.text("stream_icon");
        // A stream without category_id lands in group "Uncategorized"; the category id, not a
        // category name, becomes groupTitle.
        channel.groupTitle = groups(members.textOr("category_id", QStringLiteral("Uncategorized")));
        channels.append(std::move(channel));
    });
    // The list is kept for the whole visit: no room to grow.
    channels.squeeze();
    return channels;
}

QList<Category> LiveRepository::parseCategories(const QByteArray& body) {
    QList<Category> categories;
    // A value that is not an array reads as an empty array.
    forEachArrayObject(body, [&](const JsonMembers& members) {
        Category category;
        category.name = members.textOr("category_name", QStringLiteral("Unknown"));
        category.apiId = members.text("category_id");
        category.type = CategoryType::Live;
        category.count = readCategoryCount(members);
        categories.append(std::move(category));
    });
    return categories;
}
