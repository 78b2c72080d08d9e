// One running program per user data folder: the staged program started
// again on the same home folder, against a running copy, a frozen one and
// the leftovers of a crashed one.

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QSysInfo>
#include <QLockFile>
#include <QProcess>
#include <QTest>
#include <QWidget>
#include <functional>

#include "app/main/single_instance.h"
#include "app/services/isar_service.h"
#include "tests/support/journey/staged_program.h"
#include "tests/support/run_task.h"
#include "tests/support/wrapped_run.h"
#include "tests/support/x11/x11_window.h"

#include <signal.h>
#include <sys/stat.h>

namespace {

using kit::testing::waitUntil;
using tavrin::testing::StagedProgram;

const QString kTitle = StagedProgram::kWindowTitle;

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

    // The first copy, on its first screen (no playlist: the selection screen).
    void startFirst() {
        ASSERT_TRUE(program.startAndWaitForLog("[router] go /")) << program.log().toStdString();
        ASSERT_TRUE(program.waitForWindow());
    }

    // Another start on the same home folder; its exit code, -1 when it did not end
    // in time or crashed.
    int startSecondAndWait() {
        second.setProcessEnvironment(program.environment());
        second.setWorkingDirectory(QDir::rootPath());
        second.start(StagedProgram::programPath());
        if (!second.waitForStarted()) return -1;
        if (!second.waitForFinished(20000)) return -1;
        return second.exitStatus() == QProcess::NormalExit ? second.exitCode() : -1;
    }

    StagedProgram program;
    QProcess second;
};

TEST_F(OneRunningCopy, ASecondStartShowsTheRunningWindowAndEndsWithZero) {
    startFirst();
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

    EXPECT_EQ(startSecondAndWait(), 0);
    const QByteArray secondLog = second.readAllStandardError();
    EXPECT_TRUE(secondLog.contains("[instance] handed over to the running copy"))
        << secondLog.toStdString();
    EXPECT_FALSE(secondLog.contains("root view started")) << "it opened nothing of the user's";

    // The running window is back, above the other one.
    EXPECT_TRUE(waitUntil([] { return windowTitledIsMapped(kTitle) && windowTitledIsOnTop(kTitle); }))
        << program.log().toStdString();
    EXPECT_TRUE(program.waitForLog("[instance] another start asked for the window"));

    EXPECT_EQ(program.closeAndWait(), 0);
    EXPECT_FALSE(QFile::exists(lockPath())) << "a closed program leaves no lock";
}

TEST_F(OneRunningCopy, ACopyThatDoesNotAnswerIsNamedInAWindowAndTheStartEndsWithOne) {
    struct Case {
        const char* label;
        // Makes the data folder held by something that will not answer.
        std::function<void(OneRunningCopy&)> hold;
        std::function<void(OneRunningCopy&)> letGo;
    };
    std::optional<QLockFile> heldByTest;
    const std::vector<Case> cases = {
        {"a frozen copy",
         [](OneRunningCopy& t) {
             t.startFirst();
             ::kill(pid_t(t.program.process().processId()), SIGSTOP);
         },
         [](OneRunningCopy& t) {
             ::kill(pid_t(t.program.process().processId()), SIGCONT);
             EXPECT_EQ(t.program.closeAndWait(), 0);
         }},
        {"a lock held without a socket",
         [&](OneRunningCopy& t) {
             ASSERT_TRUE(QDir().mkpath(t.program.appData()));
             heldByTest.emplace(t.lockPath());
             ASSERT_TRUE(heldByTest->tryLock(0));
         },
         [&](OneRunningCopy&) { heldByTest.reset(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        c.hold(*this);
        second.setProcessEnvironment(program.environment());
        second.setWorkingDirectory(QDir::rootPath());
        second.start(StagedProgram::programPath());
        ASSERT_TRUE(second.waitForStarted());
        QByteArray log;
        ASSERT_TRUE(waitUntil(
            [&] {
                log += second.readAllStandardError();
                return log.contains("[main] start-up failed: Another copy is running for this user");
            },
            20000))
            << log.toStdString();
        // Its own window says so; closing it ends the start with 1.
        ASSERT_TRUE(waitUntil([&] { return windowOfProcessIsMapped(second.processId()); }));
        EXPECT_FALSE(log.contains("root view started"));
        // Only this start's window is closed: the frozen copy takes no events.
        EXPECT_TRUE(closeWindowOfProcess(second.processId()));
        ASSERT_TRUE(second.waitForFinished(10000));
        EXPECT_EQ(second.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(second.exitCode(), 1);
        c.letGo(*this);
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
             t.startFirst();
             t.program.process().kill();
             ASSERT_TRUE(t.program.process().waitForFinished());
             ASSERT_TRUE(QFile::exists(t.lockPath())) << "the killed run left its lock";
         }},
        {"its process id now another program's",
         [](OneRunningCopy& t) {
             ASSERT_TRUE(QDir().mkpath(t.program.appData()));
             QFile lock(t.lockPath());
             ASSERT_TRUE(lock.open(QIODevice::WriteOnly));
             lock.write(QByteArray::number(QCoreApplication::applicationPid()) + "\nondrel\n" +
                        QSysInfo::machineHostName().toUtf8() + "\n");
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        c.leave(*this);
        ASSERT_NO_FATAL_FAILURE(startFirst());
        EXPECT_EQ(program.closeAndWait(), 0);
    }
}

}  // namespace
