#pragma once

// For journeys that read the program's own 1280 × 720 window where the host
// puts it, rather than one laid over the whole screen.

#include <QPoint>
#include <QRect>

#include <gtest/gtest.h>

#include "tests/support/journey/kept_shots.h"
#include "tests/support/journey/staged_program.h"
#include "tests/support/x11/x11_window.h"

namespace tavrin::testing {

// Starts the program and waits for its home screen with the Live TV card
// focused; `origin` is then the window's top left, where positions count from.
inline void startOnHome(StagedProgram& program, QPoint& origin) {
    ASSERT_TRUE(program.start());
    ASSERT_TRUE(program.waitForLog("[router] go /dashboard")) << program.log().toStdString();
    ASSERT_TRUE(program.waitForWindow());
    origin = windowTitledGeometry(StagedProgram::kWindowTitle).topLeft();
    // The Live TV card's glow.
    const QRect liveTv(origin + QPoint(30, 290), QSize(30, 200));
    ASSERT_TRUE(settledScreen([&](const QImage& s) {
        return pixelsNear(s, liveTv, QColor(0, 255, 255), 40) > 200;
    })) << shown("home");
}

}  // namespace tavrin::testing
