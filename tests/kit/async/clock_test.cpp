/*
 * Tests kit::Timer against a ManualClock, which serves as kit::productClock() while it lives and
 * fires due timers as it is advanced. Each Script lists start and stop acts at times measured from
 * the first start. play() replays a script and returns the firing times, which are checked along
 * with whether the timer is still active at the end. The other cases check the firing order when a
 * timeout starts another timer, that destroying a timer removes it from the pending ones, and that
 * the real clock takes over again once the manual one is gone.
 */
#include "kit/async/clock.h"

#include <gtest/gtest.h>

#include <vector>

#include "tests/support/manual_clock.h"
#include "tests/support/run_task.h"

namespace {

using kit::testing::ManualClock;

enum class Act { Start, Stop };

struct Script {
    const char* name;
    bool singleShot;
    int intervalMs;
    // What happens at which time, from the first start at 0.
    std::vector<std::pair<qint64, Act>> acts;
    qint64 endMs;
    std::vector<qint64> firesAt;
    bool activeAtEnd;
};

// The times, from the script's start, at which the timer fired.
std::vector<qint64> play(const Script& script, ManualClock& clock, kit::Timer& timer) {
    // All times are measured from base, the clock reading when play begins, so a script's 0 is its
    // first start.
    const qint64 base = clock.nowMs();
    std::vector<qint64> fired;
    QObject::connect(&timer, &kit::Timer::timeout, [&] { fired.push_back(clock.nowMs() - base); });
    timer.setSingleShot(script.singleShot);
    timer.setInterval(script.intervalMs);
    for (const auto& [at, act] : script.acts) {
        // The clock is advanced to each act's time before the act runs, so timers due by then fire
        // first.
        clock.advanceTo(base + at);
        act == Act::Start ? timer.start() : timer.stop();
    }
    clock.advanceTo(base + script.endMs);
    return fired;
}

}  // namespace

TEST(Timer, FiresWhenTheClockPassesItsTime) {
    // For example, "restarted" starts again at 2999, which moves the single shot to 2999 + 3000 =
    // 5999; "repeating" at 150 ms fires at 150, 300 and 450 by 460 and is still active.
    const Script scripts[] = {
        {"single shot", true, 3000, {{0, Act::Start}}, 10'000, {3000}, false},
        {"restarted", true, 3000, {{0, Act::Start}, {2999, Act::Start}}, 10'000, {5999}, false},
        {"stopped", true, 3000, {{0, Act::Start}, {2999, Act::Stop}}, 10'000, {}, false},
        {"not yet", true, 3000, {{0, Act::Start}}, 2999, {}, true},
        {"repeating", false, 150, {{0, Act::Start}}, 460, {150, 300, 450}, true},
        {"repeat stopped",
         false,
         150,
         {{0, Act::Start}, {300, Act::Stop}},
         1000,
         {150, 300},
         false},
        {"started again", true, 100, {{0, Act::Start}, {500, Act::Start}}, 1000, {100, 600}, false},
    };
    for (const Script& script : scripts) {
        SCOPED_TRACE(script.name);
        ManualClock clock;
        kit::Timer timer;
        EXPECT_EQ(play(script, clock, timer), script.firesAt);
        EXPECT_EQ(timer.isActive(), script.activeAtEnd);
    }
}

TEST(Timer, TimersFireInTimeOrderWithThoseStartedOnTheWay) {
    ManualClock clock;
    const qint64 base = clock.nowMs();
    std::vector<std::pair<char, qint64>> fired;
    kit::Timer a, b, c;
    for (auto [timer, name] : {std::pair(&a, 'a'), std::pair(&b, 'b'), std::pair(&c, 'c')}) {
        timer->setSingleShot(true);
        QObject::connect(timer, &kit::Timer::timeout,
                         [&, name] { fired.emplace_back(name, clock.nowMs() - base); });
    }
    // b's timeout starts c for 50 ms at time 100, so c fires at 150, which is before a fires at
    // 200.
    QObject::connect(&b, &kit::Timer::timeout, [&] { c.start(50); });
    a.start(200);
    b.start(100);
    clock.advanceBy(1000);
    const std::vector<std::pair<char, qint64>> expected{{'b', 100}, {'c', 150}, {'a', 200}};
    EXPECT_EQ(fired, expected);
    // All three were single shots, so nothing is left pending after they fire.
    EXPECT_EQ(clock.pending(), 0);
}

TEST(Timer, ADestroyedTimerNeverFires) {
    ManualClock clock;
    int fired = 0;
    {
        kit::Timer timer;
        QObject::connect(&timer, &kit::Timer::timeout, [&] { ++fired; });
        timer.start(100);
        EXPECT_EQ(clock.pending(), 1);
    }
    EXPECT_EQ(clock.pending(), 0);
    clock.advanceBy(1000);
    EXPECT_EQ(fired, 0);
}

// Once the manual clock is gone, timers run on the real one again.
TEST(Timer, TheRealClockTakesOverWhenTheManualOneEnds) {
    {
        ManualClock clock;
        EXPECT_EQ(&kit::productClock(), &clock);
    }
    kit::Timer timer;
    timer.setSingleShot(true);
    int fired = 0;
    QObject::connect(&timer, &kit::Timer::timeout, [&] { ++fired; });
    timer.start(10);
    EXPECT_TRUE(kit::testing::waitUntil([&] { return fired == 1; }));
    EXPECT_FALSE(timer.isActive());
}
