/*
 * Tests the runtime's C API for engines, views, plugin registrars, output streams and monitors.
 * The application library writes what it saw into qApp properties, so tests first clear those
 * properties and then read them back. EngineCreationFails damages one part of an on-disk
 * TestProject per case and expects creation to fail without the entry ever running. RuntimeEngine
 * starts an engine and a view controller over it and destroys the controller in TearDown. The
 * tests expect that destroying the controller also shuts the engine down: the root view goes, the
 * asset path empties and registrar handlers stop answering.
 */
#include "runtime/include/tavrin_app_api.h"
#include "runtime/include/tavrin_plugin_registrar.h"
#include "runtime/include/tavrin_runtime.h"
#include "tests/support/project_fixture.h"

#include "tests/support/run_task.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <functional>
#include <string>

namespace {

using kit::testing::waitUntil;

// label becomes the instantiated test's name. breakIt damages either the fixture on disk or the
// project copy it is handed.
struct BrokenProject {
    const char* label;
    std::function<void(TestProject&, TavrinProject&)> breakIt;
};

class EngineCreationFails : public ::testing::TestWithParam<BrokenProject> {};

TEST_P(EngineCreationFails, ReturnsNullWithoutRunningTheApplication) {
    // Cleared first, so the final check cannot pass or fail on what an earlier test left behind.
    qApp->setProperty("testAppEntry", QVariant());
    TestProject fixture;
    // The project holds C string pointers. A case that needs a new string stores it in the
    // fixture, so the pointer stays valid through tavrinEngineCreate.
    TavrinProject project = fixture.project();
    GetParam().breakIt(fixture, project);
    EXPECT_EQ(tavrinEngineCreate(&project), nullptr);
    // One turn of the loop, so an entry that a failing create had queued would have run before the
    // check below.
    QCoreApplication::processEvents();
    EXPECT_FALSE(qApp->property("testAppEntry").isValid());
}

// The last argument names each case after its label, so a failing case shows up as, for example,
// EngineCreationFails.ReturnsNullWithoutRunningTheApplication/MissingIcuData.
INSTANTIATE_TEST_SUITE_P(
    Runtime, EngineCreationFails,
    ::testing::Values(
        BrokenProject{"MissingAppLibrary",
                      [](TestProject& f, TavrinProject& p) {
                          // A path inside the fixture folder that no file occupies.
                          f.appLibrary = f.dir.filePath("app.so").toStdString();
                          p.appLibraryPath = f.appLibrary.c_str();
                      }},
        BrokenProject{"AppLibraryNotALibrary",
                      [](TestProject& f, TavrinProject& p) {
                          // Any file that is not a shared object, here the ICU file.
                          p.appLibraryPath = f.icuData.c_str();
                      }},
        BrokenProject{"AppLibraryWithoutEntryPoint",
                      [](TestProject&, TavrinProject& p) { p.appLibraryPath = TAVRIN_NO_ENTRY_APP; }},
        BrokenProject{"NamedEntryPointMissing",
                      [](TestProject&, TavrinProject& p) { p.entryPoint = "noSuchEntry"; }},
        BrokenProject{"MissingIcuData",
                      [](TestProject& f, TavrinProject&) { QFile::remove(f.dir.filePath("icudtl.dat")); }},
        BrokenProject{"IcuDataIsAFolder",
                      [](TestProject&, TavrinProject& p) { p.icuDataPath = p.assetsPath; }},
        BrokenProject{"MissingAssetFolder",
                      [](TestProject& f, TavrinProject&) { QDir(f.dir.filePath("assets")).removeRecursively(); }},
        BrokenProject{"NoAppLibraryPath", [](TestProject&, TavrinProject& p) { p.appLibraryPath = nullptr; }},
        BrokenProject{"UnknownGpuPreference", [](TestProject&, TavrinProject& p) { p.gpuPreference = 3; }},
        BrokenProject{"NegativeArgumentCount", [](TestProject&, TavrinProject& p) { p.entryPointArgc = -1; }}),
    [](const auto& info) { return std::string(info.param.label); });

// Each test starts from cleared entry properties. TearDown destroys whatever controller a test
// left in controller, so a test that destroys it itself must set it back to null.
class RuntimeEngine : public ::testing::Test {
protected:
    void SetUp() override {
        qApp->setProperty("testAppEntry", QVariant());
        qApp->setProperty("testAppArguments", QVariant());
    }
    void TearDown() override {
        if (controller) tavrinViewControllerDestroy(controller);
    }

    // Takes the project by value. Returns null when either the engine or the controller cannot be
    // created; only the controller is kept for TearDown.
    TavrinViewController* start(TavrinProject project, int width = 640, int height = 360) {
        TavrinEngine* engine = tavrinEngineCreate(&project);
        if (!engine) return nullptr;
        controller = tavrinViewControllerCreate(width, height, engine);
        return controller;
    }

