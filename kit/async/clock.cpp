#include "kit/async/clock.h"

#include <QElapsedTimer>
#include <QTimer>
#include <utility>

namespace kit {

namespace {

class TimerAlarm final : public ClockAlarm {
public:
    TimerAlarm(int ms, std::function<void()> fire) {
        // A coarse timer may fire up to 5 % early; a product's waits are minimums.
        _timer.setTimerType(Qt::PreciseTimer);
        _timer.setSingleShot(true);
        QObject::connect(&_timer, &QTimer::timeout, std::move(fire));
        _timer.start(ms);
    }

private:
    QTimer _timer;
};

class RealClock final : public Clock {
public:
    RealClock() { _elapsed.start(); }
    qint64 nowMs() const override { return _elapsed.elapsed(); }
    std::unique_ptr<ClockAlarm> alarm(int ms, std::function<void()> fire) override {
        return std::make_unique<TimerAlarm>(ms, std::move(fire));
    }

private:
    QElapsedTimer _elapsed;
};

Clock* replacement = nullptr;

}  // namespace

Clock& productClock() {
    static RealClock real;
    return replacement ? *replacement : real;
}

Clock* replaceProductClock(Clock* clock) {
    return std::exchange(replacement, clock);
}

Timer::Timer(QObject* parent) : QObject(parent) {}

Timer::~Timer() = default;

void Timer::start() {
    _alarm = productClock().alarm(_intervalMs, [this] { fire(); });
}

void Timer::start(int ms) {
    _intervalMs = ms;
    start();
}

void Timer::stop() {
    _alarm.reset();
}

void Timer::fire() {
    // The alarm that called is the current one; it is done either way.
    if (_singleShot)
        _alarm.reset();
    else
        start();
    emit timeout();
}

}  // namespace kit
