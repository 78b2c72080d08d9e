#include "app/models/stream_address.h"

#include <QByteArray>
#include <QUrl>

#include "kit/net/url.h"

namespace stream_address {

namespace {

bool isDelimiter(QChar c) {
    switch (c.unicode()) {
        case '/':
        case '?':
        case '&':
        case '=':
        case '#':
        case '@':
        case ':':
            return true;
        default:
            return false;
    }
}

bool readsAs(QStringView part, const QString& secret) {
    if (part == secret) return true;
    if (!part.contains(QLatin1Char('%')) && !part.contains(QLatin1Char('+'))) return false;
    QByteArray utf8 = part.toUtf8();
    if (QUrl::fromPercentEncoding(utf8) == secret) return true;
    return QUrl::fromPercentEncoding(utf8.replace('+', ' ')) == secret;
}

// Calls onPart for each part between delimiters and appends what it gives.
template <typename OnPart>
QString rebuildParts(const QString& address, OnPart onPart) {
    QString result;
    result.reserve(address.size());
    qsizetype start = 0;
    for (qsizetype i = 0; i <= address.size(); ++i) {
        if (i < address.size() && !isDelimiter(address.at(i))) continue;
        onPart(result, QStringView(address).mid(start, i - start));
        if (i < address.size()) result.append(address.at(i));
        start = i + 1;
    }
    return result;
}

void appendUtf8(QString& out, std::string_view utf8) {
    for (const char c : utf8) {
        if (static_cast<unsigned char>(c) >= 0x80) {
            out.append(QString::fromUtf8(utf8.data(), qsizetype(utf8.size())));
            return;
        }
    }
    out.append(QLatin1String(utf8.data(), qsizetype(utf8.size())));
}

}  // namespace

QString playlistSecret(const Account& account) {
    if (account.hasXtreamCredentials()) return account.password.value_or(QString());
    if (account.loginType != PlaylistKind::M3uUrl) return {};
    return kit::net::passwordIn(account.m3uUrl.value_or(account.serverUrl.value_or(QString())));
}

QString stored(const QString& address, const QString& secret) {
    if (secret.isEmpty()) return address;
    return rebuildParts(address, [&](QString& out, QStringView part) {
        out.append(!part.isEmpty() && readsAs(part, secret) ? QStringView(kPasswordMark) : part);
    });
}

QString playable(const QString& storedAddress, const QString& secret) {
    if (!holdsMark(storedAddress)) return storedAddress;
    const QString encoded = kit::net::percentEncode(secret);
    return rebuildParts(storedAddress, [&](QString& out, QStringView part) {
        out.append(part == kPasswordMark ? QStringView(encoded) : part);
    });
}

bool holdsMark(const QString& address) {
    return address.contains(kPasswordMark);
}

XtreamAddresses::XtreamAddresses(const ProviderCredentials& credentials, const QString& kind)
    : _prefix(stored(credentials.serverUrl + QLatin1Char('/') + kind + QLatin1Char('/') +
                         kit::net::encodePathSegment(credentials.username) + QLatin1Char('/') +
                         kit::net::encodePathSegment(credentials.password) + QLatin1Char('/'),
                     credentials.password)),
      _secret(credentials.password) {}

QString XtreamAddresses::operator()(std::string_view streamId, std::string_view extension) {
    _tail.resize(0);
    kit::net::appendPercentEncoded(_tail, streamId);
    _tail.append(QLatin1Char('.'));
    appendUtf8(_tail, extension);
    // The last part is the secret's too when it reads as it: as stored() of
    // the whole address would give.
    const bool secretTail = !_secret.isEmpty() && readsAs(_tail, _secret);
    QString address;
    address.reserve(_prefix.size() + (secretTail ? kPasswordMark.size() : _tail.size()));
    address.append(_prefix);
    address.append(secretTail ? kPasswordMark : _tail);
    return address;
}

QString xtream(const ProviderCredentials& credentials, const QString& kind, const QString& streamId,
               const QString& extension) {
    const QByteArray id = streamId.toUtf8();
    const QByteArray ext = extension.toUtf8();
    return XtreamAddresses(credentials, kind)(
        std::string_view(id.constData(), size_t(id.size())),
        std::string_view(ext.constData(), size_t(ext.size())));
}

}  // namespace stream_address
