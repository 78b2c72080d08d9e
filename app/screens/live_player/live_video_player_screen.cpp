#include "app/screens/live_player/live_video_player_screen.h"

#include <QDateTime>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPainter>
#include <QVBoxLayout>
#include <algorithm>

#include "app/providers/favorites_provider.h"
#include "app/providers/history_provider.h"
#include "app/providers/recents_provider.h"
#include "app/screens/live_player/channels_list_control.h"
#include "app/screens/live_player/channels_list_dialog.h"
#include "app/screens/live_player/programme_panel.h"
#include "app/screens/player/focused_icon_button.h"
#include "app/screens/player/gradient_bar.h"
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
#include "kit/state/provider_watcher.h"
#include "kit/ui/dialog.h"
#include "kit/ui/elided_label.h"
#include "kit/ui/focus.h"
#include "kit/ui/spinner.h"
#include "kit/ui/theme.h"

using kit::ui::Direction;
using kit::ui::KeyPhase;
using player::FocusedIconButton;

namespace {

const QColor accentCyan = QColor::fromRgba(kit::ui::theme::accentCyan);

// Keeps the shared pointer alive while the call runs.
template <typename Notifier, typename Arg>
QCoro::Task<void> addTo(std::shared_ptr<Notifier> notifier, Arg value) {
    co_await notifier->add(std::move(value));
}

QCoro::Task<void> toggleIn(std::shared_ptr<FavoritesNotifier> notifier, QString key) {
    co_await notifier->toggleFavorite(std::move(key));
}

}  // namespace

LiveVideoPlayerScreen::LiveVideoPlayerScreen(kit::state::ProviderContainer& container,
                                             QList<Channel> channels, int initialIndex,
                                             QWidget* parent)
    : QWidget(parent),
      _container(container),
      _channels(std::move(channels)),
      _aspectRatio(player::kAutoFormat) {
    setObjectName(QStringLiteral("LiveVideoPlayerScreen"));
    setAttribute(Qt::WA_OpaquePaintEvent);
    // The root focus node: every layer lies inside it, and every key its
    // controls leave unhandled reaches its handler (eventFilter).
    _root = new QWidget(this);
    kit::ui::makeFocusStop(_root, QStringLiteral("LivePlayerRoot"));
    _root->installEventFilter(this);
    // Left only through the Back control.
    new kit::routing::PopGuard(this, false);

    _videoLayer = new QWidget(_root);
    _videoLayer->setObjectName(QStringLiteral("LiveVideoLayer"));
    _videoLayer->setAttribute(Qt::WA_TransparentForMouseEvents);

    buildControls();
    _overlayTimer.setSingleShot(true);
    _overlayTimer.setInterval(kControlsHideMs);
    connect(&_overlayTimer, &QTimer::timeout, this, [this] {
        setControlsVisible(false);
        focusRoot();
    });
    _unlockHintTimer.setSingleShot(true);
    _unlockHintTimer.setInterval(kUnlockHintMs);
    connect(&_unlockHintTimer, &QTimer::timeout, this, [this] {
        // The next key-down at the root shows it again.
        if (_lockLayer->isAncestorOf(focusWidget())) focusRoot();
        _showUnlockButton = false;
        _lockLayer->setUnlockShown(false);
    });

    if (_channels.isEmpty()) {
        // Nothing to play: a black page whose Back still leaves.
        _controlsVisible = false;
        _isBuffering = false;
        _topBar->show();
        for (QWidget* w : _topBar->findChildren<QWidget*>()) w->setVisible(w == _backButton);
        _middleRow->hide();
        _bottomArea->hide();
        _spinner->hide();
        kit::ui::focusAfterNextFrame(_backButton);
        return;
    }

    _startOverlayTimer();
    focusPlayPauseLater();
    _currentIndex = std::clamp(initialIndex, 0, int(_channels.size()) - 1);

    _player = new kit::playback::Player({}, this);
    _video = new kit::playback::VideoView(_player, _videoLayer);
    connect(_player, &kit::playback::Player::bufferingChanged, this, [this](bool buffering) {
        _isBuffering = buffering;
        _spinner->setVisible(buffering);
    });
    connect(_player, &kit::playback::Player::playingChanged, this, [this](bool playing) {
        _isPlaying = playing;
        _playPauseButton->setIcon(playing ? kit::ui::Icon::PauseCircleFilled
                                          : kit::ui::Icon::PlayCircleFilled);
    });
    kit::fireAndForget(_initBrightness(), "initBrightness");
    _initAspectRatio();
    _volume = _player->volume();

    _watcher = new kit::state::ProviderWatcher(
        container, this, [this](kit::state::ProviderWatcher& w) { build(w); });
    _watcher->rebuild();
    _programme->setChannel(_channels[_currentIndex]);
    _player->open(_channels[_currentIndex].url);
}

