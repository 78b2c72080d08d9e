#pragma once

// Control and records of the stand-in runtime (stand_in_runtime.dll), which
// implements the runtime's embedding interface with a plain child window for
// the cross-compiled host tests.
//
// ondrel.exe is configured through the environment, read on first use:
//   TAVRIN_STAND_IN_DPI     the DPI that every monitor reports (default 96)
//   TAVRIN_STAND_IN_FAIL    "engine" or "view": that creation fails
//   TAVRIN_STAND_IN_CLOSE   "1": close the top-level window after the first frame
//   TAVRIN_STAND_IN_REPORT  file that receives one line per event
// In-process tests call the functions below instead.

#include <stdint.h>

#if defined(STAND_IN_BUILDING)
#define STAND_IN_EXPORT __declspec(dllexport)
#else
#define STAND_IN_EXPORT __declspec(dllimport)
#endif

extern "C" {

enum StandInFailure { STAND_IN_FAIL_NONE = 0, STAND_IN_FAIL_ENGINE = 1, STAND_IN_FAIL_VIEW = 2 };

// Back to the configuration of the environment; records cleared.
STAND_IN_EXPORT void standInReset(void);
STAND_IN_EXPORT void standInSetMonitorDpi(unsigned int dpi);
STAND_IN_EXPORT void standInSetFailure(int failure);
// The runtime claims `message` from the top-level window and answers `result`.
STAND_IN_EXPORT void standInClaimMessage(uint32_t message, intptr_t result);

// Event log, one line per event ("engine created", "registered <function> <registrar>",
// "frame 1 visible 0", ...); the report file gets the same lines.
STAND_IN_EXPORT const char* standInEvents(void);
// How often each call came.
STAND_IN_EXPORT int standInResyncCount(void);
STAND_IN_EXPORT int standInFontReloadCount(void);
STAND_IN_EXPORT int standInOfferedCount(uint32_t message);
STAND_IN_EXPORT int standInLiveControllers(void);
// The project that the last engine was created from, one "key=value" per line.
STAND_IN_EXPORT const char* standInLastProject(void);
}
