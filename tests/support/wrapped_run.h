#pragma once

// Cases that need an X display or a session bus skip when a developer runs
// their program by hand without one. The suite runs them only under the
// wrapper that gives it (tests/CMakeLists.txt: tavrin_add_xvfb_test, and
// dbus-run-session in tests/plugins/tests.cmake), which also sets
// TAVRIN_TEST_NEEDS_DISPLAY or TAVRIN_TEST_NEEDS_SESSION_BUS: there a missing
// display or bus fails the case, so a broken wrapper cannot pass as a run of
// skips.
//
//   void SetUp() override {
//       TAVRIN_REQUIRE_X_DISPLAY();
//       ...
//   }

#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QtGlobal>

namespace tavrin::testing {

inline bool onXDisplay() {
    return QGuiApplication::platformName() == QLatin1String("xcb");
}

}  // namespace tavrin::testing

// Ends the case unless `present`: with a failure when the wrapper's
// `variable` says the run has what the case needs, with a skip otherwise.
#define TAVRIN_REQUIRE_WRAPPED(present, variable, what, wrapper)                            \
    if (present) {                                                                          \
    } else if (qEnvironmentVariableIsSet(variable))                                         \
        GTEST_FAIL() << what " is missing although the run's wrapper sets " variable        \
                     << " (Qt platform \"" << QGuiApplication::platformName().toStdString() \
                     << "\")";                                                              \
    else                                                                                    \
        GTEST_SKIP() << "needs " what " (run under " wrapper ")"

#define TAVRIN_REQUIRE_X_DISPLAY()                                                       \
    TAVRIN_REQUIRE_WRAPPED(::tavrin::testing::onXDisplay(), "TAVRIN_TEST_NEEDS_DISPLAY", \
                           "an X display", "scripts/run-on-xvfb")

#define TAVRIN_REQUIRE_SESSION_BUS(connected)                                           \
    TAVRIN_REQUIRE_WRAPPED(connected, "TAVRIN_TEST_NEEDS_SESSION_BUS", "a session bus", \
                           "dbus-run-session")
