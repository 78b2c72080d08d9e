/*
 * Builds the live player's overlay over the PlayerScreen base: a top bar, a centred transport row
 * and a bottom area holding the programme panel and the channel-list control, each control's
 * activation wired to an action that first restarts the overlay timer. All state hangs on one
 * index into a fixed channel list. Every switch goes through _switchTo, which rebuilds the watcher
 * (name and favourite icon), points the programme panel at the new channel, places the layers
 * again and opens the stream. Opening takes one of three paths: a playlist already read, a plain
 * network address, or reading the playlist first and then opening whatever channel is current.
 */
#include "app/screens/live_player/live_video_player_screen.h"

#include <QDateTime>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QVBoxLayout>
#include <algorithm>

#include "app/models/stream_address.h"
#include "app/providers/favorites_provider.h"
#include "app/providers/language_provider.h"
#include "app/screens/kept_changes.h"
#include "app/screens/live_player/channels_list_control.h"
#include "app/screens/live_player/channels_list_dialog.h"
#include "app/screens/live_player/programme_panel.h"
#include "app/screens/player/focused_icon_button.h"
#include "app/screens/player/gradient_bar.h"
#include "app/screens/player/playable_address.h"
#include "kit/async/async.h"
#include "kit/playback/player.h"
#include "kit/state/container.h"
#include "kit/state/provider_watcher.h"
#include "kit/ui/elided_label.h"
#include "kit/ui/focus.h"
#include "kit/ui/theme.h"

using kit::ui::Direction;
using player::FocusedIconButton;

namespace {}  // namespace

LiveVideoPlayerScreen::LiveVideoPlayerScreen(kit::state::ProviderContainer& container,
                                             QList<Channel> channels, int initialIndex,
                                             QWidget* parent)
    : PlayerScreen(container,
                   {.name = QStringLiteral("Live"),
                    .settingsLabelPrefix = QStringLiteral("Live"),
                    .spinnerDiameter = 48,
                    .spinsWhileStopped = true},
                   parent),
      _channels(std::move(channels)) {
    // Left only through the Back control: the page's pop guard refuses the
    // platform's back request and nothing answers it.
    setObjectName(QStringLiteral("LiveVideoPlayerScreen"));
    // Built before the empty check because the black page still shows _topBar and _backButton.
    buildControls();

    // Returns before the player, the watcher and the panel's channel are set up; currentChannel
    // answers none for this page.
    if (_channels.isEmpty()) {
        // Nothing to play: a black page whose Back still leaves.
        setControlsVisible(false);
        setBuffering(false);
        _topBar->show();
        // findChildren searches recursively, so the name label and the fav, lock and settings
        // buttons are all hidden, leaving Back alone in the bar.
        for (QWidget* w : _topBar->findChildren<QWidget*>()) w->setVisible(w == _backButton);
        kit::ui::focusAfterNextFrame(_backButton);
        return;
    }

    _startOverlayTimer();
    focusPlayPauseLater();
    // The list is non-empty here, so the upper bound is at least 0 as clamp requires; with 5
    // channels, 7 becomes 4 and -3 becomes 0.
    _currentIndex = std::clamp(initialIndex, 0, int(_channels.size()) - 1);
    // The player must exist before _openCurrent, which calls mediaPlayer()->open without checking
    // for null.
    createPlayer({});

    // Created only after the index is clamped, because build reads _channels[_currentIndex];
    // rebuild runs build once now so the name and favourite icon are set before the first frame.
    _watcher = new kit::state::ProviderWatcher(
        container, this, [this](kit::state::ProviderWatcher& w) { build(w); });
    _watcher->rebuild();
    _programme->setChannel(_channels[_currentIndex]);
    // Recorded once per opening, after the first frame.
    kit::ui::afterFirstShow(this, [this] { _recordOpening(); });
    // Opened last, once the controls, watcher and panel describe the same channel.
    _openCurrent();
}

std::optional<Channel> LiveVideoPlayerScreen::currentChannel() const {
    if (_channels.isEmpty()) return std::nullopt;
    return _channels[_currentIndex];
}

