/*
 * Coalesces heap trims: each call numbers a request and waits 300 ms, and only the newest request,
 * unchanged after its wait, trims on a worker.
 */
#include "kit/async/freed_memory.h"

#include <QCoroTimer>
#include <QtGlobal>
#include <chrono>

#include "kit/async/async.h"

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace kit {

namespace {

constexpr std::chrono::milliseconds kQuiet(300);

quint64 latestRequest = 0;

QCoro::Task<void> releaseAfterQuiet(quint64 request) {
    co_await QCoro::sleepFor(kQuiet);
    // A later call superseded this one, so a burst ends in one trim.
    if (request != latestRequest) co_return;
    co_await runInBackground([] { releaseFreedMemory(); });
}

}  // namespace

void releaseFreedMemory() {
#if defined(__GLIBC__)
    malloc_trim(0);
#endif
}

void releaseFreedMemorySoon() {
    fireAndForget(releaseAfterQuiet(++latestRequest), "releasing freed memory");
}

}  // namespace kit
