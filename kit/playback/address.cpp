#include "kit/playback/address.h"

#include <QStringList>

namespace kit::playback {

bool isPlayableAddress(const QString& address) {
    static const QStringList schemes = {
        QStringLiteral("http"),  QStringLiteral("https"), QStringLiteral("rtmp"),
        QStringLiteral("rtmps"), QStringLiteral("rtsp"),  QStringLiteral("rtp"),
        QStringLiteral("udp"),   QStringLiteral("mms"),   QStringLiteral("mmsh"),
        QStringLiteral("file"),
    };
    const qsizetype separator = address.indexOf(QStringLiteral("://"));
    if (separator <= 0 || separator + 3 >= address.size()) return false;
    return schemes.contains(address.left(separator).toLower());
}

}  // namespace kit::playback
