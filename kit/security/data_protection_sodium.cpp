// Linux (and any non-Windows) data protection: libsodium secret box under a
// random per-user key file.
#ifndef _WIN32

#include <fcntl.h>
#include <sodium.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMutex>
#include <QMutexLocker>
#include <array>
#include <cerrno>
#include <cstring>
#include <optional>

#include "kit/log/log.h"
#include "kit/security/data_protection.h"
#include "kit/storage/private_files.h"

namespace kit::security {

namespace {

constexpr const char* kKeyFileName = "data_protection.key";

const kit::Log securityLog("security");

using Key = std::array<unsigned char, crypto_secretbox_KEYBYTES>;

std::string systemError(const std::string& what, const QString& path, int error) {
    return what + " " + path.toStdString() + ": " + std::strerror(error);
}

void ensureSodium() {
    static const bool ready = sodium_init() >= 0;
    if (!ready) throw ProtectionError("The cryptography library could not be initialised");
}

// Reads the key file; absent when there is none. A file of the wrong size is
// an error and stays as it is: replacing it would lose every stored secret.
std::optional<Key> readKeyFile(const QString& path) {
    const QByteArray native = QFile::encodeName(path);
    const int fd = ::open(native.constData(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0) {
        if (errno == ENOENT) return std::nullopt;
        throw ProtectionError(systemError("Cannot open the key file", path, errno));
    }
    Key key{};
    unsigned char extra = 0;
    std::size_t got = 0;
    bool longer = false;
    while (got < key.size()) {
        const ssize_t n = ::read(fd, key.data() + got, key.size() - got);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            const int error = errno;
            ::close(fd);
            throw ProtectionError(systemError("Cannot read the key file", path, error));
        }
        if (n == 0) break;
        got += std::size_t(n);
    }
    if (got == key.size()) {
        ssize_t n;
        do {
            n = ::read(fd, &extra, 1);
        } while (n < 0 && errno == EINTR);
        longer = n > 0;
    }
    ::close(fd);
    if (got != key.size() || longer) {
        sodium_memzero(key.data(), key.size());
        throw ProtectionError("The key file " + path.toStdString() +
                              " is damaged (it must hold exactly " + std::to_string(key.size()) +
                              " bytes); it was left unchanged");
    }
    return key;
}

// Writes a new random key and links it into place (createFileAtomically),
// so the key file appears complete or not at all, and a key written
// meanwhile by another process wins instead of being replaced.
void createKeyFile(const QString& folder, const QString& path) {
    QString problem;
    if (!kit::storage::ensurePrivateFolder(folder, &problem)) {
        throw ProtectionError("Cannot create the key folder " + folder.toStdString() + ": " +
                              problem.toStdString());
    }
    Key key;
    randombytes_buf(key.data(), key.size());
    try {
        kit::storage::createFileAtomically(
            path, QByteArrayView(reinterpret_cast<const char*>(key.data()), qsizetype(key.size())));
    } catch (const kit::storage::FileWriteError& e) {
        sodium_memzero(key.data(), key.size());
        throw ProtectionError("Cannot create the key file " + path.toStdString() + ": " +
                              e.reason().toStdString());
    }
    sodium_memzero(key.data(), key.size());
}

// A key folder and file left by an earlier start may still be readable by
// everyone, and a start killed while creating the key leaves its temporary
// file, a key of its own; a failure to fix that is logged, the key still works.
void tidyEarlierStart(const QString& folder, const QString& path) {
    QString problem;
    if (QFileInfo(folder).isDir() && !kit::storage::ensurePrivateFolder(folder, &problem))
        securityLog.warning(problem);
    if (!kit::storage::restrictFileToOwner(path, &problem)) securityLog.warning(problem);
    kit::storage::removeStaleTemporaries(path);
}

QMutex keyMutex;
QString cachedFolder;
std::optional<Key> cachedKey;

Key currentKey() {
    ensureSodium();
    const QString folder = keyFolder();
    if (folder.isEmpty()) throw ProtectionError("No folder for the key file");
    QMutexLocker lock(&keyMutex);
    if (cachedKey && cachedFolder == folder) return *cachedKey;
    const QString path = QDir(folder).filePath(QLatin1String(kKeyFileName));
    tidyEarlierStart(folder, path);
    std::optional<Key> key = readKeyFile(path);
    if (!key) {
        createKeyFile(folder, path);
        key = readKeyFile(path);
        if (!key)
            throw ProtectionError("The key file " + path.toStdString() +
                                  " vanished after it was created");
    }
    cachedFolder = folder;
    cachedKey = key;
    return *key;
}

}  // namespace

QByteArray protect(const QByteArray& plain) {
    Key key = currentKey();
    QByteArray sealed(
        qsizetype(crypto_secretbox_NONCEBYTES + crypto_secretbox_MACBYTES) + plain.size(), '\0');
    auto* out = reinterpret_cast<unsigned char*>(sealed.data());
    randombytes_buf(out, crypto_secretbox_NONCEBYTES);
    crypto_secretbox_easy(out + crypto_secretbox_NONCEBYTES,
                          reinterpret_cast<const unsigned char*>(plain.constData()),
                          static_cast<unsigned long long>(plain.size()), out, key.data());
    sodium_memzero(key.data(), key.size());
    return sealed;
}

QByteArray unprotect(const QByteArray& sealed) {
    constexpr qsizetype overhead = crypto_secretbox_NONCEBYTES + crypto_secretbox_MACBYTES;
    if (sealed.size() < overhead) throw ProtectionError("Protected value is too short");
    Key key = currentKey();
    QByteArray plain(sealed.size() - overhead, '\0');
    const auto* in = reinterpret_cast<const unsigned char*>(sealed.constData());
    const int opened = crypto_secretbox_open_easy(
        reinterpret_cast<unsigned char*>(plain.data()), in + crypto_secretbox_NONCEBYTES,
        static_cast<unsigned long long>(sealed.size() - crypto_secretbox_NONCEBYTES), in,
        key.data());
    sodium_memzero(key.data(), key.size());
    if (opened != 0) {
        throw ProtectionError(
            "Protected value cannot be opened: it is damaged or was sealed with another key");
    }
    return plain;
}

}  // namespace kit::security

#endif  // _WIN32
