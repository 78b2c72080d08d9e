#pragma once

// The time product timers go by. The program runs on the real, monotonic
// clock; a test puts a manual clock in its place and moves the time itself,
// so that a timer fires when the test says, not when a slow machine happens
// to get there.
//
//   kit::Timer hide;                  // reads kit::productClock() at start()
//   hide.setSingleShot(true);
//   hide.setInterval(3000);
//   connect(&hide, &kit::Timer::timeout, this, [this] { setShown(false); });
//   hide.start();

#include <QObject>
#include <QtGlobal>
#include <functional>
#include <memory>

namespace kit {

// A pending call of a Clock; destroyed, it is called no more.
class ClockAlarm {
public:
    virtual ~ClockAlarm() = default;
};

class Clock {
public:
    virtual ~Clock() = default;
    // Monotonic milliseconds from an arbitrary start.
    virtual qint64 nowMs() const = 0;
    // Calls `fire` once on the calling thread's event loop, `ms` from now.
    virtual std::unique_ptr<ClockAlarm> alarm(int ms, std::function<void()> fire) = 0;
};

// The clock in use: the real one unless replaced.
Clock& productClock();
// Puts `clock` in place of the product clock (nullptr: the real one) and
// returns the one it replaces, nullptr for the real one. Timers already
// running keep the clock they started on.
Clock* replaceProductClock(Clock* clock);

// A QTimer over the product clock: single-shot or repeating, restarted by
// start(), cancelled by stop(). Each start reads the product clock anew.
class Timer : public QObject {
    Q_OBJECT

public:
    explicit Timer(QObject* parent = nullptr);
    ~Timer() override;

    void setInterval(int ms) { _intervalMs = ms; }
    int interval() const { return _intervalMs; }
    void setSingleShot(bool singleShot) { _singleShot = singleShot; }
    bool isSingleShot() const { return _singleShot; }
    bool isActive() const { return _alarm != nullptr; }

    void start();
    void start(int ms);
    void stop();

signals:
    void timeout();

private:
    void fire();

    int _intervalMs = 0;
    bool _singleShot = false;
    std::unique_ptr<ClockAlarm> _alarm;
};

}  // namespace kit
