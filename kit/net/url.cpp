#include "kit/net/url.h"

#include <QRegularExpression>
#include <QStringList>

namespace kit::net {

namespace {

const QString kMask = QStringLiteral("***");

bool isCredentialKey(const QString& encodedKey) {
    const QString key = QUrl::fromPercentEncoding(encodedKey.toUtf8()).trimmed().toLower();
    return key == QLatin1String("username") || key == QLatin1String("password");
}

bool isStreamKind(const QString& segment) {
    return segment == QLatin1String("live") || segment == QLatin1String("movie") ||
           segment == QLatin1String("series");
}

QString redactQuery(const QString& query) {
    QStringList pairs = query.split(QLatin1Char('&'));
    for (QString& pair : pairs) {
        const qsizetype eq = pair.indexOf(QLatin1Char('='));
        const QString key = eq < 0 ? pair : pair.left(eq);
        if (isCredentialKey(key) && eq >= 0) pair = key + QLatin1Char('=') + kMask;
    }
    return pairs.join(QLatin1Char('&'));
}

// "<kind>/<user>/<password>/<file>": the two credential segments go.
QString redactPath(const QString& path) {
    QStringList segments = path.split(QLatin1Char('/'));
    for (qsizetype i = 0; i + 3 < segments.size(); ++i) {
        if (!isStreamKind(segments[i])) continue;
        segments[i + 1] = kMask;
        segments[i + 2] = kMask;
        break;
    }
    return segments.join(QLatin1Char('/'));
}

}  // namespace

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
    // Worked on the text rather than through QUrl, so that an address QUrl
    // rejects is still masked.
    QString rest = address;
    QString fragment;
    if (const qsizetype hash = rest.indexOf(QLatin1Char('#')); hash >= 0) {
        fragment = rest.mid(hash);
        rest.truncate(hash);
    }
    QString query;
    bool hasQuery = false;
    if (const qsizetype question = rest.indexOf(QLatin1Char('?')); question >= 0) {
        query = rest.mid(question + 1);
        rest.truncate(question);
        hasQuery = true;
    }
    QString prefix;
    if (const qsizetype scheme = rest.indexOf(QLatin1String("://")); scheme >= 0) {
        const qsizetype authorityStart = scheme + 3;
        qsizetype authorityEnd = rest.indexOf(QLatin1Char('/'), authorityStart);
        if (authorityEnd < 0) authorityEnd = rest.size();
        QString authority = rest.mid(authorityStart, authorityEnd - authorityStart);
        if (const qsizetype at = authority.lastIndexOf(QLatin1Char('@')); at >= 0) {
            authority = kMask + authority.mid(at);
        }
        prefix = rest.left(authorityStart) + authority;
        rest = rest.mid(authorityEnd);
    }
    QString result = prefix + redactPath(rest);
    if (hasQuery) result += QLatin1Char('?') + redactQuery(query);
    return result + fragment;
}

QString redactUrl(const QUrl& url) {
    return redactUrl(url.toString(QUrl::FullyEncoded));
}

QString redactUrlsIn(const QString& text) {
    // An address runs from its scheme to the next space or quote.
    static const QRegularExpression address(QStringLiteral(R"([A-Za-z][A-Za-z0-9+.-]*://[^\s'"<>]+)"));
    QString result;
    qsizetype done = 0;
    for (auto it = address.globalMatch(text); it.hasNext();) {
        const QRegularExpressionMatch match = it.next();
        result += text.mid(done, match.capturedStart() - done);
        result += redactUrl(match.captured());
        done = match.capturedEnd();
    }
    return result + text.mid(done);
}

}  // namespace kit::net
