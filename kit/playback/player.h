#pragma once

#include <QObject>
#include <QString>
#include <atomic>

#include "kit/playback/address.h"

struct mpv_handle;
struct mpv_event;

namespace kit::playback {

struct PlayerOptions {
    // Tests and benchmarks run without a sound device.
    bool audioOutput = true;
    // Frames and samples as fast as they decode, for headless runs of files.
    bool untimed = false;
    // A file that plays to its end stays open on its last picture: play()
    // starts it again from the start and seek() plays from the new position.
    // Without it the end closes the stream, as for live channels.
    bool stayAtEnd = false;
};

// One libmpv core for the player's whole life, reused by every open. mpv's
// events are taken on the UI thread and reported as the signals below; none
// arrives after dispose(). Positions and durations are in milliseconds.
//
//   auto* player = new kit::playback::Player({}, screen);
//   connect(player, &Player::bufferingChanged, screen, &Screen::showSpinner);
//   auto* view = new kit::playback::VideoView(player, screen);
//   player->open(channel.url, kit::playback::AddressSource::Network);
//
// An address opens only with a network scheme or, from a local source, as
// a local file (isPlayableAddress); any other stops what was playing and
// reports errorOccurred.
class Player : public QObject {
    Q_OBJECT
public:
    explicit Player(PlayerOptions options = {}, QObject* parent = nullptr);
    ~Player() override;
    Player(const Player&) = delete;
    Player& operator=(const Player&) = delete;

    // Replaces whatever plays; playing starts at once.
    void open(const QString& address, AddressSource source);
    void play();
    void pause();
    void toggle();
    void seek(qint64 positionMs);
    // Clamped to 0..100.
    void setVolume(double volume);

    // Playing: a stream is open (or opening), not paused and not at its end.
    bool isPlaying() const { return _active && !_paused && !_ended; }
    // Buffering: opening, or waiting for data.
    bool isBuffering() const { return _active && !_ended && (_loading || _waitingForData); }
    // Started: the last open's stream has begun to play, and is still open
    // (paused, waiting for data or held at its end). Not while it opens, nor
    // after it failed or closed.
    bool isStarted() const { return _active && !_loading; }
    qint64 position() const { return _positionMs; }
    // 0 while unknown (live streams have none).
    qint64 duration() const { return _durationMs; }
    double volume() const { return _volume; }

    // Stops playback and lets go of the core: the video view frees its render
    // context first (aboutToDispose), then the core is destroyed off the UI
    // thread. Also done by the destructor.
    void dispose();
    bool isDisposed() const { return _disposed; }

    // The video view's side. A bound view holds opens back until its render
    // context exists: mpv gives up the video of a file that starts without one.
    mpv_handle* core() const { return _core; }
    void holdOpensForVideo();
    void videoOutputReady();

signals:
    void bufferingChanged(bool buffering);
    void playingChanged(bool playing);
    void startedChanged(bool started);
    void positionChanged(qint64 positionMs);
    void durationChanged(qint64 durationMs);
    void endOfFile();
    // mpv's own reason, e.g. "loading failed".
    void errorOccurred(const QString& reason);
    // Emitted by dispose() before the core goes: free render contexts now.
    void aboutToDispose();

private:
    static void wakeup(void* self);
    void drainEvents();
    void handleEvent(const mpv_event& event);
    void startLoading(const QString& address);
    void finishFile();
    void fail(const QString& reason);
    void reachEnd(bool reached);
    // Leaves the end: the next position plays.
    void leaveEnd();
    void setPausedProperty(bool paused);
    // Runs a state change and emits the playing, buffering and started
    // changes it made.
    template <typename Change>
    void update(Change change);

    // The entry of a playlist that mpv expanded from the address.
    static constexpr qint64 kFollowNextEntry = -2;

    mpv_handle* _core = nullptr;
    const bool _stayAtEnd;
    bool _disposed = false;
    std::atomic<bool> _drainQueued{false};
    bool _videoHeld = false;
    QString _heldAddress;
    bool _hasHeldAddress = false;

    // The entry of the last open, once mpv has answered its loadfile; events
    // of earlier entries are ignored.
    quint64 _openSerial = 0;
    qint64 _currentEntry = -1;

    bool _active = false;
    bool _paused = false;
    bool _loading = false;
    bool _waitingForData = false;
    bool _ended = false;
    qint64 _positionMs = 0;
    qint64 _durationMs = 0;
    double _volume = 100.0;
};

}  // namespace kit::playback
