#pragma once

#include <QByteArray>
#include <QCoroTask>
#include <QList>
#include <QString>
#include <memory>

#include "app/models/category.h"
#include "app/models/channel.h"
#include "app/models/provider_credentials.h"
#include "kit/state/providers.h"

// Live categories and streams read from the provider API on demand. Every
// failure gives an empty list; transport and decoding failures are logged
// (never with the request address, which holds the password).
class LiveRepository {
public:
    // All live streams of the account; decoded on a background worker.
    QCoro::Task<QList<Channel>> getAllLiveStreams(ProviderCredentials credentials) const;
    QCoro::Task<QList<Channel>> getStreamsByCategory(ProviderCredentials credentials,
                                                     QString categoryId) const;
    // Categories with type 0 and their item count; decoded on the event loop.
    QCoro::Task<QList<Category>> getCategories(ProviderCredentials credentials) const;

    // The worker's parser: a stream-list body to channels with their live
    // addresses. An empty body is an empty list. Throws JsonSyntaxError when
    // the body is not JSON.
    static QList<Channel> parseLiveStreams(const QByteArray& body,
                                           const ProviderCredentials& credentials);
    // A category-list body to categories; a value that is not an array gives an
    // empty list. Throws JsonSyntaxError when the body is not JSON.
    static QList<Category> parseCategories(const QByteArray& body);
};

// Plain and keep-alive: the repository holds nothing, so one instance serves all.
inline const kit::state::Provider<std::shared_ptr<LiveRepository>> liveRepositoryProvider{
    [](kit::state::Ref&) { return std::make_shared<LiveRepository>(); },
    kit::state::Lifetime::KeepAlive, "liveRepositoryProvider"};
