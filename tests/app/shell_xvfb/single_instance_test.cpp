// One running program per user data folder: the staged program started
// again on the same home folder, against a running copy, a frozen one, one
// that is going away and the leftovers of a crashed one, and on a data folder
// it cannot use.

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QSysInfo>
#include <QProcess>
#include <QTest>
#include <QWidget>
#include <functional>

#include "app/main/single_instance.h"
#include "app/main/startup_failure_page.h"
#include "tests/support/journey/staged_program.h"
#include "tests/support/run_task.h"
#include "tests/support/small_filesystem.h"
#include "tests/support/wrapped_run.h"
#include "tests/support/x11/x11_window.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using kit::testing::waitUntil;
using tavrin::testing::StagedProgram;

const QString kTitle = StagedProgram::kWindowTitle;

const QByteArray kAsking = "[instance] a running copy holds the lock; asking it for its window";
const QByteArray kRunningCopyFailure =
    QByteArray("[main] start-up failed: ") + StartupFailurePage::runningCopyExplanation +
    " Another copy is running for this user";

// The kernel lock on a lock file, held as a running copy holds it.
class HeldLock {
public:
    explicit HeldLock(const QString& path) : _path(QFile::encodeName(path)) {
        _fd = ::open(_path.constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
        _held = _fd >= 0 && ::flock(_fd, LOCK_EX | LOCK_NB) == 0;
    }
    ~HeldLock() { letGo(); }

    bool held() const { return _held; }
    // As a closing copy lets go: the file goes, then the lock.
    void letGo() {
        if (_fd < 0) return;
        ::unlink(_path.constData());
        ::close(_fd);
        _fd = -1;
    }

private:
    QByteArray _path;
    int _fd = -1;
    bool _held = false;
};

// Public: the cases' steps take the fixture as an argument.
class OneRunningCopy : public ::testing::Test {
public:
    void SetUp() override {
        TAVRIN_REQUIRE_X_DISPLAY();
    }

    void TearDown() override {
        if (second.state() != QProcess::NotRunning) {
            second.kill();
            second.waitForFinished();
        }
    }

    QString lockPath() const {
        return QDir(program.appData()).filePath(QLatin1String(SingleInstance::kLockName));
    }

    // A first copy, on its first screen (no playlist: the selection screen).
    static void startFirst(StagedProgram& first) {
        ASSERT_TRUE(first.startAndWaitForLog("[router] go /")) << first.log().toStdString();
        ASSERT_TRUE(first.waitForWindow());
    }

    // Another start on the home folder of `on`.
    void startSecond(const StagedProgram& on, const QProcessEnvironment& extra = {},
                     const QStringList& launcher = {}) {
        secondLog.clear();
        second.setProcessEnvironment(on.environment(extra));
        StagedProgram::startIn(second, launcher);
        ASSERT_TRUE(second.waitForStarted());
    }

    bool waitForSecondLog(const QByteArray& line, int timeoutMs = 20000) {
        return waitUntil(
            [&] {
                secondLog += second.readAllStandardError();
                return secondLog.contains(line);
            },
            timeoutMs);
    }

    // The second start's exit code, -1 when it did not end in time or crashed.
    int secondExitCode() {
        if (!second.waitForFinished(20000)) return -1;
        secondLog += second.readAllStandardError();
        return second.exitStatus() == QProcess::NormalExit ? second.exitCode() : -1;
    }

    // Its window closed as a window manager would; its exit code.
    int closeSecond() {
        if (!closeWindowOfProcess(second.processId())) return -1;
        return secondExitCode();
    }

    StagedProgram program;
    QProcess second;
    QByteArray secondLog;
};

TEST_F(OneRunningCopy, ASecondStartShowsTheRunningWindowAndEndsWithZero) {
    // Under a long home folder the data folder's path leaves no room for a
    // socket name beside it.
    StagedProgram longHome(90);
    for (StagedProgram* first : {&program, &longHome}) {
        SCOPED_TRACE(first->homePath().toStdString());
        ASSERT_NO_FATAL_FAILURE(startFirst(*first));
        const QByteArray lock =
            QFile::encodeName(QDir(first->appData()).filePath(SingleInstance::kLockName));
        struct stat st {};
        ASSERT_EQ(::stat(lock.constData(), &st), 0);
        EXPECT_EQ(st.st_mode & 07777, 0600u) << "the lock file is the user's alone";
        const QRect geometry = windowTitledGeometry(kTitle);
        // Another window over it, and then the program minimised.
        QWidget cover;
        cover.setWindowTitle(QStringLiteral("Cover"));
        cover.setGeometry(geometry);
        cover.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&cover));
        ASSERT_TRUE(waitUntil([] { return windowTitledIsOnTop(QStringLiteral("Cover")); }));
        ASSERT_TRUE(iconifyWindowTitled(kTitle));
        ASSERT_TRUE(waitUntil([] { return !windowTitledIsMapped(kTitle); }));

