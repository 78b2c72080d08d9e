/*
 * Keeps the seek bar's shown position apart from the player's reports and turns user input into
 * seek requests. Player reports arrive through reportPosition and reportDuration. Drags call
 * startDrag, dragTo and endDrag. Keys enter handleKey, which runs startOrRepeatKeyScrub and
 * stepScrubPosition; one timer keeps stepping between key events and another delays a release. A
 * drag's end and finishKeyScrub both open a window in which position reports are dropped, then
 * emit changed, seekRequested and released in that order. Every time comes from the product clock.
 */
#include "app/screens/vod_player/seek_scrubber.h"

#include <QKeyEvent>
#include <algorithm>
#include <cmath>

#include "kit/ui/keys.h"

namespace vod_player {

namespace {

qint64 wholeSeconds(qint64 ms) {
    return ms / 1000;
}

QString twoDigits(qint64 n) {
    return QStringLiteral("%1").arg(n, 2, 10, QLatin1Char('0'));
}

}  // namespace

QString formatDuration(qint64 ms) {
    // Negative input counts as 0. Example: 3725000 ms gives 3725 s, hours 1, minutes 62 - 60 = 2,
    // and the text "01:02:05".
    const qint64 seconds = std::max<qint64>(ms, 0) / 1000;
    const qint64 hours = seconds / 3600;
    const qint64 minutes = seconds / 60 - 60 * hours;
    const QString tail = twoDigits(minutes) + QLatin1Char(':') + twoDigits(seconds % 60);
    return hours > 0 ? twoDigits(hours) + QLatin1Char(':') + tail : tail;
}

SeekScrubber::SeekScrubber(QObject* parent) : QObject(parent) {
    _scrubTimer.setInterval(kRepeatIntervalMs);
    connect(&_scrubTimer, &kit::Timer::timeout, this, &SeekScrubber::repeatTick);
    _pendingRelease.setSingleShot(true);
    _pendingRelease.setInterval(kReleaseGraceMs);
    connect(&_pendingRelease, &kit::Timer::timeout, this, &SeekScrubber::finishKeyScrub);
}

SeekScrubber::~SeekScrubber() = default;

bool SeekScrubber::isSeekForwardKey(const QKeyEvent* event) {
    const int key = event->key();
    return key == Qt::Key_Right || key == Qt::Key_AudioForward || key == Qt::Key_MediaNext;
}

bool SeekScrubber::isSeekBackwardKey(const QKeyEvent* event) {
    const int key = event->key();
    return key == Qt::Key_Left || key == Qt::Key_AudioRewind || key == Qt::Key_MediaPrevious;
}

void SeekScrubber::reportPosition(qint64 positionMs) {
    if (_isDragging || _isKeyScrubbing) return;
    // Reports are dropped until the window set by the last seek passes, so a late report of the
    // old position cannot pull the bar back.
    if (_ignorePositionUntil && kit::productClock().nowMs() < *_ignorePositionUntil) return;
    _position = positionMs;
    // The slider shows whole seconds: 12750 ms becomes 12.
    _sliderSeconds = double(wholeSeconds(positionMs));
    emit changed();
}

void SeekScrubber::reportDuration(qint64 durationMs) {
    _duration = durationMs;
    emit changed();
}

double SeekScrubber::maximum() const {
    const qint64 max = wholeSeconds(_duration);
    // A duration under one second, including none reported, gives the range 0..1, so the bar never
    // divides by zero.
    return max < 1 ? 1.0 : double(max);
}

double SeekScrubber::value() const {
    return std::clamp(_sliderSeconds, 0.0, maximum());
}

double SeekScrubber::maxSeekSeconds() const {
    const qint64 duration = wholeSeconds(_duration);
    if (duration >= 1) return double(duration);
    // During a scrub without a duration, the reach stays where the scrub fixed it. Outside a scrub
    // it follows the position: 120000 ms gives 3720.
    if (_isKeyScrubbing) return _scrubReachSeconds;
    return double(wholeSeconds(_position) + kUnknownDurationReachSeconds);
}

void SeekScrubber::startDrag() {
    _isDragging = true;
    emit holdRequested();
}

void SeekScrubber::dragTo(double seconds) {
    _sliderSeconds = seconds;
    // The position follows the drag in whole seconds, so the time label shows the dragged time
    // before any seek.
    _position = qint64(std::floor(seconds)) * 1000;
    emit changed();
}

void SeekScrubber::endDrag(double seconds) {
    const qint64 target = qint64(std::floor(seconds));
    // The ignore window opens before seekRequested is emitted, so reports caused by the seek are
    // already covered.
    _ignorePositionUntil = kit::productClock().nowMs() + kIgnoreAfterSeekMs;
    _isDragging = false;
    _sliderSeconds = seconds;
    _position = target * 1000;
    emit changed();
    emit seekRequested(target * 1000);
    emit released();
}

bool SeekScrubber::handleKey(const QKeyEvent* event) {
    const bool forward = isSeekForwardKey(event);
    if (!forward && !isSeekBackwardKey(event)) return false;
    const int direction = forward ? 1 : -1;
    const kit::ui::KeyPhase phase = kit::ui::keyPhase(event);
    // A press right after a release was the key still held.
    if (phase == kit::ui::KeyPhase::Down || phase == kit::ui::KeyPhase::Repeat)
        _pendingRelease.stop();
    // A Down continues the scrub only if one is running in the same direction. Otherwise it
    // restarts the timeline with a small first step. A Repeat always asks to continue, but
    // startOrRepeatKeyScrub still restarts if the direction differs.
    switch (phase) {
        case kit::ui::KeyPhase::Down:
            startOrRepeatKeyScrub(direction, _isKeyScrubbing && direction == _scrubDirection);
            return true;
        case kit::ui::KeyPhase::Repeat:
            startOrRepeatKeyScrub(direction, true);
            return true;
        case kit::ui::KeyPhase::Up:
            // The release of either direction ends the scrub.
            if (_isKeyScrubbing) release();
            return true;
        case kit::ui::KeyPhase::None:
            break;
    }
    // Only a seek key in no known phase is left untaken.
    return false;
}

void SeekScrubber::release() {
    // A release only arms the grace timer. finishKeyScrub runs when the timer fires, unless a Down
    // or Repeat within kReleaseGraceMs stops it first.
    _pendingRelease.start();
}

void SeekScrubber::focusLost() {
    // Here the scrub ends at once, without the grace delay, and its seek is requested.
    if (_isKeyScrubbing) finishKeyScrub();
}

void SeekScrubber::startOrRepeatKeyScrub(int direction, bool repeat) {
    emit holdRequested();
    // Example: while a Right scrub runs, a Left Down is not continued. The direction flips, the
    // hold time restarts from now and the first Left step is 10 s.
    const bool continued = repeat && _isKeyScrubbing && direction == _scrubDirection;
    if (!continued) {
        _scrubDirection = direction;
        _scrubStartedAt = kit::productClock().nowMs();
        _lastScrubStepAt.reset();
    }
    if (!_isKeyScrubbing)
        _scrubReachSeconds = double(wholeSeconds(_position) + kUnknownDurationReachSeconds);
    stepScrubPosition(direction, !continued);
    // Each key event restarts the 150 ms interval, so timer steps fill only the gaps between key
    // events.
    _scrubTimer.start();
}

void SeekScrubber::repeatTick() {
    if (!_isKeyScrubbing || _scrubDirection == 0) {
        _scrubTimer.stop();
        return;
    }
    // While a release waits out its grace, ticks do not step, so the bar stops moving when the key
    // is let go.
    if (_pendingRelease.isActive()) return;
    const qint64 since = kit::productClock().nowMs() - _scrubStartedAt.value_or(0);
    // Timer steps begin only 250 ms after the scrub started; a short tap moves just one step.
    if (since >= kRepeatStartsAfterMs) stepScrubPosition(_scrubDirection, false);
}

void SeekScrubber::stepScrubPosition(int direction, bool firstStep) {
    const qint64 now = kit::productClock().nowMs();
    // Steps closer than 90 ms are skipped, so key repeats and ticks together move at most one step
    // per 90 ms. A first step is never skipped.
    if (!firstStep && _lastScrubStepAt && now - *_lastScrubStepAt < kMinStepGapMs) return;
    _lastScrubStepAt = now;
    const qint64 held = now - _scrubStartedAt.value_or(0);
    // Example: after 1500 ms held a step is 10 s, after 2100 ms it is 30 s; the first step is
    // always 10 s.
    const int step = firstStep || held < kLargeStepAfterMs ? kSmallStepSeconds : kLargeStepSeconds;
    // A first step starts from the reported position in whole seconds, later steps from the
    // slider.
    const double base = _isKeyScrubbing ? _sliderSeconds : double(wholeSeconds(_position));
    // From 5 s, a step back stops at 0. With a 600 s duration, a step forward from 590 s stops at
    // 600.
    const double target = std::clamp(base + direction * step, 0.0, maxSeekSeconds());
    _isKeyScrubbing = true;
    // _isDragging is set as well, so position reports are dropped through the scrub.
    _isDragging = true;
    _sliderSeconds = target;
    _position = qint64(std::round(target)) * 1000;
    emit stepped();
    emit changed();
}

void SeekScrubber::finishKeyScrub() {
    _scrubTimer.stop();
    _pendingRelease.stop();
    if (!_isKeyScrubbing) return;
    // The seek goes to the slider rounded to whole seconds: 129.6 gives 130000 ms.
    const qint64 target = qint64(std::round(_sliderSeconds));
    _ignorePositionUntil = kit::productClock().nowMs() + kIgnoreAfterSeekMs;
    _isKeyScrubbing = false;
    _isDragging = false;
    _scrubDirection = 0;
    _scrubStartedAt.reset();
    _lastScrubStepAt.reset();
    _position = target * 1000;
    emit changed();
    emit seekRequested(target * 1000);
    emit released();
}

}  // namespace vod_player
