#pragma once

// The texts of a saved playlist's second line on the selection screen, in a
// language of the translation table. Pure: the caller passes the language
// and the current time.

#include <QDateTime>
#include <QString>
#include <optional>

#include "app/models/account.h"

// Where the playlist comes from: a local file's name, a remote list's
// address (masked: kit::net::displayAddress), or the Xtream user and server.
QString playlistSubtitle(const Account& account, const QString& languageCode);

// How long ago the playlist was last saved: just now, minutes, hours, then
// the date (year-month-day of the stored time in its own time zone).
QString formatLastUpdated(const std::optional<QDateTime>& time, const QString& languageCode,
                          const QDateTime& now);

// The text with every occurrence of placeholder replaced by value in one
// pass: a value that holds the placeholder itself is not replaced again.
QString fillPlaceholder(const QString& text, const QString& placeholder, const QString& value);

// The name a playlist is shown and reported under.
QString playlistDisplayName(const Account& account, const QString& fallback);