QString LiveVideoPlayerScreen::shownName() const {
    return _name->text();
}

void LiveVideoPlayerScreen::buildControls() {
    using kit::ui::Icon;
    // Shared by the three transport buttons to give each a larger target.
    const QMargins wide(20, 20, 20, 20);

    _topBar = new player::GradientBar(player::GradientBar::Edge::Top, rootNode());
    auto* top = new QHBoxLayout(_topBar);
    top->setContentsMargins(24, 16, 24, 28);
    top->setSpacing(8);
    _backButton = controlButton("LiveBack", {.icon = Icon::ArrowBack}, _topBar);
    _name = new kit::ui::ElidedLabel(QString(), Qt::white, _topBar);
    _name->setFont(kit::ui::theme::textFont(18 * 4 / 3.0, QFont::Bold));
    _favButton = controlButton("LiveFav", {.icon = Icon::FavoriteBorder}, _topBar);
    _lockButton = controlButton("LiveLock", {.icon = Icon::LockOutline}, _topBar);
    _settingsButton = controlButton("LiveSettings", {.icon = Icon::Settings}, _topBar);
    top->addWidget(_backButton);
    // Stretch 1 gives the name all spare width, pushing the three right buttons to the bar's edge.
    top->addWidget(_name, 1);
    top->addWidget(_favButton);
    top->addWidget(_lockButton);
    top->addWidget(_settingsButton);

    _middleRow = new QWidget(rootNode());
    auto* middle = new QHBoxLayout(_middleRow);
    // Room for a focused button's enlargement and glow, which the row would clip.
    middle->setContentsMargins(16, 16, 16, 16);
    middle->setSpacing(32);
    _prevButton = controlButton(
        "LivePrev", {.icon = Icon::SkipPrevious, .iconSize = 48, .padding = wide}, _middleRow);
    _playPauseButton = controlButton("LivePlayPause",
                                     {.icon = Icon::PauseCircleFilled,
                                      .iconSize = 72,
                                      .padding = wide,
                                      .color = kit::ui::theme::accentCyanColour},
                                     _middleRow);
    _nextButton = controlButton(
        "LiveNext", {.icon = Icon::SkipNext, .iconSize = 48, .padding = wide}, _middleRow);
    middle->addWidget(_prevButton, 0, Qt::AlignVCenter);
    middle->addWidget(_playPauseButton, 0, Qt::AlignVCenter);
    middle->addWidget(_nextButton, 0, Qt::AlignVCenter);

    _bottomArea = new player::GradientBar(player::GradientBar::Edge::Bottom, rootNode());
    auto* bottom = new QVBoxLayout(_bottomArea);
    bottom->setContentsMargins(48, 40, 48, 20);
    bottom->setSpacing(10);
    _programme = new live_player::ProgrammePanel(_container, _bottomArea);
    // The bottom area lies in no layout of the screen, so a change in the panel's height has to
    // re-place the layers here.
    connect(_programme, &live_player::ProgrammePanel::rowsChanged, this,
            &LiveVideoPlayerScreen::layoutLayers);
    auto* divider = new QWidget(_bottomArea);
    divider->setFixedHeight(1);
    divider->setAttribute(Qt::WA_StyledBackground);
    divider->setStyleSheet(QStringLiteral("background: rgba(255,255,255,31);"));
    _listControl = new live_player::ChannelsListControl(_bottomArea);
    // The list control's keys go to controlKey with the list control named as their origin.
    _listControl->setKeyHandler([this](QKeyEvent* e) { return controlKey(_listControl, e); });
    bottom->addWidget(_programme);
    bottom->addWidget(divider);
    bottom->addWidget(_listControl, 0, Qt::AlignHCenter);

    // Hands the base screen its three layers, the top-bar stops, and the buttons and icon pair it
    // drives for settings, play/pause and lock.
    adoptControls({.parts = {_topBar, _middleRow, _bottomArea},
                   .topBar = {_backButton, _favButton, _lockButton, _settingsButton},
                   .settings = _settingsButton,
                   .playPause = _playPauseButton,
                   .lock = _lockButton,
                   .playingIcon = kit::ui::Icon::PauseCircleFilled,
                   .pausedIcon = kit::ui::Icon::PlayCircleFilled});

    connect(_backButton, &kit::ui::FocusableControl::activated, this,
            &LiveVideoPlayerScreen::_back);
    connect(_favButton, &kit::ui::FocusableControl::activated, this, [this] {
        _startOverlayTimer();
        _toggleFavorite();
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
        // mediaPlayer() is checked because the empty-list page never creates one.
        if (mediaPlayer()) mediaPlayer()->toggle();
    });
    connect(_listControl, &kit::ui::FocusableControl::activated, this, [this] {
        _startOverlayTimer();
        // Runs detached; _showChannelsList itself checks whether the screen still exists after the
        // dialog closes.
        kit::fireAndForget(_showChannelsList(), "showChannelsList");
    });
}

