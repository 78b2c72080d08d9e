/*
 * Hosts a large player. A root focus widget holds, from bottom to top, the video layer, the
 * control parts handed to adoptControls, the lock layer and the buffering spinner. Keys reach the
 * root's eventFilter only when no control has handled them, and taps and vertical drags arrive
 * from VideoGestures. Two single-shot timers hide the controls after inactivity and withdraw the
 * Unlock hint. adoptControls must run before the first resize, because layoutLayers and
 * showSpinner use the lock layer and spinner without checking them. createPlayer then adds the
 * player, brightness, volume and stored picture format.
 */
#include "app/screens/player/player_screen.h"

#include <QKeyEvent>
#include <QPainter>
#include <algorithm>

#include "app/providers/history_provider.h"
#include "app/providers/language_provider.h"
#include "app/providers/recents_provider.h"
#include "app/screens/kept_changes.h"
#include "app/screens/player/lock_layer.h"
#include "app/screens/player/picture_format.h"
#include "app/screens/player/player_levels.h"
#include "app/screens/player/player_settings_dialog.h"
#include "app/screens/player/video_gestures.h"
#include "kit/async/async.h"
#include "kit/playback/player.h"
#include "kit/playback/video_view.h"
#include "kit/routing/router.h"
#include "kit/state/container.h"
#include "kit/ui/dialog.h"
#include "kit/ui/focus.h"
#include "kit/ui/spinner.h"
#include "kit/ui/theme.h"

using kit::ui::KeyPhase;

