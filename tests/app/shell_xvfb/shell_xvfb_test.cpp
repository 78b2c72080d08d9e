#include <gtest/gtest.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QProcess>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>
#include <algorithm>

#include "app/models/catalogue_db.h"
#include "app/main/startup_failure_page.h"
#include "app/services/isar_service.h"
#include "app/widgets/brand_logo.h"
#include "app/widgets/branded_background.h"
#include "tests/support/run_task.h"
#include "kit/storage/object_db.h"
#include "kit/storage/preferences.h"
#include "tests/support/fake_panel.h"
#include "tests/support/journey/staged_program.h"
#include "tests/support/wrapped_run.h"
#include "tests/support/x11/x11_window.h"

namespace {

using kit::testing::waitUntil;
using tavrin::testing::colourDistance;
using tavrin::testing::FakePanel;
using tavrin::testing::screenShot;
using tavrin::testing::settledScreen;

const std::string kPortalPath = "/api/playlist_portal.php";
// Port 9 (discard) has no listener here: the connection is refused.
const QString kRefusingPortal = QStringLiteral("http://127.0.0.1:9/api/playlist_portal.php");

const QString hostTitle = QStringLiteral("Tavrin Player");
const QColor page = QColor::fromRgba(0xFF0B0E14);

void keep(const QImage& image, const QString& name) {
    QDir().mkpath(TAVRIN_SCREENSHOT_DIR);
    image.save(QDir(TAVRIN_SCREENSHOT_DIR).filePath(name));
}

// The bounding box of the pixels inside `area` that differ clearly from the page colour.
QRect markedBox(const QImage& image, const QRect& area) {
    QRect box;
    for (int y = area.top(); y <= area.bottom(); ++y) {
        for (int x = area.left(); x <= area.right(); ++x) {
            if (colourDistance(image.pixelColor(x, y), page) > 100) box |= QRect(x, y, 1, 1);
        }
    }
    return box;
}

// Where the splash draws the logo's visible pixels in a window: the column
// of the 250 logo box, a gap of 40 and the 36 spinner is centred, and the
// logo is fitted into its box.
struct ExpectedLogo {
    QRect visible;  // the logo's opaque pixels on the screen
    QPoint inside;  // a point of its cyan play mark
    QColor colour;  // the play mark's colour
    QRect box;      // the logo box
};

ExpectedLogo expectedLogo(const QRect& window) {
    const QImage logo(QDir(TAVRIN_STAGE_DIR).filePath("data/assets/images/logo_transparent.png"));
    QRect opaque;
    for (int y = 0; y < logo.height(); ++y) {
        for (int x = 0; x < logo.width(); ++x) {
            if (qAlpha(logo.pixel(x, y)) > 200) opaque |= QRect(x, y, 1, 1);
        }
    }
    const QPointF centre(window.x() + window.width() / 2.0,
                         window.y() + (window.height() - 326) / 2.0 + 125);
    const qreal s = std::min({250.0 / logo.width(), 250.0 / logo.height(), 1.0});
    const QPointF origin = centre - QPointF(logo.width() * s / 2, logo.height() * s / 2);
    const auto map = [&](QPointF p) { return origin + p * s; };
    // Inside the play mark: just right of the middle.
    const QPoint source(logo.width() * 11 / 20, logo.height() / 2);
    ExpectedLogo e;
    e.visible = QRectF(map(opaque.topLeft()), map(opaque.bottomRight() + QPoint(1, 1))).toRect();
    e.inside = map(source).toPoint();
    e.colour = logo.pixelColor(source);
    e.box = QRectF(centre - QPointF(125, 125), QSizeF(250, 250)).toRect();
    return e;
}

// The staged program with the real application, in a home folder of its own
// and without a network: the portal address refuses connections unless a
// test gives its own.
class ShellProgram : public ::testing::Test {
protected:
    void SetUp() override {
        TAVRIN_REQUIRE_X_DISPLAY();
        ASSERT_TRUE(home.isValid());
    }

    void TearDown() override {
        if (ondrel.state() != QProcess::NotRunning) {
            ondrel.kill();
            ondrel.waitForFinished();
        }
    }

    QString documents() const { return home.filePath("Documents"); }

    void start(const QString& portal = kRefusingPortal) {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("HOME", home.path());
        env.insert("XDG_CONFIG_HOME", home.filePath("config"));
        env.insert("XDG_DATA_HOME", home.filePath("data"));
        env.insert("XDG_CACHE_HOME", home.filePath("cache"));
        env.insert("TAVRIN_PORTAL_URL", portal);
        env.insert("TAVRIN_REPORT_FIRST_FRAME", "1");
        ondrel.setProcessEnvironment(env);
        ondrel.setWorkingDirectory(QDir::rootPath());
        clock.start();
        ondrel.start(QDir(TAVRIN_STAGE_DIR).filePath("ondrel"));
        ASSERT_TRUE(ondrel.waitForStarted());
    }

