/*
 * Drives SplashScreen inside a small test Router to check where it sends the user and when. It
 * goes to / with no saved playlist and to /dashboard with one. It never leaves before its minimum
 * display time, and it waits for a portal import to answer. Each test calls start to build the
 * router and start the clock, then decided to wait for the location to change and record the
 * elapsed time. Other cases cover failing loads, a splash that is no longer shown, its drawing and
 * fade-in, and a one-time notice about unreadable settings.
 */
#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QImage>

#include "app/config/operator_settings.h"
#include "app/providers/playlist_provider.h"
#include "app/screens/splash_screen.h"
#include "tests/support/run_task.h"
#include "app/providers/language_provider.h"
#include "kit/routing/router.h"
#include "kit/routing/router_view.h"
#include "kit/storage/preferences.h"
#include "kit/ui/snack_bar.h"
#include "tests/support/app/shell_fixture.h"
#include "tests/support/small_filesystem.h"

#include <QFile>

using namespace std::chrono_literals;
using kit::routing::Route;
using kit::routing::RouteMatch;
using kit::routing::Router;
using kit::testing::waitUntil;

namespace {

// A router whose first page is a splash with a short minimum display time,
// and whose other routes are plain pages named by their location.
class Splash : public ShellFixture {
protected:
    // The splash is built from the fixture's container at the time the route runs. A container
    // replaced before start, as in AFailingLoadCountsAsNoPlaylist, is therefore the one it reads.
    // The other routes are bare widgets named by their pattern.
    std::unique_ptr<Router> start(std::chrono::milliseconds minimumDisplay) {
        const auto named = [](const RouteMatch& m) -> QWidget* {
            auto* page = new QWidget;
            page->setObjectName(m.pattern);
            return page;
        };
        QList<Route> routes{
            {"/splash",
             [this, minimumDisplay](const RouteMatch&) -> QWidget* {
                 return new SplashScreen(*container, minimumDisplay);
             }},
            {"/", named},
            {"/dashboard", named},
            {"/login", named},
        };
        // Started just before the router builds the splash, so elapsedMs covers the splash's whole
        // time on screen.
        clock.start();
        return std::make_unique<Router>(routes, "/splash");
    }

    // Waits for the splash to leave; the location it went to and when.
    QString decided(Router& router, int timeoutMs = 15000) {
        const bool left = waitUntil([&] { return router.location() != "/splash"; }, timeoutMs);
        elapsedMs = clock.elapsed();
        // A descriptive text instead of an empty string makes a timeout readable in the failure
        // message.
        return left ? router.location() : QStringLiteral("(still on the splash)");
    }

    QElapsedTimer clock;
    qint64 elapsedMs = 0;
};

// One playlist in the portal's JSON form. Importing it gives a saved playlist named Portal.
const std::string kOffer = R"([{"id":"p1","playlist_name":"Portal","server_url":"http://p.example",
                                "username":"u","password":"pw"}])";

}  // namespace

TEST_F(Splash, WithoutNetworkDecidesBySavedPlaylistsAfterTheMinimumTime) {
    struct Case {
        const char* label;
        bool savedPlaylist;
        const char* expected;
    };
    // The no-playlist case must come first, because the account saved for the second case is not
    // removed between iterations.
    for (const Case c :
         {Case{"no playlist", false, "/"}, Case{"a saved playlist", true, "/dashboard"}}) {
        SCOPED_TRACE(c.label);
        if (c.savedPlaylist) saveXtreamAccount("Mine");
        auto router = start(400ms);
        EXPECT_EQ(decided(*router), c.expected);
        EXPECT_GE(elapsedMs, 400) << "never before the minimum display time";
        EXPECT_FALSE(router->canPop()) << "the splash is replaced, not covered";
    }
}

// The imported entry is saved and counts as a playlist. A single portal request shows the splash
// fetched only once.
TEST_F(Splash, APlaylistImportedFromThePortalCounts) {
    portalOffers(kOffer);
    auto router = start(100ms);
    EXPECT_EQ(decided(*router), "/dashboard");
    const QList<Account> saved = kit::testing::runTask(isar->getAllPlaylists());
    ASSERT_EQ(saved.size(), 1);
    EXPECT_EQ(saved.front().name, "Portal");
    EXPECT_EQ(portal.requests().size(), 1u);
}

