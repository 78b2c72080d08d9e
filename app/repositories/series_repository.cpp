/*
 * Fetches series lists, series categories and series details from the provider API and raises on
 * every failure. The two list requests share fetchSeries, which sends get_series with an optional
 * category_id and hands the body to a background worker running parseSeries. Categories and
 * details are decoded on the calling thread, each inside loggedDecode, so a decoding failure is
 * logged once before it propagates. A status other than 200 becomes a SeriesError carrying a fixed
 * English sentence.
 */
#include "app/repositories/series_repository.h"

#include <QJsonArray>

#include "app/models/reply_json.h"
#include "app/repositories/provider_request.h"
#include "kit/async/async.h"
#include "kit/log/log.h"

namespace {
// Log channel named "series", used only by loggedDecode.
const kit::Log seriesRepositoryLog("series");

// Logs a decoding failure with its prefix and raises it again unchanged.
template <typename Fn>
auto loggedDecode(const QString& prefix, Fn decode) {
    // The return type follows decode's, so the same wrapper serves the category list and the info
    // object.
    try {
        return decode();
    } catch (const std::exception& error) {
        seriesRepositoryLog.info(prefix + QString::fromUtf8(error.what()));
        // A bare throw rethrows the original exception object, so a SeriesError or JsonSyntaxError
        // reaches the caller with its own type rather than as a plain std::exception.
        throw;
    }
}
// Nothing is caught here: transport errors, bad statuses and bodies that are
// not JSON all reach the caller.
QCoro::Task<QList<TvSeries>> fetchSeries(QString statusMessage, ProviderCredentials credentials,
                                         std::optional<std::pair<QString, QString>> extra) {
    const QString action = QStringLiteral("get_series");
    kit::net::HttpResponse reply = co_await getPlayerApi(credentials, action, extra);
    // Anything but exactly 200 fails before the body is looked at.
    if (reply.status != 200) throw SeriesError(statusMessage.toStdString());
    // The body is moved into the task so the worker holds its only copy; reply is not read again
    // after this.
    auto decoding =
        decodeInBackground<QList<TvSeries>>(std::move(reply.body), &SeriesRepository::parseSeries);
    // A JsonSyntaxError thrown by parseSeries on the worker surfaces here and leaves this
    // coroutine uncaught.
    QList<TvSeries> series = co_await std::move(decoding);
    co_return series;
}

}  // namespace

QCoro::Task<QList<TvSeries>> SeriesRepository::getAllSeries(ProviderCredentials credentials) const {
    return fetchSeries(QStringLiteral("Failed to load all series"), std::move(credentials),
                       std::nullopt);
}

QCoro::Task<QList<TvSeries>> SeriesRepository::getSeriesByCategory(ProviderCredentials credentials,
                                                                   QString categoryId) const {
    // The category id goes both into the error sentence and into the query, e.g. "7" gives "Failed
    // to load series for category 7" and category_id=7.
    return fetchSeries(QStringLiteral("Failed to load series for category ") + categoryId,
                       std::move(credentials),
                       std::pair{QStringLiteral("category_id"), categoryId});
}

QCoro::Task<QList<SeriesCategory>> SeriesRepository::getSeriesCategories(
    ProviderCredentials credentials) const {
    const QString action = QStringLiteral("get_series_categories");
    // No extra parameter, so the query has only username, password and action.
    const kit::net::HttpResponse reply = co_await getPlayerApi(credentials, action);
    if (reply.status != 200) throw SeriesError("Failed to load series categories");
    // Decoded on the event loop, unlike the series lists.
    co_return parseSeriesCategories(reply.body);
}

QCoro::Task<QJsonObject> SeriesRepository::getSeriesInfo(ProviderCredentials credentials,
                                                         QString seriesId) const {
    const QString action = QStringLiteral("get_series_info");
    const std::optional<std::pair<QString, QString>> extra =
        std::pair{QStringLiteral("series_id"), seriesId};
    const kit::net::HttpResponse reply = co_await getPlayerApi(credentials, action, extra);
    if (reply.status != 200) {
        throw SeriesError(
            (QStringLiteral("Failed to load series info for series ") + seriesId).toStdString());
    }
    // Runs only for a 200 reply.
    co_return parseSeriesInfo(reply.body);
}

QList<TvSeries> SeriesRepository::parseSeries(const QByteArray& body) {
    QList<TvSeries> series;
    RepeatedTexts repeated;
    // forEachArrayObject skips elements that are not objects and makes no call at all for a
    // non-array body, so an object body gives an empty list here rather than the error
    // parseSeriesCategories raises.
    forEachArrayObject(body, [&](const JsonMembers& members) {
        TvSeries& one = series.emplaceBack(TvSeries::fromMembers(members));
        // One RepeatedTexts serves the whole visit, so every series' rating goes through the same
        // instance and is replaced by what it returns.
        one.rating = repeated(one.rating);
    });
    // The list is kept for the whole visit: no room to grow.
    series.squeeze();
    return series;
}

QList<SeriesCategory> SeriesRepository::parseSeriesCategories(const QByteArray& body) {
    return loggedDecode(QStringLiteral("Error parsing series categories: "), [&] {
        QList<SeriesCategory> categories;
        // The second callback receives the type name of an element that is no object and throws,
        // so the first such element ends the visit with a SeriesError.
        const QString type = forEachListElement(
            body,
            [&](const JsonMembers& members) {
                categories.append(SeriesCategory::fromMembers(members));
            },
            [](const QString& elementType) {
                throw SeriesError((QStringLiteral("Expected a Map object for a series category, "
                                                  "but received: ") +
                                   elementType)
                                      .toStdString());
            });
        // The top-level check comes after the visit, so a body that is no array fails with its
        // returned type name appended to the sentence.
        if (type != QLatin1String("array")) {
            throw SeriesError(
                (QStringLiteral("Expected a List of categories, but received: ") + type)
                    .toStdString());
        }
        return categories;
    });
}

QJsonObject SeriesRepository::parseSeriesInfo(const QByteArray& body) {
    return loggedDecode(QStringLiteral("Error parsing series info: "), [&] {
        // The object check comes after decoding, so a body that decodes to an array or a scalar
        // gets a SeriesError that names its type.
        const DecodedJson decoded = decodeJson(body);
        if (!decoded.value.isObject()) {
            throw SeriesError(
                (QStringLiteral("Expected a Map object for series info, but received: ") +
                 decoded.type)
                    .toStdString());
        }
        return decoded.value.toObject();
    });
}