    void pump() {
        output += ondrel.readAllStandardOutput();
        log += ondrel.readAllStandardError();
    }

    // Waits for a line of the program's log; returns the time since start.
    std::optional<qint64> waitForLog(const QByteArray& line, int timeoutMs = 20000) {
        const bool seen = waitUntil(
            [&] {
                pump();
                return log.contains(line + "\n");
            },
            timeoutMs);
        if (!seen) return std::nullopt;
        return clock.elapsed();
    }

    int closeAndWait() {
        EXPECT_TRUE(closeWindowTitled(hostTitle));
        EXPECT_TRUE(ondrel.waitForFinished(10000));
        return ondrel.exitStatus() == QProcess::NormalExit ? ondrel.exitCode() : -1;
    }

    QTemporaryDir home;
    QProcess ondrel;
    QElapsedTimer clock;
    QByteArray output;
    QByteArray log;
};

}  // namespace

TEST_F(ShellProgram, WithoutPlaylistsShowsTheSplashThenTheSelectionScreen) {
    // The splash leaves only once its portal import has ended: the portal
    // offers nothing, and only after the faded-in splash has been seen, so a
    // busy machine cannot make the test miss it.
    FakePanel portal;
    portal.route(kPortalPath, FakePanel::json(R"({"success":true,"playlists":[]})").heldBack());
    start(portal.url() + QString::fromStdString(kPortalPath));
    ASSERT_TRUE(waitUntil(
        [&] {
            pump();
            return output.contains("first frame\n");
        },
        20000));
    ASSERT_TRUE(waitUntil([] { return windowTitledIsMapped(hostTitle); }));
    const QRect window = windowTitledGeometry(hostTitle);
    const ExpectedLogo logo = expectedLogo(window);
    ASSERT_TRUE(waitUntil([&] { return !portal.requests().empty(); })) << "the import has begun";

    // Once faded in, the play mark has its own colour on the page colour.
    QImage splash;
    bool leftFirst = false;
    ASSERT_TRUE(waitUntil(
        [&] {
            pump();
            if (log.contains("[router] go /")) return leftFirst = true;
            splash = screenShot();
            return colourDistance(splash.pixelColor(logo.inside), logo.colour) <= 2;
        },
        10000));
    ASSERT_FALSE(leftFirst) << "the splash left before it had faded in";
    keep(splash, "splash.png");
    portal.release();

    EXPECT_EQ(splash.pixelColor(window.topLeft() + QPoint(5, 5)), page);
    // The window is 1280 x 720 at (10, 10); without a window manager it stays
    // there, partly beyond the screen.
    const QRect visible = window & QGuiApplication::primaryScreen()->geometry();
    EXPECT_EQ(splash.pixelColor(visible.bottomRight() - QPoint(5, 5)), page);
    EXPECT_EQ(splash.pixelColor(window.center().x(), logo.box.top() - 6), page) << "above the logo";
    const QRect drawn = markedBox(splash, logo.box);
    EXPECT_LE(std::abs(drawn.left() - logo.visible.left()), 2)
        << drawn.left() << " vs " << logo.visible.left();
    EXPECT_LE(std::abs(drawn.right() - logo.visible.right()), 2)
        << drawn.right() << " vs " << logo.visible.right();
    EXPECT_LE(std::abs(drawn.top() - logo.visible.top()), 2)
        << drawn.top() << " vs " << logo.visible.top();
    EXPECT_LE(std::abs(drawn.bottom() - logo.visible.bottom()), 2)
        << drawn.bottom() << " vs " << logo.visible.bottom();
    // The spinner turns below it in the accent colour.
    const QRect spinner(window.center().x() - 18, logo.box.bottom() + 41, 36, 36);
    EXPECT_TRUE(markedBox(splash, spinner).isValid());

    const std::optional<qint64> left = waitForLog("[router] go /");
    ASSERT_TRUE(left.has_value()) << log.toStdString();
    EXPECT_GE(*left, 2500) << "the splash stays at least 2.5 s";
    EXPECT_FALSE(log.contains("[router] go /dashboard"));

    ASSERT_TRUE(waitUntil(
        [&] { return colourDistance(screenShot().pixelColor(logo.inside), logo.colour) > 100; }));
    const QImage selection = screenShot();
    keep(selection, "after_splash_no_playlist.png");
    // The selection screen's corner: the start of its dark diagonal gradient.
    EXPECT_LT(colourDistance(selection.pixelColor(window.topLeft() + QPoint(5, 5)),
                             QColor(0x07, 0x0A, 0x10)),
              12);
    EXPECT_EQ(closeAndWait(), 0);
}

