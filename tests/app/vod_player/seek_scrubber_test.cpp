/*
 * Tests SeekScrubber, which turns held seek keys and drags into stepped slider values and a single
 * seek request when the scrub ends. The fixture records each stepped signal with its time since
 * the scrub began, along with each seekRequested value. hold() replays a press, optional keyboard
 * repeats and the release against ManualClock time, then waits out the release grace period so the
 * final seek fires. The expected numbers follow one timeline: a 10 s step on press, timer steps at
 * 300 ms and every 150 ms after, 10 s steps before 2 s and 30 s steps from then on.
 */
#include <gtest/gtest.h>

#include <QKeyEvent>
#include <QSignalSpy>
#include <vector>

#include "app/screens/vod_player/seek_scrubber.h"
#include "tests/support/manual_clock.h"

using kit::testing::ManualClock;
using vod_player::SeekScrubber;

namespace {

// Up and SyntheticUp are releases, and Repeat and SyntheticUp carry the auto-repeat flag.
// SyntheticUp is the release X11 inserts between repeats.
enum class Phase { Down, Repeat, Up, SyntheticUp };

QKeyEvent keyEvent(Qt::Key key, Phase phase) {
    const bool release = phase == Phase::Up || phase == Phase::SyntheticUp;
    const bool autoRepeat = phase == Phase::Repeat || phase == Phase::SyntheticUp;
    return QKeyEvent(release ? QEvent::KeyRelease : QEvent::KeyPress, key, Qt::NoModifier, QString(),
                     autoRepeat);
}

struct Step {
    // Measured from start, which hold() or the test sets when the key goes down.
    qint64 at;  // ms since the scrub began
    double value;
};

class Scrubbing : public ::testing::Test {
protected:
    void SetUp() override {
        // Subtracting start turns the clock into the step's time within the scrub.
        QObject::connect(&scrubber, &SeekScrubber::stepped, [this] {
            steps.push_back({clock.nowMs() - start, scrubber.sliderSeconds()});
        });
        QObject::connect(&scrubber, &SeekScrubber::seekRequested,
                         [this](qint64 ms) { seeks.push_back(ms); });
    }

    // A stream of `seconds` at `position` seconds, as the player reports it.
    void playing(int seconds, int position) {
        scrubber.reportDuration(seconds * 1000LL);
        scrubber.reportPosition(position * 1000LL);
    }

    bool key(Qt::Key key, Phase phase) {
        QKeyEvent event = keyEvent(key, phase);
        return scrubber.handleKey(&event);
    }

    // Holds the key for `heldMs`; the keyboard repeats it every `repeatMs`
    // after `delayMs` (0: no repeats, the repeat timer steps alone).
    void hold(Qt::Key k, qint64 heldMs, qint64 delayMs = 0, qint64 repeatMs = 0) {
        start = clock.nowMs();
        key(k, Phase::Down);
        if (repeatMs > 0) {
            for (qint64 t = delayMs; t < heldMs; t += repeatMs) {
                clock.advanceTo(start + t);
                key(k, Phase::Repeat);
            }
        }
        clock.advanceTo(start + heldMs);
        key(k, Phase::Up);
        // Without this wait the release would still be pending and no seek would be recorded.
        clock.advanceBy(SeekScrubber::kReleaseGraceMs);
    }

    ManualClock clock;
    SeekScrubber scrubber;
    qint64 start = 0;
    std::vector<Step> steps;
    std::vector<qint64> seeks;
};

}  // namespace

