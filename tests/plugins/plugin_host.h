/*
 * A gtest fixture that runs the plugin modules inside a real view: SetUp creates a window, builds
 * an engine from the test project, wraps it in a view controller, registers the plugin modules on
 * that engine and puts the view into the window. It then waits for the application's page to
 * appear. Tests reach the modules only by channel name through call and failureCode, which are
 * static and need no fixture instance.
 */
#pragma once

#include "host/common/plugin_modules.h"
#include "runtime/include/tavrin_message_channel.h"
#include "runtime/include/tavrin_runtime.h"
#include "tests/support/project_fixture.h"

#include "tests/support/run_task.h"

#include <QGuiApplication>
#include <QWidget>

#include <gtest/gtest.h>

// The plugin modules as the host sets them up: a hidden window with the
// runtime's view, the eight modules registered, the stand-in application
// started.
class PluginHost : public ::testing::Test {
public:
    void SetUp() override {
        window = tavrinWindowCreate("Plugins", 10, 10, 640, 360);
        ASSERT_NE(window, nullptr);
        TavrinProject project = fixture.project();
        controller = tavrinViewControllerCreate(640, 360, tavrinEngineCreate(&project));
        ASSERT_NE(controller, nullptr);
        RegisterPluginModules(tavrinViewControllerGetEngine(controller));
        tavrinWindowSetContent(window, tavrinViewControllerGetView(controller));
        // Registration alone is not enough: a test starts only once a widget named TestAppPage
        // exists under the view, so calls reach a running application.
        ASSERT_TRUE(kit::testing::waitUntil([&] { return view()->findChild<QWidget*>("TestAppPage") != nullptr; }));
    }

    void TearDown() override {
        // The controller goes before the window that holds its view; the null checks let a test
        // destroy the controller itself, provided it nulls the pointer.
        if (controller) tavrinViewControllerDestroy(controller);
        if (window) tavrinWindowDestroy(window);
    }

    // The view handle is an opaque type from the C interface, taken here as the Qt widget behind
    // it.
    QWidget* view() const { return reinterpret_cast<QWidget*>(tavrinViewControllerGetView(controller)); }
    QWidget* topLevel() const { return view()->window(); }

    static QVariant call(const char* channel, const char* method, const QVariant& arguments = {}) {
        return kit::testing::runTask(
            tavrin::runtime::MessageChannel(QString::fromUtf8(channel)).invokeMethod(method, arguments));
    }

    // The code of the ChannelError the call fails with, or "" when it succeeds.
    static QString failureCode(const char* channel, const char* method, const QVariant& arguments = {}) {
        // Any exception other than ChannelError escapes to the test; a call that succeeds returns
        // an empty string, so a comparison with a code fails plainly.
        try {
            call(channel, method, arguments);
        } catch (const tavrin::runtime::ChannelError& error) {
            return error.code();
        }
        return {};
    }

    TestProject fixture;
    TavrinWindow* window = nullptr;
    TavrinViewController* controller = nullptr;
};
