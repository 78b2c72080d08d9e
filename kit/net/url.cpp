#include "kit/net/url.h"

#include <QStringList>

#include "kit/log/log_mask.h"

namespace kit::net {

void appendPercentEncoded(QString& out, std::string_view utf8) {
    static constexpr char kHex[] = "0123456789ABCDEF";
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
    encoded.reserve(utf8.size());
    appendPercentEncoded(encoded, std::string_view(utf8.constData(), size_t(utf8.size())));
    return encoded;
}

std::optional<QUrl> webAddress(const QString& text) {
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
    QString rest = address.left(address.indexOf(QLatin1Char('#')));
    if (const qsizetype question = rest.indexOf(QLatin1Char('?')); question >= 0) {
        std::optional<QString> found;
        for (const QString& pair : rest.mid(question + 1).split(QLatin1Char('&'))) {
            const qsizetype eq = pair.indexOf(QLatin1Char('='));
            if (eq < 0) continue;
            QByteArray key = pair.left(eq).toUtf8().replace('+', ' ');
            if (QUrl::fromPercentEncoding(key).trimmed().toLower() != QLatin1String("password"))
                continue;
            found = QUrl::fromPercentEncoding(pair.mid(eq + 1).toUtf8().replace('+', ' '));
        }
        if (found) return *found;
        rest.truncate(question);
    }
    const qsizetype scheme = rest.indexOf(QLatin1String("://"));
    if (scheme < 0) return {};
    const qsizetype authorityStart = scheme + 3;
    qsizetype authorityEnd = rest.indexOf(QLatin1Char('/'), authorityStart);
    if (authorityEnd < 0) authorityEnd = rest.size();
    const QString authority = rest.mid(authorityStart, authorityEnd - authorityStart);
    const qsizetype at = authority.lastIndexOf(QLatin1Char('@'));
    if (at < 0) return {};
    const qsizetype colon = authority.indexOf(QLatin1Char(':'));
    if (colon < 0 || colon > at) return {};
    return QUrl::fromPercentEncoding(authority.mid(colon + 1, at - colon - 1).toUtf8());
}

}  // namespace kit::net