TEST_F(Scrubbing, AHeldKeyStepsByTheTimelineAndSeeksOnceOnRelease) {
    playing(3600, 100);
    // No key events after the press: the repeat timer steps every 150 ms
    // from 250 ms on; 10 s steps until 2 s, 30 s after.
    hold(Qt::Key_Right, 2990);
    std::vector<Step> expected{{0, 110}};
    // t runs from 300 to 2850. Twelve steps below 2000 add 10 each and six steps from 2100 add 30
    // each, so the last value is 410.
    for (qint64 t = 300; t < 2990; t += 150)
        expected.push_back({t, expected.back().value + (t < 2000 ? 10 : 30)});
    ASSERT_EQ(steps.size(), expected.size());
    for (std::size_t i = 0; i < steps.size(); ++i) {
        EXPECT_EQ(steps[i].at, expected[i].at) << i;
        EXPECT_EQ(steps[i].value, expected[i].value) << i;
    }
    // A single seek at the last value in ms: 410 s gives 410000.
    EXPECT_EQ(seeks, std::vector<qint64>{qint64(expected.back().value * 1000)});
    EXPECT_EQ(expected.back().value, 100 + 10 + 12 * 10 + 6 * 30);
    EXPECT_FALSE(scrubber.isKeyScrubbing());
    EXPECT_FALSE(scrubber.isDragging());
    EXPECT_EQ(clock.pending(), 0) << "the repeat timer ends with the scrub";
}

TEST_F(Scrubbing, KeyRepeatsStepAtLeast90msApartAndTheTimerWaitsBehindThem) {
    playing(3600, 0);
    // An X server's auto-repeat: 500 ms delay, then every 40 ms.
    hold(Qt::Key_AudioForward, 3000, 500, 40);
    // Expected steps: the timer steps at 300 and 450. The repeat at 500 is only 50 ms after 450,
    // so it is dropped, while 540 is 90 ms after and steps. The repeats at 580 and 620 are too
    // close to 540, so 660 comes next, which makes every third 40 ms repeat a step. The timer adds
    // no step of its own in between.
    ASSERT_GE(steps.size(), 3u);
    EXPECT_EQ(steps[0].at, 0);
    for (std::size_t i = 1; i < steps.size(); ++i) {
        EXPECT_GE(steps[i].at - steps[i - 1].at, SeekScrubber::kMinStepGapMs) << i;
        EXPECT_EQ(steps[i].value - steps[i - 1].value, steps[i].at < 2000 ? 10 : 30) << i;
    }
    // Before the repeats, the timer's steps; then every third repeat event.
    EXPECT_EQ(steps[1].at, 300);
    EXPECT_EQ(steps[2].at, 450);
    EXPECT_EQ(steps[3].at, 540);
    EXPECT_EQ(steps[4].at, 660);
    EXPECT_EQ(seeks, std::vector<qint64>{qint64(steps.back().value * 1000)});
}

TEST_F(Scrubbing, StopsAtZeroAndAtTheDuration) {
    struct Case {
        const char* label;
        Qt::Key key;
        int position;
        double end;
    };
    // A one-second hold makes enough steps from each start to pass its end, and the value is held
    // at 0 or at the 100 s duration.
    const Case cases[] = {
        {"backward near the start", Qt::Key_Left, 15, 0},
        {"rewind key", Qt::Key_AudioRewind, 4, 0},
        {"skip backward key", Qt::Key_MediaPrevious, 25, 0},
        {"forward near the end", Qt::Key_Right, 95, 100},
        {"skip forward key", Qt::Key_MediaNext, 99, 100},
    };
    for (const Case& c : cases) {
        steps.clear();
        seeks.clear();
        playing(100, c.position);
        // Reports are ignored for a short time after a seek, so time moves past that window before
        // the new position is reported.
        clock.advanceBy(1000);  // past the last seek's quiet time
        scrubber.reportPosition(c.position * 1000LL);
        hold(c.key, 1000);
        EXPECT_EQ(steps.back().value, c.end) << c.label;
        EXPECT_EQ(seeks, std::vector<qint64>{qint64(c.end * 1000)}) << c.label;
        clock.advanceBy(1000);
    }
}

