#pragma once

namespace kit::playback {

// Prepares libmpv for use in this process: numbers must be formatted the C
// way or mpv_create refuses to start (Qt sets the locale from the
// environment). Returns libmpv's client API version. Synchronous and cheap.
unsigned long initializeMediaLibrary();

}  // namespace kit::playback
