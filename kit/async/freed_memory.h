#pragma once

namespace kit {

// Hands the heap's free pages back to the system. The C library keeps what a
// large list of records freed for later allocations, so a catalogue decoded
// and dropped would stay resident for the life of the process. It walks the
// whole heap: call it on a worker thread, once a large release is over.
void releaseFreedMemory();

// releaseFreedMemory on the worker once no request came for a short while: a
// large list is often freed in pieces, on several threads, just after the
// work that used it. Each call restarts the wait. The UI thread only.
void releaseFreedMemorySoon();

}  // namespace kit
