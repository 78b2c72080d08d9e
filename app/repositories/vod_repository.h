#pragma once

#include <QByteArray>
#include <QCoroTask>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <memory>

#include "app/models/provider_credentials.h"
#include "app/models/vod_category.h"
#include "app/models/vod_movie.h"
#include "kit/state/providers.h"

// Movie categories, movies and movie details read from the provider API on
// demand. Every failure gives an empty result; transport and decoding
// failures are logged (never with the request address).
class VodRepository {
public:
    // All movies of the account; decoded on a background worker.
    QCoro::Task<QList<VodMovie>> getAllMovies(ProviderCredentials credentials) const;
    QCoro::Task<QList<VodMovie>> getMoviesByCategory(ProviderCredentials credentials,
                                                     QString categoryId) const;
    QCoro::Task<QList<VodCategory>> getCategories(ProviderCredentials credentials) const;
    // The reply's JSON object unchanged, or an empty object.
    QCoro::Task<QJsonObject> getVodInfo(ProviderCredentials credentials, QString vodId) const;

    // The worker's parser. Throws JsonSyntaxError when the body is not JSON.
    static QList<VodMovie> parseVodMovies(const QByteArray& body);
    // A category-list body to categories; a value that is not an array gives an
    // empty list. Throws JsonSyntaxError when the body is not JSON.
    static QList<VodCategory> parseCategories(const QByteArray& body);
};

// Plain and keep-alive: the repository holds nothing, so one instance serves all.
inline const kit::state::Provider<std::shared_ptr<VodRepository>> vodRepositoryProvider{
    [](kit::state::Ref&) { return std::make_shared<VodRepository>(); },
    kit::state::Lifetime::KeepAlive, "vodRepositoryProvider"};
