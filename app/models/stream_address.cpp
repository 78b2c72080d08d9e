/*
 * Converts stream addresses between a stored form, where the playlist password is replaced by
 * kPasswordMark, and a playable form, where the mark becomes the percent-encoded secret. stored
 * finds the password positions with kit::readAddress and replaces only those whose text reads as
 * the secret. playable splits the address at delimiters and swaps each part that is exactly the
 * mark. XtreamAddresses builds the common prefix once and then appends each stream's id and
 * extension.
 */
#include "app/models/stream_address.h"

#include <QByteArray>
#include <QList>

#include "kit/log/address_parts.h"
#include "kit/net/url.h"

namespace stream_address {

namespace {

// These characters split an address into parts, so the mark can only be swapped as a whole part
// between two of them.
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

// Calls onPart for each part between delimiters and appends what it gives.
template <typename OnPart>
QString rebuildParts(const QString& address, OnPart onPart) {
    QString result;
    result.reserve(address.size());
    qsizetype start = 0;
    // The loop goes one past the end so the text after the last delimiter is handed over too:
    // "a/~password~/1.ts" gives the parts "a", "~password~" and "1.ts".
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
        // Pure ASCII is appended as Latin-1 directly; a single byte of 0x80 or above makes the
        // whole text decode as UTF-8.
        if (static_cast<unsigned char>(c) >= 0x80) {
            out.append(QString::fromUtf8(utf8.data(), qsizetype(utf8.size())));
            return;
        }
    }
    out.append(QLatin1String(utf8.data(), qsizetype(utf8.size())));
}

}  // namespace

QString playlistSecret(const Account& account) {
    // For Xtream credentials the secret is the account password; for any kind other than an M3U
    // address there is none; otherwise the password is read from the M3U address, or from the
    // server address when that is absent.
    if (account.hasXtreamCredentials()) return account.password.value_or(QString());
    if (account.loginType != PlaylistKind::M3uUrl) return {};
    return kit::net::passwordIn(account.m3uUrl.value_or(account.serverUrl.value_or(QString())));
}

QString stored(const QString& address, const QString& secret) {
    // With no secret there is nothing to find, and an address that already holds the mark is kept
    // as is, so calling stored twice gives the same text.
    if (secret.isEmpty() || holdsMark(address)) return address;
    const kit::AddressParts parts = kit::readAddress(address, secret);
    // A query without a "password" member names it otherwise ("p=", "pass="):
    // there every value that is the secret stands for it.
    QList<kit::AddressSpan> places = {parts.userInfoPassword, parts.streamPassword};
    // A real "password" query member is the only query place checked; without one, every query
    // value is a candidate.
    if (parts.queryPassword.found()) {
        places.append(parts.queryPassword);
    } else {
        places.append(parts.queryValues);
    }
    QList<kit::AddressSpan> passwords;
    for (const kit::AddressSpan& span : places) {
        // Empty spans are skipped, and a span counts only when it reads as the secret, so a user
        // name or a port equal to some other text stays.
        if (span.length > 0 && kit::readsAsSecret(span.in(address), secret)) passwords.append(span);
    }
    if (passwords.isEmpty()) return address;
    return kit::replaceSpans(address, passwords, kPasswordMark);
}

QString upgraded(const QString& address, const QString& secret) {
    // Putting the secret back first removes marks that stood on parts that only equalled the
    // password; storing again then marks only the real password places.
    return stored(playable(address, secret), secret);
}

QString playable(const QString& storedAddress, const QString& secret) {
    // Addresses without a mark skip the part-by-part rebuild.
    if (!holdsMark(storedAddress)) return storedAddress;
    const QString encoded = kit::net::percentEncode(secret);
    return rebuildParts(storedAddress, [&](QString& out, QStringView part) {
        // Only a part equal to the mark as a whole is replaced; a part that merely contains it is
        // copied unchanged.
        out.append(part == kPasswordMark ? QStringView(encoded) : part);
    });
}

bool holdsMark(const QString& address) {
    return address.contains(kPasswordMark);
}

// An empty password leaves an empty segment, so the prefix ends in "//" before the id.
XtreamAddresses::XtreamAddresses(const ProviderCredentials& credentials, const QString& kind)
    : _prefix(credentials.serverUrl + QLatin1Char('/') + kind + QLatin1Char('/') +
              kit::net::encodePathSegment(credentials.username) + QLatin1Char('/') +
              (credentials.password.isEmpty() ? QString() : kPasswordMark) + QLatin1Char('/')) {}

QString XtreamAddresses::operator()(std::string_view streamId, std::string_view extension) {
    QString address;
    // The extra 1 is room for the dot before the extension.
    address.reserve(_prefix.size() + qsizetype(streamId.size() + extension.size()) + 1);
    address.append(_prefix);
    kit::net::appendPercentEncoded(address, streamId);
    address.append(QLatin1Char('.'));
    appendUtf8(address, extension);
    return address;
}

QString xtream(const ProviderCredentials& credentials, const QString& kind, const QString& streamId,
               const QString& extension) {
    // The texts are turned into UTF-8 so that a single stream goes through the same builder as the
    // UTF-8 ids of a whole reply.
    const QByteArray id = streamId.toUtf8();
    const QByteArray ext = extension.toUtf8();
    return XtreamAddresses(credentials, kind)(
        std::string_view(id.constData(), size_t(id.size())),
        std::string_view(ext.constData(), size_t(ext.size())));
}

}  // namespace stream_address
