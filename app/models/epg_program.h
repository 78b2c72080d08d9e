#pragma once

#include <QDateTime>
#include <QString>

// One programme of a channel's short guide.
struct EpgProgram {
    QString title;
    // Local date and time.
    QDateTime start;
    QDateTime stop;

    bool operator==(const EpgProgram&) const = default;
};
