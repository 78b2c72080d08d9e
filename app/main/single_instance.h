#pragma once

#include <QCoroTask>
#include <QDeadlineTimer>
#include <QLocalServer>
#include <QObject>
#include <QString>
#include <chrono>

// One running program per user data folder, as desktop media players keep
// it: two copies would each rewrite the preference file from what they read
// at start and drop each other's changes. The first start holds an advisory
// kernel lock on a file in the folder for its whole life, and listens on a
// local socket in the user's runtime folder (the user's alone, named after the
// data folder so that its path stays short whatever the home folder). A later
// start finds the lock held, asks the running copy over the socket to show its
// window, and ends. The kernel drops the lock when its holder ends, however it
// ends, so a crashed run never blocks the next start.
class SingleInstance : public QObject {
    Q_OBJECT

public:
    enum class Claim {
        First,        // the lock is ours; later starts arrive as showRequested()
        HandedOver,   // a running copy holds it and has been asked to show its window
        Unreachable,  // a running copy holds it but did not answer; problem() says so
        Failed,       // the data folder or its lock file cannot be used; problem() says why
    };

    static constexpr const char* kLockName = "instance.lock";
    // How long a later start tries to reach the running copy.
    static constexpr std::chrono::milliseconds kAnswerTime{5000};

    explicit SingleInstance(QString folder, QObject* parent = nullptr);
    ~SingleInstance() override;

    QCoro::Task<Claim> claim();
    QString problem() const { return _problem; }

    // The lock file and the socket go when the event loop ends, so the next
    // start finds neither; a killed run leaves both, which the next start
    // takes over.
    void release();

signals:
    // A later start asked for the window.
    void showRequested();

private:
    enum class LockState { Taken, Held, Failed };

    QString lockPath() const;
    LockState takeLock();
    void listen();
    void answer(class QLocalSocket* peer);
    QCoro::Task<bool> askToShow(const QDeadlineTimer& deadline);

    QString _folder;
    QString _socketPath;
    int _lockFd = -1;
    QLocalServer _server;
    QString _problem;
};
