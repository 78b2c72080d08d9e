// The application's entry point, called by the UI runtime once its view exists.

#include "app/main/main.h"
#include "kit/async/async.h"

extern "C" __attribute__((visibility("default"))) void tavrinAppMain(int, char**) {
    // The host's arguments are passed on and ignored.
    kit::fireAndForget(appMain(), "start-up");
}
