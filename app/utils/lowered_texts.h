#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringView>
#include <algorithm>
#include <cstring>

// Texts in lower case and UTF-8, laid back to back once, so that a search
// over all of them is one scan, converting or copying no text of its own.
// Lower case is QString::toLower's; it seldom changes a text's length.
class LoweredTexts {
public:
    // Room for `count` texts of `length` characters in all, when known.
    void reserve(qsizetype count, qsizetype length = 0);
    void append(QStringView text);

    qsizetype size() const { return _ends.size(); }
    // Text i as it is kept, for the tests.
    QString text(qsizetype i) const;

    // What a search looks for: `query` in lower case and UTF-8.
    static QByteArray needle(QStringView query);

    // Whether text i contains `needle`.
    bool contains(qsizetype i, const QByteArray& needle) const;

    // Calls found(i), in ascending order, for each text i that contains
    // `needle` (a non-empty one).
    template <typename Found>
    void forEachMatch(const QByteArray& needle, Found found) const;

private:
    qsizetype start(qsizetype i) const { return i == 0 ? 0 : _ends[i - 1]; }

    QByteArray _texts;
    // Text i ends at _ends[i].
    QList<qsizetype> _ends;
};

template <typename Found>
void LoweredTexts::forEachMatch(const QByteArray& needle, Found found) const {
    // UTF-8 keeps a character's bytes together, so a byte match is a match of
    // whole characters; glibc's memmem scans bytes several times faster than
    // a search over UTF-16 units. Each match is checked to lie inside one
    // text; the scan then goes on after that text.
    const char* const begin = _texts.constData();
    const char* const end = begin + _texts.size();
    const auto endsBegin = _ends.cbegin();
    auto textEnd = endsBegin;
    const char* from = begin;
    while (from < end) {
        const void* at =
            memmem(from, std::size_t(end - from), needle.constData(), std::size_t(needle.size()));
        if (!at) return;
        const qsizetype offset = static_cast<const char*>(at) - begin;
        textEnd = std::upper_bound(textEnd, _ends.cend(), offset);
        if (offset + needle.size() <= *textEnd) {
            found(qsizetype(textEnd - endsBegin));
            from = begin + *textEnd;
            if (++textEnd == _ends.cend()) return;
        } else {
            from = static_cast<const char*>(at) + 1;
        }
    }
}
