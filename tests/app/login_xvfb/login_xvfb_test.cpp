#include <gtest/gtest.h>

#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QTemporaryDir>
#include <QTest>
#include <functional>
#include <memory>

#include "app/models/catalogue_db.h"
#include "app/routing/app_router.h"
#include "app/screens/login/login_screen.h"
#include "app/screens/login/m3u_login_screen.h"
#include "app/services/isar_service.h"
#include "app/widgets/brand_logo.h"
#include "tests/support/run_task.h"
#include "kit/routing/router.h"
#include "kit/routing/router_view.h"
#include "kit/security/data_protection.h"
#include "kit/state/container.h"
#include "kit/storage/object_db.h"
#include "kit/storage/preferences.h"
#include "kit/ui/focus.h"
#include "kit/ui/focusable_control.h"
#include "kit/ui/snack_bar.h"
#include "kit/ui/text_field.h"
#include "tests/support/fake_panel.h"
#include "tests/support/journey/staged_program.h"
#include "tests/support/manual_clock.h"
#include "tests/support/wrapped_run.h"
#include "tests/support/x_input.h"

namespace {

using kit::testing::waitUntil;
using tavrin::testing::screenShot;

const QColor page = QColor::fromRgba(0xFF0B0E14);

void keep(const QImage& image, const QString& name) {
    QDir().mkpath(TAVRIN_SCREENSHOT_DIR);
    image.save(QDir(TAVRIN_SCREENSHOT_DIR).filePath(name));
}

class LoginWindows : public ::testing::Test {
protected:
    void SetUp() override {
        TAVRIN_REQUIRE_X_DISPLAY();
        setFallbackAssetFolder(QDir(TAVRIN_TEST_DATA_DIR "/../../assets").absolutePath());
        kit::security::setKeyFolder(dir.filePath("keys"));
        auto& preferences = kit::storage::Preferences::openInstance(dir.filePath("prefs.json"));
        db = kit::testing::runTask(
            kit::storage::ObjectDb::open(dir.filePath("default.sqlite"), catalogueSchemas()));
        isar = std::make_shared<IsarService>(*db, preferences);
        std::vector<kit::state::Override> overrides;
        overrides.push_back(isarServiceProvider.overrideWithValue(isar));
        container = std::make_unique<kit::state::ProviderContainer>(std::move(overrides));
    }
    void TearDown() override {
        window.reset();
        router.reset();
        container.reset();
        waitUntil([&] { return !isar || isar.use_count() == 1; }, 5000);
        isar.reset();
        db.reset();
        kit::security::setKeyFolder(QString());
    }

    // Shows the location's screen in a 1280 x 720 window at the screen's origin.
    QWidget* show(const QString& location) {
        router = container->read(goRouterProvider);
        router->go(location);
        window = std::make_unique<kit::routing::RouterView>();
        window->setRouter(router);
        window->setGeometry(0, 0, 1280, 720);
        window->show();
        window->activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(window.get()));
        return router->topPage();
    }

    kit::ui::TextField* field(const QString& label) {
        return qobject_cast<kit::ui::TextField*>(kit::ui::findFocusStop(window.get(), label));
    }
    kit::ui::FocusableControl* control(const QString& label) {
        return qobject_cast<kit::ui::FocusableControl*>(
            kit::ui::findFocusStop(window.get(), label));
    }

    // The screen once the window has painted what it shows now.
    QImage painted() {
        window->repaint();
        QCoreApplication::processEvents();
        return screenShot();
    }

    QTemporaryDir dir;
    // The snack bar stays until the test moves the time.
    kit::testing::ManualClock clock;
    std::unique_ptr<kit::storage::ObjectDb> db;
    std::shared_ptr<IsarService> isar;
    std::unique_ptr<kit::state::ProviderContainer> container;
    std::shared_ptr<kit::routing::Router> router;
    std::unique_ptr<kit::routing::RouterView> window;
};

}  // namespace