namespace player {

namespace {

// Both lists are tried; the first failure is the change's. The notifiers are
// kept alive while the writes run.
QCoro::Task<void> recordIn(std::shared_ptr<RecentsNotifier> recents, QString key,
                           std::shared_ptr<HistoryNotifier> history, HistoryItem item) {
    // Holds the first failure while still attempting the history write, so a failed recents write
    // does not skip the history.
    std::exception_ptr failure;
    // recents is null when the caller gave no recents key, and that list is then skipped.
    if (recents) {
        try {
            co_await recents->add(std::move(key));
        } catch (...) {
            failure = std::current_exception();
        }
    }
    try {
        co_await history->add(std::move(item));
    } catch (...) {
        if (!failure) failure = std::current_exception();
    }
    // Rethrowing lets the kept change see that the recording failed.
    if (failure) std::rethrow_exception(failure);
}

}  // namespace

PlayerScreen::PlayerScreen(kit::state::ProviderContainer& container, Traits traits, QWidget* parent)
    : QWidget(parent),
      _container(container),
      _traits(std::move(traits)),
      _aspectRatio(kAutoFormat) {
    // paintEvent fills the whole rect with black, so Qt need not clear the background first.
    setAttribute(Qt::WA_OpaquePaintEvent);
    // The root focus node: every layer lies inside it, and every key its
    // controls leave unhandled reaches its handler (eventFilter).
    _root = new QWidget(this);
    kit::ui::makeFocusStop(_root, _traits.name + QStringLiteral("PlayerRoot"));
    _root->installEventFilter(this);
    _popGuard = new kit::routing::PopGuard(this, false);

    _videoLayer = new QWidget(_root);
    _videoLayer->setObjectName(_traits.name + QStringLiteral("VideoLayer"));
    // The layer and its children, the video view included, take no mouse events.
    _videoLayer->setAttribute(Qt::WA_TransparentForMouseEvents);

    _overlayTimer.setSingleShot(true);
    _overlayTimer.setInterval(kControlsHideMs);
    connect(&_overlayTimer, &kit::Timer::timeout, this, [this] {
        // The end of a drag or scrub starts the timer again.
        if (holdsControls()) return;
        setControlsVisible(false);
        focusRoot();
    });
    _unlockHintTimer.setSingleShot(true);
    _unlockHintTimer.setInterval(kUnlockHintMs);
    connect(&_unlockHintTimer, &kit::Timer::timeout, this, [this] {
        // The next key-down at the root shows it again.
        if (_lockLayer->isAncestorOf(focusWidget())) focusRoot();
        _showUnlockButton = false;
        _lockLayer->setUnlockShown(false);
    });
}

PlayerScreen::~PlayerScreen() {
    // The timers stop first, so no timeout lambda runs while members are being torn down.
    _overlayTimer.stop();
    _unlockHintTimer.stop();
    // The view lets go of its render context before the core goes.
    if (_player) _player->dispose();
}

QWidget* PlayerScreen::lastTopBarButton() const {
    // Falls back to the settings button when the remembered button is gone.
    return _lastTopBar ? _lastTopBar.data() : _controls.settings;
}

FocusedIconButton* PlayerScreen::controlButton(const char* label,
                                               const FocusedIconButton::Style& style,
                                               QWidget* parent) {
    auto* b = new FocusedIconButton(QString::fromLatin1(label), style, parent);
    // Each control routes its key-downs through controlKey, which restarts the hide timer and
    // moves focus by arrow.
    b->setKeyHandler([this, b](QKeyEvent* e) { return controlKey(b, e); });
    return b;
}

void PlayerScreen::adoptControls(Controls controls) {
    _controls = std::move(controls);
    // Until a top-bar button takes focus, the settings button counts as the last one.
    _lastTopBar = _controls.settings;
    for (FocusedIconButton* b : _controls.topBar) {
        connect(b, &kit::ui::FocusableControl::focusWithinChanged, this, [this, b](bool focused) {
            if (focused) _lastTopBar = b;
        });
    }

    // Over the controls: the lock, then the spinner.
    _lockLayer = new LockLayer(_traits.name + QStringLiteral("Unlock"), _root);
    _lockLayer->hide();
    _spinner = new kit::ui::Spinner(_root);
    _spinner->setColor(QColor::fromRgba(kit::ui::theme::accentCyan));
    _spinner->setDiameter(_traits.spinnerDiameter);
    _spinner->setStrokeWidth(4);

    auto* gestures = new VideoGestures(_root);
    connect(gestures, &VideoGestures::tapped, this, &PlayerScreen::_handleUserInteraction);
    connect(gestures, &VideoGestures::verticalDragged, this, &PlayerScreen::_onVerticalDrag);
    connect(_lockLayer, &LockLayer::tapped, this, &PlayerScreen::_showUnlockHint);
    connect(_lockLayer->unlockButton(), &kit::ui::FocusableControl::activated, this,
            &PlayerScreen::_unlock);
    connect(_controls.settings, &kit::ui::FocusableControl::activated, this,
            &PlayerScreen::_showSettingsDialog);
    connect(_controls.lock, &kit::ui::FocusableControl::activated, this, &PlayerScreen::_lock);
}

void PlayerScreen::createPlayer(const kit::playback::PlayerOptions& options) {
    // The player is owned by this screen, and the view is placed inside the video layer.
    _player = new kit::playback::Player(options, this);
    _video = new kit::playback::VideoView(_player, _videoLayer);
    connect(_player, &kit::playback::Player::bufferingChanged, this, &PlayerScreen::setBuffering);
    // With spinsWhileStopped, the spinner also follows the player's started state, not only
    // buffering.
    if (_traits.spinsWhileStopped)
        connect(_player, &kit::playback::Player::startedChanged, this, &PlayerScreen::showSpinner);
    connect(_player, &kit::playback::Player::playingChanged, this, [this](bool playing) {
        _isPlaying = playing;
        _controls.playPause->setIcon(playing ? _controls.playingIcon : _controls.pausedIcon);
    });
    // The read runs in the background; _brightness keeps its current value until the answer
    // arrives.
    kit::fireAndForget(_initBrightness(), "initBrightness");
    _initAspectRatio();
    // The volume is taken from the player, so the settings dialog opens at the player's actual
    // level.
    _volume = _player->volume();
}

void PlayerScreen::recordOpening(const QString& recentsKind, const QString& recentsKey,
                                 HistoryItem item) {
    std::shared_ptr<RecentsNotifier> recents;
    // Without a recents key only the history is written.
    if (!recentsKey.isEmpty()) recents = _container.read(recentsProvider(recentsKind).notifier());
    auto history = _container.read(historyProvider.notifier());
    startKeptChange(this, _container.read(languageProvider),
                    recordIn(std::move(recents), recentsKey, std::move(history), std::move(item)),
                    "history_not_saved", "opening");
}

void PlayerScreen::setBuffering(bool buffering) {
    _isBuffering = buffering;
    showSpinner();
}

void PlayerScreen::showSpinner() {
    const bool stopped = _traits.spinsWhileStopped && _player && !_player->isStarted();
    // Visible while buffering, or, for spinsWhileStopped screens, while the player exists but has
    // not started.
    _spinner->setVisible(_isBuffering || stopped);
}

void PlayerScreen::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // Only the first show moves focus; later shows keep whatever focus the screen already had.
    if (_shownOnce) return;
    _shownOnce = true;
    // The root holds the focus until the first frame's request lands.
    if (_player) focusRoot();
}

void PlayerScreen::paintEvent(QPaintEvent*) {
    QPainter(this).fillRect(rect(), Qt::black);
}