// The favourites and the channel's own texts.
void LiveVideoPlayerScreen::build(kit::state::ProviderWatcher& watcher) {
    // Watching the provider makes a change to the favourites call build again. Membership is by
    // URL, so two channels sharing an address both show as favourites.
    const QStringList favourites = watcher.watch(favoritesProvider);
    const Channel& channel = _channels[_currentIndex];
    _isFavorite = favourites.contains(channel.url);
    _favButton->setIcon(_isFavorite ? kit::ui::Icon::Favorite : kit::ui::Icon::FavoriteBorder);
    _favButton->setColor(_isFavorite ? kit::ui::theme::accentCyanColour : QColor(Qt::white));
    _name->setText(channel.name.value_or(QStringLiteral("Unknown")));
}

// The layers are placed by hand: the top bar full width at the top, the transport row centred, and
// the bottom area full width at the bottom, each at its hinted height. A 400×120 row on a
// 1920×1080 screen lands at (760, 480).
void LiveVideoPlayerScreen::layoutControls() {
    const int topHeight = _topBar->sizeHint().height();
    _topBar->setGeometry(0, 0, width(), topHeight);
    const QSize middle = _middleRow->sizeHint();
    _middleRow->setGeometry(
        QRect(QPoint((width() - middle.width()) / 2, (height() - middle.height()) / 2), middle));
    const int bottomHeight = _bottomArea->sizeHint().height();
    _bottomArea->setGeometry(0, height() - bottomHeight, width(), bottomHeight);
}

void LiveVideoPlayerScreen::controlsShown() {
    // refresh re-takes the programme's progress at the moment the controls appear.
    _programme->refresh();
    // The bottom area grows or shrinks with the panel's rows.
    layoutLayers();
}

// ---- keys -------------------------------------------------------------------

QWidget* LiveVideoPlayerScreen::neighbour(QWidget* c, Direction d) const {
    // nullptr: stay. The table of the screen's focus map.
    QWidget* const lastTop = lastTopBarButton();
    // Up from any top-bar button stays, and Down always goes to play/pause; Back has no Left, and
    // settings has no Right.
    if (c == _backButton)
        return d == Direction::Right  ? _favButton
               : d == Direction::Down ? _playPauseButton
                                      : nullptr;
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
        // Up goes to whatever lastTopBarButton reports rather than a fixed button.
        if (d == Direction::Up) return lastTop;
        if (d == Direction::Down) return _listControl;
        if (c == _prevButton) return d == Direction::Right ? _playPauseButton : nullptr;
        if (c == _nextButton) return d == Direction::Left ? _playPauseButton : nullptr;
        // Only play/pause is left: Up and Down were handled above, so Left gives Previous and any
        // other direction gives Next.
        return d == Direction::Left ? _prevButton : _nextButton;
    }
    // From the list control only Up moves, back to play/pause.
    if (c == _listControl) return d == Direction::Up ? _playPauseButton : nullptr;
    return nullptr;
}

// Any arrow key, or a key in the Short activation set, brings the hidden controls back.
bool LiveVideoPlayerScreen::wakesControls(const QKeyEvent* event) const {
    // Space and Numpad Enter leave the layer hidden.
    return kit::ui::isActivationKey(event, kit::ui::ActivationSet::Short) ||
           kit::ui::arrowDirection(event);
}

