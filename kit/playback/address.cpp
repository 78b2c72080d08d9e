#include "kit/playback/address.h"

#include <QDir>
#include <QStringList>

namespace kit::playback {

namespace {

// The scheme before "://" in lower case; empty without one.
QString schemeOf(const QString& address) {
    const qsizetype separator = address.indexOf(QStringLiteral("://"));
    if (separator <= 0 || separator + 3 >= address.size()) return {};
    return address.left(separator).toLower();
}

}  // namespace

bool isLocalFileAddress(const QString& address) {
    if (schemeOf(address) == QLatin1String("file")) return true;
    // Qt reads a leading ':' as one of its resources, mpv as a relative path.
    return !address.contains(QLatin1String("://")) && !address.startsWith(QLatin1Char(':')) &&
           QDir::isAbsolutePath(address);
}

bool isPlayableAddress(const QString& address, AddressSource source) {
    if (isLocalFileAddress(address)) return source == AddressSource::Local;
    static const QStringList schemes = {
        QStringLiteral("http"),  QStringLiteral("https"), QStringLiteral("rtmp"),
        QStringLiteral("rtmps"), QStringLiteral("rtsp"),  QStringLiteral("rtp"),
        QStringLiteral("udp"),   QStringLiteral("mms"),   QStringLiteral("mmsh"),
    };
    return schemes.contains(schemeOf(address));
}

}  // namespace kit::playback