void PlayerScreen::resizeEvent(QResizeEvent*) {
    _root->setGeometry(rect());
    layoutLayers();
}

void PlayerScreen::layoutLayers() {
    _videoLayer->setGeometry(rect());
    placeVideo();
    layoutControls();
    _lockLayer->setGeometry(rect());
    _spinner->move((width() - _spinner->width()) / 2, (height() - _spinner->height()) / 2);
    // Bottom to top: video, controls, lock, spinner.
    for (QWidget* part : _controls.parts) part->raise();
    _lockLayer->raise();
    _spinner->raise();
}

void PlayerScreen::placeVideo() {
    if (!_video) return;
    const PictureLayout layout = pictureLayout(_aspectRatio);
    _video->setGeometry(_videoLayer->rect());
    // For "4:3" the view gets a 1.333 box and Fill; "Auto" gets no box and Contain.
    _video->setAspectBox(layout.boxRatio);
    _video->setFit(videoViewFit(layout.fit));
}

void PlayerScreen::setControlsVisible(bool visible) {
    _controlsVisible = visible;
    // A lock keeps the controls hidden even when shown is asked for, while _controlsVisible still
    // records the request.
    const bool shown = visible && !_isLocked;
    QWidget* focused = focusWidget();
    // If a part about to be hidden holds focus, focus goes back to the root first.
    if (!shown && std::any_of(_controls.parts.cbegin(), _controls.parts.cend(),
                              [focused](QWidget* part) { return part->isAncestorOf(focused); }))
        focusRoot();
    for (QWidget* part : _controls.parts) part->setVisible(shown);
    if (shown) controlsShown();
}

void PlayerScreen::focusRoot() {
    _root->setFocus(Qt::OtherFocusReason);
}

void PlayerScreen::focusPlayPauseLater() {
    // Hidden with the control layer, it then takes no focus.
    kit::ui::focusAfterNextFrame(_controls.playPause);
}

void PlayerScreen::leave() {
    kit::routing::Router* router = kit::routing::Router::of(this);
    if (!router) return;
    // When nothing is left to pop, the app goes to the dashboard instead.
    if (!router->pop()) router->go(QStringLiteral("/dashboard"));
}

// ---- keys -------------------------------------------------------------------

