#pragma once

// Brightness (0.0 to 1.0) and volume (0 to 100) as the players change them:
// one step per key, and by a vertical drag over the video.

#include <QCoroTask>

namespace player {

// Right (+1) or Left (-1) on the settings rows: brightness moves on the
// grid of twentieths (0.37 goes to 0.40 or 0.30), volume on the grid of
// fives (37 goes to 40 or 30); both stay in their range.
double brightnessStep(double brightness, int direction);
double volumeStep(double volume, int direction);

// A drag of dy pixels (positive downwards) over a layer `height` high: a
// drag up the whole height raises the value by its whole range.
double draggedBrightness(double brightness, double dy, double height);
double draggedVolume(double volume, double dy, double height);

// The application's screen brightness, through the brightness channel.
// Reading fails on a missing answer or one outside 0.0 to 1.0.
QCoro::Task<double> applicationBrightness();
QCoro::Task<void> setApplicationBrightness(double brightness);
// Sets it and never fails: a refused level is logged when the slider asked
// for it, and ignored for a key step or a drag.
QCoro::Task<void> applyApplicationBrightness(double brightness, bool fromSlider);

}  // namespace player
