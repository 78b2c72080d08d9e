#pragma once

#include <QDateTime>
#include <QString>
#include <optional>

// The text form of a stored time: "yyyy-MM-ddTHH:mm:ss.mmm" with no offset
// for local time and "Z" appended for UTC. (The form allows three more digits
// of microseconds; QDateTime holds milliseconds, so they never appear.)
QString formatIsoTime(const QDateTime& time);

// Reads an ISO-8601 date and time: a date alone or with a time, with or
// without fraction (digits beyond milliseconds are dropped) and with or
// without "Z" or an offset. No offset means local time; with one the result
// is in UTC. Absent when the text is not a valid date and time.
std::optional<QDateTime> parseIsoTime(const QString& text);
