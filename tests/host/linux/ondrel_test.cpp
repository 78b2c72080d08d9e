/*
 * Runs the staged Linux host program as a child process on the test's X server and checks its
 * behaviour from outside. It checks when the window appears relative to the first-frame report,
 * where it lands, which arguments reach the application, and how the program fails. The Ondrel
 * fixture copies the program, its shared libraries, assets, ICU data and a test application into a
 * temporary folder. It then starts the program with its home and data folders inside that
 * temporary folder and collects standard output. Parameterised subclasses break the copied stage
 * or set a scale factor before starting, and TearDown kills any process still running.
 */
#include "tests/support/x11/x11_window.h"

#include "tests/support/run_task.h"
#include "tests/support/wrapped_run.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QPixmap>
#include <QProcess>
#include <QScreen>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>

namespace {

using kit::testing::waitUntil;

// The X helpers find the program's window by this title.
const QString title = QStringLiteral("Tavrin Player");
const QColor magenta(255, 0, 255);

// Copies every file below `from` to the same relative path under `to`, creating folders as needed.
// It stops at the first failed copy, including one whose target already exists, because
// QFile::copy does not overwrite.
bool copyTree(const QString& from, const QString& to) {
    QDir().mkpath(to);
    QDirIterator it(from, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString source = it.next();
        const QString target = to + "/" + QDir(from).relativeFilePath(source);
        QDir().mkpath(QFileInfo(target).path());
        if (!QFile::copy(source, target)) return false;
    }
    return true;
}

// Grabs the whole screen on each call, so repeated waits see fresh pixels.
QColor screenPixel(int x, int y) {
    return QGuiApplication::primaryScreen()->grabWindow(0).toImage().pixelColor(x, y);
}

// ondrel runs on the test's own X server (tests/host/tests.cmake starts the
// program under scripts/run-on-xvfb), from a copy of the stage folder whose
// app.so is the stand-in application with its magenta page.
class Ondrel : public ::testing::Test {
protected:
    void SetUp() override {
        TAVRIN_REQUIRE_X_DISPLAY();
        const QDir stage(TAVRIN_STAGE_DIR);
        // Copies only the program and the shared libraries from the top of the stage. The data
        // folder is copied selectively below.
        for (const QString& file : stage.entryList({"ondrel", "*.so"}, QDir::Files)) {
            ASSERT_TRUE(QFile::copy(stage.filePath(file), dir.filePath(file))) << file.toStdString();
        }
        // Takes the program's permissions from the stage so the copy stays executable.
        QFile::setPermissions(dir.filePath("ondrel"), QFile::permissions(stage.filePath("ondrel")));
        ASSERT_TRUE(copyTree(stage.filePath("data/assets"), dir.filePath("data/assets")));
        ASSERT_TRUE(QFile::copy(stage.filePath("data/icudtl.dat"), dir.filePath("data/icudtl.dat")));
        // The test application takes the place of the real one as data/app.so.
        ASSERT_TRUE(QFile::copy(TAVRIN_TEST_APP, dir.filePath("data/app.so")));
    }

    void TearDown() override {
        if (ondrel.state() != QProcess::NotRunning) {
            ondrel.kill();
            ondrel.waitForFinished();
        }
    }

    void start(const QString& program, const QStringList& arguments = {}) {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        // Asks the program to report its first frame on standard output, which the tests read.
        environment.insert("TAVRIN_REPORT_FIRST_FRAME", "1");
        // The test application writes the arguments it received to this file.
        environment.insert("TAVRIN_TEST_APP_ARGUMENTS_FILE", dir.filePath("arguments.txt"));
        // The real application stores its database under the home folder:
        // never the machine user's, and no portal beyond loopback.
        environment.insert("HOME", dir.filePath("home"));
        environment.insert("XDG_CONFIG_HOME", dir.filePath("home/config"));
        environment.insert("XDG_DATA_HOME", dir.filePath("home/data"));
        environment.insert("XDG_CACHE_HOME", dir.filePath("home/cache"));
        environment.insert("TAVRIN_PORTAL_URL", "http://127.0.0.1:9/portal");
        ondrel.setProcessEnvironment(environment);
        // Started from elsewhere: the program finds data/ beside itself.
        ondrel.setWorkingDirectory(QDir::rootPath());
        ondrel.start(program, arguments);
        // Only the start is awaited here. Each test decides what to wait for next.
        ASSERT_TRUE(ondrel.waitForStarted());
    }