// A 1500 ms answer outlasts the 100 ms minimum, so here the splash waits on the import rather than
// on its timer.
TEST_F(Splash, ASlowPortalKeepsTheSplashUntilItAnswers) {
    portalOffers(kOffer, 1500ms);
    auto router = start(100ms);
    EXPECT_EQ(decided(*router), "/dashboard");
    EXPECT_GE(elapsedMs, 1500);
}

// The portal answers 500 with a body that is not JSON. The saved account still sends the splash to
// /dashboard, so the failed import neither blocks the decision nor changes it.
TEST_F(Splash, FailingPortalAnswerIsIgnored) {
    portal.route(kPortalPath, tavrin::testing::FakePanel::json("not json", 500));
    qputenv(operatorSettings::portalEndpointVariable, (portal.url() + kPortalPath).toUtf8());
    saveXtreamAccount("Mine");
    auto router = start(100ms);
    EXPECT_EQ(decided(*router), "/dashboard");
}

TEST_F(Splash, AFailingLoadCountsAsNoPlaylist) {
    // The database service is not there: every read fails.
    container = std::make_unique<kit::state::ProviderContainer>(std::vector<kit::state::Override>{
        isarServiceProvider.overrideWith([](kit::state::Ref&) -> std::shared_ptr<IsarService> {
            throw std::runtime_error("database gone");
        })});
    // The throwing override makes savedPlaylistsProvider hold an error. The splash treats that as
    // no playlist and goes to /.
    auto router = start(100ms);
    EXPECT_EQ(decided(*router), "/");
    EXPECT_TRUE(container->read(savedPlaylistsProvider).hasError());
}

TEST_F(Splash, ASplashThatIsNoLongerShownDoesNotNavigate) {
    auto router = start(300ms);
    // go replaces the splash before its 300 ms are up. Once the pending tasks end, the location
    // must still be /login, so a splash that has left the stack does not navigate.
    router->go("/login");
    ASSERT_TRUE(kit::testing::waitForTasks()) << "the splash's start-up has ended";
    EXPECT_EQ(router->location(), "/login");
}

TEST_F(Splash, DrawsTheLogoCentredOnTheDarkPageAndFadesIn) {
    SplashScreen splash(*container, 10s);  // stays up while it is looked at
    EXPECT_DOUBLE_EQ(splash.fadeOpacity(), 0.0) << "starts invisible";
    splash.resize(1280, 720);
    const QImage first = splash.grab().toImage();
    // The 326-high column in a 720-high page starts at (720 - 326) / 2 = 197, so the logo box
    // spans y 197..447 with its centre at 322. At opacity 0 the centre shows only the page colour.
    EXPECT_EQ(first.pixelColor(640, 322), QColor::fromRgba(0xFF0B0E14)) << "nothing shows yet";

    // The second grab waits until the fade reaches full opacity, allowing it up to 5 s.
    ASSERT_TRUE(waitUntil([&] { return splash.fadeOpacity() == 1.0; }, 5000));
    const QImage image = splash.grab().toImage();
    // The column (250 logo box, 40 gap, 36 spinner) is centred, so the
    // square emblem fills x 515..765 and y 197..447: its cyan rim along the
    // edges, its cyan play mark in the middle, the page above it.
    EXPECT_EQ(image.pixelColor(2, 2), QColor::fromRgba(0xFF0B0E14));
    EXPECT_EQ(image.pixelColor(1277, 717), QColor::fromRgba(0xFF0B0E14));
    // Three points on the emblem: just right of centre on the play mark, 11 px inside the left
    // edge (515 + 11), and 11 px below the top edge (197 + 11).
    for (const QPoint at : {QPoint(650, 322), QPoint(526, 322), QPoint(640, 208)}) {
        const QColor cyan = image.pixelColor(at);
        EXPECT_LT(cyan.red(), 40) << at.x() << "," << at.y();
        EXPECT_GT(cyan.green(), 200) << at.x() << "," << at.y();
        EXPECT_GT(cyan.blue(), 200) << at.x() << "," << at.y();
    }
    EXPECT_EQ(image.pixelColor(640, 190), QColor::fromRgba(0xFF0B0E14)) << "above the logo";
    // The spinner's ring in the theme's cyan accent, 40 below the logo box.
    const int spinnerTop = 487;
    bool ring = false;
    for (int x = 622; x <= 658; ++x) {
        for (int y = spinnerTop; y <= spinnerTop + 36; ++y) {
            const QColor c = image.pixelColor(x, y);
            ring = ring || (c.green() > 200 && c.blue() > 200 && c.red() < 80);
        }
    }
    EXPECT_TRUE(ring);
}

