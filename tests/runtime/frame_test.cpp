/*
 * Tests the engine's next-frame callback, afterFirstFrame and the window helpers. The NextFrame
 * fixture puts a view in a hidden window, registers onFrame with a FrameLog and forces a redraw.
 * onFrame counts its calls and records whether the test application's page was already inside the
 * view. TAVRIN_TEST_APP_NO_PAGE is unset in both SetUp and TearDown, so an empty-view test does
 * not carry over to the next one.
 */
#include "runtime/include/tavrin_app_api.h"
#include "runtime/include/tavrin_runtime.h"
#include "tests/support/project_fixture.h"

#include "tests/support/run_task.h"

#include <QApplication>
#include <QImage>
#include <QTimer>
#include <QWidget>

#include <gtest/gtest.h>

namespace {

using kit::testing::waitUntil;

// view must be set before the callback is registered; onFrame dereferences it.
struct FrameLog {
    int calls = 0;
    bool pageExisted = false;
    QWidget* view = nullptr;
};

// userData is the FrameLog given when the callback was registered.
void onFrame(void* userData) {
    auto* log = static_cast<FrameLog*>(userData);
    ++log->calls;
    log->pageExisted = log->view->findChild<QWidget*>("TestAppPage") != nullptr;
}

// Host and view as the hosts use them: a hidden window, the view inside it.
class NextFrame : public ::testing::Test {
protected:
    void SetUp() override {
        qunsetenv("TAVRIN_TEST_APP_NO_PAGE");
        qApp->setProperty("testAppEntry", QVariant());
        window = tavrinWindowCreate("Frames", 10, 10, 640, 360);
        ASSERT_NE(window, nullptr);
    }
    void TearDown() override {
        qunsetenv("TAVRIN_TEST_APP_NO_PAGE");
        if (controller) tavrinViewControllerDestroy(controller);
        tavrinWindowDestroy(window);
    }

    // log.view is set before onFrame is registered, since the first frame may arrive during the
    // forced redraw's processing.
    void startHidden() {
        TavrinProject project = fixture.project();
        controller = tavrinViewControllerCreate(640, 360, tavrinEngineCreate(&project));
        ASSERT_NE(controller, nullptr);
        tavrinWindowSetContent(window, tavrinViewControllerGetView(controller));
        log.view = reinterpret_cast<QWidget*>(tavrinViewControllerGetView(controller));
        tavrinEngineSetNextFrameCallback(tavrinViewControllerGetEngine(controller), onFrame, &log);
        tavrinViewControllerForceRedraw(controller);
    }