    TestProject fixture;
    TavrinViewController* controller = nullptr;
};

TEST_F(RuntimeEngine, EntryRunsOnTheEventLoopWithTheArgumentsInOrder) {
    // A non-ASCII argument and an empty one check the UTF-8 round trip, and that empty arguments
    // keep their place in argv.
    fixture.arguments = {"--first", "zweite Größe", ""};
    ASSERT_NE(start(fixture.project()), nullptr);
    // Not inside the creation calls: the host registers its plugins first.
    EXPECT_FALSE(qApp->property("testAppEntry").isValid());
    ASSERT_TRUE(waitUntil([] { return qApp->property("testAppEntry").isValid(); }));
    EXPECT_EQ(qApp->property("testAppEntry").toString(), "tavrinAppMain");
    EXPECT_EQ(qApp->property("testAppArguments").toStringList(),
              QStringList({"--first", "zweite Größe", ""}));
    // The test application records whether argv[argc] is null, as C's main guarantees.
    EXPECT_TRUE(qApp->property("testAppArgvEnd").toBool());
}

TEST_F(RuntimeEngine, NamedEntryPointIsTheOneThatRuns) {
    fixture.entryPoint = "otherEntry";
    ASSERT_NE(start(fixture.project()), nullptr);
    ASSERT_TRUE(waitUntil([] { return qApp->property("testAppEntry").isValid(); }));
    EXPECT_EQ(qApp->property("testAppEntry").toString(), "otherEntry");
}

// The entry is queued for a later turn, so destroying the controller right away must cancel it.
// Two turns leave room for a queued entry to have run.
TEST_F(RuntimeEngine, EntryDoesNotRunWhenTheEngineGoesBeforeTheLoopTurns) {
    ASSERT_NE(start(fixture.project()), nullptr);
    tavrinViewControllerDestroy(controller);
    controller = nullptr;
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    EXPECT_FALSE(qApp->property("testAppEntry").isValid());
}

// Each path is made relative to the program folder, and the current directory is moved to the
// root, so resolving against the current directory would fail. The directory is restored before
// the assertion, so a failure does not leave it at the root.
TEST_F(RuntimeEngine, RelativePathsAreResolvedAgainstTheProgramFolder) {
    const QDir programDir(QCoreApplication::applicationDirPath());
    const std::string assets = programDir.relativeFilePath(QString::fromStdString(fixture.assets)).toStdString();
    const std::string icu = programDir.relativeFilePath(QString::fromStdString(fixture.icuData)).toStdString();
    const std::string app = programDir.relativeFilePath(TAVRIN_TEST_APP).toStdString();
    ASSERT_FALSE(QDir::isAbsolutePath(QString::fromStdString(app)));
    const QString previous = QDir::currentPath();
    QDir::setCurrent(QDir::rootPath());
    TavrinProject project = fixture.project();
    project.assetsPath = assets.c_str();
    project.icuDataPath = icu.c_str();
    project.appLibraryPath = app.c_str();
    TavrinEngine* engine = tavrinEngineCreate(&project);
    QDir::setCurrent(previous);
    ASSERT_NE(engine, nullptr);
    tavrinEngineDestroy(engine);
}

// After the controller goes, rootView becomes null and assetPath returns an empty string, which
// shows the engine's state was torn down with it.
TEST_F(RuntimeEngine, ViewIsTheRootViewAndHoldsTheApplicationPage) {
    ASSERT_NE(start(fixture.project(), 800, 450), nullptr);
    auto* view = reinterpret_cast<QWidget*>(tavrinViewControllerGetView(controller));
    ASSERT_EQ(tavrin::runtime::rootView(), view);
    ASSERT_TRUE(waitUntil([&] { return view->findChild<QWidget*>("TestAppPage") != nullptr; }));
    EXPECT_NE(tavrinViewGetNativeWindow(tavrinViewControllerGetView(controller)), 0u);
    tavrinViewControllerDestroy(controller);
    controller = nullptr;
    EXPECT_EQ(tavrin::runtime::rootView(), nullptr);
    EXPECT_TRUE(tavrin::runtime::assetPath("images/logo.png").isEmpty());
}

TEST_F(RuntimeEngine, AssetPathIsInsideTheAssetFolder) {
    ASSERT_NE(start(fixture.project()), nullptr);
    EXPECT_EQ(tavrin::runtime::assetPath("images/logo.png"),
              QDir(QString::fromStdString(fixture.assets)).filePath("images/logo.png"));
}

// A zero width makes the controller fail, and no root view is left behind.
TEST_F(RuntimeEngine, ViewControllerFailsForAnEmptySize) {
    TavrinProject project = fixture.project();
    TavrinEngine* engine = tavrinEngineCreate(&project);
    ASSERT_NE(engine, nullptr);
    EXPECT_EQ(tavrinViewControllerCreate(0, 360, engine), nullptr);
    EXPECT_EQ(tavrin::runtime::rootView(), nullptr);
}

// Asking twice with the same name gives the same registrar; a new name gives a new one. The
// registrar reports the controller's view.
TEST_F(RuntimeEngine, RegistrarIsOnePerNameAndKnowsTheView) {
    ASSERT_NE(start(fixture.project()), nullptr);
    TavrinEngine* engine = tavrinViewControllerGetEngine(controller);
    TavrinPluginRegistrar* a = tavrinEngineGetPluginRegistrar(engine, "A");
    EXPECT_EQ(tavrinEngineGetPluginRegistrar(engine, "A"), a);
    EXPECT_NE(tavrinEngineGetPluginRegistrar(engine, "B"), a);
    auto* registrar = tavrin::runtime::PluginRegistrar::fromHandle(a);
    EXPECT_EQ(registrar->name(), "A");
    EXPECT_EQ(registrar->view(), reinterpret_cast<QWidget*>(tavrinViewControllerGetView(controller)));
}

// The handler answers while the engine lives. Once the controller is destroyed, the same call
// throws ChannelError, so the registrar's handlers were removed.
TEST_F(RuntimeEngine, HandlersOfItsRegistrarsGoWhenTheEngineShutsDown) {
    ASSERT_NE(start(fixture.project()), nullptr);
    auto* registrar = tavrin::runtime::PluginRegistrar::fromHandle(
        tavrinEngineGetPluginRegistrar(tavrinViewControllerGetEngine(controller), "Plugin"));
    registrar->setMethodHandler("test/owned", [](const QString&, const QVariant&, tavrin::runtime::MethodReply r) {
        r.success(true);
    });
    tavrin::runtime::MessageChannel channel("test/owned");
    EXPECT_TRUE(kit::testing::runTask(channel.invokeMethod("m")).toBool());
    tavrinViewControllerDestroy(controller);
    controller = nullptr;
    EXPECT_THROW(kit::testing::runTask(channel.invokeMethod("m")), tavrin::runtime::ChannelError);
}

TEST(RuntimeOutput, ResyncWritesPendingOutputToTheCurrentDescriptor) {
    int pipeEnds[2];
    ASSERT_EQ(pipe(pipeEnds), 0);
    // Flushed before the redirect, so earlier output is not caught in the pipe.
    std::fflush(stdout);
    const int saved = dup(STDOUT_FILENO);
    dup2(pipeEnds[1], STDOUT_FILENO);
    // A pipe makes stdout fully buffered: the text waits in the buffer.
    std::setvbuf(stdout, nullptr, _IOFBF, 4096);
    std::fputs("pending line\n", stdout);
    // Without the resync the line would stay in stdio's buffer and the read would find nothing.
    tavrinResyncOutputStreams();
    char buffer[64] = {};
    // Non-blocking, so an empty pipe makes read return instead of hanging the test.
    fcntl(pipeEnds[0], F_SETFL, O_NONBLOCK);
    const ssize_t got = read(pipeEnds[0], buffer, sizeof buffer - 1);
    // stdout is restored before the expectation, so gtest's own output is not sent into the pipe.
    dup2(saved, STDOUT_FILENO);
    std::setvbuf(stdout, nullptr, _IOLBF, 4096);
    close(saved);
    close(pipeEnds[0]);
    close(pipeEnds[1]);
    EXPECT_EQ(std::string(buffer, got > 0 ? got : 0), "pending line\n");
}

TEST(RuntimeDpi, MonitorDpiFollowsTheScreenAndUnknownMonitorsAre96) {
    const TavrinMonitor monitor = tavrinMonitorFromPoint(10, 10);
    ASSERT_NE(monitor, 0u);
    QScreen* screen = QGuiApplication::primaryScreen();
    EXPECT_EQ(tavrinGetDpiForMonitor(monitor),
              static_cast<unsigned>(qRound(screen->logicalDotsPerInch() * screen->devicePixelRatio())));
    // A point far outside every screen still finds the nearest one.
    EXPECT_EQ(tavrinMonitorFromPoint(-100000, 100000), monitor);
    // A zero handle, and an address that is no monitor handle, both fall back to 96.
    EXPECT_EQ(tavrinGetDpiForMonitor(0), 96u);
    EXPECT_EQ(tavrinGetDpiForMonitor(reinterpret_cast<TavrinMonitor>(&monitor)), 96u);
}

}  // namespace
