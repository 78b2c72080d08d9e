#pragma once

#include <QString>

namespace kit {

// What a log line may show. Every line written through kit::Log, and with
// maskAllLogLines every line any part of the process writes, passes through
// maskLogText.

// Adds a text no log line may hold (a stored password), in any form an
// address gives it: raw, percent-encoded in either case, form-encoded, or a
// mix. Inside an address every such form goes; elsewhere only one standing
// as a whole token (not next to a letter or digit), so a short password
// leaves the words and numbers that contain it alone. Empty texts are
// ignored. Kept for the life of the process.
void addLogSecret(const QString& secret);

struct AddressMask {
    QString mark = QStringLiteral("***");
    // The two segments after "live", "movie" or "series" (user and password
    // of a stream address).
    bool streamSegments = true;
};

// The address with its user info, the value of every query parameter and,
// when asked, the stream segments replaced by the mark, as readAddress
// (kit/log/address_parts.h) finds them.
QString maskAddress(const QString& address, const AddressMask& mask = {});

// The text with every known secret and every address in it masked, and
// control characters (from an address or a title) escaped as \xNN or \uNNNN,
// so nothing from outside is written raw to a terminal.
QString maskLogText(const QString& text);

// Puts maskLogText in front of the process's Qt message handler, so lines of
// Qt itself and of libraries logging through it are masked too.
void maskAllLogLines();

}  // namespace kit
