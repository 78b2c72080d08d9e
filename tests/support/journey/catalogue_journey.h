#pragma once

// A journey through the staged program over the fake panel's catalogue
// (tests/support/fake_catalogue.h) with its on-demand media: the program
// starts on the stored playlist and the user's first key presses sync it
// from the home screen. Screen checks are in shares of the screen, so the
// same journey runs at any screen size.

#include <gtest/gtest.h>

#include <QImage>
#include <QRect>
#include <QString>
#include <optional>
#include <string>

#include "tests/support/fake_catalogue.h"
#include "tests/support/fake_panel.h"
#include "tests/support/journey/staged_program.h"

#include <initializer_list>

namespace tavrin::testing {

class CatalogueJourney : public ::testing::Test {
public:
    // The area of the screen at these shares of its width and height.
    static QRect share(double left, double top, double width, double height);
    // How many pixels of the area show an item's picture: the catalogue draws
    // each in a hue of its own (FakeCatalogue::imageHue).
    static int picturePixels(const QImage& image, const QRect& area, int hue);
    // How many pixels of the area lie near the focus cyan.
    static int cyanPixels(const QImage& image, const QRect& area);
    // Sends the keys in turn; a key that cannot be sent fails the test.
    static void press(std::initializer_list<const char*> keys);

protected:
    void SetUp() override;

    // Starts the program (again, after an earlier run has ended) over the
    // whole screen and waits for the home screen, its Live TV card focused.
    void startAtHome();
    // Starts the program and waits for the home screen, its Live TV card
    // focused; then Sync (Right, Up, Right, Return) until the catalogue is
    // stored. The focus stays on Sync.
    void startAndSync();

    // Waits until more than `pixels` of the area show the item's picture and
    // the screen is still.
    std::optional<QImage> showsPicture(const std::string& id, const QRect& area, int pixels);

    // Waits for a request to the panel's path (a stream, a picture) or for
    // an API request whose parameter has this value.
    bool waitForRequest(const std::string& path);
    bool waitForApi(const std::string& action, const std::string& parameter,
                    const std::string& value);

    // Waits until the on-demand player shows the movie (or an episode, by
    // its number) over the whole screen, its controls gone.
    bool showsMovie();
    bool showsEpisode(int number);
    // Waits until the live player shows the channel's picture (by its
    // colour) over the whole screen, its controls gone.
    bool showsChannel(int streamId);
    // A video view makes the program's native window anew, and without a
    // window manager nobody gives that one the X input focus: this does,
    // once a player shows.
    bool focusProgramWindow();
    // The live player is left only through its Back control: the controls
    // woken, up to the top bar's last control, left to Back.
    void leaveLivePlayer();
    // The player's controls with the focus on Play/Pause: a key wakes them.
    void wakePlayerControls();

    // The media path of an episode id; the first series' seasons 1 and 2
    // (ids 901nn and 902nn) play the timecoded episodes nn.
    std::string episodePath(const std::string& id) const;

    FakePanel panel;
    FakeCatalogue catalogue{panel};
    StagedProgram program;
};

}  // namespace tavrin::testing
