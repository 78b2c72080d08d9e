#pragma once

#include "app/models/json_members.h"

#include <QJsonObject>
#include <QString>

#include <optional>

// One series category of the on-demand catalogue; read like a movie category.
struct SeriesCategory {
    QString categoryId;
    QString categoryName;
    std::optional<qint64> count;

    static SeriesCategory fromJson(const QJsonObject& json);
    static SeriesCategory fromMembers(const JsonMembers& members);

    bool operator==(const SeriesCategory&) const = default;
};
