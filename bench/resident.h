#pragma once

// The process's memory as the kernel counts it (/proc/self/status).

#include <QByteArray>
#include <QFile>

namespace bench {

// A field of /proc/self/status in kB ("VmRSS", "VmHWM"); -1 when unreadable.
inline long statusKb(const QByteArray& field) {
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly)) return -1;
    const QByteArray prefix = field + ':';
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith(prefix))
            return line.mid(prefix.size()).trimmed().split(' ').value(0).toLong();
    }
    return -1;
}

// Resident now.
inline long residentKb() {
    return statusKb("VmRSS");
}

// The highest resident size so far.
inline long peakResidentKb() {
    return statusKb("VmHWM");
}

}  // namespace bench
