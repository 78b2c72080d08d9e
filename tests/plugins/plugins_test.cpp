/*
 * Exercises each plugin module through its message channel while the fixture's view runs:
 * PluginHost::call yields the reply as a QVariant, and failureCode yields the ChannelError code.
 * Most tests check a reply against what Qt or the operating system reports directly, such as the
 * screens, the documents folder or the machine id. The brightness tests also grab the window and
 * read the pixels the veil leaves.
 */
#include "runtime/include/tavrin_channels.h"
#include "tests/plugins/plugin_host.h"

#include <QDesktopServices>
#include <QFile>
#include <QImage>
#include <QRegularExpression>
#include <QScreen>
#include <QStandardPaths>
#include <QUrl>
#include <QVariantMap>

#include <clocale>
#include <cmath>
#include <limits>

namespace {

namespace ch = tavrin::channels;

using Plugins = PluginHost;

TEST_F(Plugins, EveryModuleAnswersItsChannelAndRefusesUnknownMethods) {
    for (const char* channel : {ch::deviceIdentifier::name, ch::databaseEngine::name, ch::mediaLibraries::name,
                                ch::videoSurface::name, ch::screenBrightness::name, ch::screenGeometry::name,
                                ch::urlLauncher::name, ch::windowManager::name}) {
        // Each of the eight channels is asked for a method none of them has; the reply must be the
        // NOT_IMPLEMENTED failure, not a success or another code.
        EXPECT_EQ(failureCode(channel, "noSuchMethod"), "NOT_IMPLEMENTED") << channel;
    }
}

TEST_F(Plugins, DeviceIdentifierIsTheMachineIdAndStable) {
    QFile machineId("/etc/machine-id");
    // Machines without the id file skip the test instead of failing it.
    if (!machineId.open(QIODevice::ReadOnly)) GTEST_SKIP() << "no /etc/machine-id here";
    // Trimmed of its trailing newline and lowered, so the expected value has the form the channel
    // must return.
    const QString expected = QString::fromLatin1(machineId.readAll()).trimmed().toLower();
    const QString id = call(ch::deviceIdentifier::name, ch::deviceIdentifier::getDeviceId).toString();
    EXPECT_EQ(id, expected);
    // A second call must give the same id, so the id cannot be made anew on each call.
    EXPECT_EQ(call(ch::deviceIdentifier::name, ch::deviceIdentifier::getDeviceId).toString(), id);
    const QVariantMap info = call(ch::deviceIdentifier::name, ch::deviceIdentifier::getDeviceInfo).toMap();
    EXPECT_EQ(info.value("deviceId").toString(), id);
    EXPECT_FALSE(info.value("computerName").toString().isEmpty());
    EXPECT_FALSE(info.value("kernelVersion").toString().isEmpty());
}

TEST_F(Plugins, DatabaseEngineReportsSqliteAndTheDocumentsFolder) {
    const QVariantMap info = call(ch::databaseEngine::name, ch::databaseEngine::getInfo).toMap();
    // Only a major version of 3 and two more numbers are required, so any SQLite 3 release passes;
    // the message prints the version that failed.
    EXPECT_TRUE(QRegularExpression("^3\\.\\d+\\.\\d+").match(info.value("engineVersion").toString()).hasMatch())
        << info.value("engineVersion").toString().toStdString();
    EXPECT_EQ(info.value("directory").toString(),
              QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation));
}

TEST_F(Plugins, MediaLibrariesFindLibmpvAndSetTheCNumericLocale) {
    // The locale starts as C.UTF-8, so the check below proves that ensureInitialized switched the
    // numeric category to plain C and did not just find it there.
    std::setlocale(LC_NUMERIC, "C.UTF-8");
    const QVariantMap info = call(ch::mediaLibraries::name, ch::mediaLibraries::ensureInitialized).toMap();
    EXPECT_TRUE(info.value("clientApiVersion").toString().startsWith("2."))
        << info.value("clientApiVersion").toString().toStdString();
    EXPECT_STREQ(std::setlocale(LC_NUMERIC, nullptr), "C");
}

TEST_F(Plugins, ScreenGeometryListsTheScreensWithOnePrimary) {
    const QVariantList screens = call(ch::screenGeometry::name, ch::screenGeometry::getScreens).toList();
    // The list needs one entry per screen Qt knows; their order is not checked.
    ASSERT_EQ(screens.size(), QGuiApplication::screens().size());
    int primaries = 0;
    for (const QVariant& entry : screens) {
        const QVariantMap screen = entry.toMap();
        EXPECT_GT(screen.value("width").toInt(), 0);
        EXPECT_GT(screen.value("height").toInt(), 0);
        EXPECT_GE(screen.value("dpi").toInt(), 1);
        if (screen.value("primary").toBool()) {
            ++primaries;
            // The entry marked primary must match the width of Qt's primary screen.
            EXPECT_EQ(screen.value("width").toInt(), QGuiApplication::primaryScreen()->geometry().width());
        }
    }
    // Exactly one primary: neither zero nor several flags pass.
    EXPECT_EQ(primaries, 1);
}

// Receives what QDesktopServices would open, so nothing opens on the desktop. The handler is found
// by its slot name, hence Q_OBJECT and the moc include at the end.
class MailCatcher : public QObject {
    Q_OBJECT
public:
    QList<QUrl> opened;
public slots:
    void open(const QUrl& url) { opened.append(url); }
};