LiveVideoPlayerScreen::~LiveVideoPlayerScreen() {
    _overlayTimer.stop();
    _unlockHintTimer.stop();
    // The view lets go of its render context before the core goes.
    if (_player) _player->dispose();
}

std::optional<Channel> LiveVideoPlayerScreen::currentChannel() const {
    if (_channels.isEmpty()) return std::nullopt;
    return _channels[_currentIndex];
}

QString LiveVideoPlayerScreen::shownName() const {
    return _name->text();
}

void LiveVideoPlayerScreen::buildControls() {
    const auto button = [this](const char* label, kit::ui::Icon icon, std::optional<qreal> iconSize,
                               int padding, QColor colour, QWidget* parent) {
        auto* b = new FocusedIconButton(QString::fromLatin1(label),
                                        {.icon = icon,
                                         .iconSize = iconSize,
                                         .padding = QMargins(padding, padding, padding, padding),
                                         .color = colour},
                                        parent);
        b->setKeyHandler([this, b](QKeyEvent* e) { return controlKey(b, e); });
        return b;
    };

    _topBar = new player::GradientBar(player::GradientBar::Edge::Top, _root);
    auto* top = new QHBoxLayout(_topBar);
    top->setContentsMargins(24, 16, 24, 28);
    top->setSpacing(8);
    _backButton = button("LiveBack", kit::ui::Icon::ArrowBack, {}, 4, Qt::white, _topBar);
    _name = new kit::ui::ElidedLabel(QString(), Qt::white, _topBar);
    _name->setFont(kit::ui::theme::textFont(18 * 4 / 3.0, QFont::Bold));
    _favButton = button("LiveFav", kit::ui::Icon::FavoriteBorder, {}, 4, Qt::white, _topBar);
    _lockButton = button("LiveLock", kit::ui::Icon::LockOutline, {}, 4, Qt::white, _topBar);
    _settingsButton = button("LiveSettings", kit::ui::Icon::Settings, {}, 4, Qt::white, _topBar);
    top->addWidget(_backButton);
    top->addWidget(_name, 1);
    top->addWidget(_favButton);
    top->addWidget(_lockButton);
    top->addWidget(_settingsButton);
    _lastTopBar = _settingsButton;
    for (FocusedIconButton* b : {_backButton, _favButton, _lockButton, _settingsButton}) {
        connect(b, &kit::ui::FocusableControl::focusWithinChanged, this, [this, b](bool focused) {
            if (focused) _lastTopBar = b;
        });
    }

    _middleRow = new QWidget(_root);
    auto* middle = new QHBoxLayout(_middleRow);
    middle->setContentsMargins(0, 0, 0, 0);
    middle->setSpacing(32);
    _prevButton = button("LivePrev", kit::ui::Icon::SkipPrevious, 48, 20, Qt::white, _middleRow);
    _playPauseButton =
        button("LivePlayPause", kit::ui::Icon::PauseCircleFilled, 72, 20, accentCyan, _middleRow);
    _nextButton = button("LiveNext", kit::ui::Icon::SkipNext, 48, 20, Qt::white, _middleRow);
    middle->addWidget(_prevButton, 0, Qt::AlignVCenter);
    middle->addWidget(_playPauseButton, 0, Qt::AlignVCenter);
    middle->addWidget(_nextButton, 0, Qt::AlignVCenter);

    _bottomArea = new player::GradientBar(player::GradientBar::Edge::Bottom, _root);
    auto* bottom = new QVBoxLayout(_bottomArea);
    bottom->setContentsMargins(48, 40, 48, 20);
    bottom->setSpacing(10);
    _programme = new live_player::ProgrammePanel(_container, _bottomArea);
    auto* divider = new QWidget(_bottomArea);
    divider->setFixedHeight(1);
    divider->setAttribute(Qt::WA_StyledBackground);
    divider->setStyleSheet(QStringLiteral("background: rgba(255,255,255,31);"));
    _listControl = new live_player::ChannelsListControl(_bottomArea);
    _listControl->setKeyHandler([this](QKeyEvent* e) { return controlKey(_listControl, e); });
    bottom->addWidget(_programme);
    bottom->addWidget(divider);
    bottom->addWidget(_listControl, 0, Qt::AlignHCenter);

    _lockLayer = new player::LockLayer(QStringLiteral("LiveUnlock"), _root);
    _lockLayer->hide();
    _spinner = new kit::ui::Spinner(_root);
    _spinner->setColor(accentCyan);
    _spinner->setDiameter(48);
    _spinner->setStrokeWidth(4);

    auto* gestures = new player::VideoGestures(_root);
    connect(gestures, &player::VideoGestures::tapped, this,
            &LiveVideoPlayerScreen::_handleUserInteraction);
    connect(gestures, &player::VideoGestures::verticalDragged, this,
            &LiveVideoPlayerScreen::_onVerticalDrag);
    connect(_lockLayer, &player::LockLayer::tapped, this, &LiveVideoPlayerScreen::_showUnlockHint);

    connect(_backButton, &kit::ui::FocusableControl::activated, this, &LiveVideoPlayerScreen::_back);
    connect(_favButton, &kit::ui::FocusableControl::activated, this, [this] {
        _startOverlayTimer();
        _toggleFavorite();
    });
    connect(_lockButton, &kit::ui::FocusableControl::activated, this, &LiveVideoPlayerScreen::_lock);
    connect(_settingsButton, &kit::ui::FocusableControl::activated, this, [this] {
        _startOverlayTimer();
        _showSettingsDialog();
    });
    connect(_prevButton, &kit::ui::FocusableControl::activated, this, [this] {
        _startOverlayTimer();
        _playPrev();
    });
    connect(_nextButton, &kit::ui::FocusableControl::activated, this, [this] {
        _startOverlayTimer();
        _playNext();
    });
    connect(_playPauseButton, &kit::ui::FocusableControl::activated, this, [this] {
        _startOverlayTimer();
        if (_player) _player->toggle();
    });
    connect(_listControl, &kit::ui::FocusableControl::activated, this, [this] {
        _startOverlayTimer();
        kit::fireAndForget(_showChannelsList(), "showChannelsList");
    });
    connect(_lockLayer->unlockButton(), &kit::ui::FocusableControl::activated, this,
            &LiveVideoPlayerScreen::_unlock);
}