// ---- actions ----------------------------------------------------------------

void LiveVideoPlayerScreen::_switchTo(int index) {
    // The index is set first because build and _openCurrent both read it. Callers keep it in
    // range: _playNext, _playPrev and _showChannelsList check before calling.
    _currentIndex = index;
    const Channel& channel = _channels[_currentIndex];
    _watcher->rebuild();
    _programme->setChannel(channel);
    layoutLayers();
    _openCurrent();
}

void LiveVideoPlayerScreen::_openCurrent() {
    const QString& stored = _channels[_currentIndex].url;
    // A playlist already read supplies the secret put back into the address and the source to open
    // from.
    if (_playlist) {
        mediaPlayer()->open(stream_address::playable(stored, _playlist->secret), _playlist->source);
    } else if (!needsPlaylist(stored)) {
        mediaPlayer()->open(stored, kit::playback::AddressSource::Network);
    } else if (!_readingPlaylist) {
        kit::fireAndForget(_openWithPlaylist(), "opening a channel");
    }
}

QCoro::Task<void> LiveVideoPlayerScreen::_openWithPlaylist() {
    // The screen may be destroyed during the await, and the pointer becomes null when that
    // happens.
    QPointer<LiveVideoPlayerScreen> alive(this);
    _readingPlaylist = true;
    PlaylistPlayback playlist = co_await activePlaylistPlayback(_container);
    if (!alive) co_return;
    _readingPlaylist = false;
    _playlist = std::move(playlist);
    // The channel shown now, also when the user switched meanwhile.
    _openCurrent();
}

void LiveVideoPlayerScreen::_playNext() {
    // No wrapping: with 5 channels, Next at index 4 does nothing, and Previous at 0 likewise.
    if (_currentIndex >= _channels.size() - 1) return;
    _switchTo(_currentIndex + 1);
}

void LiveVideoPlayerScreen::_playPrev() {
    if (_currentIndex <= 0) return;
    _switchTo(_currentIndex - 1);
}

QCoro::Task<void> LiveVideoPlayerScreen::_showChannelsList() {
    // The timer is stopped so the controls stay up while the dialog is open; it is restarted below
    // after either a choice or a cancel.
    stopOverlayTimer();
    QPointer<LiveVideoPlayerScreen> alive(this);
    // _channels is a const member of the screen, which satisfies the dialog's rule that its list
    // outlives it.
    auto chosen = ChannelsListDialog::choose(this, _channels, _currentIndex);
    const std::optional<int> index = co_await std::move(chosen);
    if (!alive) co_return;
    // The dialog's index is checked again before it is used to index _channels.
    if (index && *index >= 0 && *index < _channels.size()) {
        _switchTo(*index);
        // Focus returns to the list control only after a switch; a cancelled dialog leaves focus
        // to the dialog's closing.
        _listControl->setFocus(Qt::OtherFocusReason);
    }
    _startOverlayTimer();
}

void LiveVideoPlayerScreen::_recordOpening() {
    const Channel& channel = _channels[_currentIndex];
    HistoryItem item;
    // The history id is the address, or the numeric id as text when the address is empty.
    item.id = channel.url.isEmpty() ? QString::number(channel.id) : channel.url;
    item.name = channel.name.value_or(QStringLiteral("Unknown"));
    item.streamType = QStringLiteral("live");
    item.coverUrl = channel.logo;
    item.viewedAt = QDateTime::currentDateTime();
    recordOpening(QStringLiteral("live"), channel.url, std::move(item));
}

void LiveVideoPlayerScreen::_toggleFavorite() {
    // startKeptChange receives the toggle's result together with the current language and the
    // "favorites_not_saved" text key.
    auto favourites = _container.read(favoritesProvider.notifier());
    startKeptChange(this, _container.read(languageProvider),
                    favourites->toggleFavorite(_channels[_currentIndex].url), "favorites_not_saved",
                    "favourite");
}

void LiveVideoPlayerScreen::_back() {
    // Restarts the timer so that, if leaving does not go through, the controls stay visible.
    _startOverlayTimer();
    leave();
}