    TestProject fixture;
    TavrinWindow* window = nullptr;
    TavrinViewController* controller = nullptr;
    FrameLog log;
};

TEST_F(NextFrame, FirstFrameOfAHiddenWindowComesOnceTheApplicationHasAPage) {
    startHidden();
    // Each registration of the callback fires once; the redraw below must not call it again.
    ASSERT_TRUE(waitUntil([&] { return log.calls > 0; }));
    EXPECT_TRUE(log.pageExisted);
    // Drawn off screen: the window is still hidden.
    EXPECT_FALSE(log.view->window()->isVisible());
    // One-shot.
    tavrinViewControllerForceRedraw(controller);
    // A predicate that never holds just runs the event loop for 100 ms, giving a second frame time
    // to arrive.
    waitUntil([] { return false; }, 100);
    EXPECT_EQ(log.calls, 1);
}

TEST_F(NextFrame, AnEmptyViewDrawsNoFrame) {
    qputenv("TAVRIN_TEST_APP_NO_PAGE", "1");
    startHidden();
    // Waits until the entry has run, so the redraw happens after the application chose to show no
    // page.
    ASSERT_TRUE(waitUntil([] { return qApp->property("testAppEntry").isValid(); }));
    tavrinViewControllerForceRedraw(controller);
    waitUntil([] { return false; }, 200);
    EXPECT_EQ(log.calls, 0);
}

TEST_F(NextFrame, ShownWindowDrawsTheFrameOnScreen) {
    startHidden();
    ASSERT_TRUE(waitUntil([&] { return log.calls == 1; }));
    EXPECT_FALSE(tavrinWindowShow(window));
    EXPECT_TRUE(tavrinWindowShow(window));
    FrameLog second;
    second.view = log.view;
    // A fresh log and a new registration, since the first callback was spent on the hidden frame.
    tavrinEngineSetNextFrameCallback(tavrinViewControllerGetEngine(controller), onFrame, &second);
    tavrinViewControllerForceRedraw(controller);
    ASSERT_TRUE(waitUntil([&] { return second.calls == 1; }));
    // The page fills the view, and the view the window.
    const QImage frame = log.view->window()->grab().toImage();
    // Magenta at the centre and 2 px inside the bottom-right corner shows the page fills the view,
    // and the view fills the window.
    EXPECT_EQ(frame.pixelColor(frame.width() / 2, frame.height() / 2), QColor(255, 0, 255));
    EXPECT_EQ(frame.pixelColor(frame.width() - 2, frame.height() - 2), QColor(255, 0, 255));
}

TEST_F(NextFrame, WorkAfterTheFirstFrameRunsOnceItIsDrawnAndOnlyOnce) {
    int early = 0;
    // -1 tells a callback that never ran apart from one that ran before any frame.
    int framesSeenEarly = -1;
    startHidden();
    // Asked before the application has a page: waits for the frame.
    tavrin::runtime::afterFirstFrame([&] {
        ++early;
        framesSeenEarly = log.calls;
    });
    ASSERT_TRUE(waitUntil([&] { return early > 0; }));
    EXPECT_EQ(framesSeenEarly, 1) << "after the frame, never before it";
    // Asked once the frame is drawn: on the next turn, not inside the call.
    int late = 0;
    tavrin::runtime::afterFirstFrame([&] { ++late; });
    EXPECT_EQ(late, 0);
    ASSERT_TRUE(waitUntil([&] { return late > 0; }));
    // Later frames run neither again.
    tavrinEngineSetNextFrameCallback(tavrinViewControllerGetEngine(controller), onFrame, &log);
    tavrinViewControllerForceRedraw(controller);
    ASSERT_TRUE(waitUntil([&] { return log.calls == 2; }));
    QCoreApplication::processEvents();
    EXPECT_EQ(early, 1);
    EXPECT_EQ(late, 1);
}

TEST_F(NextFrame, ClearedCallbackDoesNotRun) {
    startHidden();
    // Null clears the callback registered in startHidden.
    tavrinEngineSetNextFrameCallback(tavrinViewControllerGetEngine(controller), nullptr, nullptr);
    ASSERT_TRUE(waitUntil([&] { return log.view->findChild<QWidget*>("TestAppPage") != nullptr; }));
    waitUntil([] { return false; }, 200);
    EXPECT_EQ(log.calls, 0);
}

TEST(RuntimeWindow, ClientSizeIsTheRequestedSize) {
    TavrinWindow* window = tavrinWindowCreate("Size", 10, 10, 1280, 720);
    ASSERT_NE(window, nullptr);
    int width = 0;
    int height = 0;
    tavrinWindowGetClientSize(window, &width, &height);
    EXPECT_EQ(width, 1280);
    EXPECT_EQ(height, 720);
    tavrinWindowDestroy(window);
    // A zero width makes window creation fail.
    EXPECT_EQ(tavrinWindowCreate("Empty", 10, 10, 0, 720), nullptr);
}

// The application shows its window again at start-up (full screen, then
// show): a user's close that lands before that must still end the program.
TEST(RuntimeWindow, ClosingEndsTheLoopEvenWhenTheWindowIsShownAgainBeforeItTurns) {
    TavrinWindow* window = tavrinWindowCreate("Close", 10, 10, 640, 360);
    ASSERT_NE(window, nullptr);
    tavrinWindowShow(window);
    QWidget* widget = nullptr;
    for (QWidget* top : QApplication::topLevelWidgets())
        if (top->objectName() == QLatin1String("TavrinTopLevelWindow")) widget = top;
    ASSERT_NE(widget, nullptr);
    // On the first loop turn the window is closed and shown again at once, as the application does
    // at start-up.
    QTimer::singleShot(0, widget, [widget] {
        widget->close();
        widget->show();
    });
    // Only a bound for the failure: a loop left running ends with 99.
    QTimer::singleShot(20000, qApp, [] { QCoreApplication::exit(99); });
    // 0, not 99, shows the close ended the loop even though the window was shown again.
    EXPECT_EQ(tavrinRunEventLoop(), 0);
    tavrinWindowDestroy(window);
}

}  // namespace
