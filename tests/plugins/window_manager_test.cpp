/*
 * Drives the window manager module's channel against the top-level window that holds the fixture's
 * view, checking full screen, showing, focusing and minimising as the window system reports them.
 * The fixture's tests need an X display, which SetUp requires before the host is built. The last
 * test builds an engine with no view at all and checks that window and brightness calls fail with
 * NO_WINDOW.
 */
#include "runtime/include/tavrin_channels.h"
#include "tests/plugins/plugin_host.h"
#include "tests/support/wrapped_run.h"

#include <QVariantMap>

namespace {

namespace wm = tavrin::channels::windowManager;

// Real window states need a real display; tests/plugins/tests.cmake runs
// these under Xvfb.
class WindowManager : public PluginHost {
protected:
    void SetUp() override {
        TAVRIN_REQUIRE_X_DISPLAY();
        PluginHost::SetUp();
    }
};

TEST_F(WindowManager, ReadyToShowAppliesFullScreenAndKeepsTheWindowHidden) {
    call(wm::name, wm::ensureInitialized);
    // The options come as a map; with fullScreen set, that state must apply while the window stays
    // hidden.
    call(wm::name, wm::waitUntilReadyToShow, QVariantMap{{"fullScreen", true}});
    EXPECT_FALSE(topLevel()->isVisible());
    EXPECT_TRUE(call(wm::name, wm::isFullScreen).toBool());
    // The start-up chain: full screen, show, focus.
    call(wm::name, wm::setFullScreen, true);
    // The calls follow the start-up order, and only after show must the window be visible.
    call(wm::name, wm::show);
    call(wm::name, wm::focus);
    EXPECT_TRUE(topLevel()->isVisible());
    EXPECT_TRUE(topLevel()->isFullScreen());
}

TEST_F(WindowManager, LeavingFullScreenThenMinimising) {
    call(wm::name, wm::waitUntilReadyToShow, QVariantMap{{"fullScreen", true}});
    call(wm::name, wm::show);
    ASSERT_TRUE(call(wm::name, wm::isFullScreen).toBool());
    call(wm::name, wm::setFullScreen, false);
    EXPECT_FALSE(call(wm::name, wm::isFullScreen).toBool());
    // Minimising comes after leaving full screen, and the window must then be minimised but not
    // full screen.
    call(wm::name, wm::minimize);
    EXPECT_TRUE(topLevel()->isMinimized());
    EXPECT_FALSE(topLevel()->isFullScreen());
    // Shown again: windowed, no longer minimised.
    call(wm::name, wm::show);
    EXPECT_FALSE(topLevel()->isMinimized());
    EXPECT_FALSE(call(wm::name, wm::isFullScreen).toBool());
}

TEST_F(WindowManager, RefusesArgumentsOfTheWrongType) {
    EXPECT_EQ(failureCode(wm::name, wm::setFullScreen, "true"), "INVALID_ARGUMENT");
    // An int for fullScreen is refused just as a string is: the value must be a boolean.
    EXPECT_EQ(failureCode(wm::name, wm::waitUntilReadyToShow, QVariantMap{{"fullScreen", 1}}), "INVALID_ARGUMENT");
    // The refused calls must leave the window out of full screen.
    EXPECT_FALSE(call(wm::name, wm::isFullScreen).toBool());
}

TEST(WindowManagerWithoutView, AnswersThatThereIsNoWindow) {
    TestProject fixture;
    TavrinProject project = fixture.project();
    TavrinEngine* engine = tavrinEngineCreate(&project);
    ASSERT_NE(engine, nullptr);
    // Registered before any view exists.
    RegisterPluginModules(engine);
    EXPECT_EQ(PluginHost::failureCode(wm::name, wm::ensureInitialized), "NO_WINDOW");
    EXPECT_EQ(PluginHost::failureCode(tavrin::channels::screenBrightness::name,
                                      tavrin::channels::screenBrightness::setApplicationBrightness, 0.5),
              "NO_WINDOW");
    // Destroyed by hand, since no fixture owns this engine.
    tavrinEngineDestroy(engine);
}

}  // namespace
