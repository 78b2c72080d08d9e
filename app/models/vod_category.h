#pragma once

#include <QJsonObject>
#include <QString>
#include <optional>

#include "app/models/json_members.h"

// One category of the on-demand catalogue, of movies or of series.
struct VodCategory {
    QString categoryId;
    QString categoryName;
    std::optional<qint64> count;

    static VodCategory fromJson(const QJsonObject& json);
    static VodCategory fromMembers(const JsonMembers& members);

    bool operator==(const VodCategory&) const = default;
};
