#include "app/screens/vod_player/vod_video_player_screen.h"

#include <QDateTime>
#include <QHBoxLayout>
#include <QJsonObject>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QRegularExpression>
#include <QVBoxLayout>
#include <algorithm>

#include "app/models/json_members.h"
#include "app/models/provider_credentials.h"
#include "app/providers/history_provider.h"
#include "app/providers/recents_provider.h"
#include "app/screens/player/focused_icon_button.h"
#include "app/screens/player/gradient_bar.h"
#include "app/screens/player/lock_layer.h"
#include "app/screens/player/picture_format.h"
#include "app/screens/player/player_levels.h"
#include "app/screens/player/player_settings_dialog.h"
#include "app/screens/player/video_gestures.h"
#include "app/screens/vod_player/next_episode_button.h"
#include "app/screens/vod_player/seek_bar.h"
#include "app/screens/vod_player/seek_scrubber.h"
#include "app/services/isar_service.h"
#include "app/services/xtream_api.h"
#include "kit/async/async.h"
#include "kit/log/log.h"
#include "kit/playback/address.h"
#include "kit/playback/player.h"
#include "kit/playback/video_view.h"
#include "kit/routing/router.h"
#include "kit/state/container.h"
#include "kit/ui/dialog.h"
#include "kit/ui/elided_label.h"
#include "kit/ui/focus.h"
#include "kit/ui/spinner.h"
#include "kit/ui/theme.h"

using kit::ui::Direction;
using kit::ui::KeyPhase;
using player::FocusedIconButton;
using vod_player::SeekScrubber;

namespace {

const kit::Log playerLog("player");
const QColor accentCyan = QColor::fromRgba(kit::ui::theme::accentCyan);

// The dark translucent disc behind the centre's Play/Pause.
class Disc : public QWidget {
public:
    explicit Disc(QWidget* parent) : QWidget(parent) {}
    void setButton(QWidget* button) {
        _button = button;
        button->setParent(this);
        const QSize size = button->sizeHint();
        // Room for the button's 1.12 enlargement and glow.
        const int side = int(std::max(size.width(), size.height()) * 1.3);
        setFixedSize(side, side);
        button->setGeometry(QRect(QPoint((side - size.width()) / 2, (side - size.height()) / 2),
                                  size));
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const QRectF circle = QRectF(_button->geometry()).adjusted(0.5, 0.5, -0.5, -0.5);
        p.setPen(QPen(kit::ui::withOpacity(Qt::white, 0.24), 1));
        p.setBrush(QColor(0, 0, 0, 115));
        p.drawEllipse(circle);
    }
    void mousePressEvent(QMouseEvent* event) override { event->ignore(); }
    void mouseReleaseEvent(QMouseEvent* event) override { event->ignore(); }

private:
    QWidget* _button = nullptr;
};

template <typename Notifier, typename Arg>
QCoro::Task<void> addTo(std::shared_ptr<Notifier> notifier, Arg value) {
    co_await notifier->add(std::move(value));
}

QString memberText(const QJsonObject& object, const char* key) {
    return jsonValueText(object.value(QLatin1String(key))).value_or(QString());
}

}  // namespace

EpisodeEntry episodeEntry(const QJsonValue& element) {
    const QJsonObject object = element.toObject();
    const QString title = memberText(object, "title");
    const QString extension = memberText(object, "container_extension");
    return {memberText(object, "id"), title.isNull() ? QStringLiteral("Episode") : title,
            extension.isNull() ? QStringLiteral("mp4") : extension};
}

bool hasAddressScheme(const QString& id) {
    static const QRegularExpression scheme(QStringLiteral("^[A-Za-z][A-Za-z0-9+.\\-]*://"));
    return scheme.match(id).hasMatch();
}

