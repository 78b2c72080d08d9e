/*
 * Keeps all texts lowered in one UTF-8 buffer with one end offset per text, so text i spans from
 * the previous text's end to its own.
 */
#include "app/utils/lowered_texts.h"

#include <algorithm>

void LoweredTexts::reserve(qsizetype count, qsizetype length) {
    _texts.reserve(length);
    _ends.reserve(count);
}

void LoweredTexts::append(QStringView text) {
    // Most texts are ASCII: those are lowered byte by byte, without making a
    // text for them.
    if (!std::all_of(text.cbegin(), text.cend(), [](QChar c) { return c.unicode() < 0x80; })) {
        _texts += text.toString().toLower().toUtf8();
    } else {
        const qsizetype at = _texts.size();
        _texts.resize(at + text.size());
        char* to = _texts.data() + at;
        for (const QChar c : text) {
            const char16_t unit = c.unicode();
            *to++ = char(unit >= u'A' && unit <= u'Z' ? unit + (u'a' - u'A') : unit);
        }
    }
    // Recorded after either branch, so start(i + 1) equals this end: the texts "Ab" and "c" give
    // ends 2 and 3 over the buffer "abc".
    _ends.append(_texts.size());
}

QString LoweredTexts::text(qsizetype i) const {
    return QString::fromUtf8(_texts.constData() + start(i), _ends[i] - start(i));
}

QByteArray LoweredTexts::needle(QStringView query) {
    return query.toString().toLower().toUtf8();
}

bool LoweredTexts::contains(qsizetype i, const QByteArray& needle) const {
    return QByteArrayView(_texts.constData() + start(i), _ends[i] - start(i)).contains(needle);
}
