/*
 * Pure functions turning record text and the details reply into values the widgets show, each
 * giving a fixed fallback rather than an error. starValue feeds starFills, formatAddedDate serves
 * seriesInfo's release date, and seasonKeys, seasonEpisodes and seasonEpisode walk the reply's
 * "episodes" object season by season.
 */
#include "app/screens/details/details_rules.h"

#include <QDateTime>
#include <algorithm>
#include <cmath>

#include "app/models/json_members.h"

namespace details {

namespace {

// The widest moment a date is shown for: 100 000 000 days either side of 1970.
constexpr qint64 kLatestSeconds = 8'640'000'000'000;

QString textOr(const QJsonObject& object, const char* key, const QString& fallback) {
    return jsonValueText(object.value(QLatin1String(key))).value_or(fallback);
}

// Parses base 10 with 0 for anything else: "10" gives 10, while "S1" or "" gives 0.
int seasonNumber(const QString& key) {
    bool ok = false;
    const int number = key.toInt(&ok, 10);
    return ok ? number : 0;
}

}  // namespace

double starValue(const QString& rating) {
    bool ok = false;
    // " 8 " gives 4 after trimming. A text that parses to NaN or infinity gives 0, like "abc".
    const double value = rating.trimmed().toDouble(&ok);
    if (!ok || !std::isfinite(value)) return 0;
    return value / 2;
}

std::array<StarFill, 5> starFills(double value) {
    std::array<StarFill, 5> fills{};
    // Tracing 3.75: whole is 3, so stars 0 to 2 are full, star 3 is half since 0.75 ≥ 0.5, and
    // star 4 is empty. 4.4 gives four full and one empty, a negative value gives all empty, and 5
    // or more gives all full.
    const double whole = std::floor(value);
    for (int i = 0; i < 5; ++i) {
        if (i < whole)
            fills[i] = StarFill::Full;
        else if (i == whole && value - i >= 0.5)
            fills[i] = StarFill::Half;
        else
            fills[i] = StarFill::Empty;
    }
    return fills;
}

QString formatAddedDate(const QString& text, const QString& whenEmpty) {
    if (text.isEmpty()) return whenEmpty;
    bool ok = false;
    const qint64 seconds = text.toLongLong(&ok, 10);
    // The range check keeps the seconds within what QDateTime converts. Text beyond it, or only
    // partly numeric such as "12a", comes back unchanged.
    if (!ok || seconds > kLatestSeconds || seconds < -kLatestSeconds) return text;
    // fromSecsSinceEpoch works in local time, so the day shown depends on the machine's time zone.
    const QDate date = QDateTime::fromSecsSinceEpoch(seconds).date();
    if (!date.isValid()) return text;
    return QStringLiteral("%1-%2-%3")
        .arg(date.year())
        .arg(date.month(), 2, 10, QLatin1Char('0'))
        .arg(date.day(), 2, 10, QLatin1Char('0'));
}

QJsonObject infoOf(const QJsonObject& details) {
    return details.value(QLatin1String("info")).toObject();
}

MovieInfo movieInfo(const QJsonObject& details) {
    const QJsonObject info = infoOf(details);
    const QString unknown = QStringLiteral("Unknown");
    MovieInfo m;
    m.director = textOr(info, "director", unknown);
    m.duration = textOr(info, "duration", QStringLiteral("N/A"));
    m.genre = textOr(info, "genre", unknown);
    m.cast = textOr(info, "cast", unknown);
    // The inner textOr is evaluated first as the fallback, so "plot" wins, then "description",
    // then the fixed sentence.
    m.description = textOr(
        info, "plot", textOr(info, "description", QStringLiteral("No description available.")));
    return m;
}

SeriesInfo seriesInfo(const QJsonObject& details, const QString& lastModified) {
    const QJsonObject info = infoOf(details);
    const QString unknown = QStringLiteral("Unknown");
    SeriesInfo s;
    s.director = textOr(info, "director", unknown);
    s.releaseDate = textOr(info, "releaseDate", QString());
    // For a missing or empty release date, lastModified is formatted instead. It becomes "N/A"
    // when empty, and is shown as is when it is no number.
    if (s.releaseDate.isEmpty())
        s.releaseDate = formatAddedDate(lastModified, QStringLiteral("N/A"));
    s.genre = textOr(info, "genre", unknown);
    s.cast = textOr(info, "cast", unknown);
    s.plot = textOr(info, "plot", QStringLiteral("No description available."));
    return s;
}

QStringList seasonKeys(const QJsonObject& details) {
    QStringList keys = details.value(QLatin1String("episodes")).toObject().keys();
    // QJsonObject keys come sorted as text, so "10" precedes "2". The stable sort gives "1", "2",
    // "10" and keeps keys that count as 0 in their text order.
    std::stable_sort(keys.begin(), keys.end(), [](const QString& a, const QString& b) {
        return seasonNumber(a) < seasonNumber(b);
    });
    return keys;
}

QJsonArray seasonEpisodes(const QJsonObject& details, const QString& season) {
    return details.value(QLatin1String("episodes")).toObject().value(season).toArray();
}

SeasonEpisode seasonEpisode(const QJsonArray& episodes, int position) {
    SeasonEpisode entry;
    const QJsonValue element = episodes.at(position);
    // Titles count from 1 while positions count from 0. A non-object element, or a position past
    // the end where at() gives an undefined value, keeps an empty id.
    const QString numbered = QStringLiteral("Episode %1").arg(position + 1);
    if (!element.isObject()) {
        entry.title = numbered;
        return entry;
    }
    const QJsonObject episode = element.toObject();
    entry.id = textOr(episode, "id", QString());
    entry.title = textOr(episode, "title", numbered);
    entry.containerExtension = textOr(episode, "container_extension", QStringLiteral("mp4"));
    return entry;
}

}  // namespace details