TEST_F(Plugins, UrlLauncherHandsTheAddressToTheDesktopHandler) {
    MailCatcher catcher;
    // Handlers are chosen per scheme, so only mailto addresses are caught here.
    QDesktopServices::setUrlHandler("mailto", &catcher, "open");
    const QString address = "mailto:support@example.com?subject=Tavrin%20IPTV%20Player%20Support";
    EXPECT_TRUE(call(ch::urlLauncher::name, ch::urlLauncher::launchUrl, address).toBool());
    // Unset before any assertion can return early, so the handler never outlives catcher.
    QDesktopServices::unsetUrlHandler("mailto");
    ASSERT_EQ(catcher.opened.size(), 1);
    // The channel must pass the address through unchanged, including its query and escaped spaces.
    EXPECT_EQ(catcher.opened.first(), QUrl(address));
}

TEST_F(Plugins, UrlLauncherRefusesWhatIsNoAddress) {
    // An empty string, a string without a scheme, a number and an empty variant must each fail
    // with INVALID_ARGUMENT; the message shows which one did not.
    for (const QVariant& argument : {QVariant(""), QVariant("no scheme here"), QVariant(12), QVariant()}) {
        EXPECT_EQ(failureCode(ch::urlLauncher::name, ch::urlLauncher::launchUrl, argument), "INVALID_ARGUMENT")
            << argument.toString().toStdString();
    }
}

TEST_F(Plugins, BrightnessStartsAtFullAndDimsTheWindow) {
    namespace b = ch::screenBrightness;
    EXPECT_DOUBLE_EQ(call(b::name, b::getApplicationBrightness).toDouble(), 1.0);
    call(b::name, b::setApplicationBrightness, 0.25);
    EXPECT_DOUBLE_EQ(call(b::name, b::getApplicationBrightness).toDouble(), 0.25);
    // The stand-in page is magenta; the veil takes 0.75 of its darkest 0.85.
    QColor pixel = topLevel()->grab().toImage().pixelColor(320, 180);
    // From the comment above: at 0.25 the veil dims by 0.75 x 0.85 = 0.6375, and 255 x (1 -
    // 0.6375) is about 92 on red and blue, with 2 allowed for rounding.
    EXPECT_NEAR(pixel.red(), 92, 2);
    EXPECT_EQ(pixel.green(), 0);
    EXPECT_NEAR(pixel.blue(), 92, 2);
    // Something the application adds later stays below the veil.
    auto* late = new QWidget(topLevel());
    late->setGeometry(0, 0, 100, 100);
    late->setAutoFillBackground(true);
    late->show();
    pixel = topLevel()->grab().toImage().pixelColor(50, 50);
    EXPECT_LT(pixel.lightness(), 100);
    // Level 0 dims the page to its darkest and still shows it.
    call(b::name, b::setApplicationBrightness, 0.0);
    pixel = topLevel()->grab().toImage().pixelColor(320, 180);
    // At 0 the whole 0.85 applies: 255 x 0.15 is about 38, so the page is dimmed but not black.
    EXPECT_NEAR(pixel.red(), 38, 2);
    EXPECT_NEAR(pixel.blue(), 38, 2);
    // An integer 1 is taken as a number, and full brightness must leave the magenta exactly as
    // painted.
    call(b::name, b::setApplicationBrightness, 1);
    pixel = topLevel()->grab().toImage().pixelColor(320, 180);
    EXPECT_EQ(pixel, QColor(255, 0, 255));
}

TEST_F(Plugins, BrightnessRefusesValuesOutsideTheRangeAndKeepsItsValue) {
    namespace b = ch::screenBrightness;
    call(b::name, b::setApplicationBrightness, 0.5);
    // Values above 1 or below 0, a numeric string, NaN, infinity and an empty variant are each
    // refused.
    for (const QVariant& value : {QVariant(1.5), QVariant(-0.1), QVariant("0.3"), QVariant(std::nan("")),
                                  QVariant(std::numeric_limits<double>::infinity()), QVariant()}) {
        EXPECT_EQ(failureCode(b::name, b::setApplicationBrightness, value), "INVALID_ARGUMENT")
            << value.toString().toStdString();
    }
    // The value set before the refused calls must survive all of them.
    EXPECT_DOUBLE_EQ(call(b::name, b::getApplicationBrightness).toDouble(), 0.5);
}

TEST_F(Plugins, VideoSurfaceRecordsTheKeepAwakeState) {
    namespace v = ch::videoSurface;
    // Keep-awake starts off.
    EXPECT_FALSE(call(v::name, v::isKeepScreenOn).toBool());
    QVariantMap state = call(v::name, v::setKeepScreenOn, true).toMap();
    EXPECT_TRUE(state.value("keepScreenOn").toBool());
    EXPECT_TRUE(call(v::name, v::isKeepScreenOn).toBool());
    state = call(v::name, v::setKeepScreenOn, false).toMap();
    EXPECT_FALSE(state.value("keepScreenOn").toBool());
    // Turning keep-awake off reports no inhibition; the grant itself is checked against a screen
    // saver on the session bus in video_surface_dbus_test.cpp.
    EXPECT_FALSE(state.value("inhibited").toBool());
    // A string is refused even when it reads as yes; the argument must be a boolean.
    EXPECT_EQ(failureCode(v::name, v::setKeepScreenOn, "yes"), "INVALID_ARGUMENT");
}

}  // namespace

#include "plugins_test.moc"
