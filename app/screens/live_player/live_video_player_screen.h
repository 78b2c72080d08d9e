#pragma once

// The live TV player: plays a list's channels full screen, switches with
// Previous and Next or the channel-list overlay, and shows its controls for
// 3 s after each interaction. Every control is reached with the arrows along
// a fixed map; the screen is left only through its Back control.

#include <QCoroTask>
#include <QList>
#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <optional>

#include "app/models/channel.h"

namespace kit::playback {
class Player;
class VideoView;
}  // namespace kit::playback
namespace kit::state {
class ProviderContainer;
class ProviderWatcher;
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

namespace live_player {
class ChannelsListControl;
class ProgrammePanel;
}  // namespace live_player

class LiveVideoPlayerScreen : public QWidget {
    Q_OBJECT

public:
    static constexpr int kControlsHideMs = 3000;
    static constexpr int kUnlockHintMs = 3000;

    // An empty list shows a black page with Back and opens nothing; an index
    // outside a non-empty list is taken to its nearest end.
    LiveVideoPlayerScreen(kit::state::ProviderContainer& container, QList<Channel> channels,
                          int initialIndex, QWidget* parent = nullptr);
    ~LiveVideoPlayerScreen() override;

    const QList<Channel>& channels() const { return _channels; }
    int currentIndex() const { return _currentIndex; }
    std::optional<Channel> currentChannel() const;
    bool isBuffering() const { return _isBuffering; }
    bool controlsVisible() const { return _controlsVisible; }
    bool isPlaying() const { return _isPlaying; }
    double brightness() const { return _brightness; }
    double volume() const { return _volume; }
    QString aspectRatio() const { return _aspectRatio; }
    bool isLocked() const { return _isLocked; }
    bool showsUnlockButton() const { return _showUnlockButton; }
    const QTimer& overlayTimer() const { return _overlayTimer; }
    const QTimer& unlockHintTimer() const { return _unlockHintTimer; }
    kit::playback::Player* mediaPlayer() const { return _player; }
    kit::playback::VideoView* videoView() const { return _video; }
    live_player::ProgrammePanel* programmePanel() const { return _programme; }
    QWidget* lastTopBarButton() const { return _lastTopBar; }
    QString shownName() const;
    bool isFavoriteShown() const { return _isFavorite; }

    // The root focus node ("LivePlayerRoot").
    QWidget* rootNode() const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void buildControls();
    bool rootKey(QKeyEvent* event);
    void focusRoot();
    void build(kit::state::ProviderWatcher& watcher);
    void layoutLayers();
    void placeVideo();
    void setControlsVisible(bool visible);
    void focusPlayPauseLater();
    bool controlKey(QWidget* control, QKeyEvent* event);
    QWidget* neighbour(QWidget* control, int direction) const;

    void _startOverlayTimer();
    void _handleUserInteraction();
    void _playNext();
    void _playPrev();
    QCoro::Task<void> _showChannelsList();
    void _showSettingsDialog();
    void _setAspectRatio(const QString& format);
    QCoro::Task<void> _initBrightness();
    void _initAspectRatio();
    void _switchTo(int index);
    void _recordOpening();
    void _toggleFavorite();
    void _back();
    void _lock();
    void _unlock();
    void _showUnlockHint();
    void _setBrightness(double brightness, bool fromSlider);
    void _setVolume(double volume);
    void _onVerticalDrag(qreal dy, QPointF position, QSizeF layer);

    kit::state::ProviderContainer& _container;
    kit::state::ProviderWatcher* _watcher = nullptr;
    const QList<Channel> _channels;
    QWidget* _root = nullptr;

    kit::playback::Player* _player = nullptr;
    kit::playback::VideoView* _video = nullptr;
    QWidget* _videoLayer = nullptr;

    bool _isBuffering = true;
    bool _controlsVisible = true;
    QTimer _overlayTimer;
    int _currentIndex = 0;
    bool _isPlaying = true;
    double _brightness = 1.0;
    double _volume = 100.0;
    QString _aspectRatio;
    bool _isLocked = false;
    bool _showUnlockButton = false;
    QTimer _unlockHintTimer;
    bool _isFavorite = false;

    // The controls, each a focus stop.
    player::FocusedIconButton* _backButton = nullptr;
    player::FocusedIconButton* _favButton = nullptr;
    player::FocusedIconButton* _lockButton = nullptr;
    player::FocusedIconButton* _settingsButton = nullptr;
    player::FocusedIconButton* _prevButton = nullptr;
    player::FocusedIconButton* _playPauseButton = nullptr;
    player::FocusedIconButton* _nextButton = nullptr;
    live_player::ChannelsListControl* _listControl = nullptr;
    QPointer<QWidget> _lastTopBar;

    QWidget* _topBar = nullptr;
    kit::ui::ElidedLabel* _name = nullptr;
    QWidget* _middleRow = nullptr;
    QWidget* _bottomArea = nullptr;
    live_player::ProgrammePanel* _programme = nullptr;
    player::LockLayer* _lockLayer = nullptr;
    kit::ui::Spinner* _spinner = nullptr;
    QPointer<player::PlayerSettingsDialog> _settings;
    bool _shownOnce = false;
};
