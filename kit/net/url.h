#pragma once

#include <QList>
#include <QString>
#include <QUrl>
#include <optional>
#include <string_view>
#include <utility>

namespace kit::net {

// Query parameters in the order they are sent.
using QueryParams = QList<std::pair<QString, QString>>;

// Percent-encodes a value for a query or a path segment: everything but the
// unreserved characters (letters, digits, "-._~") is escaped, UTF-8 for
// non-ASCII. QUrlQuery leaves '+', '&' and '=' ambiguous, so query texts are
// built from this instead.
QString percentEncode(const QString& value);

// Appends UTF-8 text percent-encoded by the same rule.
void appendPercentEncoded(QString& out, std::string_view utf8);

// "k1=v1&k2=v2" with every key and value percent-encoded, in the given order.
QString encodeQuery(const QueryParams& params);

// The base address used as given (nothing added or removed at its end), then
// the query. A base that already has a query gets the parameters appended.
QUrl urlWithQuery(const QString& base, const QueryParams& params);

// One path segment: '/', '#', '?' and the rest stay inside the segment.
inline QString encodePathSegment(const QString& segment) {
    return percentEncode(segment);
}

// An http or https address as a user types it or a source holds it, read
// the same way everywhere: what must be percent-encoded (spaces, '|', quotes,
// non-ASCII, a '%' without two hex digits) is; nothing when the text cannot
// be an http(s) address with a host. Blanks around it are dropped.
std::optional<QUrl> webAddress(const QString& text);

// The address as it may appear in a log line (kit::maskAddress): user info,
// every query value and the user and password segments of stream paths
// (".../live|movie|series/<user>/<password>/<file>") are replaced by "***".
QString redactUrl(const QString& address);
QString redactUrl(const QUrl& url);

// The address as a screen shows it: user info and the values of its query
// parameters as "•••"; scheme, host and path stay readable.
QString displayAddress(const QString& address);

// The password an address carries (kit::readAddress): its "password" query
// parameter (the last one; '+' read as a space), else the password of its
// user info, decoded; empty without one.
QString passwordIn(const QString& address);

}  // namespace kit::net
