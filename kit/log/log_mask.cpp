/*
 * Masks log text in three passes: known secrets, address credentials, then control characters.
 * Secrets are kept as UTF-8 under a mutex and copied out per call; each is searched raw in the
 * text and in two decodings of the whole text, whose bytes map back to text spans, and
 * SecretPlaces decides which spans may be masked. Address masking goes through maskAddress and
 * readAddress, and maskAllLogLines routes every Qt message through maskLogText.
 */
#include "kit/log/log_mask.h"

#include <QByteArray>
#include <QList>
#include <QMutex>
#include <QMutexLocker>
#include <QRegularExpression>
#include <QtGlobal>
#include <atomic>
#include <vector>

#include "kit/log/address_parts.h"

namespace kit {

namespace {

QMutex& secretsMutex() {
    static QMutex mutex;
    return mutex;
}

// UTF-8 of each secret.
QList<QByteArray>& secrets() {
    static QList<QByteArray> known;
    return known;
}

// Returns a copy, so masking runs without holding the lock while another thread adds a secret.
QList<QByteArray> knownSecrets() {
    QMutexLocker lock(&secretsMutex());
    return secrets();
}

int hexValue(QChar c) {
    const char16_t u = c.unicode();
    if (u >= '0' && u <= '9') return u - '0';
    if (u >= 'a' && u <= 'f') return u - 'a' + 10;
    if (u >= 'A' && u <= 'F') return u - 'A' + 10;
    return -1;
}

// The bytes a text stands for once percent escapes (and, for a form, '+')
// are read, each with the span of the text it came from.
struct DecodedText {
    QByteArray bytes;
    // from[k] and to[k] give the text span [from, to) byte k came from; all UTF-8 bytes of one
    // character share it.
    std::vector<qsizetype> from;
    std::vector<qsizetype> to;

    void add(char byte, qsizetype start, qsizetype end) {
        bytes.append(byte);
        from.push_back(start);
        to.push_back(end);
    }
};

DecodedText decode(const QString& text, bool plusIsSpace) {
    DecodedText decoded;
    decoded.bytes.reserve(text.size());
    for (qsizetype i = 0; i < text.size();) {
        const QChar c = text.at(i);
        if (c == QLatin1Char('%') && i + 2 < text.size() && hexValue(text.at(i + 1)) >= 0 &&
            hexValue(text.at(i + 2)) >= 0) {
            // An escape covers three text positions: "a%2Fb" maps its three bytes to [0,1), [1,4)
            // and [4,5).
            decoded.add(char(hexValue(text.at(i + 1)) * 16 + hexValue(text.at(i + 2))), i, i + 3);
            i += 3;
            continue;
        }
        if (plusIsSpace && c == QLatin1Char('+')) {
            decoded.add(' ', i, i + 1);
            ++i;
            continue;
        }
        // A surrogate pair is encoded together, so the character's UTF-8 bytes come out whole.
        const qsizetype length = c.isHighSurrogate() && i + 1 < text.size() ? 2 : 1;
        const QByteArray utf8 = text.mid(i, length).toUtf8();
        for (const char byte : utf8) decoded.add(byte, i, i + length);
        i += length;
    }
    return decoded;
}

// An address runs from its scheme to the next space or quote.
const QRegularExpression& addressPattern() {
    static const QRegularExpression address(
        QStringLiteral(R"([A-Za-z][A-Za-z0-9+.-]*://[^\s'"<>]+)"));
    return address;
}

bool isWordCharacter(QChar c) {
    return c.isLetterOrNumber() || c.isMark();
}

// Where a secret may be masked in a text: anywhere inside an address, and
// elsewhere only as a whole token, so that a short password does not cut
// ordinary words ("data" in "database") or numbers apart.
class SecretPlaces {
public:
    explicit SecretPlaces(const QString& text) : _text(text), _inAddress(text.size(), false) {
        for (auto it = addressPattern().globalMatch(text); it.hasNext();) {
            const QRegularExpressionMatch match = it.next();
            for (qsizetype i = match.capturedStart(); i < match.capturedEnd(); ++i)
                _inAddress[i] = true;
        }
    }

