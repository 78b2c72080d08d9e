/*
 * Stages the journey's world and drives the staged program through it by X keys and screen grabs.
 * SetUp serves the catalogue's media on the fake panel and stores the playlist before any run.
 * startAtHome lays the window over the whole screen, and startAndSync then presses to Sync; every
 * later check waits on pixels or panel requests. Areas are built with share, so every pixel check
 * scales with the screen, and colours are judged by fixed tolerances against the focus cyan or a
 * catalogue hue.
 */
#include "tests/support/journey/catalogue_journey.h"

#include <QGuiApplication>
#include <QProcess>
#include <QScreen>

#include "tests/support/run_task.h"
#include "tests/support/test_media.h"
#include "tests/support/wrapped_run.h"
#include "tests/support/x11/x11_window.h"
#include "tests/support/x_input.h"

namespace tavrin::testing {

using kit::testing::waitUntil;

namespace {

// The focus glow's colour, matched with a tolerance of 40 or 60 by the checks below.
const QColor cyan(0, 255, 255);

// An xdotool command chain on the program's window.
bool xdotoolOnWindow(const QStringList& commands) {
    // The search's name pattern is anchored at both ends, so only a window with exactly this title
    // matches; the chained commands follow it. Success is xdotool exiting with 0.
    return QProcess::execute(QStringLiteral("xdotool"),
                             QStringList{QStringLiteral("search"), QStringLiteral("--name"),
                                         QStringLiteral("^%1$").arg(StagedProgram::kWindowTitle)} +
                                 commands) == 0;
}

// The highest single channel value over the part of the area inside the image; 0 when the area
// lies wholly outside it.
int brightest(const QImage& image, const QRect& area) {
    int most = 0;
    const QRect inside = area & image.rect();
    for (int y = inside.top(); y <= inside.bottom(); ++y) {
        for (int x = inside.left(); x <= inside.right(); ++x) {
            const QColor c = image.pixelColor(x, y);
            most = std::max({most, c.red(), c.green(), c.blue()});
        }
    }
    return most;
}

}  // namespace

void CatalogueJourney::SetUp() {
    TAVRIN_REQUIRE_X_DISPLAY();
    catalogue.serveVodMedia(panel);
    // The episodes of the first series' seasons play the timecoded episodes
    // by their number in the season.
    for (int season = 1; season <= 2; ++season) {
        for (int number = 1; number <= kEpisodeCount; ++number) {
            // Season 2, episode 3 gives id 90203, which serves timecoded episode 3.
            panel.serveFile(episodePath(std::to_string(90000 + season * 100 + number)),
                            timecodedEpisode(number), "video/mp4");
        }
    }
    program.storeXtreamPlaylist(QStringLiteral("Journey"), panel.url(), FakeCatalogue::kUsername,
                                FakeCatalogue::kPassword);
}

void CatalogueJourney::startAtHome() {
    // Waiting for the route line of this run only keeps a second call, after an earlier run ended,
    // from passing on the old log.
    ASSERT_TRUE(program.startAndWaitForLog("[router] go /dashboard")) << program.log().toStdString();
    ASSERT_TRUE(program.waitForWindow());
    // Full screen is the window manager's work, and Xvfb runs none: the
    // window is put over the whole screen as one would.
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    // In xdotool's chain, %1 is the first window the search found.
    ASSERT_TRUE(xdotoolOnWindow({QStringLiteral("windowmove"), QStringLiteral("%1"),
                                 QStringLiteral("0"), QStringLiteral("0"),
                                 QStringLiteral("windowsize"), QStringLiteral("%1"),
                                 QString::number(screen.width()),
                                 QString::number(screen.height())}));
    // The window manager is absent, so the move and resize land only when the window's geometry
    // equals the screen's, checked until it does.
    ASSERT_TRUE(waitUntil([&] {
        return windowTitledGeometry(StagedProgram::kWindowTitle) == screen;
    })) << "the window covers the screen";
    // The Live TV card's glow, low on the left.
    ASSERT_TRUE(settledScreen([](const QImage& s) {
        // The left strip from 30% to 80% of the height; more than 200 pixels within 40 of cyan
        // counts as the card's glow.
        return pixelsNear(s, share(0, 0.3, 0.3, 0.5), cyan, 40) > 200;
    })) << "the home screen with its first card focused";
}

void CatalogueJourney::startAndSync() {
    ASSERT_NO_FATAL_FAILURE(startAtHome());
    ASSERT_NO_FATAL_FAILURE(press({"Right", "Up", "Right", "Return"}));
    // Any API request is awaited first, with its 20 s limit; a series listing request then shows
    // the sync has reached the catalogue.
    ASSERT_TRUE(waitForRequest("/player_api.php") &&
                waitUntil([&] { return !panel.requests("/player_api.php", "get_series").empty(); }))
        << "the sync asks the panel";
    // The overlay that darkens the logo while the sync runs goes at its end.
    ASSERT_TRUE(settledScreen([](const QImage& s) {
        // The top-left corner brighter than 120 in some channel means the darkening overlay is
        // gone; the sync gets 30 s.
        return brightest(s, share(0, 0, 0.16, 0.14)) > 120;
    }, 30000)) << "the sync ends";
}

// On a 1920×1080 screen, share(0, 0.3, 0.3, 0.5) is QRect(0, 324, 576, 540); values are truncated.
QRect CatalogueJourney::share(double left, double top, double width, double height) {
    const QSize size = QGuiApplication::primaryScreen()->size();
    return QRect(int(left * size.width()), int(top * size.height()), int(width * size.width()),
                 int(height * size.height()));
}

void CatalogueJourney::press(std::initializer_list<const char*> keys) {
    // The assertion returns from press at the first failed key, so later keys are not sent;
    // callers wrap press in ASSERT_NO_FATAL_FAILURE.
    for (const char* key : keys) ASSERT_TRUE(xKey(key)) << key;
}

int CatalogueJourney::picturePixels(const QImage& image, const QRect& area, int hue) {
    const QRect inside = area & image.rect();
    int n = 0;
    for (int y = inside.top(); y <= inside.bottom(); ++y) {
        for (int x = inside.left(); x <= inside.right(); ++x) {
            const QColor c = image.pixelColor(x, y);
            // Hue distance around the circle: for hue 355 a pixel of hue 358 is 3 away and counts,
            // one of hue 3 is 8 away and does not.
            const int off = std::abs(c.hsvHue() - hue) % 360;
            // Qt gives grey pixels hue -1, so they are skipped; faint or dark pixels fail the
            // saturation and value limits.
            if (c.hsvHue() >= 0 && std::min(off, 360 - off) <= 6 && c.hsvSaturation() > 110 &&
                c.value() > 60)
                ++n;
        }
    }
    return n;
}

int CatalogueJourney::cyanPixels(const QImage& image, const QRect& area) {
    return pixelsNear(image, area, cyan, 40);
}

std::optional<QImage> CatalogueJourney::showsPicture(const std::string& id, const QRect& area,
                                                     int pixels) {
    // The hue the catalogue drew this item's picture in; the screen must also be still before it
    // counts.
    const int hue = catalogue.imageHue(id);
    return settledScreen([&](const QImage& s) { return picturePixels(s, area, hue) > pixels; });
}

bool CatalogueJourney::waitForRequest(const std::string& path) {
    return waitUntil([&] { return !panel.requests(path).empty(); }, 20000);
}

bool CatalogueJourney::waitForApi(const std::string& action, const std::string& parameter,
                                  const std::string& value) {
    return waitUntil([&] {
        // Any one request of the action with the parameter at this value is enough, whenever it
        // came.
        for (const auto& request : panel.requests("/player_api.php", action)) {
            if (request.param(parameter) == value) return true;
        }
        return false;
    }, 20000);
}

namespace {

// The timecoded picture on its background, filling the screen.
bool showsTimecoded(const QColor& colour) {
    // A readable burned-in second plus the background colour at the middle, three quarters down,
    // show the picture fills the screen; it never settles, so single grabs are used.
    return waitUntil([&] {
        const QImage shot = screenShot();
        return burnedInSecond(shot).has_value() &&
               nearColour(shot.pixelColor(shot.width() / 2, shot.height() * 3 / 4), colour);
    }, 20000);
}

}  // namespace

bool CatalogueJourney::showsMovie() {
    return showsTimecoded(kMovieBackground);
}

bool CatalogueJourney::showsEpisode(int number) {
    return showsTimecoded(episodeLook(number).colour);
}

bool CatalogueJourney::showsChannel(int streamId) {
    const QColor colour = channelLook(streamId).colour;
    // On a 1080-line screen the pixels at y 21 and 1058 are checked, where the control bars would
    // lie.
    return waitUntil([&] {
        const QImage shot = screenShot();
        // Top and bottom: the control layer's bars are gone.
        return nearColour(shot.pixelColor(shot.width() / 2, shot.height() / 50), colour) &&
               nearColour(shot.pixelColor(shot.width() / 2, shot.height() * 49 / 50), colour);
    }, 20000);
}

bool CatalogueJourney::focusProgramWindow() {
    // --sync makes xdotool return only once the window has the focus.
    return xdotoolOnWindow({QStringLiteral("windowfocus"), QStringLiteral("--sync")});
}

void CatalogueJourney::wakePlayerControls() {
    ASSERT_TRUE(xKey("Down"));
    // Play/Pause's glow in the middle of the screen: cyan laid thinly over
    // the picture, which the button's own cyan is not.
    ASSERT_TRUE(waitUntil([&] {
        const QImage shot = screenShot();
        const QRect middle = share(0.4, 0.35, 0.2, 0.3) & shot.rect();
        int glow = 0;
        for (int y = middle.top(); y <= middle.bottom(); ++y) {
            for (int x = middle.left(); x <= middle.right(); ++x) {
                const QColor c = shot.pixelColor(x, y);
                // A pixel such as (100, 180, 190) counts: green and blue lead red by over 40 yet
                // it is 100 from cyan; pure cyan does not count.
                if (c.green() - c.red() > 40 && c.blue() - c.red() > 40 &&
                    colourDistance(c, cyan) > 60)
                    ++glow;
            }
        }
        return glow > 200;
    })) << "the player's controls show, Play/Pause focused";
}

void CatalogueJourney::leaveLivePlayer() {
    ASSERT_NO_FATAL_FAILURE(wakePlayerControls());
    for (const char* key : {"Up", "Left", "Left", "Left"}) ASSERT_TRUE(xKey(key));
    ASSERT_TRUE(waitUntil([&] {
        // The top-left corner, where Back lies, needs more than 100 pixels within 60 of cyan
        // before Return is sent.
        return pixelsNear(screenShot(), share(0, 0, 0.08, 0.14), cyan, 60) > 100;
    })) << "the Back control takes the focus";
    ASSERT_TRUE(xKey("Return"));
}

std::string CatalogueJourney::episodePath(const std::string& id) const {
    const QString url = panel.url() + "/series/" + FakeCatalogue::kUsername + "/" +
                        FakeCatalogue::kPassword + "/" + QString::fromStdString(id) + ".mp4";
    // Cutting the server's URL off leaves only the path, starting at /series/.
    return url.mid(panel.url().size()).toStdString();
}

}  // namespace tavrin::testing
