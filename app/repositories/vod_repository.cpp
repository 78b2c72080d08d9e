/*
 * Fetches movie lists, movie categories and movie details from the provider API, and turns every
 * failure into an empty result. The two list requests share fetchMovies, which sends
 * get_vod_streams with an optional category_id and decodes the body on a background worker with
 * parseVodMovies. Categories and details are decoded on the calling thread. Caught exceptions are
 * logged with a prefix naming the request, while a status other than 200 returns an empty result
 * without a log line.
 */
#include "app/repositories/vod_repository.h"

#include <QJsonArray>

#include "app/models/reply_json.h"
#include "app/repositories/provider_request.h"
#include "kit/async/async.h"
#include "kit/log/log.h"

namespace {

// Log channel named "vod", shared by every request in this file.
const kit::Log vodRepositoryLog("vod");

// Any failure is an empty list; only transport and decoding failures are
// logged (a bad status is not).
QCoro::Task<QList<VodMovie>> fetchMovies(QString logPrefix, ProviderCredentials credentials,
                                         std::optional<std::pair<QString, QString>> extra) {
    const QString action = QStringLiteral("get_vod_streams");
    // The try covers both the request and the background decoding, so a JsonSyntaxError from the
    // worker also lands in the catch below.
    try {
        kit::net::HttpResponse reply = co_await getPlayerApi(credentials, action, extra);
        // A bad status returns at once, before any decoding and without logging.
        if (reply.status != 200) co_return QList<VodMovie>();
        auto decoding = decodeInBackground<QList<VodMovie>>(std::move(reply.body),
                                                            &VodRepository::parseVodMovies);
        QList<VodMovie> movies = co_await std::move(decoding);
        co_return movies;
    } catch (...) {
        // catch (...) also takes exceptions not derived from std::exception; kit::errorMessage
        // turns the current exception into the logged text.
        vodRepositoryLog.info(logPrefix + kit::errorMessage(std::current_exception()));
    }
    // Reached only after the catch has logged.
    co_return QList<VodMovie>();
}

}  // namespace

QCoro::Task<QList<VodMovie>> VodRepository::getAllMovies(ProviderCredentials credentials) const {
    return fetchMovies(QStringLiteral("Error fetching all movies: "), std::move(credentials),
                       std::nullopt);
}

QCoro::Task<QList<VodMovie>> VodRepository::getMoviesByCategory(ProviderCredentials credentials,
                                                                QString categoryId) const {
    // %1 takes the id, e.g. "12" gives the prefix "Error fetching movies for category 12: ".
    return fetchMovies(QStringLiteral("Error fetching movies for category %1: ").arg(categoryId),
                       std::move(credentials),
                       std::pair{QStringLiteral("category_id"), categoryId});
}

QCoro::Task<QList<VodCategory>> VodRepository::getCategories(
    ProviderCredentials credentials) const {
    try {
        const QString action = QStringLiteral("get_vod_categories");
        const kit::net::HttpResponse reply = co_await getPlayerApi(credentials, action);
        // parseCategories runs inside the try, so its JsonSyntaxError is logged and becomes an
        // empty list.
        if (reply.status == 200) co_return parseCategories(reply.body);
    } catch (...) {
        vodRepositoryLog.info(QStringLiteral("Error fetching VOD categories: ") +
                              kit::errorMessage(std::current_exception()));
    }
    // Reached both for a status other than 200, without logging, and after any caught exception.
    co_return QList<VodCategory>();
}

QCoro::Task<QJsonObject> VodRepository::getVodInfo(ProviderCredentials credentials,
                                                   QString vodId) const {
    try {
        const QString action = QStringLiteral("get_vod_info");
        const std::optional<std::pair<QString, QString>> extra =
            std::pair{QStringLiteral("vod_id"), vodId};
        const kit::net::HttpResponse reply = co_await getPlayerApi(credentials, action, extra);
        // Only a 200 reply is decoded; a decoding error falls to the catch below, and every other
        // path ends with an empty object.
        if (reply.status == 200) co_return decodeJson(reply.body).value.toObject();
    } catch (...) {
        vodRepositoryLog.info(QStringLiteral("Error fetching VOD info for %1: %2")
                                  .arg(vodId, kit::errorMessage(std::current_exception())));
    }
    co_return QJsonObject();
}

QList<VodMovie> VodRepository::parseVodMovies(const QByteArray& body) {
    QList<VodMovie> movies;
    RepeatedTexts repeated;
    // Elements that are not objects are skipped, and a body that is not an array gives an empty
    // list.
    forEachArrayObject(body, [&](const JsonMembers& members) {
        VodMovie& movie = movies.emplaceBack(VodMovie::fromMembers(members));
        // One RepeatedTexts serves the whole visit, so every movie's rating and container
        // extension go through the same instance and are replaced by what it returns.
        movie.rating = repeated(movie.rating);
        movie.containerExtension = repeated(movie.containerExtension);
    });
    // The list is kept for the whole visit: no room to grow.
    movies.squeeze();
    return movies;
}

QList<VodCategory> VodRepository::parseCategories(const QByteArray& body) {
    QList<VodCategory> categories;
    // Unlike the series categories, a body that is no array and elements that are no objects are
    // not errors here; they simply add nothing.
    forEachArrayObject(body, [&](const JsonMembers& members) {
        categories.append(VodCategory::fromMembers(members));
    });
    return categories;
}
