#include "app/repositories/series_repository.h"

#include "app/repositories/reply_json.h"

#include "kit/log/log.h"

#include <QJsonArray>

namespace {
const kit::Log log("series");

// Logs a decoding failure with its prefix and raises it again unchanged.
template <typename Fn>
auto loggedDecode(const QString& prefix, Fn decode) {
    try {
        return decode();
    } catch (const std::exception& error) {
        log.info(prefix + QString::fromUtf8(error.what()));
        throw;
    }
}
}  // namespace

QList<TvSeries> SeriesRepository::parseSeries(const QByteArray& body) {
    QList<TvSeries> series;
    forEachArrayObject(body, [&](const JsonMembers& members) {
        series.append(TvSeries::fromMembers(members));
    });
    return series;
}

QList<SeriesCategory> SeriesRepository::parseSeriesCategories(const QByteArray& body) {
    return loggedDecode(QStringLiteral("Error parsing series categories: "), [&] {
        const QJsonValue value = decodeJson(body);
        if (!value.isArray()) {
            throw SeriesError(
                (QStringLiteral("Expected a List of categories, but received: ") +
                 jsonTypeName(value))
                    .toStdString());
        }
        QList<SeriesCategory> categories;
        for (const QJsonValue& element : value.toArray()) {
            if (!element.isObject()) {
                throw SeriesError((QStringLiteral("Expected a Map object for a series category, "
                                                  "but received: ") +
                                   jsonTypeName(element))
                                      .toStdString());
            }
            categories.append(SeriesCategory::fromJson(element.toObject()));
        }
        return categories;
    });
}

QJsonObject SeriesRepository::parseSeriesInfo(const QByteArray& body) {
    return loggedDecode(QStringLiteral("Error parsing series info: "), [&] {
        const QJsonValue value = decodeJson(body);
        if (!value.isObject()) {
            throw SeriesError(
                (QStringLiteral("Expected a Map object for series info, but received: ") +
                 jsonTypeName(value))
                    .toStdString());
        }
        return value.toObject();
    });
}
