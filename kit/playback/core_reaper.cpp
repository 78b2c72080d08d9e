/*
 * Queues mpv cores for destruction on one background thread, started when the first core arrives,
 * and counts cores from creation to destruction; the queue, its condition variable and the stop
 * flag are shared under one mutex.
 */
#include "kit/playback/core_reaper.h"

#include <atomic>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

#include "kit/playback/media_library.h"

namespace kit::playback {

namespace {

std::atomic<int> liveCores{0};

class Reaper {
public:
    // At process exit the thread is woken and joined, but it first destroys every core still
    // queued, since it returns only once the queue is empty.
    ~Reaper() {
        {
            std::lock_guard lock(_mutex);
            _stopping = true;
        }
        _wake.notify_all();
        if (_thread.joinable()) _thread.join();
    }

    void add(mpv_handle* core) {
        {
            std::lock_guard lock(_mutex);
            _cores.push_back(core);
            if (!_thread.joinable()) _thread = std::thread([this] { run(); });
        }
        _wake.notify_all();
    }

private:
    void run() {
        std::unique_lock lock(_mutex);
        for (;;) {
            _wake.wait(lock, [this] { return _stopping || !_cores.empty(); });
            if (_cores.empty()) return;
            mpv_handle* core = _cores.front();
            _cores.pop_front();
            // The lock is dropped while a core shuts down, so add() can queue more meanwhile; the
            // count falls only after destruction has returned.
            lock.unlock();
            mpv().terminate_destroy(core);
            liveCores.fetch_sub(1);
            lock.lock();
        }
    }

    std::mutex _mutex;
    std::condition_variable _wake;
    std::deque<mpv_handle*> _cores;
    bool _stopping = false;
    std::thread _thread;
};

Reaper& reaper() {
    static Reaper instance;
    return instance;
}

}  // namespace

void destroyCoreLater(mpv_handle* core) {
    if (core != nullptr) reaper().add(core);
}

int livePlayerCores() {
    return liveCores.load();
}

void detail::coreCreated() {
    liveCores.fetch_add(1);
}

}  // namespace kit::playback