VodStreamSource vodStreamSource(const VodVideoPlayerArguments& item,
                                const std::optional<Account>& account) {
    if (hasAddressScheme(item.id)) {
        if (!kit::playback::isPlayableAddress(item.id))
            return {{}, QStringLiteral("This address cannot be played.")};
        return {item.id, {}};
    }
    if (item.id.isEmpty()) return {{}, QStringLiteral("Nothing to play: the item has no id.")};
    if (!account) return {{}, QStringLiteral("No playlist is active to play this item from.")};
    if (!account->hasXtreamCredentials())
        return {{}, QStringLiteral("The active playlist has no Xtream account to play this item from.")};
    if (account->unreadablePassword) return {{}, QString::fromUtf8(UnreadablePasswordError().what())};
    return {XtreamApi::streamUrl(ProviderCredentials(*account), item.streamType, item.id,
                                 item.containerExtension),
            {}};
}

VodVideoPlayerScreen::VodVideoPlayerScreen(kit::state::ProviderContainer& container,
                                           VodVideoPlayerArguments item, QWidget* parent)
    : VodVideoPlayerScreen(container, std::move(item), vod_player::systemScrubClock(), parent) {}

VodVideoPlayerScreen::VodVideoPlayerScreen(kit::state::ProviderContainer& container,
                                           VodVideoPlayerArguments item,
                                           vod_player::ScrubClock& clock, QWidget* parent)
    : QWidget(parent),
      _container(container),
      _item(std::move(item)),
      _aspectRatio(player::kAutoFormat) {
    setObjectName(QStringLiteral("VodVideoPlayerScreen"));
    setAttribute(Qt::WA_OpaquePaintEvent);
    // The root focus node: every layer lies inside it, and every key its
    // controls leave unhandled reaches its handler (eventFilter).
    _root = new QWidget(this);
    kit::ui::makeFocusStop(_root, QStringLiteral("VodPlayerRoot"));
    _root->installEventFilter(this);
    // The platform's back request runs the Back control's action.
    auto* guard = new kit::routing::PopGuard(this, false);
    connect(guard, &kit::routing::PopGuard::backRequested, this, &VodVideoPlayerScreen::_back);

    _videoLayer = new QWidget(_root);
    _videoLayer->setObjectName(QStringLiteral("VodVideoLayer"));
    _videoLayer->setAttribute(Qt::WA_TransparentForMouseEvents);
    _scrubber = new SeekScrubber(clock, this);

    buildControls();
    _overlayTimer.setSingleShot(true);
    _overlayTimer.setInterval(kControlsHideMs);
    connect(&_overlayTimer, &QTimer::timeout, this, [this] {
        // The end of a drag or scrub starts the timer again.
        if (_scrubber->isDragging() || _scrubber->isKeyScrubbing()) return;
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

    _startOverlayTimer();
    focusPlayPauseLater();

    _player = new kit::playback::Player({}, this);
    _video = new kit::playback::VideoView(_player, _videoLayer);
    // Recorded once per opening, after the first frame.
    QMetaObject::invokeMethod(this, [this] { _recordOpening(); }, Qt::QueuedConnection);
    connect(_player, &kit::playback::Player::bufferingChanged, this, [this](bool buffering) {
        _isBuffering = buffering;
        _spinner->setVisible(buffering);
    });
    connect(_player, &kit::playback::Player::playingChanged, this, [this](bool playing) {
        _isPlaying = playing;
        _playPauseButton->setIcon(playing ? kit::ui::Icon::Pause : kit::ui::Icon::PlayArrow);
    });
    connect(_player, &kit::playback::Player::positionChanged, _scrubber,
            &SeekScrubber::reportPosition);
    connect(_player, &kit::playback::Player::durationChanged, _scrubber,
            &SeekScrubber::reportDuration);
    connect(_scrubber, &SeekScrubber::changed, this, &VodVideoPlayerScreen::showTimes);
    connect(_scrubber, &SeekScrubber::seekRequested, _player, [this](qint64 ms) {
        // One line per seek the user makes: scrubs and clicks can be followed in the log.
        playerLog.info(QStringLiteral("seek to %1 s").arg(ms / 1000));
        _player->seek(ms);
    });
    connect(_scrubber, &SeekScrubber::holdRequested, &_overlayTimer, &QTimer::stop);
    connect(_scrubber, &SeekScrubber::released, this, &VodVideoPlayerScreen::_startOverlayTimer);
    connect(_scrubber, &SeekScrubber::stepped, this, [this] {
        if (!_controlsVisible) setControlsVisible(true);
    });
    kit::fireAndForget(_initBrightness(), "initBrightness");
    _initAspectRatio();
    _volume = _player->volume();
    kit::fireAndForget(_initVideo(), "initVideo");
}

VodVideoPlayerScreen::~VodVideoPlayerScreen() {
    _overlayTimer.stop();
    _unlockHintTimer.stop();
    // The view lets go of its render context before the core goes.
    _player->dispose();
}

bool VodVideoPlayerScreen::hasNextEpisode() const {
    return _item.episodes && _item.episodeIndex && *_item.episodeIndex >= 0 &&
           *_item.episodeIndex < _item.episodes->size() - 1;
}

QString VodVideoPlayerScreen::failureText() const {
    return _failure->text();
}

QString VodVideoPlayerScreen::positionText() const {
    return _positionLabel->text();
}

QString VodVideoPlayerScreen::durationText() const {
    return _durationLabel->text();
}

void VodVideoPlayerScreen::buildControls() {
    const auto button = [this](const char* label, kit::ui::Icon icon, qreal size, int padding,
                               QColor colour, QWidget* parent) {
        auto* b = new FocusedIconButton(QString::fromLatin1(label),
                                        {.icon = icon,
                                         .size = size,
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
    _backButton = button("VodBack", kit::ui::Icon::ArrowBack, 28, 4, Qt::white, _topBar);
    _title = new kit::ui::ElidedLabel(_item.title, Qt::white, _topBar);
    QFont titleFont = kit::ui::theme::textFont(20 * 4 / 3.0, QFont::Bold);
    titleFont.setLetterSpacing(QFont::AbsoluteSpacing, 1.1);
    _title->setFont(titleFont);
    _settingsButton = button("VodSettings", kit::ui::Icon::Settings, 28, 4, Qt::white, _topBar);
    top->addWidget(_backButton);
    top->addWidget(_title, 1);
    top->addWidget(_settingsButton);
    _lastTopBar = _settingsButton;
    for (FocusedIconButton* b : {_backButton, _settingsButton}) {
        connect(b, &kit::ui::FocusableControl::focusWithinChanged, this, [this, b](bool focused) {
            if (focused) _lastTopBar = b;
        });
    }

    auto* disc = new Disc(_root);
    _centre = disc;
    _playPauseButton = button("VodPlayPause", kit::ui::Icon::Pause, 64, 8, Qt::white, disc);
    disc->setButton(_playPauseButton);

    _bottomArea = new player::GradientBar(player::GradientBar::Edge::Bottom, _root);
    auto* bottom = new QVBoxLayout(_bottomArea);
    bottom->setContentsMargins(32, 40, 32, 20);
    bottom->setSpacing(8);
    auto* seekRow = new QHBoxLayout;
    seekRow->setSpacing(12);
    const auto timeLabel = [this] {
        auto* label = new QLabel(vod_player::formatDuration(0), _bottomArea);
        label->setFont(kit::ui::theme::textFont(15, QFont::DemiBold));
        label->setStyleSheet(QStringLiteral("color: white;"));
        return label;
    };
    _positionLabel = timeLabel();
    _positionLabel->setObjectName(QStringLiteral("VodPosition"));
    _durationLabel = timeLabel();
    _durationLabel->setObjectName(QStringLiteral("VodDuration"));
    _seekBar = new vod_player::SeekBar(_scrubber, _bottomArea);
    _seekBar->setKeyHandler([this](QKeyEvent* e) { return seekBarKey(e); });
    seekRow->addWidget(_positionLabel);
    seekRow->addWidget(_seekBar, 1);
    seekRow->addWidget(_durationLabel);
    auto* actionRow = new QHBoxLayout;
    _lockButton = button("VodLock", kit::ui::Icon::Lock, 28, 4,
                         kit::ui::withOpacity(Qt::white, 0.7), _bottomArea);
    _nextEpisodeButton = new vod_player::NextEpisodeButton(_bottomArea);
    _nextEpisodeButton->setKeyHandler(
        [this](QKeyEvent* e) { return controlKey(_nextEpisodeButton, e); });
    _nextEpisodeButton->setVisible(hasNextEpisode());
    actionRow->addWidget(_lockButton);
    actionRow->addStretch(1);
    actionRow->addWidget(_nextEpisodeButton);
    bottom->addLayout(seekRow);
    bottom->addLayout(actionRow);

    _failure = new QLabel(_root);
    _failure->setObjectName(QStringLiteral("VodFailure"));
    _failure->setAlignment(Qt::AlignCenter);
    _failure->setWordWrap(true);
    _failure->setFont(kit::ui::theme::textFont(18, QFont::DemiBold));
    _failure->setStyleSheet(QStringLiteral("color: white;"));
    _failure->setAttribute(Qt::WA_TransparentForMouseEvents);
    _failure->hide();

    _lockLayer = new player::LockLayer(QStringLiteral("VodUnlock"), _root);
    _lockLayer->hide();
    _spinner = new kit::ui::Spinner(_root);
    _spinner->setColor(accentCyan);
    _spinner->setDiameter(88);
    _spinner->setStrokeWidth(4);

    auto* gestures = new player::VideoGestures(_root);
    connect(gestures, &player::VideoGestures::tapped, this,
            &VodVideoPlayerScreen::_handleUserInteraction);
    connect(gestures, &player::VideoGestures::verticalDragged, this,
            &VodVideoPlayerScreen::_onVerticalDrag);
    connect(_lockLayer, &player::LockLayer::tapped, this, &VodVideoPlayerScreen::_showUnlockHint);

    connect(_backButton, &kit::ui::FocusableControl::activated, this, &VodVideoPlayerScreen::_back);
    connect(_settingsButton, &kit::ui::FocusableControl::activated, this,
            &VodVideoPlayerScreen::_showSettingsDialog);
    connect(_playPauseButton, &kit::ui::FocusableControl::activated, this,
            &VodVideoPlayerScreen::_togglePlay);
    connect(_lockButton, &kit::ui::FocusableControl::activated, this, &VodVideoPlayerScreen::_lock);
    connect(_nextEpisodeButton, &kit::ui::FocusableControl::activated, this,
            &VodVideoPlayerScreen::_playNextEpisode);
    connect(_lockLayer->unlockButton(), &kit::ui::FocusableControl::activated, this,
            &VodVideoPlayerScreen::_unlock);
}

void VodVideoPlayerScreen::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (_shownOnce) return;
    _shownOnce = true;
    // The root holds the focus until the first frame's request lands.
    focusRoot();
}

void VodVideoPlayerScreen::paintEvent(QPaintEvent*) {
    QPainter(this).fillRect(rect(), Qt::black);
}

void VodVideoPlayerScreen::resizeEvent(QResizeEvent*) {
    _root->setGeometry(rect());
    layoutLayers();
}

void VodVideoPlayerScreen::layoutLayers() {
    _videoLayer->setGeometry(rect());
    placeVideo();
    _topBar->setGeometry(0, 0, width(), _topBar->sizeHint().height());
    _centre->move((width() - _centre->width()) / 2, (height() - _centre->height()) / 2);
    const int bottomHeight = _bottomArea->sizeHint().height();
    _bottomArea->setGeometry(0, height() - bottomHeight, width(), bottomHeight);
    _failure->setGeometry(rect().adjusted(64, 0, -64, 0));
    _lockLayer->setGeometry(rect());
    _spinner->move((width() - _spinner->width()) / 2, (height() - _spinner->height()) / 2);
    // Bottom to top: video, failure, controls, lock, spinner.
    _failure->raise();
    _topBar->raise();
    _centre->raise();
    _bottomArea->raise();
    _lockLayer->raise();
    _spinner->raise();
}

void VodVideoPlayerScreen::placeVideo() {
    const player::PictureLayout layout = player::pictureLayout(_aspectRatio);
    _video->setGeometry(_videoLayer->rect());
    _video->setAspectBox(layout.boxRatio);
    _video->setFit(player::videoViewFit(layout.fit));
}

void VodVideoPlayerScreen::setControlsVisible(bool visible) {
    _controlsVisible = visible;
    const bool shown = visible && !_isLocked;
    QWidget* focused = focusWidget();
    if (!shown && (_topBar->isAncestorOf(focused) || _centre->isAncestorOf(focused) ||
                   _bottomArea->isAncestorOf(focused)))
        focusRoot();
    _topBar->setVisible(shown);
    _centre->setVisible(shown);
    _bottomArea->setVisible(shown);
}

void VodVideoPlayerScreen::showTimes() {
    _positionLabel->setText(vod_player::formatDuration(_scrubber->positionMs()));
    _durationLabel->setText(vod_player::formatDuration(_scrubber->durationMs()));
}

void VodVideoPlayerScreen::focusRoot() {
    _root->setFocus(Qt::OtherFocusReason);
}

void VodVideoPlayerScreen::focusPlayPauseLater() {
    // Hidden with the control layer, it then takes no focus.
    kit::ui::focusAfterNextFrame(_playPauseButton);
}

bool VodVideoPlayerScreen::eventFilter(QObject* watched, QEvent* event) {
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

// ---- keys -------------------------------------------------------------------

QWidget* VodVideoPlayerScreen::neighbour(QWidget* c, int direction) const {
    // nullptr: stay.
    const auto d = Direction(direction);
    if (c == _backButton)
        return d == Direction::Right ? _settingsButton : d == Direction::Down ? _playPauseButton
                                                                               : nullptr;
    if (c == _settingsButton)
        return d == Direction::Left ? _backButton : d == Direction::Down ? _playPauseButton
                                                                          : nullptr;
    if (c == _playPauseButton) {
        if (d == Direction::Up) return _lastTopBar ? _lastTopBar.data() : _settingsButton;
        return d == Direction::Down ? _seekBar : nullptr;
    }
    if (c == _lockButton) {
        if (d == Direction::Up) return _seekBar;
        return d == Direction::Right && hasNextEpisode() ? _nextEpisodeButton : nullptr;
    }
    if (c == _nextEpisodeButton) {
        if (d == Direction::Left) return _lockButton;
        return d == Direction::Up ? _seekBar : nullptr;
    }
    return nullptr;
}

bool VodVideoPlayerScreen::controlKey(QWidget* control, QKeyEvent* event) {
    if (kit::ui::keyPhase(event) != KeyPhase::Down) return false;
    _startOverlayTimer();
    const auto direction = kit::ui::arrowDirection(event);
    if (!direction) return false;
    if (QWidget* next = neighbour(control, int(*direction))) next->setFocus(Qt::OtherFocusReason);
    return true;
}

bool VodVideoPlayerScreen::seekBarKey(QKeyEvent* event) {
    if (_scrubber->handleKey(event)) return true;
    if (kit::ui::keyPhase(event) != KeyPhase::Down) return false;
    _startOverlayTimer();
    if (event->key() == Qt::Key_Up) {
        _playPauseButton->setFocus(Qt::OtherFocusReason);
        return true;
    }
    if (event->key() == Qt::Key_Down) {
        _lockButton->setFocus(Qt::OtherFocusReason);
        return true;
    }
    return false;
}

bool VodVideoPlayerScreen::rootKey(QKeyEvent* event) {
    const KeyPhase phase = kit::ui::keyPhase(event);
    if (_isLocked) {
        if (phase != KeyPhase::Down) return false;
        _showUnlockHint();
        kit::ui::focusAfterNextFrame(_lockLayer->unlockButton());
        return true;
    }
    if (_scrubber->isKeyScrubbing() && (phase == KeyPhase::Repeat || phase == KeyPhase::Up) &&
        _scrubber->handleKey(event))
        return true;
    if (!_controlsVisible) {
        if (SeekScrubber::isSeekForwardKey(event) || SeekScrubber::isSeekBackwardKey(event)) {
            const bool handled = _scrubber->handleKey(event);
            kit::ui::focusAfterNextFrame(_seekBar);
            return handled;
        }
        const bool wakes = event->key() == Qt::Key_Select || kit::ui::isEnterKey(event) ||
                           kit::ui::isGameButtonA(event) || event->key() == Qt::Key_Up ||
                           event->key() == Qt::Key_Down;
        if (phase != KeyPhase::Down || !wakes) return false;
        setControlsVisible(true);
        _startOverlayTimer();
        focusPlayPauseLater();
        return true;
    }
    if (phase == KeyPhase::Down && !_scrubber->isKeyScrubbing()) _startOverlayTimer();
    return false;
}

// ---- actions ----------------------------------------------------------------

void VodVideoPlayerScreen::_startOverlayTimer() {
    _overlayTimer.start();
}

void VodVideoPlayerScreen::_handleUserInteraction() {
    if (_isLocked) return;
    if (!_controlsVisible) {
        setControlsVisible(true);
        _startOverlayTimer();
        _playPauseButton->setFocus(Qt::OtherFocusReason);
        return;
    }
    if (_scrubber->isDragging()) return;
    _overlayTimer.stop();
    setControlsVisible(false);
    focusRoot();
}

QCoro::Task<void> VodVideoPlayerScreen::_initVideo() {
    std::optional<Account> account;
    if (!hasAddressScheme(_item.id) && !_item.id.isEmpty()) {
        QPointer<VodVideoPlayerScreen> alive(this);
        try {
            auto isar = _container.read(isarServiceProvider);
            auto read = isar->getAccount();
            account = co_await std::move(read);
        } catch (const std::exception& e) {
            playerLog.warning(QStringLiteral("Reading the active playlist failed: ") +
                              QString::fromUtf8(e.what()));
        }
        if (!alive) co_return;
    }
    const VodStreamSource source = vodStreamSource(_item, account);
    if (!source.playable()) {
        showFailure(source.failure);
    } else {
        _openedAddress = source.address;
        _player->open(source.address);
    }
    emit sourceSettled();
}

void VodVideoPlayerScreen::showFailure(const QString& text) {
    _isBuffering = false;
    _spinner->hide();
    _failure->setText(text);
    _failure->show();
}

void VodVideoPlayerScreen::_recordOpening() {
    if (_item.streamType == QLatin1String("series")) {
        if (_item.seriesId && !_item.seriesId->isEmpty()) {
            auto recents = _container.read(recentsProvider(QStringLiteral("series")).notifier());
            kit::fireAndForget(addTo(recents, *_item.seriesId), "recents");
        }
    } else {
        auto recents = _container.read(recentsProvider(QStringLiteral("movie")).notifier());
        kit::fireAndForget(addTo(recents, _item.id), "recents");
    }
    HistoryItem entry;
    entry.id = _item.id;
    entry.name = _item.title;
    entry.streamType = _item.streamType;
    entry.coverUrl = _item.coverUrl;
    entry.containerExtension = _item.containerExtension;
    entry.viewedAt = QDateTime::currentDateTime();
    auto history = _container.read(historyProvider.notifier());
    kit::fireAndForget(addTo(history, entry), "history");
}

void VodVideoPlayerScreen::_playNextEpisode() {
    if (!hasNextEpisode()) return;
    const int next = *_item.episodeIndex + 1;
    const EpisodeEntry entry = episodeEntry(_item.episodes->at(next));
    if (entry.id.isEmpty()) return;
    kit::routing::Router* router = kit::routing::Router::of(this);
    if (!router) return;
    VodVideoPlayerArguments following{.id = entry.id,
                                      .title = entry.title,
                                      .containerExtension = entry.containerExtension,
                                      .streamType = QStringLiteral("series"),
                                      .coverUrl = _item.coverUrl,
                                      .episodes = _item.episodes,
                                      .episodeIndex = next,
                                      .seriesId = _item.seriesId};
    router->replacePage(new VodVideoPlayerScreen(_container, std::move(following)));
}

void VodVideoPlayerScreen::_togglePlay() {
    if (_isPlaying)
        _player->pause();
    else
        _player->play();
    _startOverlayTimer();
}

void VodVideoPlayerScreen::_back() {
    kit::routing::Router* router = kit::routing::Router::of(this);
    if (!router) return;
    if (!router->pop()) router->go(QStringLiteral("/dashboard"));
}

void VodVideoPlayerScreen::_lock() {
    _isLocked = true;
    _lockLayer->show();
    _lockLayer->raise();
    _spinner->raise();
    setControlsVisible(false);
}

void VodVideoPlayerScreen::_showUnlockHint() {
    _showUnlockButton = true;
    _lockLayer->setUnlockShown(true);
    _unlockHintTimer.start();
}

void VodVideoPlayerScreen::_unlock() {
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

void VodVideoPlayerScreen::_showSettingsDialog() {
    _overlayTimer.stop();
    auto* dialog = new player::PlayerSettingsDialog(QString(), {_brightness, _volume, _aspectRatio});
    _settings = dialog;
    connect(dialog, &player::PlayerSettingsDialog::brightnessStepped, this,
            [this](double v) { _setBrightness(v, false); });
    connect(dialog, &player::PlayerSettingsDialog::brightnessDragged, this,
            [this](double v) { _setBrightness(v, true); });
    connect(dialog, &player::PlayerSettingsDialog::volumeChanged, this,
            &VodVideoPlayerScreen::_setVolume);
    connect(dialog, &player::PlayerSettingsDialog::pictureFormatChosen, this,
            &VodVideoPlayerScreen::_setAspectRatio);
    kit::ui::DialogRoute* route = player::PlayerSettingsDialog::open(this, dialog);
    connect(route, &kit::ui::DialogRoute::finished, this, [this] {
        setControlsVisible(true);
        _startOverlayTimer();
        kit::ui::focusAfterNextFrame(_settingsButton);
    });
}

void VodVideoPlayerScreen::_setBrightness(double brightness, bool fromSlider) {
    _brightness = std::clamp(brightness, 0.0, 1.0);
    if (_settings) _settings->setBrightness(_brightness);
    kit::fireAndForget(player::applyApplicationBrightness(_brightness, fromSlider),
                       "setBrightness");
}

void VodVideoPlayerScreen::_setVolume(double volume) {
    _volume = std::clamp(volume, 0.0, 100.0);
    if (_settings) _settings->setVolume(_volume);
    _player->setVolume(_volume);
}

void VodVideoPlayerScreen::_setAspectRatio(const QString& format) {
    _aspectRatio = format;
    if (_settings) _settings->setPictureFormat(format);
    placeVideo();
    player::storePictureFormat(format);
}

void VodVideoPlayerScreen::_initAspectRatio() {
    _aspectRatio = player::storedPictureFormat();
    placeVideo();
}

QCoro::Task<void> VodVideoPlayerScreen::_initBrightness() {
    QPointer<VodVideoPlayerScreen> alive(this);
    try {
        auto read = player::applicationBrightness();
        const double value = co_await std::move(read);
        if (alive) _brightness = value;
    } catch (...) {
        if (alive) _brightness = 1.0;
    }
}

void VodVideoPlayerScreen::_onVerticalDrag(qreal dy, QPointF position, QSizeF layer) {
    if (_isLocked || dy == 0) return;
    if (position.x() >= layer.width() / 2) {
        _setVolume(player::draggedVolume(_volume, dy, layer.height()));
    } else {
        _setBrightness(player::draggedBrightness(_brightness, dy, layer.height()), false);
    }
}
