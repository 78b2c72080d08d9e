#pragma once

// What the movie and series details screens derive from a catalogue record
// and from the provider's details reply, as plain values the widgets show.

#include <QJsonArray>
#include <QJsonObject>
#include <QString>
#include <QStringList>
#include <array>

namespace details {

enum class StarFill { Empty, Half, Full };

// The rating text as a decimal number, halved; 0 when it is no finite number.
double starValue(const QString& rating);
// Star i (0 to 4) is full below the whole part of the value, half at the
// whole part when the rest is at least one half, empty otherwise.
std::array<StarFill, 5> starFills(double value);

// Unix seconds as text to the local date "yyyy-MM-dd". `whenEmpty` stands
// for an empty text; a text that is no whole number of seconds (or lies out
// of the date range) is shown as it is.
QString formatAddedDate(const QString& text, const QString& whenEmpty);

// The details reply's "info" member; an empty object when it is missing or
// not an object.
QJsonObject infoOf(const QJsonObject& details);

struct MovieInfo {
    QString director;
    QString duration;
    QString genre;
    QString cast;
    QString description;

    bool operator==(const MovieInfo&) const = default;
};
// The rows of a movie's details, each with its fallback.
MovieInfo movieInfo(const QJsonObject& details);

struct SeriesInfo {
    QString director;
    QString releaseDate;
    QString genre;
    QString cast;
    QString plot;

    bool operator==(const SeriesInfo&) const = default;
};
// The rows of a series' details; the release date falls back to the
// series' last change (`lastModified`, Unix seconds), then to "N/A".
SeriesInfo seriesInfo(const QJsonObject& details, const QString& lastModified);

// The season keys of "episodes", by their value as whole numbers (a key that
// is none counts as 0); none when "episodes" is missing or not an object.
QStringList seasonKeys(const QJsonObject& details);
// The season's episodes as the provider sent them; empty when the key is
// missing or its value is not an array.
QJsonArray seasonEpisodes(const QJsonObject& details, const QString& season);

// One element of a season's array as its row shows and plays it.
struct SeasonEpisode {
    // Empty for an element that cannot be played.
    QString id;
    QString title;
    QString containerExtension;

    bool operator==(const SeasonEpisode&) const = default;
};
SeasonEpisode seasonEpisode(const QJsonArray& episodes, int position);

}  // namespace details