bool PlayerScreen::eventFilter(QObject* watched, QEvent* event) {
    // Only the root's key events are handled here; everything else goes to the base filter.
    if (watched == _root &&
        (event->type() == QEvent::KeyPress || event->type() == QEvent::KeyRelease)) {
        auto* key = static_cast<QKeyEvent*>(event);
        if (rootKey(key)) {
            key->accept();
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

bool PlayerScreen::rootKey(QKeyEvent* event) {
    // Returning false lets the key continue unhandled: the root acts only on key-down, and only
    // once a player exists.
    if (!_player || kit::ui::keyPhase(event) != KeyPhase::Down) return false;
    // While locked, every key-down is consumed, shows the hint and moves focus to Unlock.
    if (_isLocked) {
        _showUnlockHint();
        kit::ui::focusAfterNextFrame(_lockLayer->unlockButton());
        return true;
    }
    if (!_controlsVisible) {
        // Keys that wakesControls rejects pass on unhandled while the controls are hidden.
        if (!wakesControls(event)) return false;
        setControlsVisible(true);
        _startOverlayTimer();
        focusPlayPauseLater();
        return true;
    }
    // With the controls visible, a key only restarts the hide timer and is not consumed.
    _startOverlayTimer();
    return false;
}

bool PlayerScreen::controlKey(QWidget* control, QKeyEvent* event) {
    if (!_player || kit::ui::keyPhase(event) != KeyPhase::Down) return false;
    _startOverlayTimer();
    const auto direction = kit::ui::arrowDirection(event);
    // A non-arrow key goes on unhandled. An arrow is always consumed, even when there is no
    // neighbour to move to.
    if (!direction) return false;
    if (QWidget* next = neighbour(control, *direction)) next->setFocus(Qt::OtherFocusReason);
    return true;
}

// ---- the control layer and the lock ----------------------------------------

void PlayerScreen::_startOverlayTimer() {
    _overlayTimer.start();
}

void PlayerScreen::stopOverlayTimer() {
    _overlayTimer.stop();
}

void PlayerScreen::_handleUserInteraction() {
    if (_isLocked || !_player) return;
    if (!_controlsVisible) {
        setControlsVisible(true);
        _startOverlayTimer();
        // Some screens focus play/pause at once; others wait a frame, because a widget hidden with
        // the control layer takes no focus.
        if (_traits.tapFocusesAtOnce)
            _controls.playPause->setFocus(Qt::OtherFocusReason);
        else
            focusPlayPauseLater();
        return;
    }
    // A tap is ignored while holdsControls is true; otherwise a tap on visible controls hides them
    // at once.
    if (holdsControls()) return;
    stopOverlayTimer();
    setControlsVisible(false);
    focusRoot();
}

void PlayerScreen::_lock() {
    _isLocked = true;
    // The lock layer goes on top of the controls and the spinner above it, matching layoutLayers'
    // order.
    _lockLayer->show();
    _lockLayer->raise();
    _spinner->raise();
    setControlsVisible(false);
}

void PlayerScreen::_showUnlockHint() {
    _showUnlockButton = true;
    _lockLayer->setUnlockShown(true);
    // Each tap restarts the single-shot timer, so the hint stays for kUnlockHintMs after the last
    // tap.
    _unlockHintTimer.start();
}

void PlayerScreen::_unlock() {
    _unlockHintTimer.stop();
    _isLocked = false;
    _showUnlockButton = false;
    // Focus leaves the lock layer before it is hidden.
    if (_lockLayer->isAncestorOf(focusWidget())) focusRoot();
    _lockLayer->setUnlockShown(false);
    _lockLayer->hide();
    setControlsVisible(true);
    _startOverlayTimer();
    focusPlayPauseLater();
}

// ---- picture, brightness and volume -----------------------------------------

void PlayerScreen::_showSettingsDialog() {
    // The timer stops so the controls cannot hide while the dialog is open.
    stopOverlayTimer();
    auto* dialog =
        new PlayerSettingsDialog(_traits.settingsLabelPrefix, {_brightness, _volume, _aspectRatio});
    _settings = dialog;
    connect(dialog, &PlayerSettingsDialog::brightnessStepped, this,
            [this](double v) { _setBrightness(v, false); });
    // Only the dialog's drag signal counts as the slider, so only its refused levels are logged.
    connect(dialog, &PlayerSettingsDialog::brightnessDragged, this,
            [this](double v) { _setBrightness(v, true); });
    connect(dialog, &PlayerSettingsDialog::volumeChanged, this, &PlayerScreen::_setVolume);
    connect(dialog, &PlayerSettingsDialog::pictureFormatChosen, this,
            &PlayerScreen::_setAspectRatio);
    kit::ui::DialogRoute* route = PlayerSettingsDialog::open(this, dialog);
    // When the dialog closes, the controls come back, the timer restarts and focus returns to the
    // settings button.
    connect(route, &kit::ui::DialogRoute::finished, this, [this] {
        setControlsVisible(true);
        _startOverlayTimer();
        kit::ui::focusAfterNextFrame(_controls.settings);
    });
}

void PlayerScreen::_setBrightness(double brightness, bool fromSlider) {
    _brightness = std::clamp(brightness, 0.0, 1.0);
    // The dialog, while open, mirrors the clamped value, so it shows what was actually applied.
    if (_settings) _settings->setBrightness(_brightness);
    kit::fireAndForget(applyApplicationBrightness(_brightness, fromSlider), "setBrightness");
}

void PlayerScreen::_setVolume(double volume) {
    _volume = std::clamp(volume, 0.0, 100.0);
    if (_settings) _settings->setVolume(_volume);
    if (_player) _player->setVolume(_volume);
}

void PlayerScreen::_setAspectRatio(const QString& format) {
    _aspectRatio = format;
    if (_settings) _settings->setPictureFormat(format);
    placeVideo();
    // A refused write is ignored here; the format still applies to this player.
    storePictureFormat(format);
}

void PlayerScreen::_initAspectRatio() {
    _aspectRatio = storedPictureFormat();
    placeVideo();
}

QCoro::Task<void> PlayerScreen::_initBrightness() {
    // The screen may be destroyed during the await, so a result is written only while it still
    // exists.
    QPointer<PlayerScreen> alive(this);
    try {
        auto read = applicationBrightness();
        const double value = co_await std::move(read);
        if (alive) _brightness = value;
    } catch (...) {
        // When the level cannot be read, full brightness is assumed.
        if (alive) _brightness = 1.0;
    }
}

void PlayerScreen::_onVerticalDrag(qreal dy, QPointF position, QSizeF layer) {
    if (_isLocked || dy == 0) return;
    // The right half drives volume and the left half brightness. On a 600 px layer, a 60 px drag
    // up on the right raises the volume by 10.
    if (position.x() >= layer.width() / 2) {
        _setVolume(draggedVolume(_volume, dy, layer.height()));
    } else {
        _setBrightness(draggedBrightness(_brightness, dy, layer.height()), false);
    }
}

}  // namespace player
