#pragma once

#include <QString>
#include <optional>

#include "app/models/channel.h"

struct TvSeries;
struct VodMovie;

// One hit of the global search, built from a live channel, a movie or a series.
struct SearchResultItem {
    // The item key: a channel's address (its database id as text when it has
    // none), a movie's stream id or a series id.
    QString id;
    // Shown and searched.
    QString title;
    // "live", "movie" or "series".
    QString type;
    std::optional<QString> imageUrl;
    // Movies only.
    std::optional<QString> containerExtension;
    // Live hits only.
    std::optional<Channel> channel;

    static SearchResultItem fromChannel(const Channel& channel);
    static SearchResultItem fromMovie(const VodMovie& movie);
    static SearchResultItem fromSeries(const TvSeries& series);

    bool operator==(const SearchResultItem&) const = default;
};
