#pragma once

#include <QJsonObject>
#include <QString>

#include "app/models/json_members.h"

// One movie of the on-demand catalogue, as the browsing screens show it.
struct VodMovie {
    QString streamId;
    QString name;
    QString streamIcon;
    QString rating;
    // Unix time in seconds, as text.
    QString added;
    QString containerExtension;

    static VodMovie fromJson(const QJsonObject& json);
    static VodMovie fromMembers(const JsonMembers& members);

    bool operator==(const VodMovie&) const = default;
};
