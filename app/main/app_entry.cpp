// The application's entry point, called by the UI runtime once its view exists.

#include "app/main/main.h"
#include "kit/async/async.h"
#include "kit/log/log_mask.h"

extern "C" __attribute__((visibility("default"))) void tavrinAppMain(int, char**) {
    // The host's arguments are passed on and ignored.
    // Qt's own lines and those of the libraries logging through it may show
    // an address too.
    kit::maskAllLogLines();
    kit::fireAndForget(appMain(), "start-up");
}
