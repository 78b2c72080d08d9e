#pragma once

// A scrub clock whose time moves only when the test says so; its repeats
// fire, in time order, as the time passes their turns.

#include <algorithm>
#include <functional>
#include <memory>
#include <vector>

#include "app/screens/vod_player/seek_scrubber.h"

class ManualClock final : public vod_player::ScrubClock {
public:
    qint64 nowMs() const override { return _now; }

    std::unique_ptr<vod_player::ScrubRepeat> repeat(int intervalMs,
                                                    std::function<void()> tick) override {
        auto state = std::make_shared<State>(State{intervalMs, _now + intervalMs, std::move(tick)});
        _repeats.push_back(state);
        return std::make_unique<Handle>(state);
    }

    // Moves the time to `ms`, firing every repeat whose turn comes on the way.
    void advanceTo(qint64 ms) {
        for (;;) {
            std::shared_ptr<State> next;
            for (const auto& weak : _repeats) {
                auto state = weak.lock();
                if (state && state->alive && state->due <= ms && (!next || state->due < next->due))
                    next = state;
            }
            if (!next) break;
            _now = next->due;
            next->due += next->interval;
            auto tick = next->tick;
            tick();
        }
        _now = ms;
        std::erase_if(_repeats, [](const auto& weak) { return weak.expired(); });
    }
    void advanceBy(qint64 ms) { advanceTo(_now + ms); }

    // Repeats still running.
    int running() const {
        return int(std::count_if(_repeats.begin(), _repeats.end(), [](const auto& weak) {
            const auto state = weak.lock();
            return state && state->alive;
        }));
    }

private:
    struct State {
        int interval;
        qint64 due;
        std::function<void()> tick;
        bool alive = true;
    };
    struct Handle final : vod_player::ScrubRepeat {
        explicit Handle(std::shared_ptr<State> s) : state(std::move(s)) {}
        ~Handle() override { state->alive = false; }
        std::shared_ptr<State> state;
    };

    qint64 _now = 1'000'000;
    std::vector<std::weak_ptr<State>> _repeats;
};
