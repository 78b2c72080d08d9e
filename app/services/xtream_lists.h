#pragma once

#include <QByteArray>
#include <QList>
#include <functional>

#include "app/models/category.h"
#include "app/models/channel.h"
#include "app/models/provider_credentials.h"

// Decoding of the provider's list replies into records, apart from the
// transfer: pure functions of the body, for the background worker.
//
// A body that is not JSON is a failure (kit::net::BodyError, "Invalid JSON in
// reply: " and the parser's reason) only when the reply declared JSON;
// otherwise it, like any JSON that is not an array, gives an empty list. An
// element that is not an object fails the whole list. Lists keep the reply
// order.

enum class StreamKind { Live, Movie, Series };

// "category_id" and "category_name" ("Unknown" when missing).
QList<Category> decodeCategoryList(const QByteArray& body, bool declaresJson, CategoryType type);

// Live and movie rows get their full stream address, series rows the bare
// series id; see XtreamApi for the defaults of missing members.
QList<Channel> decodeStreamList(const QByteArray& body, bool declaresJson, StreamKind kind,
                                const ProviderCredentials& credentials);

// The same rows handed over as they are decoded, in batches of batchRows (the
// last one shorter, never empty unless the list is) when the reply declares
// JSON, since any failure then fails the whole list; otherwise in one batch
// once the whole text has passed. Nothing is handed over when the list fails
// or gives no list.
void decodeStreamBatches(const QByteArray& body, bool declaresJson, StreamKind kind,
                         const ProviderCredentials& credentials, qsizetype batchRows,
                         const std::function<void(QList<Channel>)>& handOver);
