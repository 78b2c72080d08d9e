/*
 * Checks that the video surface module's keep-awake switch takes and releases a screen saver
 * inhibition over the D-Bus session bus. FakeScreenSaver is exported under the standard screen
 * saver service name and object path before PluginHost::SetUp builds the view. TearDown reverses
 * that order and removes the host first. Tests then read the cookies the fake granted and
 * released.
 */
#include "runtime/include/tavrin_channels.h"
#include "tests/plugins/plugin_host.h"
#include "tests/support/wrapped_run.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QVariantMap>

namespace {

namespace v = tavrin::channels::videoSurface;

// A session's screen saver service, in this process: records what the
// plugin asks of it.
class FakeScreenSaver : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.ScreenSaver")

public:
    QList<uint> granted;
    QList<uint> released;
    QString lastApplication;

public slots:
    // Cookies run 100, 101 and on by grant count, so each release can be matched with its grant;
    // the reason argument is ignored.
    Q_SCRIPTABLE uint Inhibit(const QString& application, const QString&) {
        lastApplication = application;
        const uint cookie = 100 + granted.size();
        granted.append(cookie);
        return cookie;
    }
    Q_SCRIPTABLE void UnInhibit(uint cookie) { released.append(cookie); }
};

// Run under dbus-run-session by tests/plugins/tests.cmake.
class VideoSurfaceOnSessionBus : public PluginHost {
public:
    void SetUp() override {
        QDBusConnection bus = QDBusConnection::sessionBus();
        TAVRIN_REQUIRE_SESSION_BUS(bus.isConnected());
        ASSERT_TRUE(bus.registerObject("/org/freedesktop/ScreenSaver", &saver, QDBusConnection::ExportScriptableSlots));
        ASSERT_TRUE(bus.registerService("org.freedesktop.ScreenSaver"));
        // The service is registered before the host is set up, so the plugin can reach it on its
        // first call.
        PluginHost::SetUp();
    }
    void TearDown() override {
        PluginHost::TearDown();
        QDBusConnection bus = QDBusConnection::sessionBus();
        bus.unregisterService("org.freedesktop.ScreenSaver");
        bus.unregisterObject("/org/freedesktop/ScreenSaver");
    }

    FakeScreenSaver saver;
};

TEST_F(VideoSurfaceOnSessionBus, PlayingInhibitsTheScreenSaverAndStoppingReleasesIt) {
    QVariantMap state = call(v::name, v::setKeepScreenOn, true).toMap();
    EXPECT_TRUE(state.value("inhibited").toBool());
    ASSERT_EQ(saver.granted.size(), 1);
    EXPECT_EQ(saver.lastApplication, "Tavrin Player");
    // Asking again holds on to the one grant.
    call(v::name, v::setKeepScreenOn, true);
    // A second request with true takes no new cookie.
    EXPECT_EQ(saver.granted.size(), 1);
    state = call(v::name, v::setKeepScreenOn, false).toMap();
    EXPECT_FALSE(state.value("inhibited").toBool());
    // The release may arrive after the reply, hence the wait; the one cookie granted must be the
    // only one released.
    ASSERT_TRUE(kit::testing::waitUntil([&] { return !saver.released.isEmpty(); }));
    EXPECT_EQ(saver.released, QList<uint>{saver.granted.first()});
}

TEST_F(VideoSurfaceOnSessionBus, ShutdownReleasesAGrantStillHeld) {
    call(v::name, v::setKeepScreenOn, true);
    ASSERT_EQ(saver.granted.size(), 1);
    // Destroying the controller must release a grant still held; the pointer is nulled so TearDown
    // does not destroy the controller twice.
    tavrinViewControllerDestroy(controller);
    controller = nullptr;
    ASSERT_TRUE(kit::testing::waitUntil([&] { return !saver.released.isEmpty(); }));
    EXPECT_EQ(saver.released.first(), saver.granted.first());
}

}  // namespace

#include "video_surface_dbus_test.moc"