    bool waitForFirstFrame() {
        // Output is appended across polls, so a line split between two reads is still found.
        return waitUntil([&] { return output.append(ondrel.readAllStandardOutput()).contains("first frame\n"); },
                         20000);
    }

    // Waits for the window before closing it, since an unmapped window cannot be found by title.
    // Returns the exit code, or -1 when the program did not exit normally.
    int closeAndWait() {
        EXPECT_TRUE(waitUntil([] { return windowTitledIsMapped(title); }));
        EXPECT_TRUE(closeWindowTitled(title));
        EXPECT_TRUE(ondrel.waitForFinished(10000));
        return ondrel.exitStatus() == QProcess::NormalExit ? ondrel.exitCode() : -1;
    }

    // Removed together with the fixture, taking all copies and the home folder with it.
    QTemporaryDir dir;
    QProcess ondrel;
    // Everything read from the program's standard output so far.
    QByteArray output;
};

TEST_F(Ondrel, ShowsItsWindowAfterTheFirstFrameWithTheRootView) {
    start(dir.filePath("ondrel"));
    // The host reports the frame before it shows the window: a window mapped
    // while the report is still missing was shown too early.
    bool shownEarly = false;
    ASSERT_TRUE(waitUntil(
        [&] {
            const bool mapped = windowTitledIsMapped(title);
            const bool reported = output.append(ondrel.readAllStandardOutput()).contains("first frame\n");
            // Latched: a single poll that sees the window mapped before the report counts, even if
            // later polls look fine.
            shownEarly = shownEarly || (mapped && !reported);
            return reported;
        },
        20000));
    EXPECT_FALSE(shownEarly);
    // Mapping may come after the report, so it is awaited separately.
    ASSERT_TRUE(waitUntil([] { return windowTitledIsMapped(title); }));
    // The window at (10, 10), 1280 x 720 at 96 DPI, showing the page.
    ASSERT_TRUE(waitUntil([] { return screenPixel(640, 370) == magenta; }));
    // The window's first and last pixels are magenta, and the pixel just outside its top-left
    // corner is not.
    EXPECT_EQ(screenPixel(10, 10), magenta);
    EXPECT_EQ(screenPixel(1279, 719), magenta);
    EXPECT_NE(screenPixel(9, 9), magenta);
    EXPECT_EQ(closeAndWait(), 0);
}

TEST_F(Ondrel, HandsItsArgumentsToTheApplicationWithoutTheProgramName) {
    // The empty last argument must survive as an empty line.
    start(dir.filePath("ondrel"), {"--a", "zwölf", ""});
    ASSERT_TRUE(waitForFirstFrame());
    QFile arguments(dir.filePath("arguments.txt"));
    ASSERT_TRUE(arguments.open(QIODevice::ReadOnly));
    // One argument per line: the program name is not passed on, and the empty argument gives the
    // blank final line.
    EXPECT_EQ(QString::fromUtf8(arguments.readAll()), "--a\nzwölf\n\n");
    EXPECT_EQ(closeAndWait(), 0);
}

// A way to damage the copied stage before the program starts, with a label for the test name.
struct BrokenStage {
    const char* label;
    std::function<void(QTemporaryDir&)> breakIt;
};

class OndrelCannotStart : public Ondrel, public ::testing::WithParamInterface<BrokenStage> {};

// Each breakage must make the program exit normally with code 1, before any frame and without
// mapping a window.
TEST_P(OndrelCannotStart, EndsWithExitCodeOneAndNoWindow) {
    GetParam().breakIt(dir);
    start(dir.filePath("ondrel"));
    ASSERT_TRUE(ondrel.waitForFinished(20000));
    EXPECT_EQ(ondrel.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(ondrel.exitCode(), 1);
    EXPECT_FALSE(ondrel.readAllStandardOutput().contains("first frame"));
    EXPECT_FALSE(windowTitledIsMapped(title));
}

INSTANTIATE_TEST_SUITE_P(
    Host, OndrelCannotStart,
    ::testing::Values(BrokenStage{"AppLibraryMissing", [](QTemporaryDir& d) { QFile::remove(d.filePath("data/app.so")); }},
                      BrokenStage{"IcuDataMissing", [](QTemporaryDir& d) { QFile::remove(d.filePath("data/icudtl.dat")); }},
                      BrokenStage{"AppLibraryWithoutEntryPoint",
                                  [](QTemporaryDir& d) {
                                      // Replaced by a library that lacks the application's entry
                                      // point.
                                      QFile::remove(d.filePath("data/app.so"));
                                      QFile::copy(TAVRIN_NO_ENTRY_APP, d.filePath("data/app.so"));
                                  }}),
    [](const auto& info) { return std::string(info.param.label); });

struct MonitorScale {
    const char* label;
    const char* scaleFactor;  // Qt's device pixel ratio, i.e. DPI / 96
    QRect expected;           // device pixels
};

class OndrelOnScaledMonitor : public Ondrel, public ::testing::WithParamInterface<MonitorScale> {};

TEST_P(OndrelOnScaledMonitor, ScalesPositionAndSizeByTheMonitorDpi) {
    // Set only around start: start copies this process's environment, so the child gets the factor
    // and later tests run without it.
    qputenv("QT_SCALE_FACTOR", GetParam().scaleFactor);
    start(dir.filePath("ondrel"));
    qunsetenv("QT_SCALE_FACTOR");
    ASSERT_TRUE(waitForFirstFrame());
    ASSERT_TRUE(waitUntil([] { return windowTitledIsMapped(title); }));
    const QRect geometry = windowTitledGeometry(title);
    // The size must match exactly: 1280 x 720 times the factor, so 1.25 gives 1600 x 900.
    EXPECT_EQ(geometry.size(), GetParam().expected.size());
    // Qt places windows on whole device-independent pixels: at 1.25 the
    // origin may land one device pixel off.
    EXPECT_LE(std::abs(geometry.x() - GetParam().expected.x()), 1) << geometry.x();
    EXPECT_LE(std::abs(geometry.y() - GetParam().expected.y()), 1) << geometry.y();
    EXPECT_EQ(closeAndWait(), 0);
}

// Each expected rectangle is (10, 10, 1280, 720) scaled by the factor, so 1.5 gives (15, 15, 1920,
// 1080).
INSTANTIATE_TEST_SUITE_P(Host, OndrelOnScaledMonitor,
                         ::testing::Values(MonitorScale{"Dpi96", "1", QRect(10, 10, 1280, 720)},
                                           MonitorScale{"Dpi120", "1.25", QRect(12, 12, 1600, 900)},
                                           MonitorScale{"Dpi144", "1.5", QRect(15, 15, 1920, 1080)}),
                         [](const auto& info) { return std::string(info.param.label); });

// The staged program with the real application, as `make run` starts it.
TEST_F(Ondrel, StagedProgramWithTheApplicationStartsAndCloses) {
    // Started inside the stage folder itself, so the program loads the real application instead of
    // the copied test one.
    start(QDir(TAVRIN_STAGE_DIR).filePath("ondrel"));
    ASSERT_TRUE(waitForFirstFrame());
    ASSERT_TRUE(waitUntil([] { return windowTitledIsMapped(title); }));
    EXPECT_EQ(closeAndWait(), 0);
}

}  // namespace
