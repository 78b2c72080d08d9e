#pragma once

// The movie and episode player: plays one on-demand item full screen and
// shows, for 3 s after each interaction, its controls: Back, the title and
// Settings at the top, Play/Pause in the centre, and at the bottom the seek
// bar with position and duration, Lock and, while the season goes on, Next
// Episode. Every control is reached with the arrows along a fixed map; the
// seek keys scrub (seek_scrubber.h). A back request of the platform runs the
// Back control's action.
//
// Pushed as a page without a location:
//   VodVideoPlayerArguments movie{.id = movie.streamId, .title = movie.name,
//                                 .containerExtension = movie.containerExtension,
//                                 .streamType = "movie", .coverUrl = movie.streamIcon};
//   router->pushPage(new VodVideoPlayerScreen(pageContainer(), movie));

#include <QCoroTask>
#include <QJsonArray>
#include <QPointer>
#include <QString>
#include <QTimer>
#include <QWidget>
#include <optional>

#include "app/models/account.h"

namespace kit::playback {
class Player;
class VideoView;
}  // namespace kit::playback
namespace kit::state {
class ProviderContainer;
}  // namespace kit::state
namespace kit::ui {
class ElidedLabel;
class Spinner;
}  // namespace kit::ui
namespace player {
class FocusedIconButton;
class LockLayer;
class PlayerSettingsDialog;
}  // namespace player
class QLabel;

namespace vod_player {
class NextEpisodeButton;
class ScrubClock;
class SeekBar;
class SeekScrubber;
}  // namespace vod_player

struct VodVideoPlayerArguments {
    // The provider's stream or episode id, or a full address.
    QString id;
    QString title;
    QString containerExtension;
    // "movie" or "series".
    QString streamType;
    std::optional<QString> coverUrl;
    // The playing season's episodes as the provider gave them, in order.
    std::optional<QJsonArray> episodes;
    std::optional<int> episodeIndex;
    std::optional<QString> seriesId;
};

// One element of an episode list, read defensively: an element that is no
// object, or has no "id", gives an empty id; "title" falls back to
// "Episode", "container_extension" to "mp4".
struct EpisodeEntry {
    QString id;
    QString title;
    QString containerExtension;
};
EpisodeEntry episodeEntry(const QJsonValue& element);

// Where an item plays from. An id with a scheme ("https://...", "file://...")
// is the address itself; a bare id needs an account with Xtream credentials,
// whose stream address is built from it. Otherwise there is none, and
// `failure` says why.
struct VodStreamSource {
    QString address;
    QString failure;
    bool playable() const { return failure.isEmpty(); }
};
bool hasAddressScheme(const QString& id);
VodStreamSource vodStreamSource(const VodVideoPlayerArguments& item,
                                const std::optional<Account>& account);

class VodVideoPlayerScreen : public QWidget {
    Q_OBJECT

public:
    static constexpr int kControlsHideMs = 3000;
    static constexpr int kUnlockHintMs = 3000;

    VodVideoPlayerScreen(kit::state::ProviderContainer& container, VodVideoPlayerArguments item,
                         QWidget* parent = nullptr);
    // With the scrubber's time from `clock` (tests).
    VodVideoPlayerScreen(kit::state::ProviderContainer& container, VodVideoPlayerArguments item,
                         vod_player::ScrubClock& clock, QWidget* parent = nullptr);
    ~VodVideoPlayerScreen() override;

    const VodVideoPlayerArguments& item() const { return _item; }
    bool hasNextEpisode() const;
    bool isBuffering() const { return _isBuffering; }
    bool controlsVisible() const { return _controlsVisible; }
    bool isPlaying() const { return _isPlaying; }
    double brightness() const { return _brightness; }
    double volume() const { return _volume; }
    QString aspectRatio() const { return _aspectRatio; }
    bool isLocked() const { return _isLocked; }
    bool showsUnlockButton() const { return _showUnlockButton; }
    // The address opened, empty until then; the failure shown instead.
    QString openedAddress() const { return _openedAddress; }
    QString failureText() const;
    const QTimer& overlayTimer() const { return _overlayTimer; }
    kit::playback::Player* mediaPlayer() const { return _player; }
    kit::playback::VideoView* videoView() const { return _video; }
    vod_player::SeekScrubber* scrubber() const { return _scrubber; }
    vod_player::SeekBar* seekBar() const { return _seekBar; }
    QString positionText() const;
    QString durationText() const;
    QWidget* lastTopBarButton() const { return _lastTopBar; }
    // The root focus node ("VodPlayerRoot").
    QWidget* rootNode() const { return _root; }

signals:
    // The address is open, or the failure is shown.
    void sourceSettled();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void buildControls();
    void layoutLayers();
    void placeVideo();
    void setControlsVisible(bool visible);
    void focusRoot();
    void focusPlayPauseLater();
    bool rootKey(QKeyEvent* event);
    bool controlKey(QWidget* control, QKeyEvent* event);
    bool seekBarKey(QKeyEvent* event);
    QWidget* neighbour(QWidget* control, int direction) const;
    void showTimes();

    void _startOverlayTimer();
    void _handleUserInteraction();
    QCoro::Task<void> _initVideo();
    void _recordOpening();
    void _playNextEpisode();
    void _togglePlay();
    void _back();
    void _lock();
    void _unlock();
    void _showUnlockHint();
    void _showSettingsDialog();
    void _setAspectRatio(const QString& format);
    void _initAspectRatio();
    QCoro::Task<void> _initBrightness();
    void _setBrightness(double brightness, bool fromSlider);
    void _setVolume(double volume);
    void _onVerticalDrag(qreal dy, QPointF position, QSizeF layer);
    void showFailure(const QString& text);

    kit::state::ProviderContainer& _container;
    const VodVideoPlayerArguments _item;
    QWidget* _root = nullptr;

    kit::playback::Player* _player = nullptr;
    kit::playback::VideoView* _video = nullptr;
    QWidget* _videoLayer = nullptr;
    vod_player::SeekScrubber* _scrubber = nullptr;

    bool _isBuffering = true;
    bool _controlsVisible = true;
    QTimer _overlayTimer;
    bool _isPlaying = true;
    double _brightness = 1.0;
    double _volume = 100.0;
    QString _aspectRatio;
    bool _isLocked = false;
    bool _showUnlockButton = false;
    QTimer _unlockHintTimer;
    QString _openedAddress;

    player::FocusedIconButton* _backButton = nullptr;
    player::FocusedIconButton* _settingsButton = nullptr;
    player::FocusedIconButton* _playPauseButton = nullptr;
    vod_player::SeekBar* _seekBar = nullptr;
    player::FocusedIconButton* _lockButton = nullptr;
    vod_player::NextEpisodeButton* _nextEpisodeButton = nullptr;
    QPointer<QWidget> _lastTopBar;

    QWidget* _topBar = nullptr;
    kit::ui::ElidedLabel* _title = nullptr;
    QWidget* _centre = nullptr;
    QWidget* _bottomArea = nullptr;
    QLabel* _positionLabel = nullptr;
    QLabel* _durationLabel = nullptr;
    QLabel* _failure = nullptr;
    player::LockLayer* _lockLayer = nullptr;
    kit::ui::Spinner* _spinner = nullptr;
    QPointer<player::PlayerSettingsDialog> _settings;
    bool _shownOnce = false;
};
