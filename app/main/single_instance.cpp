#include "app/main/single_instance.h"

#include <QCoroSignal>
#include <QCoroTimer>
#include <QDeadlineTimer>
#include <QDir>
#include <QLocalSocket>
#include <algorithm>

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

}  // namespace

SingleInstance::SingleInstance(QString folder, QObject* parent)
    : QObject(parent),
      _folder(std::move(folder)),
      _lock(QDir(_folder).filePath(QLatin1String(kLockName))) {
    // A live run's lock never goes stale by its age, only when its process
    // is gone.
    _lock.setStaleLockTime(0);
}

QString SingleInstance::filePath(const char* name) const {
    return QDir(_folder).filePath(QLatin1String(name));
}

QCoro::Task<SingleInstance::Claim> SingleInstance::claim() {
    QString folderProblem;
    if (!kit::storage::ensurePrivateFolder(_folder, &folderProblem)) {
        _problem = folderProblem;
        co_return Claim::Failed;
    }
    // tryLock removes a lock whose process is gone and takes it.
    if (_lock.tryLock(0)) {
        listen();
        co_return Claim::First;
    }
    if (_lock.error() != QLockFile::LockFailedError) {
        _problem = QStringLiteral("The lock file %1 cannot be created").arg(filePath(kLockName));
        co_return Claim::Failed;
    }
    const bool handedOver = co_await handOver();
    co_return handedOver ? Claim::HandedOver : Claim::Unreachable;
}

void SingleInstance::listen() {
    const QString path = filePath(kSocketName);
    // The lock is ours: a socket file here is a crashed run's.
    QLocalServer::removeServer(path);
    _server.setSocketOptions(QLocalServer::UserAccessOption);
    if (!_server.listen(path)) {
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

QCoro::Task<bool> SingleInstance::handOver() {
    const QString path = filePath(kSocketName);
    const QDeadlineTimer deadline(kAnswerTime);
    QString lastProblem;
    while (!deadline.hasExpired()) {
        QLocalSocket socket;
        socket.connectToServer(path);
        // A local connection is made or refused at once, unless the server's
        // queue is full.
        if (socket.state() == QLocalSocket::ConnectingState) {
            auto wait = qCoro(&socket, &QLocalSocket::connected, remaining(deadline));
            co_await std::move(wait);
        }
        const bool connected = socket.state() == QLocalSocket::ConnectedState;
        if (!connected) {
            // The running copy may have taken the lock a moment ago and not
            // be listening yet: try again until the time is up.
            lastProblem = socket.errorString();
            auto pause = QCoro::sleepFor(100ms);
            co_await std::move(pause);
            continue;
        }
        socket.write(kShow);
        while (!socket.canReadLine() && !deadline.hasExpired()) {
            if (socket.state() != QLocalSocket::ConnectedState) break;
            auto ready = qCoro(&socket, &QLocalSocket::readyRead, remaining(deadline));
            co_await std::move(ready);
        }
        if (socket.canReadLine() && socket.readLine(kLongestRequest) == kShown) {
            instanceLog.info(QStringLiteral("handed over to the running copy"));
            co_return true;
        }
        lastProblem = QStringLiteral("it did not answer");
        break;
    }
    _problem = QStringLiteral(
                   "Another copy is running for this user (lock file %1), but it could not be "
                   "reached within %2 s: %3")
                   .arg(filePath(kLockName))
                   .arg(kAnswerTime.count() / 1000)
                   .arg(lastProblem);
    co_return false;
}

void SingleInstance::release() {
    _server.close();
    _lock.unlock();
}
