#include <gtest/gtest.h>

#include <QTemporaryDir>

#include "app/screens/player/picture_format.h"
#include "app/screens/player/player_levels.h"
#include "kit/storage/preferences.h"

using player::VideoFit;

TEST(PlayerLevels, KeyStepsMoveOnTheirGridAndStayInRange) {
    struct Case {
        double from;
        int direction;
        double brightness;  // from as a brightness
        double volume;      // from * 100 as a volume
    };
    const Case cases[] = {
        {0.37, +1, 0.40, 40}, {0.37, -1, 0.30, 30}, {1.0, +1, 1.0, 100},
        {0.0, -1, 0.0, 0},    {0.02, -1, 0.0, 0},   {0.025, +1, 0.10, 10},
    };
    for (const Case& c : cases) {
        EXPECT_NEAR(player::brightnessStep(c.from, c.direction), c.brightness, 1e-9)
            << c.from << " " << c.direction;
        EXPECT_NEAR(player::volumeStep(c.from * 100, c.direction), c.volume, 1e-9)
            << c.from * 100 << " " << c.direction;
    }
}

TEST(PlayerLevels, DragsMoveByTheShareOfTheLayerHeight) {
    // 54 px down a 1080 px layer: 5 volume, 0.05 brightness.
    EXPECT_NEAR(player::draggedVolume(50, 54, 1080), 45, 1e-9);
    EXPECT_NEAR(player::draggedBrightness(0.5, 54, 1080), 0.45, 1e-9);
    // The whole height upwards is the whole range, clamped at the top.
    EXPECT_DOUBLE_EQ(player::draggedVolume(0, -1080, 1080), 100);
    EXPECT_DOUBLE_EQ(player::draggedVolume(90, -1080, 1080), 100);
    EXPECT_DOUBLE_EQ(player::draggedBrightness(0.2, 2000, 1080), 0.0);
    // A layer without height counts as 1 px high instead of dividing by zero.
    EXPECT_DOUBLE_EQ(player::draggedBrightness(0.5, 0.25, 0), 0.25);
    EXPECT_DOUBLE_EQ(player::draggedVolume(50, -0.1, -5), 60);
}

TEST(PictureFormat, PlacesTheVideoBoxCentredWithItsFit) {
    struct Case {
        const char* format;
        QSizeF layer;
        QRectF box;
        VideoFit fit;
    };
    const Case cases[] = {
        {"4:3", {1920, 1080}, {240, 0, 1440, 1080}, VideoFit::Fill},
        {"16:9", {1000, 1000}, {0, 218.75, 1000, 562.5}, VideoFit::Fill},
        {"16:9", {1920, 1080}, {0, 0, 1920, 1080}, VideoFit::Fill},
        {"4:3", {800, 1200}, {0, 300, 800, 600}, VideoFit::Fill},
        {"Auto", {1280, 720}, {0, 0, 1280, 720}, VideoFit::Contain},
        {"Fill / Zoom", {1280, 720}, {0, 0, 1280, 720}, VideoFit::Cover},
        {"something else", {1280, 720}, {0, 0, 1280, 720}, VideoFit::Contain},
        // A layer without area gives an empty box, never a division by zero.
        {"16:9", {1280, 0}, {}, VideoFit::Contain},
        {"4:3", {0, 720}, {}, VideoFit::Contain},
        {"16:9", {-5, -5}, {}, VideoFit::Contain},
    };
    for (const Case& c : cases) {
        const player::VideoPlacement placed = player::placeVideo(c.format, c.layer);
        EXPECT_EQ(placed.box, c.box) << c.format << " " << c.layer.width() << "x"
                                     << c.layer.height();
        EXPECT_EQ(placed.fit, c.fit) << c.format;
    }
}

TEST(PictureFormat, TheStoredChoiceIsSharedAndUnknownTextsAreIgnored) {
    QTemporaryDir dir;
    auto& prefs = kit::storage::Preferences::openInstance(dir.filePath("prefs.json"));
    EXPECT_EQ(player::storedPictureFormat(), "Auto");
    EXPECT_TRUE(player::storePictureFormat("Fill / Zoom"));
    EXPECT_EQ(prefs.getString("video_aspect_ratio"), "Fill / Zoom");
    // A new store on the same file, as after a restart.
    kit::storage::Preferences::openInstance(dir.filePath("prefs.json"));
    EXPECT_EQ(player::storedPictureFormat(), "Fill / Zoom");
    prefs.setString("video_aspect_ratio", "21:9");
    EXPECT_EQ(player::storedPictureFormat(), "Auto");
    prefs.setStringList("video_aspect_ratio", {"4:3"});
    EXPECT_EQ(player::storedPictureFormat(), "Auto");
}
