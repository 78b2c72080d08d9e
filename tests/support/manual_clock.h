#pragma once

// A product clock whose time moves only when the test says so. While it
// lives it is kit::productClock(); its alarms fire, in time order, on the
// test's own call as the time passes them.
//
//   kit::testing::ManualClock clock;  // before the screen starts its timers
//   ...
//   clock.advanceBy(2999);            // nothing hid yet
//   clock.advanceBy(1);               // the 3 s hide timer fires here

#include <algorithm>
#include <cstdint>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

#include "kit/async/clock.h"

namespace kit::testing {

class ManualClock final : public kit::Clock {
public:
    ManualClock() : _replaced(kit::replaceProductClock(this)) {}
    ~ManualClock() override { kit::replaceProductClock(_replaced); }
    ManualClock(const ManualClock&) = delete;
    ManualClock& operator=(const ManualClock&) = delete;

    qint64 nowMs() const override { return _now; }

    std::unique_ptr<kit::ClockAlarm> alarm(int ms, std::function<void()> fire) override {
        auto state = std::make_shared<State>(State{_now + ms, ++_armed, std::move(fire)});
        _alarms.push_back(state);
        return std::make_unique<Handle>(state);
    }

    // Moves the time to `ms`, firing every alarm due on the way, the earliest
    // (then the first armed) first; an alarm armed meanwhile fires too when due.
    void advanceTo(qint64 ms) {
        for (;;) {
            std::shared_ptr<State> next;
            for (const auto& weak : _alarms) {
                auto state = weak.lock();
                if (!state || !state->pending || state->due > ms) continue;
                if (!next ||
                    std::pair(state->due, state->order) < std::pair(next->due, next->order))
                    next = state;
            }
            if (!next) break;
            _now = next->due;
            next->pending = false;
            auto fire = next->fire;
            fire();
        }
        _now = std::max(_now, ms);
        std::erase_if(_alarms, [](const auto& weak) {
            const auto state = weak.lock();
            return !state || !state->pending;
        });
    }
    void advanceBy(qint64 ms) { advanceTo(_now + ms); }

    // Alarms armed and not yet fired or dropped.
    int pending() const {
        return int(std::count_if(_alarms.begin(), _alarms.end(), [](const auto& weak) {
            const auto state = weak.lock();
            return state && state->pending;
        }));
    }

private:
    struct State {
        qint64 due;
        std::uint64_t order;
        std::function<void()> fire;
        bool pending = true;
    };
    struct Handle final : kit::ClockAlarm {
        explicit Handle(std::shared_ptr<State> s) : state(std::move(s)) {}
        ~Handle() override { state->pending = false; }
        std::shared_ptr<State> state;
    };

    kit::Clock* _replaced;
    qint64 _now = 1'000'000;
    std::uint64_t _armed = 0;
    std::vector<std::weak_ptr<State>> _alarms;
};

}  // namespace kit::testing
