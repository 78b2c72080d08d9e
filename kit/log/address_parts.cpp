/*
 * Finds credential spans by scanning the text for separators, so a malformed address still yields
 * spans. readAddress locates the scheme and hands the authority, query and path to readUserInfo,
 * readQuery and readStreamPath, which fill one AddressParts. With a secret, each reader first
 * widens a password across raw separators wherever readsAsSecret accepts the longer text, else
 * splits plainly. replaceSpans rewrites the text around the spans found.
 */
#include "kit/log/address_parts.h"

#include <QByteArray>
#include <QUrl>
#include <algorithm>

namespace kit {

namespace {

// The first of the characters at or after `from`, else `end`.
qsizetype firstOf(QStringView text, qsizetype from, QStringView characters, qsizetype end) {
    for (qsizetype i = from; i < end; ++i) {
        if (characters.contains(text.at(i))) return i;
    }
    return end;
}

bool isStreamKind(QStringView segment) {
    return segment == QLatin1String("live") || segment == QLatin1String("movie") ||
           segment == QLatin1String("series");
}

QString decoded(QStringView part, bool plusIsSpace) {
    QByteArray utf8 = part.toUtf8();
    if (plusIsSpace) utf8.replace('+', ' ');
    // '+' becomes a space before percent decoding, so an escaped '+' still yields a literal '+'.
    return QUrl::fromPercentEncoding(utf8);
}

// The user info of the authority that starts at `start`; gives where the
// host starts.
qsizetype readUserInfo(QStringView text, qsizetype start, QStringView secret, AddressParts& parts) {
    const qsizetype size = text.size();
    if (!secret.isEmpty()) {
        // A password holding '/', '?', '#' or '@' raw: the '@' after which
        // the password's text is the secret ends it.
        const qsizetype colon = firstOf(text, start, u":/?#@", size);
        if (colon < size && text.at(colon) == QLatin1Char(':')) {
            for (qsizetype at = colon + 1; at < size; ++at) {
                if (text.at(at) != QLatin1Char('@')) continue;
                if (!readsAsSecret(text.mid(colon + 1, at - colon - 1), secret)) continue;
                parts.userInfo = {start, at - start};
                parts.userInfoPassword = {colon + 1, at - colon - 1};
                return at + 1;
            }
        }
    }
    const qsizetype authorityEnd = firstOf(text, start, u"/?#", size);
    // Scanning back takes the last '@' before the path, so an '@' raw in the user name stays in
    // the user info; with none, the host starts at start.
    qsizetype at = authorityEnd - 1;
    while (at >= start && text.at(at) != QLatin1Char('@')) --at;
    if (at < start) return start;
    parts.userInfo = {start, at - start};
    const qsizetype colon = firstOf(text, start, u":", at);
    if (colon < at) parts.userInfoPassword = {colon + 1, at - colon - 1};
    return at + 1;
}

// The members of the query that starts at `start`; gives where it ends.
qsizetype readQuery(QStringView text, qsizetype start, QStringView secret, AddressParts& parts) {
    const qsizetype size = text.size();
    qsizetype end = firstOf(text, start, u"#", size);
    // Runs while member <= end, so the last member before the fragment is read; members without
    // '=' add no value.
    for (qsizetype member = start; member <= end;) {
        qsizetype memberEnd = firstOf(text, member, u"&", end);
        const qsizetype equals = firstOf(text, member, u"=", memberEnd);
        if (equals < memberEnd) {
            AddressSpan value{equals + 1, memberEnd - equals - 1};
            // Keys are form-decoded, trimmed and lowercased, so "+Password+" matches too.
            const QString key = decoded(text.mid(member, equals - member), true);
            if (key.trimmed().toLower() == QLatin1String("password")) {
                if (!secret.isEmpty() && !readsAsSecret(value.in(text), secret)) {
                    // A password holding '&' or '#' raw runs on to the
                    // separator after which its text is the secret.
                    for (qsizetype next = memberEnd + 1; next <= size; ++next) {
                        if (next < size && text.at(next) != QLatin1Char('&') &&
                            text.at(next) != QLatin1Char('#'))
                            continue;
                        if (!readsAsSecret(text.mid(value.start, next - value.start), secret))
                            continue;
                        value.length = next - value.start;
                        memberEnd = next;
                        // E.g. secret "a#b" in "password=a#b&x=1": the first '#' had cut the
                        // query, the scan meets the '&' after "a#b", and the query end moves past
                        // that '#'.
                        end = std::max(end, firstOf(text, next, u"#", size));
                        break;
                    }
                }
                parts.queryPassword = value;
            }
            parts.queryValues.append(value);
        }
        member = memberEnd + 1;
    }
    parts.query = {start, end - start};
    return end;
}

// The credentials of a stream path.
void readStreamPath(QStringView text, qsizetype start, qsizetype end, QStringView secret,
                    AddressParts& parts) {
    QList<AddressSpan> segments;
    // The range includes end, so the last segment is always appended; "/live/u/p/1.ts" splits into
    // "", live, u, p, 1.ts.
    for (qsizetype i = start, from = start; i <= end; ++i) {
        if (i < end && text.at(i) != QLatin1Char('/')) continue;
        segments.append({from, i - from});
        from = i + 1;
    }
    const qsizetype file = segments.size() - 1;
    // The password's text from a segment to the '/' before the file.
    const auto passwordFrom = [&](qsizetype segment) {
        return AddressSpan{segments[segment].start,
                           segments[file].start - 1 - segments[segment].start};
    };
    // kind + 3 <= file leaves room for user, password and file; above, "live" at 1 and the file at
    // 4 give user "u", password "p". The first kind word wins.
    for (qsizetype kind = 0; kind + 3 <= file; ++kind) {
        if (!isStreamKind(segments[kind].in(text))) continue;
        parts.streamUser = segments[kind + 1];
        parts.streamPassword = segments[kind + 2];
        // With secret "p/q", "/live/u/p/q/1.ts" widens the password from "p" to "p/q".
        if (!secret.isEmpty() && readsAsSecret(passwordFrom(kind + 2).in(text), secret))
            parts.streamPassword = passwordFrom(kind + 2);
        return;
    }
    if (secret.isEmpty()) return;
    // Without a kind word, the first non-empty user segment whose following text up to the file
    // reads as the secret wins.
    for (qsizetype first = 1; first < file; ++first) {
        if (segments[first - 1].length == 0) continue;
        const AddressSpan password = passwordFrom(first);
        if (!readsAsSecret(password.in(text), secret)) continue;
        parts.streamUser = segments[first - 1];
        parts.streamPassword = password;
        return;
    }
}

}  // namespace

bool readsAsSecret(QStringView part, QStringView secret) {
    if (secret.isEmpty()) return false;
    if (part == secret) return true;
    // Decoding changes only '%' and '+', so text without either cannot read differently.
    if (!part.contains(QLatin1Char('%')) && !part.contains(QLatin1Char('+'))) return false;
    return decoded(part, false) == secret || decoded(part, true) == secret;
}

AddressParts readAddress(QStringView address, QStringView secret) {
    AddressParts parts;
    const qsizetype size = address.size();
    qsizetype pathStart = 0;
    const qsizetype scheme = address.indexOf(QLatin1String("://"));
    // A "://" after a '?' or '#' lies in a query or fragment and is no scheme; then everything
    // before the '?' or '#' is the path.
    if (scheme >= 0 && firstOf(address, 0, u"?#", scheme) == scheme) {
        const qsizetype hostStart = readUserInfo(address, scheme + 3, secret, parts);
        pathStart = firstOf(address, hostStart, u"/?#", size);
    }
    const qsizetype pathEnd = firstOf(address, pathStart, u"?#", size);
    if (pathEnd < size && address.at(pathEnd) == QLatin1Char('?'))
        readQuery(address, pathEnd + 1, secret, parts);
    readStreamPath(address, pathStart, pathEnd, secret, parts);
    return parts;
}

// E.g. "abcdef" with spans {1,2} and {4,1} and mark "*" gives "a*d*f".
QString replaceSpans(QStringView text, const QList<AddressSpan>& spans, QStringView mark) {
    QString result;
    result.reserve(text.size());
    qsizetype done = 0;
    for (const AddressSpan& span : spans) {
        result.append(text.mid(done, span.start - done));
        result.append(mark);
        done = span.end();
    }
    result.append(text.mid(done));
    return result;
}

}  // namespace kit