        ASSERT_NO_FATAL_FAILURE(startSecond(*first));
        EXPECT_EQ(secondExitCode(), 0) << secondLog.toStdString();
        EXPECT_TRUE(secondLog.contains("[instance] handed over to the running copy"))
            << secondLog.toStdString();
        EXPECT_FALSE(secondLog.contains("root view started")) << "it opened nothing of the user's";

        // The running window is back, above the other one.
        EXPECT_TRUE(
            waitUntil([] { return windowTitledIsMapped(kTitle) && windowTitledIsOnTop(kTitle); }))
            << first->log().toStdString();
        EXPECT_TRUE(first->waitForLog("[instance] another start asked for the window"));
        EXPECT_FALSE(first->log().contains("Later starts cannot reach this one"));

        EXPECT_EQ(first->closeAndWait(), 0);
        EXPECT_FALSE(QFile::exists(QFile::decodeName(lock))) << "a closed program leaves no lock";
    }
}

TEST_F(OneRunningCopy, ACopyThatDoesNotAnswerIsNamedInAWindowAndTheStartEndsWithOne) {
    struct Case {
        const char* label;
        // Makes the data folder held by something that will not answer.
        std::function<void(OneRunningCopy&)> hold;
        std::function<void(OneRunningCopy&)> letGo;
    };
    std::optional<HeldLock> heldByTest;
    const std::vector<Case> cases = {
        {"a frozen copy",
         [](OneRunningCopy& t) {
             startFirst(t.program);
             ::kill(pid_t(t.program.process().processId()), SIGSTOP);
         },
         [](OneRunningCopy& t) {
             ::kill(pid_t(t.program.process().processId()), SIGCONT);
             EXPECT_EQ(t.program.closeAndWait(), 0);
         }},
        {"a lock held without a socket",
         [&](OneRunningCopy& t) {
             ASSERT_TRUE(QDir().mkpath(t.program.appData()));
             ASSERT_TRUE(heldByTest.emplace(t.lockPath()).held());
         },
         [&](OneRunningCopy&) { heldByTest.reset(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        c.hold(*this);
        ASSERT_NO_FATAL_FAILURE(startSecond(program));
        ASSERT_TRUE(waitForSecondLog(kRunningCopyFailure)) << secondLog.toStdString();
        // Its own window says so; closing it ends the start with 1.
        ASSERT_TRUE(waitUntil([&] { return windowOfProcessIsMapped(second.processId()); }));
        EXPECT_FALSE(secondLog.contains("root view started"));
        // Only this start's window is closed: the frozen copy takes no events.
        EXPECT_EQ(closeSecond(), 1);
        c.letGo(*this);
    }
}

TEST_F(OneRunningCopy, AStartWhileTheRunningCopyGoesAwayTakesTheLock) {
    struct Case {
        const char* label;
        // Holds the data folder so that a start asks for the window, and
        // lets go once it asks.
        std::function<void(OneRunningCopy&)> hold;
        std::function<void(OneRunningCopy&)> goAway;
    };
    std::optional<HeldLock> closing;
    const std::vector<Case> cases = {
        {"a copy that closed its socket and then lets go of the lock",
         [&](OneRunningCopy& t) {
             ASSERT_TRUE(QDir().mkpath(t.program.appData()));
             ASSERT_TRUE(closing.emplace(t.lockPath()).held());
         },
         [&](OneRunningCopy&) { closing->letGo(); }},
        {"a copy that stops answering and is killed",
         [](OneRunningCopy& t) {
             startFirst(t.program);
             ::kill(pid_t(t.program.process().processId()), SIGSTOP);
         },
         [](OneRunningCopy& t) {
             t.program.process().kill();
             ASSERT_TRUE(t.program.process().waitForFinished());
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        c.hold(*this);
        ASSERT_NO_FATAL_FAILURE(startSecond(program));
        ASSERT_TRUE(waitForSecondLog(kAsking)) << secondLog.toStdString();
        c.goAway(*this);
        // It runs as the first copy.
        ASSERT_TRUE(waitForSecondLog("[router] go /")) << secondLog.toStdString();
        EXPECT_FALSE(secondLog.contains("start-up failed"));
        ASSERT_TRUE(waitUntil([&] { return windowOfProcessIsMapped(second.processId()); }));
        EXPECT_EQ(closeSecond(), 0);
        EXPECT_FALSE(QFile::exists(lockPath()));
    }
}

TEST_F(OneRunningCopy, ALockLeftByACrashedRunDoesNotBlockTheNextStart) {
    struct Case {
        const char* label;
        std::function<void(OneRunningCopy&)> leave;
    };
    const std::vector<Case> cases = {
        {"killed while running",
         [](OneRunningCopy& t) {
             startFirst(t.program);
             t.program.process().kill();
             ASSERT_TRUE(t.program.process().waitForFinished());
             ASSERT_TRUE(QFile::exists(t.lockPath())) << "the killed run left its lock";
         }},
        {"a lock file naming a process that is now another program",
         [](OneRunningCopy& t) {
             ASSERT_TRUE(QDir().mkpath(t.program.appData()));
             QFile lock(t.lockPath());
             ASSERT_TRUE(lock.open(QIODevice::WriteOnly));
             lock.write(QByteArray::number(QCoreApplication::applicationPid()) + "\nondrel\n" +
                        QSysInfo::machineHostName().toUtf8() + "\n");
         }},
        // As in a sandboxed package: each start is the first process of a
        // namespace of its own, so the next one has the killed one's id.
        {"killed inside a process namespace",
         [](OneRunningCopy& t) {
             t.program.setLauncher({QStringLiteral("unshare"), QStringLiteral("--pid"),
                                    QStringLiteral("--fork"), QStringLiteral("--mount-proc"),
                                    QStringLiteral("--kill-child")});
             startFirst(t.program);
             // The launcher's end kills the program with SIGKILL.
             t.program.process().kill();
             ASSERT_TRUE(t.program.process().waitForFinished());
             ASSERT_TRUE(QFile::exists(t.lockPath())) << "the killed run left its lock";
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        c.leave(*this);
        ASSERT_NO_FATAL_FAILURE(startFirst(program));
        EXPECT_EQ(program.closeAndWait(), 0);
    }
}

// Mounting and taking privileges away need root; the tests run as root here
// and in CI.
TEST_F(OneRunningCopy, ADataFolderThatCannotBeUsedIsNamedNotTakenForARunningCopy) {
    kit::testing::SmallFilesystem readOnlyHome;
    if (!readOnlyHome.mounted()) GTEST_SKIP() << readOnlyHome.whyNot().toStdString();
    ASSERT_TRUE(readOnlyHome.makeReadOnly());
    const auto inReadOnlyHome = [&](const char* name) {
        return readOnlyHome.filePath(QLatin1String(name));
    };

    struct Case {
        const char* label;
        QProcessEnvironment environment;
        QStringList launcher;
        QString folder;
        QByteArray reason;
    };
    QProcessEnvironment onReadOnlyHome;
    onReadOnlyHome.insert(QStringLiteral("HOME"), readOnlyHome.path());
    onReadOnlyHome.insert(QStringLiteral("XDG_CONFIG_HOME"), inReadOnlyHome("config"));
    onReadOnlyHome.insert(QStringLiteral("XDG_DATA_HOME"), inReadOnlyHome("data"));
    onReadOnlyHome.insert(QStringLiteral("XDG_CACHE_HOME"), inReadOnlyHome("cache"));
    // Another user's folder, entered by a program without root's power over
    // permissions.
    ASSERT_TRUE(QDir().mkpath(program.appData()));
    const QByteArray appData = QFile::encodeName(program.appData());
    ASSERT_EQ(::chown(appData.constData(), 65534, 65534), 0);
    ASSERT_EQ(::chmod(appData.constData(), 0700), 0);
    const QStringList asAnyUser = {QStringLiteral("setpriv"), QStringLiteral("--inh-caps=-all"),
                                   QStringLiteral("--bounding-set=-dac_override,-dac_read_search,"
                                                  "-fowner"),
                                   QStringLiteral("--")};

    const std::vector<Case> cases = {
        {"a read-only home folder", onReadOnlyHome, {}, inReadOnlyHome("data/ondrel"),
         "cannot create the folder " + QFile::encodeName(inReadOnlyHome("data/ondrel")) +
             ": Read-only file system"},
        {"a data folder that cannot be entered", {}, asAnyUser, program.appData(),
         "cannot create the lock file in the folder " + appData + ": Permission denied"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        ASSERT_NO_FATAL_FAILURE(startSecond(program, c.environment, c.launcher));
        ASSERT_TRUE(waitForSecondLog(QByteArray("[main] start-up failed: ") +
                                     StartupFailurePage::dataFolderExplanation + " " + c.reason))
            << secondLog.toStdString();
        ASSERT_TRUE(waitUntil([&] { return windowOfProcessIsMapped(second.processId()); }));
        EXPECT_EQ(closeSecond(), 1);
        EXPECT_FALSE(secondLog.contains(StartupFailurePage::runningCopyExplanation))
            << secondLog.toStdString();
        EXPECT_FALSE(secondLog.contains("root view started"));
        EXPECT_TRUE(QDir(c.folder).isEmpty()) << "nothing was made in it";
    }
}

}  // namespace
