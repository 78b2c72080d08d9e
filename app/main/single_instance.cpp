#include "app/main/single_instance.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QCoroTimer>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QLocalSocket>
#include <QStandardPaths>
#include <QTimer>
#include <algorithm>
#include <cerrno>
#include <cstring>

#include "kit/log/log.h"
#include "kit/storage/private_files.h"

using namespace std::chrono_literals;

namespace {

const kit::Log instanceLog("instance");

const QByteArray kShow = QByteArrayLiteral("show\n");
const QByteArray kShown = QByteArrayLiteral("shown\n");
// Longer than any request of ours: a peer sending more is not one of us.
constexpr qint64 kLongestRequest = 64;

std::chrono::milliseconds remaining(const QDeadlineTimer& deadline) {
    return std::chrono::milliseconds(std::max<qint64>(deadline.remainingTime(), 0));
}

// Where the copy holding `folder` listens.
QString socketPath(const QString& folder) {
    // A socket's path has room for about a hundred bytes: beside the data
    // folder it would not fit under a long home folder.
    const QByteArray key = QCryptographicHash::hash(QFile::encodeName(QDir(folder).absolutePath()),
                                                    QCryptographicHash::Sha256)
                               .toHex()
                               .left(24);
    const QString name = QStringLiteral("ondrel-%1.socket").arg(QString::fromLatin1(key));
    const QString runtime = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    // Without a runtime folder, a bare name is in the temporary folder.
    return runtime.isEmpty() ? name : QDir(runtime).filePath(name);
}

}  // namespace

SingleInstance::SingleInstance(QString folder, QObject* parent)
    : QObject(parent), _folder(std::move(folder)), _socketPath(socketPath(_folder)) {}

SingleInstance::~SingleInstance() {
    release();
}

QString SingleInstance::lockPath() const {
    return QDir(_folder).filePath(QLatin1String(kLockName));
}

SingleInstance::LockState SingleInstance::takeLock() {
    const QByteArray path = QFile::encodeName(lockPath());
    for (;;) {
        const int fd = ::open(path.constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
        if (fd < 0) {
            _problem = QStringLiteral("cannot create the lock file in the folder %1: %2")
                           .arg(_folder, QString::fromLocal8Bit(std::strerror(errno)));
            return LockState::Failed;
        }
        if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
            const int error = errno;
            ::close(fd);
            if (error == EWOULDBLOCK) return LockState::Held;
            _problem = QStringLiteral("cannot lock the file %1: %2")
                           .arg(lockPath(), QString::fromLocal8Bit(std::strerror(error)));
            return LockState::Failed;
        }
        // The copy that held it removes the file before letting go: a lock
        // on a file no longer at the path guards nothing, so open it anew.
        struct stat held {};
        struct stat named {};
        if (::fstat(fd, &held) == 0 && ::stat(path.constData(), &named) == 0 &&
            held.st_dev == named.st_dev && held.st_ino == named.st_ino) {
            _lockFd = fd;
            return LockState::Taken;
        }
        ::close(fd);
    }
}

QCoro::Task<SingleInstance::Claim> SingleInstance::claim() {
    QString folderProblem;
    if (!kit::storage::ensurePrivateFolder(_folder, &folderProblem)) {
        _problem = folderProblem;
        co_return Claim::Failed;
    }
    const QDeadlineTimer deadline(kAnswerTime);
    bool asked = false;
    for (;;) {
        // Taken again on every try: a copy that was closing may have let go.
        switch (takeLock()) {
            case LockState::Taken:
                listen();
                co_return Claim::First;
            case LockState::Failed:
                co_return Claim::Failed;
            case LockState::Held:
                break;
        }
        if (!asked) {
            instanceLog.info(
                QStringLiteral("a running copy holds the lock; asking it for its window"));
            asked = true;
        }
        auto ask = askToShow(deadline);
        if (co_await std::move(ask)) {
            instanceLog.info(QStringLiteral("handed over to the running copy"));
            co_return Claim::HandedOver;
        }
        if (deadline.hasExpired()) break;
        // It may have taken the lock a moment ago and not be listening yet,
        // or be closing.
        auto pause = QCoro::sleepFor(100ms);
        co_await std::move(pause);
    }
    _problem = QStringLiteral(
                   "Another copy is running for this user (lock file %1), but it could not be "
                   "reached within %2 s: %3")
                   .arg(lockPath())
                   .arg(kAnswerTime.count() / 1000)
                   .arg(_problem);
    co_return Claim::Unreachable;
}

void SingleInstance::listen() {
    // The lock is ours: a socket file here is a crashed run's.
    QLocalServer::removeServer(_socketPath);
    _server.setSocketOptions(QLocalServer::UserAccessOption);
    if (!_server.listen(_socketPath)) {
        instanceLog.warning(
            QStringLiteral("Later starts cannot reach this one: %1").arg(_server.errorString()));
        return;
    }
    connect(&_server, &QLocalServer::newConnection, this, [this] {
        while (QLocalSocket* peer = _server.nextPendingConnection()) {
            connect(peer, &QLocalSocket::disconnected, peer, &QObject::deleteLater);
            connect(peer, &QLocalSocket::readyRead, this, [this, peer] { answer(peer); });
            answer(peer);
        }
    });
}

void SingleInstance::answer(QLocalSocket* peer) {
    if (!peer->canReadLine()) {
        if (peer->bytesAvailable() > kLongestRequest) peer->abort();
        return;
    }
    const QByteArray request = peer->readLine(kLongestRequest);
    if (request == kShow) {
        instanceLog.info(QStringLiteral("another start asked for the window"));
        emit showRequested();
        peer->write(kShown);
    }
    peer->disconnectFromServer();
}

// True when the running copy answered; otherwise _problem says why not.
QCoro::Task<bool> SingleInstance::askToShow(const QDeadlineTimer& deadline) {
    QLocalSocket socket;
    // Ends each wait below at the deadline, or at once when the socket
    // connects, has data, closes or fails: a copy that ends while asked lets
    // go of its lock, which the start then takes.
    QTimer wake;
    wake.setSingleShot(true);
    const auto now = [&wake] { wake.start(0); };
    connect(&socket, &QLocalSocket::connected, &wake, now);
    connect(&socket, &QLocalSocket::readyRead, &wake, now);
    connect(&socket, &QLocalSocket::disconnected, &wake, now);
    connect(&socket, &QLocalSocket::errorOccurred, &wake, now);
    socket.connectToServer(_socketPath);
    // A local connection is made or refused at once, unless the server's
    // queue is full.
    while (socket.state() == QLocalSocket::ConnectingState && !deadline.hasExpired()) {
        wake.start(remaining(deadline));
        co_await wake;
    }
    if (socket.state() != QLocalSocket::ConnectedState) {
        _problem = socket.errorString();
        co_return false;
    }
    socket.write(kShow);
    while (!socket.canReadLine() && socket.state() == QLocalSocket::ConnectedState &&
           !deadline.hasExpired()) {
        wake.start(remaining(deadline));
        co_await wake;
    }
    if (socket.canReadLine() && socket.readLine(kLongestRequest) == kShown) co_return true;
    _problem = QStringLiteral("it did not answer");
    co_return false;
}

void SingleInstance::release() {
    _server.close();
    if (_lockFd < 0) return;
    // Removed while still held, so that no start locks a file about to go.
    ::unlink(QFile::encodeName(lockPath()).constData());
    ::close(_lockFd);
    _lockFd = -1;
}
