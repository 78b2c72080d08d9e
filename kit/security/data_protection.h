#pragma once

#include <QByteArray>
#include <QString>
#include <stdexcept>
#include <string>

namespace kit::security {

// A value could not be protected or turned back (missing or damaged key,
// tampered data, platform failure). what() says which.
class ProtectionError : public std::runtime_error {
public:
    explicit ProtectionError(const std::string& message) : std::runtime_error(message) {}
};

// Seals a short byte string so that only the current user on this machine can
// read it back. Windows: the user-scoped DPAPI. Elsewhere: a secret box under
// a random per-user key kept in the key folder.
QByteArray protect(const QByteArray& plain);
QByteArray unprotect(const QByteArray& sealed);

// Folder of the per-user key (not used on Windows). Defaults to the
// application data folder; tests point it at a temporary one. Takes effect
// for the next protect/unprotect.
void setKeyFolder(const QString& folder);
QString keyFolder();

// Text form for stored secrets: a marker followed by base64 of the sealed
// bytes. Anything without the marker is a plain value from older data.
inline constexpr const char* kProtectedTextMarker = "enc:v1:";

bool isProtectedText(const QString& stored);
QString protectText(const QString& plain);
// A plain value is returned unchanged; a marked one is turned back or throws.
QString unprotectText(const QString& stored);

}  // namespace kit::security
