/*
 * Writes and reads the text form of stored times. formatIsoTime writes millisecond precision and
 * marks only UTC times with "Z". parseIsoTime accepts the wider set of ISO-8601 forms through one
 * regular expression, then builds and checks the date, the time and the offset separately.
 */
#include "app/models/iso_time.h"

#include <QRegularExpression>
#include <QTimeZone>

QString formatIsoTime(const QDateTime& time) {
    QString text = time.toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz"));
    // Only a UTC time gets a suffix. Any other time spec is written with no offset.
    if (time.timeSpec() == Qt::UTC) text += QLatin1Char('Z');
    return text;
}

std::optional<QDateTime> parseIsoTime(const QString& text) {
    // Date with optional separators, then an optional time ("T" or a space),
    // fraction (',' or '.') and offset; the forms that ISO-8601 writers use.
    static const QRegularExpression pattern(QStringLiteral(
        R"(^([+-]?\d{4,6})-?(\d\d)-?(\d\d)(?:[Tt ](\d\d)(?::?(\d\d)(?::?(\d\d)(?:[.,](\d+))?)?)?\s?([zZ]|[+-]\d\d(?::?\d\d)?)?)?$)"));
    // Surrounding whitespace is ignored.
    const QRegularExpressionMatch m = pattern.match(text.trimmed());
    if (!m.hasMatch()) return std::nullopt;

    // The pattern checks only digit counts, so QDate checks the ranges. A month 13 or a day 32
    // matches the pattern but gives an invalid date, and the result is absent.
    const QDate date(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt());
    if (!date.isValid()) return std::nullopt;
    const int hour = m.captured(4).isEmpty() ? 0 : m.captured(4).toInt();
    const int minute = m.captured(5).isEmpty() ? 0 : m.captured(5).toInt();
    const int second = m.captured(6).isEmpty() ? 0 : m.captured(6).toInt();
    // Keeps the first three fraction digits and pads them on the right. ".5" becomes "500", which
    // is 500 ms, and ".123456" becomes 123 ms.
    const int millis = m.captured(7).isEmpty()
                           ? 0
                           : m.captured(7).left(3).leftJustified(3, QLatin1Char('0')).toInt();
    const QTime time(hour, minute, second, millis);
    // Hour 24 or minute 60 passes the pattern but is rejected here.
    if (!time.isValid()) return std::nullopt;

    const QString offset = m.captured(8);
    // Text with no offset is local time, the form formatIsoTime writes for local values.
    if (offset.isEmpty()) return QDateTime(date, time, Qt::LocalTime);
    if (offset.compare(QLatin1String("z"), Qt::CaseInsensitive) == 0)
        return QDateTime(date, time, Qt::UTC);
    const int sign = offset.startsWith(QLatin1Char('-')) ? -1 : 1;
    // "+05:30" gives the digits "0530", so hours 5 and minutes 30, which makes 19800 seconds.
    // "-08" gives -28800 seconds.
    const QString digits = QString(offset.mid(1)).remove(QLatin1Char(':'));
    const int hours = digits.left(2).toInt();
    const int minutes = digits.size() > 2 ? digits.mid(2, 2).toInt() : 0;
    if (minutes > 59) return std::nullopt;
    const int seconds = sign * (hours * 3600 + minutes * 60);
    // The result is converted to UTC, so the original offset is not kept.
    return QDateTime(date, time, Qt::OffsetFromUTC, seconds).toUTC();
}