    // Whether the span [start, end) of the text may be masked.
    bool allows(qsizetype start, qsizetype end) const {
        for (qsizetype i = start; i < end; ++i) {
            if (_inAddress[i]) return true;
        }
        // E.g. secret "data" in "database" is refused, 'b' being a word character; in "pw=data."
        // both neighbours are non-word, so it is masked.
        const bool startsToken = start == 0 || !isWordCharacter(_text.at(start - 1));
        const bool endsToken = end == _text.size() || !isWordCharacter(_text.at(end));
        return startsToken && endsToken;
    }

private:
    // A reference: a SecretPlaces must not outlive the text it was built on.
    const QString& _text;
    QList<bool> _inAddress;
};

void markSpan(const SecretPlaces& places, qsizetype start, qsizetype end, QList<bool>& masked) {
    if (!places.allows(start, end)) return;
    for (qsizetype i = start; i < end; ++i) masked[i] = true;
}

void markSpans(const DecodedText& decoded, const QByteArray& secret, const SecretPlaces& places,
               QList<bool>& masked) {
    // Resuming at at + 1 finds overlapping occurrences too.
    for (qsizetype at = decoded.bytes.indexOf(secret); at >= 0;
         at = decoded.bytes.indexOf(secret, at + 1)) {
        // addLogSecret keeps empty secrets out, so end >= at.
        const qsizetype end = at + secret.size() - 1;
        markSpan(places, decoded.from[std::size_t(at)], decoded.to[std::size_t(end)], masked);
    }
}

QString maskSecrets(const QString& text) {
    const QList<QByteArray> known = knownSecrets();
    if (known.isEmpty() || text.isEmpty()) return text;
    QList<bool> masked(text.size(), false);
    bool any = false;
    const SecretPlaces places(text);
    // Raw, percent-encoded (any case, any mix of escaped and plain
    // characters) and form-encoded forms.
    const DecodedText plain = decode(text, false);
    const DecodedText form = decode(text, true);
    for (const QByteArray& secret : known) {
        const QString raw = QString::fromUtf8(secret);
        // The raw search still matters: a secret holding '+' or an escape-like '%' run decodes to
        // other bytes in both decoded forms.
        for (qsizetype at = text.indexOf(raw); at >= 0; at = text.indexOf(raw, at + 1))
            markSpan(places, at, at + raw.size(), masked);
        markSpans(plain, secret, places, masked);
        markSpans(form, secret, places, masked);
    }
    for (const bool m : masked) any = any || m;
    if (!any) return text;
    QString result;
    result.reserve(text.size());
    // Each run of masked characters becomes one "***"; with secret "ab", "x ab cd" gives "x ***
    // cd", and touching matches merge.
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (!masked[i]) {
            result.append(text.at(i));
        } else if (i == 0 || !masked[i - 1]) {
            result.append(QLatin1String("***"));
        }
    }
    return result;
}

QString maskAddresses(const QString& text) {
    QString result;
    qsizetype done = 0;
    for (auto it = addressPattern().globalMatch(text); it.hasNext();) {
        const QRegularExpressionMatch match = it.next();
        result += text.mid(done, match.capturedStart() - done);
        result += maskAddress(match.captured());
        done = match.capturedEnd();
    }
    // A match is never empty, so done stays 0 only when no address was found.
    if (done == 0) return text;
    return result + text.mid(done);
}

bool isControl(char16_t u) {
    return u < 0x20 || u == 0x7F || (u >= 0x80 && u <= 0x9F) || u == 0x200E || u == 0x200F ||
           (u >= 0x202A && u <= 0x202E) || (u >= 0x2066 && u <= 0x2069) || u == 0x2028 ||
           u == 0x2029;
}

QString escapeControls(const QString& text) {
    qsizetype first = 0;
    while (first < text.size() && !isControl(text.at(first).unicode())) ++first;
    // No control character: the text is returned as is.
    if (first == text.size()) return text;
    QString result = text.left(first);
    for (qsizetype i = first; i < text.size(); ++i) {
        const char16_t u = text.at(i).unicode();
        if (!isControl(u)) {
            result.append(text.at(i));
        } else if (u < 0x100) {
            result.append(QStringLiteral("\\x%1").arg(uint(u), 2, 16, QLatin1Char('0')));
        } else {
            result.append(QStringLiteral("\\u%1").arg(uint(u), 4, 16, QLatin1Char('0')));
        }
    }
    return result;
}

std::atomic<QtMessageHandler>& previousHandler() {
    static std::atomic<QtMessageHandler> previous = nullptr;
    return previous;
}

void maskingHandler(QtMsgType type, const QMessageLogContext& context, const QString& message) {
    // Set right after the installation returns; a line in between is dropped.
    if (const QtMessageHandler previous = previousHandler().load())
        previous(type, context, maskLogText(message));
}

}  // namespace

void addLogSecret(const QString& secret) {
    if (secret.isEmpty()) return;
    const QByteArray utf8 = secret.toUtf8();
    QMutexLocker lock(&secretsMutex());
    // Adding a secret twice keeps one entry.
    if (!secrets().contains(utf8)) secrets().append(utf8);
}

QString maskAddress(const QString& address, const AddressMask& mask) {
    // Read without a secret, so the parts split at plain separators only.
    const AddressParts parts = readAddress(address);
    QList<AddressSpan> masked;
    if (parts.userInfo.found()) masked.append(parts.userInfo);
    if (mask.streamSegments) {
        for (const AddressSpan& span : {parts.streamUser, parts.streamPassword}) {
            if (span.found()) masked.append(span);
        }
    }
    // Spans are appended in text order, user info, path, then query, as replaceSpans needs.
    masked.append(parts.queryValues);
    if (masked.isEmpty()) return address;
    return replaceSpans(address, masked, mask.mark);
}

QString maskLogText(const QString& text) {
    // Secrets are sought before address masking replaces credentials with marks; escaping comes
    // last because the address pattern stops at white space, which an escape would turn into
    // printable characters.
    return escapeControls(maskAddresses(maskSecrets(text)));
}

void maskAllLogLines() {
    static QMutex mutex;
    QMutexLocker lock(&mutex);
    static bool installed = false;
    // The lock and flag install the handler once, so maskingHandler never forwards to itself.
    if (installed) return;
    installed = true;
    previousHandler().store(qInstallMessageHandler(&maskingHandler));
}

}  // namespace kit
