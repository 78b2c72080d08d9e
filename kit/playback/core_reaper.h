#pragma once

struct mpv_handle;

namespace kit::playback {

// Destroys an mpv core on a thread of its own: shutting a core down waits
// for its demuxer and network threads, which must never stall the UI. The
// one reaper thread lives for the process and takes the cores in turn.
void destroyCoreLater(mpv_handle* core);

// Cores created by players and not yet destroyed (tests and benchmarks
// watch this to prove that nothing is left behind).
int livePlayerCores();

namespace detail {
void coreCreated();
}  // namespace detail

}  // namespace kit::playback