// The favourites and the channel's own texts.
void LiveVideoPlayerScreen::build(kit::state::ProviderWatcher& watcher) {
    const QStringList favourites = watcher.watch(favoritesProvider);
    const Channel& channel = _channels[_currentIndex];
    _isFavorite = favourites.contains(channel.url);
    _favButton->setIcon(_isFavorite ? kit::ui::Icon::Favorite : kit::ui::Icon::FavoriteBorder);
    _favButton->setColor(_isFavorite ? accentCyan : QColor(Qt::white));
    _name->setText(channel.name.value_or(QStringLiteral("Unknown")));
}

void LiveVideoPlayerScreen::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (_shownOnce) return;
    _shownOnce = true;
    if (_channels.isEmpty()) return;
    // The root holds the focus until the first frame's request lands.
    focusRoot();
    // Recorded once per opening, after the first frame.
    QMetaObject::invokeMethod(this, [this] { _recordOpening(); }, Qt::QueuedConnection);
}

void LiveVideoPlayerScreen::paintEvent(QPaintEvent*) {
    QPainter(this).fillRect(rect(), Qt::black);
}

void LiveVideoPlayerScreen::resizeEvent(QResizeEvent*) {
    _root->setGeometry(rect());
    layoutLayers();
}

void LiveVideoPlayerScreen::focusRoot() {
    _root->setFocus(Qt::OtherFocusReason);
}