TEST_F(ShellProgram, WithASavedPlaylistGoesToTheHomeScreen) {
    {
        // The playlist as an earlier run stored it, in the documents folder.
        QTemporaryDir other;
        kit::storage::Preferences prefs(other.filePath("preferences.json"));
        auto db = kit::testing::runTask(kit::storage::ObjectDb::open(
            QDir(documents()).filePath(IsarService::kDatabaseFileName), catalogueSchemas()));
        IsarService isar(*db, prefs);
        Account account;
        account.name = QStringLiteral("Saved");
        account.loginType = PlaylistKind::M3uUrl;
        account.m3uUrl = QStringLiteral("http://127.0.0.1:9/list.m3u");
        kit::testing::runTask(isar.saveAccount(account, true));
    }
    start();
    const std::optional<qint64> left = waitForLog("[router] go /dashboard");
    ASSERT_TRUE(left.has_value()) << log.toStdString();
    EXPECT_GE(*left, 2500);
    EXPECT_FALSE(log.contains("[router] go /\n"));
    ASSERT_TRUE(waitUntil([] { return windowTitledIsMapped(hostTitle); }));
    // The home screen is drawn once the Live TV card, focused, glows.
    const QRect liveTv(windowTitledGeometry(hostTitle).topLeft() + QPoint(30, 290), QSize(30, 200));
    const std::optional<QImage> home = settledScreen([&](const QImage& s) {
        return tavrin::testing::pixelsNear(s, liveTv, QColor(0, 255, 255), 40) > 200;
    });
    ASSERT_TRUE(home.has_value());
    keep(*home, "after_splash_saved_playlist.png");
    EXPECT_EQ(closeAndWait(), 0);
}

TEST_F(ShellProgram, ADatabaseThatCannotBeOpenedIsShownAndClosingEndsWithOne) {
    ASSERT_TRUE(QDir().mkpath(documents()));
    const QString file = QDir(documents()).filePath(IsarService::kDatabaseFileName);
    const QByteArray notADatabase(4096, 'x');
    {
        QFile out(file);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(notADatabase);
    }
    start();
    ASSERT_TRUE(waitForLog(QByteArray("[main] start-up failed: ") +
                           StartupFailurePage::databaseExplanation + " Cannot open database " +
                           QFile::encodeName(file) + ": file is not a database"))
        << log.toStdString();
    ASSERT_TRUE(waitUntil([] { return windowTitledIsMapped(hostTitle); })) << log.toStdString();
    // The window is partly beyond the screen (see above): only what is on it is looked at.
    const QRect window =
        windowTitledGeometry(hostTitle) & QGuiApplication::primaryScreen()->geometry();
    // The page's texts, white and red on the page colour, across its middle.
    QImage shown;
    ASSERT_TRUE(waitUntil([&] {
        shown = screenShot();
        const QRect text = markedBox(shown, window.adjusted(0, window.height() / 4, 0,
                                                            -window.height() / 4));
        return text.width() > window.width() / 3;
    }));
    keep(shown, "startup_failure.png");
    bool red = false;
    for (int y = window.top(); y <= window.bottom() && !red; ++y) {
        for (int x = window.left(); x <= window.right() && !red; ++x)
            red = colourDistance(shown.pixelColor(x, y), QColor(0xFF, 0x52, 0x52)) < 40;
    }
    EXPECT_TRUE(red) << "the reason in the failure colour";
    EXPECT_FALSE(log.contains("root view started"));

    EXPECT_EQ(closeAndWait(), 1);
    QFile kept(file);
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    EXPECT_EQ(kept.readAll(), notADatabase) << "the file is left as it was";
}

TEST(ShellWindows, WatermarkBackgroundOnScreen) {
    TAVRIN_REQUIRE_X_DISPLAY();
    setFallbackAssetFolder(QDir(TAVRIN_STAGE_DIR).filePath("data/assets"));
    BrandedBackground background(nullptr);
    background.setGeometry(0, 0, 1280, 720);
    background.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&background));
    // Exposed is not yet drawn: painted now, it is on the screen.
    background.repaint();
    QCoreApplication::processEvents();
    const QImage image = screenShot();
    keep(image, "watermark.png");

    EXPECT_EQ(image.pixelColor(640, 560), page) << "no copy in the middle";
    EXPECT_EQ(image.pixelColor(1279, 719), page);
    // Each copy shows faintly where the table puts it.
    const QRect areas[] = {QRect(880, 0, 400, 260), QRect(0, 470, 290, 210),
                           QRect(975, 270, 150, 60), QRect(35, 60, 100, 50)};
    for (const QRect& area : areas) {
        int marked = 0;
        int strongest = 0;
        for (int y = area.top(); y <= area.bottom(); ++y) {
            for (int x = area.left(); x <= area.right(); ++x) {
                const int d = colourDistance(image.pixelColor(x, y), page);
                marked += d > 0;
                strongest = std::max(strongest, d);
            }
        }
        EXPECT_GT(marked, 100) << area.x() << "," << area.y();
        EXPECT_LE(strongest, 0.13 * 255) << area.x() << "," << area.y();
    }
}
