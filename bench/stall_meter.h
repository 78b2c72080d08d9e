#pragma once

// How long the UI thread's event loop could not answer while measured work
// ran: the benchmarks' "longest UI stall".

#include <QElapsedTimer>
#include <QObject>
#include <QTimer>
#include <algorithm>

namespace bench {

// The longest gap between ticks of a 5 ms timer on the UI thread: how long
// the event loop could not answer while the measured work ran.
class StallMeter {
public:
    StallMeter() {
        _timer.setTimerType(Qt::PreciseTimer);
        _timer.setInterval(5);
        QObject::connect(&_timer, &QTimer::timeout, [this] { tick(); });
    }

    void start() {
        _clock.start();
        _last = 0;
        _longest = 0;
        _timer.start();
    }

    // The longest gap since start(), the running one included.
    qint64 stop() {
        tick();
        _timer.stop();
        return _longest;
    }

private:
    void tick() {
        const qint64 now = _clock.elapsed();
        _longest = std::max(_longest, now - _last);
        _last = now;
    }

    QTimer _timer;
    QElapsedTimer _clock;
    qint64 _last = 0;
    qint64 _longest = 0;
};

}  // namespace bench