// Each case writes the preferences file, opens it through Preferences::openInstance and reads
// loadProblem. A broken file is either moved aside, and its new path is shown, or left in place in
// a read-only folder, and its own path is shown.
TEST_F(Splash, TheFirstScreenTellsOnceThatTheSettingsCouldNotBeRead) {
    struct Case {
        const char* label;
        QByteArray content;
        bool french;
        bool readOnlyFolder;  // the file cannot be moved aside either
        const char* expected;  // "{path}": where the unreadable file is
    };
    const std::vector<Case> cases = {
        {"readable", R"({"k":"v"})", false, false, ""},
        {"moved aside", "{\"k\": broken", false, false,
         "Your settings could not be read, so they start empty. The unreadable file was kept "
         "as {path}"},
        {"moved aside, in French", "{\"k\": broken", true, false,
         "Vos paramètres n'ont pas pu être lus : ils repartent de zéro. Le fichier illisible a "
         "été conservé sous {path}"},
        {"left in place", "{\"k\": broken", false, true,
         "Your settings could not be read and will not be saved until the unreadable file is "
         "moved away: {path}"},
    };
    QString skipped;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        // The read-only case needs a small mountable filesystem. Where one cannot be made, the
        // reason is kept, the case is skipped, and the other cases still run.
        std::optional<kit::testing::SmallFilesystem> disk;
        if (c.readOnlyFolder) {
            disk.emplace();
            if (!disk->mounted()) {
                skipped = disk->whyNot();
                continue;
            }
        }
        const QString path = disk ? disk->filePath("preferences.json") : prefsPath();
        {
            QFile file(path);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
            file.write(c.content);
        }
        if (disk) {
            ASSERT_TRUE(disk->makeReadOnly());
        }
        // Opened before start, so the load problem is already recorded when the splash begins.
        const auto& problem = kit::storage::Preferences::openInstance(path).loadProblem();
        const QString shownPath = !problem                         ? QString()
                                  : problem->movedAsidePath.isEmpty() ? path
                                                                      : problem->movedAsidePath;
        // French is switched on for that case only and switched back at its end, so later cases
        // run in the starting language.
        if (c.french) kit::testing::runTask(container->read(languageProvider.notifier())->toggleLanguage());

        std::shared_ptr<Router> router = start(100ms);
        // The router is shown in a RouterView window, and SnackBarHost::find looks for the bar
        // from that window.
        kit::routing::RouterView window;
        window.setRouter(router);
        window.show();
        EXPECT_EQ(decided(*router), "/");
        kit::ui::SnackBarHost* bars = kit::ui::SnackBarHost::find(&window);
        if (*c.expected == '\0') {
            EXPECT_TRUE(!bars || !bars->isShowing()) << "nothing to tell";
            continue;
        }
        ASSERT_TRUE(bars && bars->isShowing());
        EXPECT_EQ(bars->currentText(), QString::fromUtf8(c.expected).replace("{path}", shownPath));
        // An empty queue shows the notice was raised once, not once per screen or per load.
        EXPECT_TRUE(bars->queuedTexts().isEmpty()) << "told once";
        if (c.french) kit::testing::runTask(container->read(languageProvider.notifier())->toggleLanguage());
    }
    // The skip comes after the loop, so it reports why the read-only case could not run while the
    // other cases' results still count.
    if (!skipped.isEmpty()) GTEST_SKIP() << "the read-only case: " << skipped.toStdString();
}
