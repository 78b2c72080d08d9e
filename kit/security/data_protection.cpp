/*
 * Holds the process-wide key folder choice behind a mutex and builds the text form of protected
 * values on top of protect and unprotect. protectText seals the UTF-8 bytes and puts the marker
 * before their base64; unprotectText strips the marker, decodes strictly and opens the bytes,
 * passing unmarked text through unchanged.
 */
#include "kit/security/data_protection.h"

#include <QMutex>
#include <QMutexLocker>
#include <QStandardPaths>

namespace kit::security {

namespace {

QMutex folderMutex;
QString folderOverride;

}  // namespace

void setKeyFolder(const QString& folder) {
    QMutexLocker lock(&folderMutex);
    folderOverride = folder;
}

QString keyFolder() {
    QMutexLocker lock(&folderMutex);
    // An empty override counts as none, so setKeyFolder with an empty string restores the default.
    if (!folderOverride.isEmpty()) return folderOverride;
    return QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
}

bool isProtectedText(const QString& stored) {
    return stored.startsWith(QLatin1String(kProtectedTextMarker));
}

QString protectText(const QString& plain) {
    const QByteArray sealed = protect(plain.toUtf8());
    return QLatin1String(kProtectedTextMarker) + QString::fromLatin1(sealed.toBase64());
}

QString unprotectText(const QString& stored) {
    if (!isProtectedText(stored)) return stored;
    // The marker is ASCII, so its byte length equals its character count here.
    const QByteArray encoded = stored.mid(int(qstrlen(kProtectedTextMarker))).toLatin1();
    const auto decoded =
        QByteArray::fromBase64Encoding(encoded, QByteArray::AbortOnBase64DecodingErrors);
    // Strict decoding: an invalid base64 character fails here rather than being skipped.
    if (!decoded) throw ProtectionError("Protected value is not valid base64");
    return QString::fromUtf8(unprotect(*decoded));
}

}  // namespace kit::security