TEST_F(Scrubbing, WithoutADurationTheReachIsFixedWhenTheScrubBegins) {
    // With no duration the bar's maximum is 1.0, and the reach is the position plus one hour: 100
    // s + 3600 s = 3700 s.
    scrubber.reportPosition(100'000);
    EXPECT_EQ(scrubber.maximum(), 1.0);
    EXPECT_EQ(scrubber.maxSeekSeconds(), 3700.0);
    // Long enough to pass the first hour many times over if the reach moved
    // with each step.
    hold(Qt::Key_Right, 400'000, 500, 40);
    EXPECT_EQ(steps.back().value, 3700.0);
    EXPECT_EQ(seeks, std::vector<qint64>{3'700'000});
    // value() is the bar's place in its range, held at the 1.0 maximum.
    EXPECT_EQ(scrubber.value(), 1.0) << "the bar stays within its range";
}

TEST_F(Scrubbing, TurningAroundStartsANewScrubFromTheBarsValue) {
    playing(3600, 600);
    start = clock.nowMs();
    // From 600 s, holding for 2500 ms brings the steps up to 30 s.
    key(Qt::Key_Right, Phase::Down);
    clock.advanceBy(2500);  // long enough for 30 s steps
    const double before = scrubber.sliderSeconds();
    const std::size_t stepsBefore = steps.size();
    // The opposite key starts a new scrub from the current value. Its first step is −10, and 300
    // ms later the restarted timeline gives another −10, which makes two stepped signals.
    key(Qt::Key_Left, Phase::Down);
    EXPECT_EQ(scrubber.sliderSeconds(), before - 10) << "the new direction starts with 10 s";
    EXPECT_EQ(scrubber.scrubDirection(), -1);
    clock.advanceBy(300);
    EXPECT_EQ(steps.size(), stepsBefore + 2);
    EXPECT_EQ(scrubber.sliderSeconds(), before - 20) << "its timeline began at the turn";
    // The release of the first key ends the scrub too.
    key(Qt::Key_Right, Phase::Up);
    clock.advanceBy(SeekScrubber::kReleaseGraceMs);
    EXPECT_EQ(seeks, std::vector<qint64>{qint64((before - 20) * 1000)});
}

TEST_F(Scrubbing, KeyEventsTheScrubberTakesAndLeaves) {
    playing(3600, 60);
    EXPECT_TRUE(key(Qt::Key_Right, Phase::Up)) << "a release without a scrub is taken";
    EXPECT_TRUE(seeks.empty());
    EXPECT_TRUE(steps.empty());
    // Up and Return are left to the screen. A lone repeat starts a scrub from 60 to 70, and the
    // synthetic release is passed on without ending it.
    EXPECT_FALSE(key(Qt::Key_Up, Phase::Down));
    EXPECT_FALSE(key(Qt::Key_Return, Phase::Down));
    EXPECT_TRUE(key(Qt::Key_Right, Phase::Repeat)) << "a repeat with no scrub begins one";
    EXPECT_EQ(scrubber.sliderSeconds(), 70);
    EXPECT_FALSE(key(Qt::Key_Right, Phase::SyntheticUp)) << "X11's release between repeats";
    EXPECT_TRUE(scrubber.isKeyScrubbing());
    scrubber.focusLost();
    EXPECT_EQ(seeks, std::vector<qint64>{70'000}) << "losing the focus seeks";
    // The second focusLost finds no scrub, so no second seek follows.
    scrubber.focusLost();
    EXPECT_EQ(seeks.size(), 1u);
}

TEST_F(Scrubbing, PositionReportsWaitWhileScrubbingAndDraggingAndJustAfterTheSeek) {
    playing(3600, 60);
    key(Qt::Key_Right, Phase::Down);
    // During a key scrub a position report leaves the slider where the scrub put it.
    scrubber.reportPosition(61'000);
    EXPECT_EQ(scrubber.sliderSeconds(), 70) << "during a scrub";
    key(Qt::Key_Right, Phase::Up);
    clock.advanceBy(SeekScrubber::kReleaseGraceMs);
    EXPECT_EQ(seeks.size(), 1u);
    // Reports in the 499 ms after the seek are ignored, so positionMs stays at the 70 s target;
    // the report at 500 ms is taken.
    clock.advanceBy(499);
    scrubber.reportPosition(62'000);
    EXPECT_EQ(scrubber.positionMs(), 70'000) << "499 ms after the seek";
    clock.advanceBy(1);
    scrubber.reportPosition(70'400);
    EXPECT_EQ(scrubber.positionMs(), 70'400);
    EXPECT_EQ(scrubber.sliderSeconds(), 70);

    scrubber.startDrag();
    // During a drag the slider shows the dragged value, and positionMs follows it in whole
    // seconds: 200.4 gives 200000.
    scrubber.dragTo(200.4);
    scrubber.reportPosition(71'000);
    EXPECT_EQ(scrubber.sliderSeconds(), 200.4) << "during a drag";
    EXPECT_EQ(scrubber.positionMs(), 200'000);
    // Ending the drag at 125.7 seeks to 125000, and a report 100 ms later is ignored again.
    scrubber.endDrag(125.7);
    EXPECT_EQ(seeks.back(), 125'000) << "the fraction is dropped";
    EXPECT_EQ(scrubber.positionMs(), 125'000);
    clock.advanceBy(100);
    scrubber.reportPosition(71'000);
    EXPECT_EQ(scrubber.positionMs(), 125'000);
}

TEST_F(Scrubbing, DragAndScrubHoldTheControlsUntilTheyEnd) {
    // holdRequested counts one for the drag, then one each for the press and the repeat, reaching
    // 3. released comes only after the grace period that follows the key release.
    QSignalSpy held(&scrubber, &SeekScrubber::holdRequested);
    QSignalSpy released(&scrubber, &SeekScrubber::released);
    playing(3600, 60);
    scrubber.startDrag();
    EXPECT_EQ(held.count(), 1);
    EXPECT_TRUE(scrubber.isDragging());
    scrubber.endDrag(90);
    EXPECT_EQ(released.count(), 1);
    key(Qt::Key_Left, Phase::Down);
    key(Qt::Key_Left, Phase::Repeat);
    EXPECT_EQ(held.count(), 3);
    EXPECT_EQ(released.count(), 1);
    key(Qt::Key_Left, Phase::Up);
    EXPECT_EQ(released.count(), 1) << "not before the release has held";
    clock.advanceBy(SeekScrubber::kReleaseGraceMs);
    EXPECT_EQ(released.count(), 2);
}

TEST_F(Scrubbing, AReleaseAndPressPairOfAHeldKeyIsARepeat) {
    playing(3600, 0);
    start = clock.nowMs();
    key(Qt::Key_Right, Phase::Down);
    // After 2050 ms the scrub is past 2 s, so its steps are 30 s.
    clock.advanceBy(2050);
    const double held = scrubber.sliderSeconds();
    // X11's repeat pair as a busy Qt may hand it over: a real release and press.
    key(Qt::Key_Right, Phase::Up);
    clock.advanceBy(30);
    key(Qt::Key_Right, Phase::Down);
    EXPECT_TRUE(seeks.empty());
    EXPECT_EQ(scrubber.sliderSeconds(), held + 30) << "the scrub goes on with its 30 s steps";
    clock.advanceBy(SeekScrubber::kReleaseGraceMs);
    EXPECT_TRUE(seeks.empty());
    // While a release waits, the repeat timer makes no step.
    key(Qt::Key_Right, Phase::Up);
    const double released = scrubber.sliderSeconds();
    // For kReleaseGraceMs − 1 ms after a real release nothing steps or seeks, and the last
    // millisecond brings the seek at the released value.
    clock.advanceBy(SeekScrubber::kReleaseGraceMs - 1);
    EXPECT_EQ(scrubber.sliderSeconds(), released);
    EXPECT_TRUE(seeks.empty());
    clock.advanceBy(1);
    EXPECT_EQ(seeks, std::vector<qint64>{qint64(released * 1000)});
    EXPECT_EQ(clock.pending(), 0);
}

TEST(Durations, WrittenAsMinutesAndSecondsOrWithHours) {
    // Below an hour the format is mm:ss, and from an hour it is hh:mm:ss with at least two digits
    // of hours. Milliseconds are dropped, so 999 gives 00:00 and 61500 gives 01:01. Negative
    // values show 00:00, and 360000000 ms is 100 hours.
    const std::pair<qint64, const char*> cases[] = {
        {0, "00:00"},          {999, "00:00"},         {59'000, "00:59"},
        {61'500, "01:01"},     {3'599'000, "59:59"},   {3'600'000, "01:00:00"},
        {3'661'000, "01:01:01"}, {360'000'000, "100:00:00"}, {-5'000, "00:00"},
    };
    for (const auto& [ms, text] : cases) EXPECT_EQ(vod_player::formatDuration(ms), text) << ms;
}
