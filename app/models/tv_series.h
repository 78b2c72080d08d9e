#pragma once

#include <QJsonObject>
#include <QString>

#include "app/models/json_members.h"

// One series of the on-demand catalogue. The reply's other members (the plot
// among them) are not kept.
struct TvSeries {
    QString seriesId;
    QString name;
    QString cover;
    QString cast;
    QString rating;
    // Unix time in seconds, as text.
    QString lastModified;

    static TvSeries fromJson(const QJsonObject& json);
    static TvSeries fromMembers(const JsonMembers& members);

    bool operator==(const TvSeries&) const = default;
};
