#pragma once

// The screenshots a journey keeps for a look after the run, in the folder its
// tests.cmake names with tavrin_keep_screenshots. Each is named with the
// screen size, so a journey run at several sizes keeps them all.

#include <QImage>
#include <QString>
#include <string>

#include "tests/support/journey/staged_program.h"

#ifndef TAVRIN_SCREENSHOT_DIR
#error "tavrin_keep_screenshots(<target> <folder>) names where the journey keeps its shots"
#endif

namespace tavrin::testing {

// Saves the image as <name>_<width>x<height>.png.
inline void keep(const QImage& image, const QString& name) {
    keepImage(image, QStringLiteral(TAVRIN_SCREENSHOT_DIR),
              QStringLiteral("%1_%2x%3.png").arg(name).arg(image.width()).arg(image.height()));
}

// Keeps the screen as it is now as failed_<step>, for a look at a failure;
// gives the step's name for the failure message.
inline std::string shown(const QString& step) {
    keep(screenShot(), "failed_" + step);
    return step.toStdString();
}

}  // namespace tavrin::testing
