#pragma once

#include <QCoroTask>
#include <QLocalServer>
#include <QLockFile>
#include <QObject>
#include <QString>
#include <chrono>

// One running program per user data folder, as desktop media players keep
// it: two copies would each rewrite the preference file from what they read
// at start and drop each other's changes. The first start holds a lock file
// in the folder and listens on a local socket beside it (the user's alone);
// a later start finds the lock held, asks the running copy over the socket to
// show its window, and ends. A lock left by a crashed run names a process
// that is gone (or is another program now) and is taken over.
class SingleInstance : public QObject {
    Q_OBJECT

public:
    enum class Claim {
        First,        // the lock is ours; later starts arrive as showRequested()
        HandedOver,   // a running copy holds it and has been asked to show its window
        Unreachable,  // a running copy holds it but did not answer; problem() says so
        Failed,       // the lock can be neither taken nor tested; problem() says why
    };

    static constexpr const char* kLockName = "instance.lock";
    static constexpr const char* kSocketName = "instance.socket";
    // How long a later start tries to reach the running copy.
    static constexpr std::chrono::milliseconds kAnswerTime{5000};

    explicit SingleInstance(QString folder, QObject* parent = nullptr);

    QCoro::Task<Claim> claim();
    QString problem() const { return _problem; }

    // The lock and the socket go when the event loop ends, so the next start
    // finds neither; a killed run leaves both, which the next start takes over.
    void release();

signals:
    // A later start asked for the window.
    void showRequested();

private:
    QString filePath(const char* name) const;
    void listen();
    void answer(class QLocalSocket* peer);
    QCoro::Task<bool> handOver();

    QString _folder;
    QLockFile _lock;
    QLocalServer _server;
    QString _problem;
};
