// Windows data protection: DPAPI in the current user's scope, so only this
// user on this machine can turn a value back. The key folder is not used.
#include "kit/security/data_protection.h"

// clang-format off
#include <windows.h>
#include <dpapi.h>  // after windows.h, whose types it uses
// clang-format on

#include <string>

namespace kit::security {

namespace {

std::string lastErrorText(const char* what) {
    return std::string(what) + " (Windows error " + std::to_string(GetLastError()) + ")";
}

// DPAPI hands back a LocalAlloc'ed buffer; copy it out and free it on every path.
QByteArray takeBlob(DATA_BLOB& blob) {
    QByteArray bytes(reinterpret_cast<const char*>(blob.pbData), qsizetype(blob.cbData));
    SecureZeroMemory(blob.pbData, blob.cbData);
    LocalFree(blob.pbData);
    blob.pbData = nullptr;
    return bytes;
}

DATA_BLOB inputBlob(const QByteArray& bytes) {
    DATA_BLOB blob;
    blob.cbData = DWORD(bytes.size());
    blob.pbData = reinterpret_cast<BYTE*>(const_cast<char*>(bytes.constData()));
    return blob;
}

}  // namespace

QByteArray protect(const QByteArray& plain) {
    DATA_BLOB in = inputBlob(plain);
    DATA_BLOB out{};
    // No CRYPTPROTECT_LOCAL_MACHINE: the user scope. UI_FORBIDDEN: never prompt.
    if (!CryptProtectData(&in, nullptr, nullptr, nullptr, nullptr, CRYPTPROTECT_UI_FORBIDDEN,
                          &out)) {
        throw ProtectionError(lastErrorText("The value could not be protected"));
    }
    return takeBlob(out);
}

QByteArray unprotect(const QByteArray& sealed) {
    if (sealed.isEmpty()) throw ProtectionError("Protected value is too short");
    DATA_BLOB in = inputBlob(sealed);
    DATA_BLOB out{};
    if (!CryptUnprotectData(&in, nullptr, nullptr, nullptr, nullptr, CRYPTPROTECT_UI_FORBIDDEN,
                            &out)) {
        throw ProtectionError(lastErrorText(
            "Protected value cannot be opened: it is damaged or belongs to another user"));
    }
    return takeBlob(out);
}

}  // namespace kit::security
