#pragma once

// The seek bar's model: it follows the player's position and duration, and
// turns pointer drags and held seek keys into one seek each.
//
// A held key moves the bar in steps of 10 s, 30 s once the key has been held
// for 2 s, at least 90 ms apart, without seeking; the seek happens once, when
// the key is released (kReleaseGraceMs later) or the bar loses the focus. Between key events a
// 150 ms repeat timer keeps stepping. Position reports are dropped while the
// user drags or scrubs and for 500 ms after each seek made from the bar, so
// the bar does not jump back to the old position. Its time is the product
// clock's (kit/async/clock.h), so tests drive the step timeline themselves.
//
//   auto* scrubber = new SeekScrubber(screen);
//   connect(player, &Player::positionChanged, scrubber, &SeekScrubber::reportPosition);
//   connect(scrubber, &SeekScrubber::seekRequested, player, &Player::seek);
//   bool handled = scrubber->handleKey(keyEvent);

#include <QObject>
#include <QString>
#include <optional>

#include "kit/async/clock.h"

class QKeyEvent;

namespace vod_player {

// "mm:ss" under an hour, "hh:mm:ss" from one hour, each number at least two
// digits: 0 s "00:00", 3599 s "59:59", 3600 s "01:00:00", 360000 s "100:00:00".
QString formatDuration(qint64 ms);

class SeekScrubber : public QObject {
    Q_OBJECT

public:
    static constexpr int kSmallStepSeconds = 10;
    static constexpr int kLargeStepSeconds = 30;
    static constexpr int kLargeStepAfterMs = 2000;
    static constexpr int kMinStepGapMs = 90;
    static constexpr int kRepeatIntervalMs = 150;
    static constexpr int kRepeatStartsAfterMs = 250;
    static constexpr int kIgnoreAfterSeekMs = 500;
    // How far a scrub may go past the position when the duration is unknown.
    static constexpr int kUnknownDurationReachSeconds = 3600;
    // A release ends the scrub only when no press of a seek key follows this
    // soon: X11 sends a held key's repeats as release and press pairs, and a
    // busy Qt can deliver such a pair as a real release and press.
    static constexpr int kReleaseGraceMs = 100;

    explicit SeekScrubber(QObject* parent = nullptr);
    ~SeekScrubber() override;

    // Seek keys: Right, fast forward (Key_AudioForward), skip forward
    // (Key_MediaNext); Left, rewind (Key_AudioRewind), skip backward
    // (Key_MediaPrevious).
    static bool isSeekForwardKey(const QKeyEvent* event);
    static bool isSeekBackwardKey(const QKeyEvent* event);

    // The player's reports, in milliseconds.
    void reportPosition(qint64 positionMs);
    void reportDuration(qint64 durationMs);

    // The pointer on the bar; values in seconds.
    void startDrag();
    void dragTo(double seconds);
    void endDrag(double seconds);

    // A key event of any phase: a seek key is taken (true), any other is not.
    bool handleKey(const QKeyEvent* event);
    // The bar lost the focus: a key scrub in progress ends with its seek.
    void focusLost();

    qint64 positionMs() const { return _position; }
    qint64 durationMs() const { return _duration; }
    double sliderSeconds() const { return _sliderSeconds; }
    bool isDragging() const { return _isDragging; }
    bool isKeyScrubbing() const { return _isKeyScrubbing; }
    int scrubDirection() const { return _scrubDirection; }
    bool isRepeating() const { return _scrubTimer.isActive(); }

    // The bar's range is 0 .. maximum(), its value sliderSeconds() within it.
    double maximum() const;
    double value() const;
    // How far a step may go: the duration's whole seconds, or without a
    // known duration, the position when the scrub began plus an hour.
    double maxSeekSeconds() const;

signals:
    // The shown value, position or duration changed.
    void changed();
    // Seek to this position (whole seconds, in milliseconds).
    void seekRequested(qint64 positionMs);
    // A drag or scrub began or stepped: the controls stay up, their hide
    // timer stopped.
    void holdRequested();
    // A key step moved the bar: the controls are shown.
    void stepped();
    // A drag or scrub ended with its seek: the hide timer starts again.
    void released();

private:
    void startOrRepeatKeyScrub(int direction, bool repeat);
    void stepScrubPosition(int direction, bool firstStep);
    void finishKeyScrub();
    void repeatTick();
    void release();

    qint64 _position = 0;
    qint64 _duration = 0;
    bool _isDragging = false;
    double _sliderSeconds = 0.0;
    bool _isKeyScrubbing = false;
    int _scrubDirection = 0;
    std::optional<qint64> _scrubStartedAt;
    std::optional<qint64> _lastScrubStepAt;
    std::optional<qint64> _ignorePositionUntil;
    kit::Timer _scrubTimer;
    // Runs from a release until it ends the scrub.
    kit::Timer _pendingRelease;
    // Without a duration, the reach of a scrub, fixed when it began: each
    // step moves the position, so a reach taken from it would never stop.
    double _scrubReachSeconds = 0;
};

}  // namespace vod_player
