#pragma once

#include <QByteArray>
#include <QCoroTask>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <memory>
#include <stdexcept>

#include "app/models/provider_credentials.h"
#include "app/models/series_category.h"
#include "app/models/tv_series.h"
#include "app/utils/error_text.h"
#include "kit/state/providers.h"

// A series request failed; what() is the English sentence.
class SeriesError : public AppError {
public:
    using AppError::AppError;
};

// Series categories, series and series details read from the provider API on
// demand. Unlike the live and movie repositories every failure is raised:
// the transport error as the HTTP client gives it, a bad status as a
// SeriesError, an unreadable body as its decoding error.
class SeriesRepository {
public:
    // All series of the account; decoded on a background worker.
    QCoro::Task<QList<TvSeries>> getAllSeries(ProviderCredentials credentials) const;
    QCoro::Task<QList<TvSeries>> getSeriesByCategory(ProviderCredentials credentials,
                                                     QString categoryId) const;
    QCoro::Task<QList<SeriesCategory>> getSeriesCategories(ProviderCredentials credentials) const;
    // The reply's JSON object unchanged.
    QCoro::Task<QJsonObject> getSeriesInfo(ProviderCredentials credentials, QString seriesId) const;

    // The worker's parser. Throws JsonSyntaxError when the body is not JSON.
    static QList<TvSeries> parseSeries(const QByteArray& body);
    // Every element must be an object. Throws SeriesError (or JsonSyntaxError
    // for a body that is not JSON); logs the failure first.
    static QList<SeriesCategory> parseSeriesCategories(const QByteArray& body);
    // Throws like parseSeriesCategories when the body is not one JSON object.
    static QJsonObject parseSeriesInfo(const QByteArray& body);
};

// Plain and keep-alive: the repository holds nothing, so one instance serves all.
inline const kit::state::Provider<std::shared_ptr<SeriesRepository>> seriesRepositoryProvider{
    [](kit::state::Ref&) { return std::make_shared<SeriesRepository>(); },
    kit::state::Lifetime::KeepAlive, "seriesRepositoryProvider"};