QWidget* LiveVideoPlayerScreen::rootNode() const {
    return _root;
}

bool LiveVideoPlayerScreen::eventFilter(QObject* watched, QEvent* event) {
    if (watched == _root && event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        if (rootKey(key)) {
            key->accept();
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void LiveVideoPlayerScreen::layoutLayers() {
    _videoLayer->setGeometry(rect());
    placeVideo();
    const int topHeight = _topBar->sizeHint().height();
    _topBar->setGeometry(0, 0, width(), topHeight);
    const QSize middle = _middleRow->sizeHint();
    _middleRow->setGeometry(QRect(QPoint((width() - middle.width()) / 2,
                                         (height() - middle.height()) / 2),
                                  middle));
    const int bottomHeight = _bottomArea->sizeHint().height();
    _bottomArea->setGeometry(0, height() - bottomHeight, width(), bottomHeight);
    _lockLayer->setGeometry(rect());
    _spinner->move((width() - _spinner->width()) / 2, (height() - _spinner->height()) / 2);
    // Bottom to top: video, controls, lock, spinner.
    _topBar->raise();
    _middleRow->raise();
    _bottomArea->raise();
    _lockLayer->raise();
    _spinner->raise();
}

void LiveVideoPlayerScreen::placeVideo() {
    if (!_video) return;
    const player::PictureLayout layout = player::pictureLayout(_aspectRatio);
    _video->setGeometry(_videoLayer->rect());
    _video->setAspectBox(layout.boxRatio);
    _video->setFit(player::videoViewFit(layout.fit));
}

void LiveVideoPlayerScreen::setControlsVisible(bool visible) {
    _controlsVisible = visible;
    const bool shown = visible && !_isLocked;
    if (!shown && (_topBar->isAncestorOf(focusWidget()) || _middleRow->isAncestorOf(focusWidget()) ||
                   _bottomArea->isAncestorOf(focusWidget())))
        focusRoot();
    _topBar->setVisible(shown);
    _middleRow->setVisible(shown);
    _bottomArea->setVisible(shown);
    if (shown) {
        _programme->refresh();
        // The bottom area grows or shrinks with the panel's rows.
        layoutLayers();
    }
}

void LiveVideoPlayerScreen::focusPlayPauseLater() {
    // Hidden with the control layer, it then takes no focus.
    kit::ui::focusAfterNextFrame(_playPauseButton);
}

// ---- keys -------------------------------------------------------------------

QWidget* LiveVideoPlayerScreen::neighbour(QWidget* c, int direction) const {
    // nullptr: stay. The table of the screen's focus map.
    const auto d = Direction(direction);
    QWidget* const lastTop = _lastTopBar ? _lastTopBar.data() : _settingsButton;
    if (c == _backButton) return d == Direction::Right ? _favButton : d == Direction::Down ? _playPauseButton : nullptr;
    if (c == _favButton) {
        if (d == Direction::Left) return _backButton;
        if (d == Direction::Right) return _lockButton;
        return d == Direction::Down ? _playPauseButton : nullptr;
    }
    if (c == _lockButton) {
        if (d == Direction::Left) return _favButton;
        if (d == Direction::Right) return _settingsButton;
        return d == Direction::Down ? _playPauseButton : nullptr;
    }
    if (c == _settingsButton) {
        if (d == Direction::Left) return _lockButton;
        return d == Direction::Down ? _playPauseButton : nullptr;
    }
    if (c == _prevButton || c == _playPauseButton || c == _nextButton) {
        if (d == Direction::Up) return lastTop;
        if (d == Direction::Down) return _listControl;
        if (c == _prevButton) return d == Direction::Right ? _playPauseButton : nullptr;
        if (c == _nextButton) return d == Direction::Left ? _playPauseButton : nullptr;
        return d == Direction::Left ? _prevButton : _nextButton;
    }
    if (c == _listControl) return d == Direction::Up ? _playPauseButton : nullptr;
    return nullptr;
}

bool LiveVideoPlayerScreen::controlKey(QWidget* control, QKeyEvent* event) {
    if (kit::ui::keyPhase(event) != KeyPhase::Down) return false;
    if (_channels.isEmpty()) return false;
    _startOverlayTimer();
    const auto direction = kit::ui::arrowDirection(event);
    if (!direction) return false;
    if (QWidget* next = neighbour(control, int(*direction))) next->setFocus(Qt::OtherFocusReason);
    return true;
}

bool LiveVideoPlayerScreen::rootKey(QKeyEvent* event) {
    const bool down = kit::ui::keyPhase(event) == KeyPhase::Down;
    if (_channels.isEmpty() || !down) return false;
    if (_isLocked) {
        _showUnlockHint();
        kit::ui::focusAfterNextFrame(_lockLayer->unlockButton());
        return true;
    }
    if (!_controlsVisible) {
        // Space and Numpad Enter leave the layer hidden.
        const bool wakes = kit::ui::isActivationKey(event, kit::ui::ActivationSet::Short) ||
                           kit::ui::arrowDirection(event);
        if (!wakes) return false;
        setControlsVisible(true);
        _startOverlayTimer();
        focusPlayPauseLater();
        return true;
    }
    _startOverlayTimer();
    return false;
}

// ---- actions ----------------------------------------------------------------

void LiveVideoPlayerScreen::_startOverlayTimer() {
    _overlayTimer.start();
}

void LiveVideoPlayerScreen::_handleUserInteraction() {
    if (_isLocked || _channels.isEmpty()) return;
    if (_controlsVisible) {
        _overlayTimer.stop();
        setControlsVisible(false);
        focusRoot();
    } else {
        setControlsVisible(true);
        _startOverlayTimer();
        focusPlayPauseLater();
    }
}

void LiveVideoPlayerScreen::_switchTo(int index) {
    _currentIndex = index;
    const Channel& channel = _channels[_currentIndex];
    _watcher->rebuild();
    _programme->setChannel(channel);
    layoutLayers();
    _player->open(channel.url);
}

void LiveVideoPlayerScreen::_playNext() {
    if (_currentIndex >= _channels.size() - 1) return;
    _switchTo(_currentIndex + 1);
}

void LiveVideoPlayerScreen::_playPrev() {
    if (_currentIndex <= 0) return;
    _switchTo(_currentIndex - 1);
}

QCoro::Task<void> LiveVideoPlayerScreen::_showChannelsList() {
    _overlayTimer.stop();
    QPointer<LiveVideoPlayerScreen> alive(this);
    auto chosen = ChannelsListDialog::choose(this, _channels, _currentIndex);
    const std::optional<int> index = co_await std::move(chosen);
    if (!alive) co_return;
    if (index && *index >= 0 && *index < _channels.size()) {
        _switchTo(*index);
        _listControl->setFocus(Qt::OtherFocusReason);
    }
    _startOverlayTimer();
}

void LiveVideoPlayerScreen::_showSettingsDialog() {
    _overlayTimer.stop();
    auto* dialog = new player::PlayerSettingsDialog(
        QStringLiteral("Live"), {_brightness, _volume, _aspectRatio});
    _settings = dialog;
    connect(dialog, &player::PlayerSettingsDialog::brightnessStepped, this,
            [this](double v) { _setBrightness(v, false); });
    connect(dialog, &player::PlayerSettingsDialog::brightnessDragged, this,
            [this](double v) { _setBrightness(v, true); });
    connect(dialog, &player::PlayerSettingsDialog::volumeChanged, this,
            &LiveVideoPlayerScreen::_setVolume);
    connect(dialog, &player::PlayerSettingsDialog::pictureFormatChosen, this,
            &LiveVideoPlayerScreen::_setAspectRatio);
    kit::ui::DialogRoute* route = player::PlayerSettingsDialog::open(this, dialog);
    QPointer<LiveVideoPlayerScreen> alive(this);
    connect(route, &kit::ui::DialogRoute::finished, this, [this, alive] {
        if (!alive) return;
        setControlsVisible(true);
        _startOverlayTimer();
        kit::ui::focusAfterNextFrame(_settingsButton);
    });
}

void LiveVideoPlayerScreen::_setBrightness(double brightness, bool fromSlider) {
    _brightness = std::clamp(brightness, 0.0, 1.0);
    if (_settings) _settings->setBrightness(_brightness);
    kit::fireAndForget(player::applyApplicationBrightness(_brightness, fromSlider),
                       "setBrightness");
}

void LiveVideoPlayerScreen::_setVolume(double volume) {
    _volume = std::clamp(volume, 0.0, 100.0);
    if (_settings) _settings->setVolume(_volume);
    if (_player) _player->setVolume(_volume);
}

void LiveVideoPlayerScreen::_setAspectRatio(const QString& format) {
    _aspectRatio = format;
    if (_settings) _settings->setPictureFormat(format);
    placeVideo();
    player::storePictureFormat(format);
}

void LiveVideoPlayerScreen::_initAspectRatio() {
    _aspectRatio = player::storedPictureFormat();
    placeVideo();
}

QCoro::Task<void> LiveVideoPlayerScreen::_initBrightness() {
    QPointer<LiveVideoPlayerScreen> alive(this);
    try {
        auto read = player::applicationBrightness();
        const double value = co_await std::move(read);
        if (alive) _brightness = value;
    } catch (...) {
        if (alive) _brightness = 1.0;
    }
}

void LiveVideoPlayerScreen::_onVerticalDrag(qreal dy, QPointF position, QSizeF layer) {
    if (_isLocked || dy == 0) return;
    if (position.x() >= layer.width() / 2) {
        _setVolume(player::draggedVolume(_volume, dy, layer.height()));
    } else {
        _setBrightness(player::draggedBrightness(_brightness, dy, layer.height()), false);
    }
}

void LiveVideoPlayerScreen::_recordOpening() {
    const Channel& channel = _channels[_currentIndex];
    if (!channel.url.isEmpty()) {
        auto recents = _container.read(recentsProvider(QStringLiteral("live")).notifier());
        kit::fireAndForget(addTo(recents, channel.url), "recents");
    }
    HistoryItem item;
    item.id = channel.url.isEmpty() ? QString::number(channel.id) : channel.url;
    item.name = channel.name.value_or(QStringLiteral("Unknown"));
    item.streamType = QStringLiteral("live");
    item.coverUrl = channel.logo;
    item.viewedAt = QDateTime::currentDateTime();
    auto history = _container.read(historyProvider.notifier());
    kit::fireAndForget(addTo(history, item), "history");
}

void LiveVideoPlayerScreen::_toggleFavorite() {
    auto favourites = _container.read(favoritesProvider.notifier());
    kit::fireAndForget(toggleIn(favourites, _channels[_currentIndex].url), "favourite");
}

void LiveVideoPlayerScreen::_back() {
    _startOverlayTimer();
    kit::routing::Router* router = kit::routing::Router::of(this);
    if (!router) return;
    if (!router->pop()) router->go(QStringLiteral("/dashboard"));
}

void LiveVideoPlayerScreen::_lock() {
    _isLocked = true;
    _lockLayer->show();
    _lockLayer->raise();
    _spinner->raise();
    setControlsVisible(false);
}

void LiveVideoPlayerScreen::_showUnlockHint() {
    _showUnlockButton = true;
    _lockLayer->setUnlockShown(true);
    _unlockHintTimer.start();
}

void LiveVideoPlayerScreen::_unlock() {
    _unlockHintTimer.stop();
    _isLocked = false;
    _showUnlockButton = false;
    if (_lockLayer->isAncestorOf(focusWidget())) focusRoot();
    _lockLayer->setUnlockShown(false);
    _lockLayer->hide();
    setControlsVisible(true);
    _startOverlayTimer();
    focusPlayPauseLater();
}
