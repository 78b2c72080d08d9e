#pragma once

// What the two large players share around their own controls: the root
// focus node with the video, gesture, lock and spinner layers, the control
// layer that hides 3 s after the last interaction, the screen lock, and the
// picture format, brightness and volume with the settings dialog that
// changes them. A player builds its controls and its arrow map, hands them
// over with adoptControls, and creates the player once it has something to
// play; without a player the screen takes no keys or taps of its own.

#include <QCoroTask>
#include <QList>
#include <QPointer>
#include <QString>
#include <QWidget>

#include "app/models/history_item.h"
#include "app/screens/player/focused_icon_button.h"
#include "kit/async/clock.h"
#include "kit/ui/keys.h"

namespace kit::playback {
class Player;
struct PlayerOptions;
class VideoView;
}  // namespace kit::playback
namespace kit::routing {
class PopGuard;
}  // namespace kit::routing
namespace kit::state {
class ProviderContainer;
}  // namespace kit::state
namespace kit::ui {
class Spinner;
}  // namespace kit::ui

namespace player {

class LockLayer;
class PlayerSettingsDialog;

class PlayerScreen : public QWidget {
    Q_OBJECT

public:
    static constexpr int kControlsHideMs = 3000;
    static constexpr int kUnlockHintMs = 3000;

    ~PlayerScreen() override;

    bool isBuffering() const { return _isBuffering; }
    bool controlsVisible() const { return _controlsVisible; }
    bool isPlaying() const { return _isPlaying; }
    double brightness() const { return _brightness; }
    double volume() const { return _volume; }
    QString aspectRatio() const { return _aspectRatio; }
    bool isLocked() const { return _isLocked; }
    bool showsUnlockButton() const { return _showUnlockButton; }
    const kit::Timer& overlayTimer() const { return _overlayTimer; }
    const kit::Timer& unlockHintTimer() const { return _unlockHintTimer; }
    kit::playback::Player* mediaPlayer() const { return _player; }
    kit::playback::VideoView* videoView() const { return _video; }
    // The top-bar button that last had focus; Up from below goes there.
    QWidget* lastTopBarButton() const;
    // The root focus node ("<name>PlayerRoot").
    QWidget* rootNode() const { return _root; }

protected:
    // Where the two players' shared layers differ.
    struct Traits {
        // "Live" or "Vod": names the root ("LivePlayerRoot"), the video
        // layer ("LiveVideoLayer") and the unlock button ("LiveUnlock").
        QString name;
        // Goes before the settings dialog's focus-stop labels.
        QString settingsLabelPrefix;
        int spinnerDiameter = 48;
        // A tap that shows the controls focuses Play/Pause at once rather
        // than after the next frame.
        bool tapFocusesAtOnce = false;
        // The spinner shows whenever no stream plays (one that failed or
        // closed included), not only while the player buffers.
        bool spinsWhileStopped = false;
    };

    struct Controls {
        // Shown and hidden together, raised in this order over the video.
        QList<QWidget*> parts;
        // Up from below goes to whichever of these last had focus, to
        // Settings until one has.
        QList<FocusedIconButton*> topBar;
        FocusedIconButton* settings = nullptr;
        FocusedIconButton* playPause = nullptr;
        FocusedIconButton* lock = nullptr;
        kit::ui::Icon playingIcon = kit::ui::Icon::Pause;
        kit::ui::Icon pausedIcon = kit::ui::Icon::PlayArrow;
    };

    PlayerScreen(kit::state::ProviderContainer& container, Traits traits, QWidget* parent);

    // A round control whose arrow keys follow neighbour().
    FocusedIconButton* controlButton(const char* label, const FocusedIconButton::Style& style,
                                     QWidget* parent);
    void adoptControls(Controls controls);
    // The player and its view, with the levels read at start.
    void createPlayer(const kit::playback::PlayerOptions& options);

    // The arrow map: where `direction` goes from `control`; nullptr stays.
    virtual QWidget* neighbour(QWidget* control, kit::ui::Direction direction) const = 0;
    // A key-down that shows the hidden control layer.
    virtual bool wakesControls(const QKeyEvent* event) const = 0;
    // A drag or scrub that keeps the controls up: the hide timer's expiry
    // and a tap leave them alone meanwhile.
    virtual bool holdsControls() const { return false; }
    // Places the screen's own parts; called on every layout.
    virtual void layoutControls() = 0;
    // The control layer has just been shown.
    virtual void controlsShown() {}
    // Every key the focused control leaves unhandled.
    virtual bool rootKey(QKeyEvent* event);
    // A control's key handler: restarts the hide timer, moves along the map.
    bool controlKey(QWidget* control, QKeyEvent* event);

    void layoutLayers();
    void setControlsVisible(bool visible);
    void focusRoot();
    void focusPlayPauseLater();
    // Pops the page, or goes home when there is nothing below.
    void leave();
    kit::routing::PopGuard* popGuard() const { return _popGuard; }
    kit::ui::Spinner* spinner() const { return _spinner; }
    LockLayer* lockLayer() const { return _lockLayer; }

    void setBuffering(bool buffering);

    // Adds the opening to the recents of `recentsKind` under `recentsKey`
    // (none when the key is empty) and to the watch history, without waiting;
    // when either cannot be saved the user is told once.
    void recordOpening(const QString& recentsKind, const QString& recentsKey, HistoryItem item);

    void _startOverlayTimer();
    // While something else keeps the controls up (a dialog, a drag).
    void stopOverlayTimer();
    void _handleUserInteraction();

    kit::state::ProviderContainer& _container;

    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void placeVideo();
    void showSpinner();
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

    const Traits _traits;
    QWidget* _root = nullptr;
    QWidget* _videoLayer = nullptr;
    kit::routing::PopGuard* _popGuard = nullptr;
    kit::playback::Player* _player = nullptr;
    kit::playback::VideoView* _video = nullptr;

    bool _isBuffering = true;
    bool _controlsVisible = true;
    kit::Timer _overlayTimer;
    bool _isPlaying = true;
    double _brightness = 1.0;
    double _volume = 100.0;
    QString _aspectRatio;
    bool _isLocked = false;
    bool _showUnlockButton = false;
    kit::Timer _unlockHintTimer;

    Controls _controls;
    QPointer<QWidget> _lastTopBar;
    LockLayer* _lockLayer = nullptr;
    kit::ui::Spinner* _spinner = nullptr;
    QPointer<PlayerSettingsDialog> _settings;
    bool _shownOnce = false;
};

}  // namespace player
