#pragma once

#include <QByteArray>
#include <QList>
#include <functional>
#include <string>

#include "app/models/category.h"
#include "app/models/channel.h"
#include "app/models/provider_credentials.h"
#include "kit/net/http_error.h"

// Decoding of the provider's replies into records, apart from the transfer:
// pure functions of the body, for the background worker.
//
// Only a JSON array is a list, an empty one included: anything else fails,
// since a caller would otherwise replace a stored list with nothing. A body
// that declares JSON and does not decode fails with kit::net::BodyError
// ("Invalid JSON in reply: " and the parser's reason); an empty body, other
// text that is not JSON (an HTML error page), or JSON that is not an array
// fails with NotAListError, and a panel's refusal of the account
// ({"user_info":{"auth":0}}) with AccountRefusedError. An element that is not
// an object fails the whole list. Lists keep the reply order.

// A list call answered with something that holds no list: an error page, an
// object, nothing at all.
class NotAListError : public kit::net::BodyError {
public:
    // "The server did not send the list of " + list + ": " + reason.
    NotAListError(const std::string& list, const std::string& reason);

protected:
    explicit NotAListError(std::string message) : BodyError(std::move(message)) {}
};

// A list call answered with the panel's refusal of the account: an expired
// or changed subscription, a changed password.
class AccountRefusedError : public NotAListError {
public:
    AccountRefusedError();
};

enum class StreamKind { Live, Movie, Series };

// What the lists are called in messages: "live categories", "live channels",
// "movie categories", "movies", "series categories", "series".
std::string listName(CategoryType type);
std::string listName(StreamKind kind);

// The credential check: a JSON object whose "user_info" is present and not
// null, and whose "auth" (when user_info is an object holding one) is not 0,
// "0" or false. Broken text fails only when the reply declared JSON.
bool acceptsCredentials(const QByteArray& body, bool declaresJson);

// "category_id" and "category_name" ("Unknown" when missing).
QList<Category> decodeCategoryList(const QByteArray& body, bool declaresJson, CategoryType type);

// Live and movie rows get their stored stream address (stream_address, no
// password in it), series rows the bare series id; see XtreamApi for the
// defaults of missing members.
QList<Channel> decodeStreamList(const QByteArray& body, bool declaresJson, StreamKind kind,
                                const ProviderCredentials& credentials);

// The same rows handed over as they are decoded, in batches of batchRows (the
// last one shorter, never empty unless the list is). A failure found after
// some batches fails the whole list all the same: the caller drops them.
void decodeStreamBatches(const QByteArray& body, bool declaresJson, StreamKind kind,
                         const ProviderCredentials& credentials, qsizetype batchRows,
                         const std::function<void(QList<Channel>)>& handOver);
