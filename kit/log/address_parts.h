#pragma once

#include <QList>
#include <QString>
#include <QStringView>

namespace kit {

// Where a part of an address stands in its text.
struct AddressSpan {
    qsizetype start = 0;
    // -1: the address has no such part.
    qsizetype length = -1;

    bool found() const { return length >= 0; }
    qsizetype end() const { return start + length; }
    QStringView in(QStringView text) const { return text.mid(start, length); }
};

// The parts of an address that carry credentials, read once for everything
// that masks an address or takes its password out (the log mask, the
// screens' display, the password of a playlist's address, the stored form of
// stream addresses), so that each finds the same parts. Worked on the text:
// an address that does not parse reads the same way.
struct AddressParts {
    // Between "://" and the '@' before the host.
    AddressSpan userInfo;
    // The user info after its first ':'.
    AddressSpan userInfoPassword;
    // From after '?' to the fragment.
    AddressSpan query;
    // The value of every "key=value" member of the query.
    QList<AddressSpan> queryValues;
    // The value of the last member whose key reads "password" (any case,
    // blanks around it).
    AddressSpan queryPassword;
    // A stream path: "<kind>/<user>/<password>/<file>" with kind "live",
    // "movie" or "series" anywhere in the path; with a secret also
    // "/<user>/<password>/<file>" ending the path without a kind word.
    AddressSpan streamUser;
    AddressSpan streamPassword;
};

// With a secret, a password whose text at its place reads as the secret
// (readsAsSecret) is taken whole, even where it holds a separator of the
// address raw ('/', '&', '@', ':', '#').
AddressParts readAddress(QStringView address, QStringView secret = {});

// Whether a part is the secret: raw, percent-encoded (any case) or
// form-encoded ('+' for a space).
bool readsAsSecret(QStringView part, QStringView secret);

// The text with each span (in order, none overlapping another) replaced by
// the mark.
QString replaceSpans(QStringView text, const QList<AddressSpan>& spans, QStringView mark);

}  // namespace kit
