#include "kit/playback/player.h"

#include <QByteArray>
#include <QMetaObject>
#include <algorithm>
#include <clocale>
#include <cmath>
#include <cstring>
#include <utility>

#include "kit/log/log.h"
#include "kit/playback/address.h"
#include "kit/playback/core_reaper.h"
#include "kit/playback/media_library.h"

namespace kit::playback {

namespace {

const kit::Log playerLog("mpv");

// Property observers, told apart by their reply id.
// Pause is not observed: only this class pauses the core (no key bindings,
// no scripts), and late echoes of quick toggles would flip the state back.
enum Observed : quint64 { PausedForCache = 1, TimePos, Duration, EofReached };

// Loadfile replies carry the open's serial, offset so they never meet an
// observer id.
constexpr quint64 kOpenReplyBase = 1000;

qint64 toMs(double seconds) {
    return std::isfinite(seconds) ? static_cast<qint64>(std::llround(seconds * 1000.0)) : 0;
}

qint64 entryIdOf(const mpv_node& result) {
    if (result.format != MPV_FORMAT_NODE_MAP) return -1;
    const mpv_node_list* map = result.u.list;
    for (int i = 0; i < map->num; ++i) {
        if (std::strcmp(map->keys[i], "playlist_entry_id") == 0 &&
            map->values[i].format == MPV_FORMAT_INT64) {
            return map->values[i].u.int64;
        }
    }
    return -1;
}

mpv_handle* createCore(const PlayerOptions& options) {
    // mpv_create refuses to start unless numbers are written the C way.
    if (std::strcmp(std::setlocale(LC_NUMERIC, nullptr), "C") != 0) std::setlocale(LC_NUMERIC, "C");
    const MediaLibrary* library = loadMediaLibrary();
    if (library == nullptr) return nullptr;
    mpv_handle* core = library->create();
    if (core == nullptr) return nullptr;
    const std::pair<const char*, const char*> settings[] = {
        // Nothing from the user's mpv set-up, no scripts, no key bindings and no
        // external URL helpers: addresses come from playlists.
        {"config", "no"},
        {"load-scripts", "no"},
        {"ytdl", "no"},
        {"input-default-bindings", "no"},
        {"input-vo-keyboard", "no"},
        {"terminal", "no"},
        {"idle", "yes"},
        // Frames go to the video view's render context.
        {"vo", "libmpv"},
        {"hwdec", "no"},
        // Low filter quality: cheap scaling, even with software OpenGL.
        {"scale", "bilinear"},
        {"dscale", "bilinear"},
        {"cscale", "bilinear"},
        // The view draws on the UI thread: a render must never wait there for a
        // frame's display time (mpv's default waits up to 50 ms).
        {"video-timing-offset", "0"},
    };
    for (const auto& [name, value] : settings) mpv().set_option_string(core, name, value);
    // Held at the end without pausing, so the pause stays this class's own.
    mpv().set_option_string(core, "keep-open", options.stayAtEnd ? "yes" : "no");
    mpv().set_option_string(core, "keep-open-pause", "no");
    if (!options.audioOutput) mpv().set_option_string(core, "ao", "null");
    if (options.untimed) {
        mpv().set_option_string(core, "untimed", "yes");
        mpv().set_option_string(core, "ao-null-untimed", "yes");
    }
    if (mpv().initialize(core) < 0) {
        mpv().terminate_destroy(core);
        return nullptr;
    }
    detail::coreCreated();
    return core;
}

}  // namespace

Player::Player(PlayerOptions options, QObject* parent)
    : QObject(parent), _core(createCore(options)), _stayAtEnd(options.stayAtEnd) {
    if (_core == nullptr) {
        playerLog.warning(QStringLiteral("the media library could not start a player"));
        return;
    }
    mpv().request_log_messages(_core, "warn");
    mpv().observe_property(_core, PausedForCache, "paused-for-cache", MPV_FORMAT_FLAG);
    mpv().observe_property(_core, TimePos, "time-pos", MPV_FORMAT_DOUBLE);
    mpv().observe_property(_core, Duration, "duration", MPV_FORMAT_DOUBLE);
    if (_stayAtEnd) mpv().observe_property(_core, EofReached, "eof-reached", MPV_FORMAT_FLAG);
    mpv().set_wakeup_callback(_core, &Player::wakeup, this);
}

Player::~Player() {
    dispose();
}

void Player::wakeup(void* self) {
    // Any mpv thread. Posts one drain at a time; a drain posted to a player
    // that is gone is dropped by Qt, and dispose() unhooks this callback
    // (mpv serialises that against running callbacks).
    auto* player = static_cast<Player*>(self);
    if (player->_drainQueued.exchange(true)) return;
    QMetaObject::invokeMethod(
        player, [player] { player->drainEvents(); }, Qt::QueuedConnection);
}

void Player::drainEvents() {
    _drainQueued.store(false);
    while (_core != nullptr) {
        const mpv_event* event = mpv().wait_event(_core, 0);
        if (event->event_id == MPV_EVENT_NONE) break;
        handleEvent(*event);
    }
}

template <typename Change>
void Player::update(Change change) {
    const bool wasPlaying = isPlaying();
    const bool wasBuffering = isBuffering();
    const bool wasStarted = isStarted();
    change();
    if (isBuffering() != wasBuffering) emit bufferingChanged(isBuffering());
    if (isPlaying() != wasPlaying) emit playingChanged(isPlaying());
    if (isStarted() != wasStarted) emit startedChanged(isStarted());
}

void Player::handleEvent(const mpv_event& event) {
    switch (event.event_id) {
        case MPV_EVENT_LOG_MESSAGE: {
            const auto* message = static_cast<const mpv_event_log_message*>(event.data);
            const QString text = QString::fromUtf8(message->text).trimmed();
            // The log masks the addresses and secrets these lines may hold.
            playerLog.warning(
                QStringLiteral("%1: %2").arg(QString::fromUtf8(message->prefix), text));
            break;
        }
        case MPV_EVENT_COMMAND_REPLY: {
            if (event.reply_userdata != kOpenReplyBase + _openSerial) break;
            if (event.error < 0) {
                fail(QString::fromUtf8(mpv().error_string(event.error)));
                break;
            }
            _currentEntry = entryIdOf(static_cast<const mpv_event_command*>(event.data)->result);
            break;
        }
        case MPV_EVENT_START_FILE: {
            // A playlist behind the address was expanded: follow its first entry.
            if (_currentEntry == kFollowNextEntry) {
                _currentEntry =
                    static_cast<const mpv_event_start_file*>(event.data)->playlist_entry_id;
            }
            break;
        }
        case MPV_EVENT_PLAYBACK_RESTART:
            if (_currentEntry >= 0) update([this] { _loading = false; });
            break;
        case MPV_EVENT_END_FILE: {
            const auto* end = static_cast<const mpv_event_end_file*>(event.data);
            if (end->playlist_entry_id != _currentEntry) break;
            if (end->reason == MPV_END_FILE_REASON_REDIRECT) {
                _currentEntry = kFollowNextEntry;
            } else if (end->reason == MPV_END_FILE_REASON_ERROR) {
                fail(QString::fromUtf8(mpv().error_string(end->error)));
            } else if (end->reason == MPV_END_FILE_REASON_EOF) {
                update([this] { finishFile(); });
                emit endOfFile();
            }
            break;
        }
        case MPV_EVENT_PROPERTY_CHANGE: {
            const auto* property = static_cast<const mpv_event_property*>(event.data);
            const bool known = property->format != MPV_FORMAT_NONE;
            switch (event.reply_userdata) {
                case PausedForCache: {
                    const bool waiting = known && *static_cast<const int*>(property->data) != 0;
                    update([this, waiting] { _waitingForData = waiting; });
                    break;
                }
                case TimePos: {
                    const qint64 ms = known ? toMs(*static_cast<const double*>(property->data)) : 0;
                    // At the end the position is the duration, whatever frame shows.
                    if (ms != _positionMs && !_ended && (_active || ms == 0)) {
                        _positionMs = ms;
                        emit positionChanged(ms);
                    }
                    break;
                }
                case Duration: {
                    const qint64 ms = known ? toMs(*static_cast<const double*>(property->data)) : 0;
                    if (ms != _durationMs) {
                        _durationMs = ms;
                        emit durationChanged(ms);
                    }
                    break;
                }
                case EofReached:
                    reachEnd(known && *static_cast<const int*>(property->data) != 0);
                    break;
                default:
                    break;
            }
            break;
        }
        default:
            break;
    }
}

void Player::open(const QString& address, AddressSource source) {
    if (_core == nullptr) {
        if (!_disposed) emit errorOccurred(QStringLiteral("no media library"));
        return;
    }
    // Whatever plays now is replaced; its late events no longer count.
    ++_openSerial;
    _currentEntry = -1;
    if (!isPlayableAddress(address, source)) {
        const char* stop[] = {"stop", nullptr};
        mpv().command_async(_core, 0, stop);
        update([this] { finishFile(); });
        playerLog.warning(QStringLiteral("refused to open %1").arg(address));
        emit errorOccurred(QStringLiteral("unsupported address"));
        return;
    }
    update([this] {
        _active = true;
        _paused = false;
        _loading = true;
        _waitingForData = false;
        _ended = false;
    });
    if (_videoHeld) {
        _heldAddress = address;
        _hasHeldAddress = true;
        return;
    }
    startLoading(address);
}

void Player::startLoading(const QString& address) {
    setPausedProperty(false);
    const QByteArray url = address.toUtf8();
    // An argument array: the address is never parsed as part of a command.
    const char* command[] = {"loadfile", url.constData(), "replace", nullptr};
    mpv().command_async(_core, kOpenReplyBase + _openSerial, command);
}

void Player::finishFile() {
    _active = false;
    _loading = false;
    _waitingForData = false;
    _ended = false;
    _hasHeldAddress = false;
}

void Player::fail(const QString& reason) {
    update([this] { finishFile(); });
    // What a user who sees nothing play can find in the log.
    playerLog.warning(QStringLiteral("playback failed: %1").arg(reason));
    emit errorOccurred(reason);
}

void Player::reachEnd(bool reached) {
    if (!reached) {
        // A seek made just as the end came: mpv plays on from there.
        if (_ended) update([this] { _ended = false; });
        return;
    }
    // Only the last open's file, once it plays: an earlier file's end may
    // still be on its way.
    if (_ended || !_active || _loading || _currentEntry < 0) return;
    update([this] { _ended = true; });
    if (_durationMs > 0 && _positionMs != _durationMs) {
        _positionMs = _durationMs;
        emit positionChanged(_positionMs);
    }
    emit endOfFile();
}

void Player::leaveEnd() {
    setPausedProperty(false);
    update([this] {
        _ended = false;
        _paused = false;
    });
}

void Player::setPausedProperty(bool paused) {
    int flag = paused ? 1 : 0;
    mpv().set_property_async(_core, 0, "pause", MPV_FORMAT_FLAG, &flag);
}

void Player::play() {
    if (_core == nullptr || !_active) return;
    if (_ended) {
        // Again from the start.
        seek(0);
        return;
    }
    setPausedProperty(false);
    update([this] { _paused = false; });
}

void Player::pause() {
    if (_core == nullptr || !_active) return;
    setPausedProperty(true);
    update([this] { _paused = true; });
}

void Player::toggle() {
    if (isPlaying()) {
        pause();
    } else {
        play();
    }
}

void Player::seek(qint64 positionMs) {
    if (_core == nullptr || !_active) return;
    const QByteArray seconds = QByteArray::number(static_cast<double>(positionMs) / 1000.0, 'f', 3);
    const char* command[] = {"seek", seconds.constData(), "absolute", nullptr};
    mpv().command_async(_core, 0, command);
    // From the end, a seek plays from its new position.
    if (_ended) leaveEnd();
}

void Player::setVolume(double volume) {
    if (_core == nullptr) return;
    _volume = std::isfinite(volume) ? std::clamp(volume, 0.0, 100.0) : _volume;
    double value = _volume;
    mpv().set_property_async(_core, 0, "volume", MPV_FORMAT_DOUBLE, &value);
}

void Player::holdOpensForVideo() {
    _videoHeld = true;
}

void Player::videoOutputReady() {
    _videoHeld = false;
    if (_core == nullptr || !_hasHeldAddress) return;
    _hasHeldAddress = false;
    startLoading(std::exchange(_heldAddress, QString()));
}

void Player::dispose() {
    if (_disposed) return;
    _disposed = true;
    if (_core == nullptr) return;
    emit aboutToDispose();
    mpv().set_wakeup_callback(_core, nullptr, nullptr);
    destroyCoreLater(std::exchange(_core, nullptr));
    _active = false;
    _loading = false;
    _waitingForData = false;
    _ended = false;
}

}  // namespace kit::playback
