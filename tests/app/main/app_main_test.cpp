#include "app/config/operator_settings.h"
#include "app/main/main.h"
#include "app/main/my_app.h"
#include "app/routing/app_router.h"
#include "app/services/isar_service.h"
#include "tests/support/run_task.h"
#include "kit/routing/router.h"
#include "kit/state/container.h"
#include "kit/storage/preferences.h"
#include "tests/support/fake_method_handler.h"
#include "runtime/include/tavrin_channels.h"

#include <QFile>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

using kit::testing::waitUntil;
using tavrin::runtime::MethodReply;

namespace {

// A window manager that records what the application asks of it.
class FakeWindowManager {
public:
    explicit FakeWindowManager(bool fullScreen)
        : _fullScreen(fullScreen),
          _handler(QString::fromLatin1(tavrin::channels::windowManager::name),
                   [this](const QString& method, const QVariant& args, MethodReply reply) {
                       calls << (method == "setFullScreen"
                                     ? method + (args.toBool() ? "(true)" : "(false)")
                                     : method);
                       if (method == "isFullScreen") return reply.success(_fullScreen);
                       if (method == "setFullScreen") _fullScreen = args.toBool();
                       reply.success();
                   }) {}

    QStringList calls;

private:
    bool _fullScreen;
    tavrin::runtime::testing::FakeMethodHandler _handler;
};

// A focused text field inside a window, with the key handler installed.
struct Screen {
    QWidget window;
    QLineEdit* field = new QLineEdit(&window);
    int escapesSeen = 0;

    Screen() {
        GlobalKeyHandler::install();
        auto* layout = new QVBoxLayout(&window);
        layout->addWidget(field);
        window.show();
        field->setFocus();
        QApplication::setActiveWindow(&window);
    }
};

class EscapeCounter : public QObject {
public:
    int count = 0;
    bool eventFilter(QObject*, QEvent* e) override {
        if (e->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(e)->key() == Qt::Key_Escape)
            ++count;
        return false;
    }
};

}  // namespace

TEST(GlobalKeyHandler, EscapeLeavesFullScreenThenMinimizes) {
    struct Case {
        bool fullScreen;
        QStringList expected;
    };
    const Case cases[] = {
        {false, {"isFullScreen", "minimize"}},
        {true, {"isFullScreen", "setFullScreen(false)", "minimize"}},
    };
    for (const auto& c : cases) {
        FakeWindowManager wm(c.fullScreen);
        Screen screen;
        EscapeCounter seen;
        screen.field->installEventFilter(&seen);
        QTest::keyClick(screen.field, Qt::Key_Escape);
        EXPECT_TRUE(kit::testing::waitForTasks()) << "the chain has ended";
        EXPECT_EQ(wm.calls, c.expected) << "full screen " << c.fullScreen;
        EXPECT_EQ(seen.count, 1) << "the focused field still gets the key";
    }
}

TEST(GlobalKeyHandler, IgnoresRepeatsKeyUpAndOtherKeys) {
    FakeWindowManager wm(true);
    Screen screen;
    QTest::keyPress(screen.field, Qt::Key_Escape, Qt::NoModifier);
    QTest::sendKeyEvent(QTest::Press, screen.field, Qt::Key_Escape, QString(), Qt::NoModifier);
    EXPECT_TRUE(waitUntil([&] { return wm.calls.contains("minimize"); }));
    wm.calls.clear();

    QKeyEvent repeat(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier, QString(), true);
    QApplication::sendEvent(screen.field, &repeat);
    QTest::keyRelease(screen.field, Qt::Key_Escape);
    QTest::keyClick(screen.field, Qt::Key_A);
    QTest::keyClick(screen.field, Qt::Key_Back);
    ASSERT_TRUE(kit::testing::waitForTasks());
    EXPECT_TRUE(wm.calls.isEmpty()) << wm.calls.join(",").toStdString();
}

TEST(GlobalKeyHandler, EscapeTravellingToParentsActsOnce) {
    FakeWindowManager wm(false);
    QWidget window;
    auto* inner = new QWidget(&window);
    inner->setFocusPolicy(Qt::StrongFocus);
    window.show();
    QApplication::setActiveWindow(&window);
    inner->setFocus();
    GlobalKeyHandler::install();
    // A plain widget ignores Escape, so Qt offers it to the parent as well.
    QTest::keyClick(inner, Qt::Key_Escape);
    ASSERT_TRUE(kit::testing::waitForTasks());
    EXPECT_EQ(wm.calls, (QStringList{"isFullScreen", "minimize"}));
}

// The application's own state in a temporary folder: preferences, and a
// portal address that refuses connections, so no test reaches the network.
struct IsolatedApp {
    QTemporaryDir dir;
    IsolatedApp() {
        kit::storage::Preferences::openInstance(dir.filePath("preferences.json"));
        qputenv(operatorSettings::portalEndpointVariable, "http://127.0.0.1:9/portal");
    }
    ~IsolatedApp() { qunsetenv(operatorSettings::portalEndpointVariable); }
};

TEST(MyApp, ShowsTheRoutersPageStartingWithTheSplash) {
    IsolatedApp isolated;
    kit::state::ProviderContainer container;
    MyApp app(container);
    ASSERT_NE(app.page(), nullptr);
    EXPECT_EQ(app.page()->objectName(), "SplashScreen");
    ASSERT_NE(app.router(), nullptr);
    EXPECT_EQ(app.router()->location(), "/splash");
    EXPECT_EQ(app.router(), container.read(goRouterProvider).get())
        << "the router of goRouterProvider";
    EXPECT_EQ(app.windowTitle(), "Tavrin IPTV Player");
    EXPECT_EQ(app.palette().color(QPalette::Window), QColor::fromRgba(0xFF0B0E14));
    app.resize(300, 200);
    app.show();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(&app));
    EXPECT_EQ(app.page()->geometry(), app.rect()) << "the page fills the root view";
}

TEST(MyApp, ARouterWithoutAPageShowsAnEmptyArea) {
    kit::state::ProviderContainer container({goRouterProvider.overrideWith([](kit::state::Ref&) {
        return std::make_shared<kit::routing::Router>(QList<kit::routing::Route>{
            {"/", [](const kit::routing::RouteMatch&) -> QWidget* { return nullptr; }}});
    })});
    MyApp app(container);
    EXPECT_EQ(app.page(), nullptr);
    app.resize(300, 200);
    app.show();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(&app));
}

TEST(AppMain, StartsInOrderAndRunsTheReadyChain) {
    IsolatedApp isolated;
    QTemporaryDir dir;
    IsarService::setDatabaseFolder(dir.path());
    // The data folder claimed at start-up: the test's own, not the machine user's.
    qputenv("XDG_DATA_HOME", QFile::encodeName(dir.filePath("data")));
    FakeWindowManager wm(false);
    kit::testing::runTask(appMain());
    qunsetenv("XDG_DATA_HOME");
    ASSERT_NE(IsarService::openDatabase(), nullptr) << "database opened before the window";
    EXPECT_TRUE(waitUntil([&] { return wm.calls.size() == 5; }));
    EXPECT_EQ(wm.calls, (QStringList{"ensureInitialized", "waitUntilReadyToShow",
                                     "setFullScreen(true)", "show", "focus"}));
}
