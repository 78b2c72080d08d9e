#include "kit/storage/private_files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <cerrno>
#include <cstring>

#include "kit/log/log.h"

namespace kit::storage {

namespace {

const Log filesLog("files");

constexpr mode_t kOthers = S_IRWXG | S_IRWXO;
// Between a file's name and mkostemp's six letters: a name of its own, so
// that no file of the user's ("preferences.json.backup") reads as one.
constexpr const char* kTemporaryInfix = ".tmp-";

QString systemReason(int error) {
    return QString::fromLocal8Bit(std::strerror(error));
}

// QDir::mkpath, but with the reason it fails: the errno of the folder that
// could not be made, or 0.
int makeFolderPath(const QString& folder) {
    const QString path = QDir::cleanPath(QDir(folder).absolutePath());
    qsizetype end = 0;
    do {
        end = path.indexOf(QLatin1Char('/'), end + 1);
        const QByteArray step = QFile::encodeName(end < 0 ? path : path.left(end));
        // An existing folder gives EEXIST before any other reason.
        if (::mkdir(step.constData(), 0777) != 0 && errno != EEXIST) return errno;
    } while (end >= 0);
    struct stat st {};
    if (::stat(QFile::encodeName(path).constData(), &st) != 0) return errno;
    return S_ISDIR(st.st_mode) ? 0 : ENOTDIR;
}

[[noreturn]] void fail(const QString& path, const char* step, int error) {
    throw FileWriteError(path, QLatin1String(step) + QStringLiteral(": ") + systemReason(error));
}

// A temporary file beside `path` holding `bytes`, on disk and closed; its
// name is returned. Removed again when any step fails.
QByteArray writeTemporary(const QString& path, QByteArrayView bytes) {
    QByteArray name = QFile::encodeName(path + QLatin1String(kTemporaryInfix) + "XXXXXX");
    // mkostemp creates the file 0600.
    const int fd = ::mkostemp(name.data(), O_CLOEXEC);
    if (fd < 0) fail(path, "cannot create a temporary file", errno);
    const auto abandon = [&](const char* step) {
        const int error = errno;
        ::close(fd);
        ::unlink(name.constData());
        fail(path, step, error);
    };
    const char* data = bytes.data();
    qsizetype left = bytes.size();
    while (left > 0) {
        const ssize_t n = ::write(fd, data, std::size_t(left));
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) abandon("write failed");
        data += n;
        left -= n;
    }
    if (::fsync(fd) != 0) abandon("sync failed");
    if (::close(fd) != 0) {
        const int error = errno;
        ::unlink(name.constData());
        fail(path, "close failed", error);
    }
    return name;
}

// The new name is only durable once its folder is; the content is already
// in place, so a failure here is logged rather than reported as a lost write.
void syncFolderOf(const QString& path) {
    const QString folder = QFileInfo(path).absolutePath();
    const int fd =
        ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0 || ::fsync(fd) != 0) {
        filesLog.warning(
            QStringLiteral("Cannot sync the folder %1: %2").arg(folder, systemReason(errno)));
    }
    if (fd >= 0) ::close(fd);
}

// Takes the group's and others' permissions away, and nothing else: a file
// the user made read-only stays read-only.
bool withoutOthers(const QByteArray& native, const struct stat& st) {
    const mode_t mode = st.st_mode & 07777;
    return (mode & kOthers) == 0 || ::chmod(native.constData(), mode & ~kOthers) == 0;
}

}  // namespace

void writeFileAtomically(const QString& path, QByteArrayView bytes) {
    const QByteArray temporary = writeTemporary(path, bytes);
    if (::rename(temporary.constData(), QFile::encodeName(path).constData()) != 0) {
        const int error = errno;
        ::unlink(temporary.constData());
        fail(path, "cannot replace it", error);
    }
    syncFolderOf(path);
}

bool createFileAtomically(const QString& path, QByteArrayView bytes) {
    const QByteArray temporary = writeTemporary(path, bytes);
    // link() never replaces: a file that appeared meanwhile wins.
    const int linked = ::link(temporary.constData(), QFile::encodeName(path).constData());
    const int error = errno;
    ::unlink(temporary.constData());
    if (linked != 0 && error == EEXIST) return false;
    if (linked != 0) fail(path, "cannot create it", error);
    syncFolderOf(path);
    return true;
}

bool ensurePrivateFolder(const QString& folder, QString* error) {
    const int notMade = makeFolderPath(folder);
    if (notMade != 0) {
        if (error)
            *error = QStringLiteral("cannot create the folder %1: %2")
                         .arg(folder, systemReason(notMade));
        return false;
    }
    const QByteArray native = QFile::encodeName(folder);
    struct stat st {};
    if (::stat(native.constData(), &st) != 0 || !withoutOthers(native, st)) {
        if (error)
            *error = QStringLiteral("cannot make the folder %1 private: %2")
                         .arg(folder, systemReason(errno));
        return false;
    }
    return true;
}

bool restrictFileToOwner(const QString& path, QString* error) {
    const QByteArray native = QFile::encodeName(path);
    struct stat st {};
    if (::lstat(native.constData(), &st) != 0) {
        if (errno == ENOENT || errno == ENOTDIR) return true;
    } else if (!S_ISREG(st.st_mode) || withoutOthers(native, st)) {
        return true;
    }
    if (error)
        *error =
            QStringLiteral("cannot make the file %1 private: %2").arg(path, systemReason(errno));
    return false;
}

void removeStaleTemporaries(const QString& path) {
    const QFileInfo file(path);
    const QString prefix = file.fileName() + QLatin1String(kTemporaryInfix);
    // What mkostemp puts in place of XXXXXX: six ASCII letters and digits.
    const auto temporary = [&prefix](const QString& name) {
        if (name.size() != prefix.size() + 6 || !name.startsWith(prefix)) return false;
        return std::all_of(name.cbegin() + prefix.size(), name.cend(),
                           [](QChar c) { return c.unicode() < 0x80 && c.isLetterOrNumber(); });
    };
    const QDir folder = file.absoluteDir();
    for (const QString& name : folder.entryList(QDir::Files | QDir::Hidden | QDir::System)) {
        if (!temporary(name)) continue;
        const QString stale = folder.filePath(name);
        if (::unlink(QFile::encodeName(stale).constData()) != 0)
            filesLog.warning(QStringLiteral("Cannot remove the unfinished write %1: %2")
                                 .arg(stale, systemReason(errno)));
        else
            filesLog.info(QStringLiteral("Removed the unfinished write %1").arg(stale));
    }
}

}  // namespace kit::storage
