/*
 * Builds and reads web addresses: a byte-wise percent-encoder that the query and path helpers
 * share, parsing of typed http(s) text, and masking or password lookup that hand the address to
 * kit::maskAddress and kit::readAddress.
 */
#include "kit/net/url.h"

#include <QStringList>

#include "kit/log/address_parts.h"
#include "kit/log/log_mask.h"

namespace kit::net {

void appendPercentEncoded(QString& out, std::string_view utf8) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    // Works on UTF-8 bytes, so one non-ASCII character becomes one escape per byte: 'é' (C3 A9)
    // gives "%C3%A9" and a space gives "%20", high nibble first in upper-case hex.
    for (const char c : utf8) {
        const auto byte = static_cast<unsigned char>(c);
        const bool unreserved = (byte >= 'A' && byte <= 'Z') || (byte >= 'a' && byte <= 'z') ||
                                (byte >= '0' && byte <= '9') || byte == '-' || byte == '.' ||
                                byte == '_' || byte == '~';
        if (unreserved) {
            out.append(QLatin1Char(c));
        } else {
            out.append(QLatin1Char('%'));
            out.append(QLatin1Char(kHex[byte >> 4]));
            out.append(QLatin1Char(kHex[byte & 0xF]));
        }
    }
}

QString percentEncode(const QString& value) {
    const QByteArray utf8 = value.toUtf8();
    QString encoded;
    // The UTF-8 length is only a lower bound, since each escaped byte takes three characters.
    encoded.reserve(utf8.size());
    appendPercentEncoded(encoded, std::string_view(utf8.constData(), size_t(utf8.size())));
    return encoded;
}

std::optional<QUrl> webAddress(const QString& text) {
    // TolerantMode encodes stray spaces and other unsafe characters instead of rejecting the text;
    // a result with no host, such as "http:" alone, is refused.
    const QUrl url(text.trimmed(), QUrl::TolerantMode);
    if (!url.isValid() || url.host().isEmpty()) return std::nullopt;
    if (url.scheme() != QLatin1String("http") && url.scheme() != QLatin1String("https"))
        return std::nullopt;
    return url;
}

QString encodeQuery(const QueryParams& params) {
    QStringList parts;
    parts.reserve(params.size());
    for (const auto& [key, value] : params) {
        parts << percentEncode(key) + QLatin1Char('=') + percentEncode(value);
    }
    return parts.join(QLatin1Char('&'));
}

QUrl urlWithQuery(const QString& base, const QueryParams& params) {
    if (params.isEmpty()) return QUrl(base);
    // Any '?' in the base counts as an existing query, so the parameters continue it with '&'.
    const QChar joiner = base.contains(QLatin1Char('?')) ? QLatin1Char('&') : QLatin1Char('?');
    return QUrl(base + joiner + encodeQuery(params));
}

QString redactUrl(const QString& address) {
    return kit::maskAddress(address);
}

QString redactUrl(const QUrl& url) {
    return redactUrl(url.toString(QUrl::FullyEncoded));
}

QString displayAddress(const QString& address) {
    return kit::maskAddress(
        address, {.mark = QStringLiteral("\u2022\u2022\u2022"), .streamSegments = false});
}

QString passwordIn(const QString& address) {
    const kit::AddressParts parts = kit::readAddress(address);
    if (parts.queryPassword.found()) {
        // A query password wins over one in user info; '+' becomes a space before
        // percent-decoding, so "a+b%2B" reads "a b+".
        QByteArray value = parts.queryPassword.in(address).toUtf8();
        return QUrl::fromPercentEncoding(value.replace('+', ' '));
    }
    if (parts.userInfoPassword.found())
        return QUrl::fromPercentEncoding(parts.userInfoPassword.in(address).toUtf8());
    return {};
}

}  // namespace kit::net