TEST_F(LoginWindows, XtreamLoginScreen) {
    QWidget* screen = show("/login");
    ASSERT_TRUE(dynamic_cast<LoginScreen*>(screen));
    field("username_field")->setText("alice");
    field("password_field")->setText("secret");
    field("password_field")->setFocus();
    ASSERT_TRUE(waitUntil([&] { return field("password_field")->hasFocus(); }));
    const QImage image = painted();
    keep(image, "xtream_login.png");
    EXPECT_EQ(image.pixelColor(640, 700), page);
    EXPECT_EQ(image.pixelColor(300, 690), page);

    // Checking against a slow panel: the button shows its ring.
    tavrin::testing::FakePanel panel;
    panel.route("/player_api.php", tavrin::testing::FakePanel::kNoAction,
                tavrin::testing::FakePanel::json(R"({"user_info":null})")
                    .delayed(std::chrono::milliseconds(3000)));
    field("server_url_field")->setText(panel.url());
    kit::ui::FocusableControl* button = control("save_and_connect");
    button->setFocus();
    ASSERT_TRUE(waitUntil([&] { return button->highlightProgress() == 1.0; }));
    keep(painted(), "xtream_login_button_focused.png");
    QTest::keyClick(button, Qt::Key_Return);
    ASSERT_TRUE(waitUntil([&] { return static_cast<LoginScreen*>(screen)->isLoading(); }));
    keep(painted(), "xtream_login_checking.png");
    // Refused: the message has slid in at the bottom.
    ASSERT_TRUE(waitUntil([&] { return !static_cast<LoginScreen*>(screen)->isLoading(); }, 10000));
    kit::ui::SnackBarHost* snack = kit::ui::SnackBarHost::find(window.get());
    ASSERT_NE(snack, nullptr);
    ASSERT_TRUE(waitUntil(
        [&] { return snack->isShowing() && snack->geometry().bottom() == window->height() - 1; }));
    keep(painted(), "xtream_login_refused.png");
}

TEST_F(LoginWindows, M3uLoginScreenWithARequiredField) {
    QWidget* screen = show("/m3u_login");
    ASSERT_TRUE(dynamic_cast<M3uLoginScreen*>(screen));
    QWidget* button = kit::ui::findFocusStop(window.get(), "save_and_connect");
    button->setFocus();
    QTest::keyClick(button, Qt::Key_Return);
    kit::ui::FocusableControl* back = control("back");
    back->setFocus();
    ASSERT_TRUE(waitUntil([&] { return back->highlightProgress() == 1.0; }));
    const QImage image = painted();
    keep(image, "m3u_login_required.png");
    EXPECT_EQ(image.pixelColor(640, 700), page);
}

TEST_F(LoginWindows, OnlyTheBackControlLeavesALoginScreen) {
    for (const char* location : {"/login", "/m3u_login"}) {
        SCOPED_TRACE(location);
        show("/");
        router->push(QString::fromLatin1(location));
        QWidget* screen = router->topPage();
        kit::ui::TextField* name = field("name_field");
        ASSERT_NE(name, nullptr);
        name->setFocus();
        ASSERT_TRUE(waitUntil([&] { return name->hasFocus(); }));
        // Back in a field and the mouse's back button are refused; Down shows
        // that the keys before it were handled.
        ASSERT_TRUE(tavrin::testing::xKey("XF86Back"));
        ASSERT_TRUE(tavrin::testing::xClick(name->mapToGlobal(name->rect().center()), 8));
        ASSERT_TRUE(tavrin::testing::xKey("Down"));
        ASSERT_TRUE(waitUntil([&] { return !name->hasFocus(); }));
        EXPECT_EQ(router->topPage(), screen);

        // The back control pops.
        QWidget* back = kit::ui::findFocusStop(window.get(), "back");
        back->setFocus();
        ASSERT_TRUE(waitUntil([&] { return back->hasFocus(); }));
        ASSERT_TRUE(tavrin::testing::xKey("Return"));
        ASSERT_TRUE(waitUntil([&] { return router->topPage() != screen; }));
        EXPECT_EQ(router->location(), "/");
    }
}
