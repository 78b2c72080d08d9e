/*
 * Mounts a size-limited tmpfs over a QTemporaryDir and lets a test use up or freeze its room. The
 * constructor leaves either _mounted set or a reason in _whyNot. fill() and unfill() create and
 * remove one filler file inside the mount, and makeReadOnly() remounts it in place. The destructor
 * body runs before _dir is destroyed, so the mount is detached before the temporary folder is
 * removed.
 */
#include "tests/support/small_filesystem.h"

#include <fcntl.h>
#include <sys/mount.h>
#include <unistd.h>

#include <QFile>
#include <cerrno>
#include <cstring>

namespace kit::testing {

namespace {

const char* const kFiller = ".filler";

}  // namespace

SmallFilesystem::SmallFilesystem(qint64 bytes) {
    if (!_dir.isValid()) {
        _whyNot = QStringLiteral("no temporary folder to mount on");
        return;
    }
    // The size goes to tmpfs as a byte count, e.g. size=262144 for the default.
    const QByteArray options = "size=" + QByteArray::number(bytes) + ",mode=0700";
    if (::mount("tavrin-test", QFile::encodeName(_dir.path()).constData(), "tmpfs", 0,
                options.constData()) != 0) {
        _whyNot = QStringLiteral("a small tmpfs cannot be mounted here (%1); it needs root")
                      .arg(QString::fromLocal8Bit(std::strerror(errno)));
        return;
    }
    _mounted = true;
}

SmallFilesystem::~SmallFilesystem() {
    // Lazily: a file the test still holds open must not keep the mount.
    if (_mounted) ::umount2(QFile::encodeName(_dir.path()).constData(), MNT_DETACH);
}

bool SmallFilesystem::fill() {
    const QByteArray path = QFile::encodeName(filePath(QLatin1String(kFiller)));
    const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
    if (fd < 0) return false;
    const QByteArray block(4096, 'f');
    bool full = false;
    for (;;) {
        // Whole 4096-byte blocks until a write fails; a short write of a partial block just loops,
        // and the next call then fails.
        const ssize_t n = ::write(fd, block.constData(), std::size_t(block.size()));
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            // Only ENOSPC counts as full; any other error leaves full false, skips the byte loop
            // and makes fill() return false.
            full = errno == ENOSPC;
            break;
        }
    }
    // The last partial page: one byte at a time until not even one fits.
    while (full) {
        const ssize_t n = ::write(fd, "f", 1);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) break;
    }
    ::close(fd);
    return full;
}

void SmallFilesystem::unfill() {
    QFile::remove(filePath(QLatin1String(kFiller)));
}

bool SmallFilesystem::makeReadOnly() {
    return ::mount(nullptr, QFile::encodeName(_dir.path()).constData(), nullptr,
                   MS_REMOUNT | MS_RDONLY, nullptr) == 0;
}

}  // namespace kit::testing
