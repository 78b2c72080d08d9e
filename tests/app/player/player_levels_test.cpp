/*
 * Tests the player's pure level helpers and its picture-format table. Key steps snap brightness to
 * tenths on 0..1 and volume to tens on 0..100. A drag turns a pixel offset into a share of the
 * layer height, moving the level against the direction of travel. A picture-format text maps to an
 * optional box ratio and a fit, and the chosen text is kept in the preferences under
 * video_aspect_ratio.
 */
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
    // Off-grid values snap to the next grid mark in the step's direction: 0.37 goes up to 0.40 or
    // down to 0.30, and 0.025 goes up to 0.10. Values already at an end stay there.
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
    // A height of −5 is also treated as 1 px: −0.1 px upward adds 0.1 of the 100 range, so 50
    // becomes 60.
    EXPECT_DOUBLE_EQ(player::draggedVolume(50, -0.1, -5), 60);
}

TEST(PictureFormat, EachFormatHasItsBoxAndFit) {
    using player::PictureLayout;
    // Unknown and empty texts fall back to Auto's layout, and only the four listed formats are
    // offered.
    const std::pair<const char*, PictureLayout> cases[] = {
        {"Auto", {std::nullopt, VideoFit::Contain}},
        {"16:9", {16.0 / 9.0, VideoFit::Fill}},
        {"4:3", {4.0 / 3.0, VideoFit::Fill}},
        {"Fill / Zoom", {std::nullopt, VideoFit::Cover}},
        {"21:9", {std::nullopt, VideoFit::Contain}},
        {"", {std::nullopt, VideoFit::Contain}},
    };
    for (const auto& [format, layout] : cases)
        EXPECT_EQ(player::pictureLayout(format), layout) << format;
    EXPECT_EQ(player::pictureFormats(), (QStringList{"Auto", "16:9", "4:3", "Fill / Zoom"}));
}

TEST(PictureFormat, TheStoredChoiceIsSharedAndUnknownTextsAreIgnored) {
    QTemporaryDir dir;
    // The format helpers read through this preferences instance, which is backed by a file in the
    // temporary directory.
    auto& prefs = kit::storage::Preferences::openInstance(dir.filePath("prefs.json"));
    EXPECT_EQ(player::storedPictureFormat(), "Auto");
    EXPECT_TRUE(player::storePictureFormat("Fill / Zoom"));
    EXPECT_EQ(prefs.getString("video_aspect_ratio"), "Fill / Zoom");
    // A new store on the same file, as after a restart.
    kit::storage::Preferences::openInstance(dir.filePath("prefs.json"));
    EXPECT_EQ(player::storedPictureFormat(), "Fill / Zoom");
    // A stored text that is not a format, or a value of another type under the same key, reads
    // back as Auto.
    prefs.setString("video_aspect_ratio", "21:9");
    EXPECT_EQ(player::storedPictureFormat(), "Auto");
    prefs.setStringList("video_aspect_ratio", {"4:3"});
    EXPECT_EQ(player::storedPictureFormat(), "Auto");
}
