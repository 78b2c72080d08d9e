/*
 * Plays one on-demand movie or episode on top of PlayerScreen. It resolves the item to a playable
 * address, builds a top bar, a centre Play/Pause disc and a bottom seek area, and routes keys
 * between them. Construction builds the controls and creates the player. It then wires the
 * player's position and duration into a SeekScrubber, whose changes update the time labels and
 * whose seeks go back to the player, and finally starts _initVideo. _initVideo reads the active
 * account when the id needs one and turns the item into an address or a failure text through
 * vodStreamSource. Next Episode replaces the page with a screen for the following list element.
 */
#include "app/screens/vod_player/vod_video_player_screen.h"

#include <QDateTime>
#include <QHBoxLayout>
#include <QJsonObject>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QRegularExpression>
#include <QVBoxLayout>

#include "app/models/json_members.h"
#include "app/models/provider_credentials.h"
#include "app/models/stream_address.h"
#include "app/screens/player/focused_icon_button.h"
#include "app/screens/player/gradient_bar.h"
#include "app/screens/vod_player/next_episode_button.h"
#include "app/screens/vod_player/seek_bar.h"
#include "app/screens/vod_player/seek_scrubber.h"
#include "app/services/isar_service.h"
#include "kit/async/async.h"
#include "kit/log/log.h"
#include "kit/playback/address.h"
#include "kit/playback/player.h"
#include "kit/routing/router.h"
#include "kit/state/container.h"
#include "kit/ui/elided_label.h"
#include "kit/ui/focus.h"
#include "kit/ui/theme.h"

using kit::ui::Direction;
using kit::ui::KeyPhase;
using player::FocusedIconButton;
using vod_player::SeekScrubber;

namespace {

const kit::Log vodVideoPlayerScreenLog("player");

// The dark translucent disc behind the centre's Play/Pause.
class Disc : public QWidget {
public:
    explicit Disc(QWidget* parent) : QWidget(parent) {}
    // Reparents the button into the disc and centres it in a square 1.3 times the button's larger
    // side. Example: a 100 × 100 hint gives a 130 × 130 disc, with the button at 15, 15.
    void setButton(QWidget* button) {
        _button = button;
        button->setParent(this);
        const QSize size = button->sizeHint();
        // Room for the button's 1.12 enlargement and glow.
        const int side = int(std::max(size.width(), size.height()) * 1.3);
        setFixedSize(side, side);
        button->setGeometry(
            QRect(QPoint((side - size.width()) / 2, (side - size.height()) / 2), size));
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        // The circle follows the button's own geometry, not the disc's, inset half a pixel so the
        // 1-pixel outline lies inside the button's edge.
        const QRectF circle = QRectF(_button->geometry()).adjusted(0.5, 0.5, -0.5, -0.5);
        p.setPen(QPen(kit::ui::withOpacity(Qt::white, 0.24), 1));
        p.setBrush(QColor(0, 0, 0, 115));
        p.drawEllipse(circle);
    }
    // Clicks on the disc outside the button are ignored and pass through to the screen beneath.
    void mousePressEvent(QMouseEvent* event) override { event->ignore(); }
    void mouseReleaseEvent(QMouseEvent* event) override { event->ignore(); }

private:
    QWidget* _button = nullptr;
};

QString memberText(const QJsonObject& object, const char* key) {
    // When jsonValueText gives no value, the result is a null QString. episodeEntry tells that
    // apart from an empty one.
    return jsonValueText(object.value(QLatin1String(key))).value_or(QString());
}

}  // namespace

EpisodeEntry episodeEntry(const QJsonValue& element) {
    const QJsonObject object = element.toObject();
    // Only a null title or extension takes its default; an empty but non-null text is kept as it
    // is.
    const QString title = memberText(object, "title");
    const QString extension = memberText(object, "container_extension");
    return {memberText(object, "id"), title.isNull() ? QStringLiteral("Episode") : title,
            extension.isNull() ? QStringLiteral("mp4") : extension};
}

bool isAddressId(const QString& id) {
    static const QRegularExpression scheme(QStringLiteral("^[A-Za-z][A-Za-z0-9+.\\-]*://"));
    return scheme.match(id).hasMatch() || kit::playback::isLocalFileAddress(id);
}

VodStreamSource vodStreamSource(const VodVideoPlayerArguments& item,
                                const std::optional<Account>& account) {
    if (isAddressId(item.id)) {
        // Without an account, the address is played as a network address.
        const kit::playback::AddressSource source =
            account ? addressSourceOf(*account) : kit::playback::AddressSource::Network;
        if (!kit::playback::isPlayableAddress(item.id, source))
            return {.failure = QStringLiteral("This address cannot be played.")};
        const QString secret = account ? stream_address::playlistSecret(*account) : QString();
        // With an account, the playlist's secret is passed with the address; without one, an empty
        // string is passed.
        return {.address = stream_address::playable(item.id, secret), .source = source};
    }
    // The checks for a bare id run in this order: empty id, no account, no Xtream credentials,
    // unreadable password. The first that holds gives the failure text.
    if (item.id.isEmpty())
        return {.failure = QStringLiteral("Nothing to play: the item has no id.")};
    if (!account)
        return {.failure = QStringLiteral("No playlist is active to play this item from.")};
    if (!account->hasXtreamCredentials())
        return {.failure = QStringLiteral(
                    "The active playlist has no Xtream account to play this item from.")};
    if (account->unreadablePassword)
        return {.failure = QString::fromUtf8(UnreadablePasswordError().what())};
    const ProviderCredentials credentials(*account);
    // The Xtream address is built from the credentials, stream type, id and extension. The source
    // keeps its default.
    return {
        .address = stream_address::playable(
            stream_address::xtream(credentials, item.streamType, item.id, item.containerExtension),
            credentials.password)};
}

VodVideoPlayerScreen::VodVideoPlayerScreen(kit::state::ProviderContainer& container,
                                           VodVideoPlayerArguments item, QWidget* parent)
    : PlayerScreen(container,
                   {.name = QStringLiteral("Vod"),
                    .settingsLabelPrefix = {},
                    .spinnerDiameter = 88,
                    .tapFocusesAtOnce = true},
                   parent),
      _item(std::move(item)) {
    setObjectName(QStringLiteral("VodVideoPlayerScreen"));
    // The platform's back request runs the Back control's action.
    connect(popGuard(), &kit::routing::PopGuard::backRequested, this, &VodVideoPlayerScreen::leave);
    // The scrubber has to exist before buildControls, which hands it to the seek bar.
    _scrubber = new SeekScrubber(this);
    buildControls();

    _startOverlayTimer();
    focusPlayPauseLater();
    // At the end the picture stays and Play starts it again.
    createPlayer({.stayAtEnd = true});
    // Recorded once per opening, after the first frame.
    kit::ui::afterFirstShow(this, [this] { _recordOpening(); });
    // The player exists only after createPlayer above, so these connections follow it.
    kit::playback::Player* player = mediaPlayer();
    connect(player, &kit::playback::Player::positionChanged, _scrubber,
            &SeekScrubber::reportPosition);
    connect(player, &kit::playback::Player::durationChanged, _scrubber,
            &SeekScrubber::reportDuration);
    connect(_scrubber, &SeekScrubber::changed, this, &VodVideoPlayerScreen::showTimes);
    // Seeks arrive as whole seconds in milliseconds and are logged as seconds: 130000 gives "seek
    // to 130 s".
    connect(_scrubber, &SeekScrubber::seekRequested, player, [player](qint64 ms) {
        // One line per seek the user makes: scrubs and clicks can be followed in the log.
        vodVideoPlayerScreenLog.info(QStringLiteral("seek to %1 s").arg(ms / 1000));
        player->seek(ms);
    });
    // A drag or key scrub stops the controls' hide timer, and its end starts the timer again.
    connect(_scrubber, &SeekScrubber::holdRequested, this, &VodVideoPlayerScreen::stopOverlayTimer);
    connect(_scrubber, &SeekScrubber::released, this, &VodVideoPlayerScreen::_startOverlayTimer);
    // Each key step reveals hidden controls, so a scrub begun with them hidden shows the bar
    // moving.
    connect(_scrubber, &SeekScrubber::stepped, this, [this] {
        if (!controlsVisible()) setControlsVisible(true);
    });
    // _initVideo runs detached. It may finish after the screen is gone, which it checks with a
    // QPointer.
    kit::fireAndForget(_initVideo(), "initVideo");
}

bool VodVideoPlayerScreen::hasNextEpisode() const {
    // True only with both a list and an index that has a following element. With 5 episodes,
    // indexes 0 to 3; an empty list always gives false.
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
    using kit::ui::Icon;

    _topBar = new player::GradientBar(player::GradientBar::Edge::Top, rootNode());
    auto* top = new QHBoxLayout(_topBar);
    top->setContentsMargins(24, 16, 24, 28);
    top->setSpacing(8);
    _backButton = controlButton("VodBack", {.icon = Icon::ArrowBack, .size = 28}, _topBar);
    _title = new kit::ui::ElidedLabel(_item.title, Qt::white, _topBar);
    // The same title font as the plain player's: 20 scaled by 4/3, with 1.1 letter spacing.
    QFont titleFont = kit::ui::theme::textFont(20 * 4 / 3.0, QFont::Bold);
    titleFont.setLetterSpacing(QFont::AbsoluteSpacing, 1.1);
    _title->setFont(titleFont);
    _settingsButton = controlButton("VodSettings", {.icon = Icon::Settings, .size = 28}, _topBar);
    top->addWidget(_backButton);
    top->addWidget(_title, 1);
    top->addWidget(_settingsButton);

    auto* disc = new Disc(rootNode());
    _centre = disc;
    _playPauseButton = controlButton(
        "VodPlayPause", {.icon = Icon::Pause, .iconSize = 64, .padding = QMargins(16, 16, 16, 16)},
        disc);
    // The disc is sized from the button's hint, so the button has to be created before setButton.
    disc->setButton(_playPauseButton);

    _bottomArea = new player::GradientBar(player::GradientBar::Edge::Bottom, rootNode());
    auto* bottom = new QVBoxLayout(_bottomArea);
    bottom->setContentsMargins(32, 40, 32, 20);
    bottom->setSpacing(8);
    auto* seekRow = new QHBoxLayout;
    seekRow->setSpacing(12);
    // Both time labels start as formatDuration(0), which is "00:00".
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
    // The seek bar's keys go to seekBarKey, which offers them to the scrubber first.
    _seekBar->setKeyHandler([this](QKeyEvent* e) { return seekBarKey(e); });
    seekRow->addWidget(_positionLabel);
    seekRow->addWidget(_seekBar, 1);
    seekRow->addWidget(_durationLabel);
    auto* actionRow = new QHBoxLayout;
    _lockButton = controlButton(
        "VodLock", {.icon = Icon::LockOutline, .color = kit::ui::withOpacity(Qt::white, 0.7)},
        _bottomArea);
    _nextEpisodeButton = new vod_player::NextEpisodeButton(_bottomArea);
    _nextEpisodeButton->setKeyHandler(
        [this](QKeyEvent* e) { return controlKey(_nextEpisodeButton, e); });
    // Visibility is fixed here, once per screen. The button is hidden when no episode follows, and
    // neighbour never moves the focus to it then.
    _nextEpisodeButton->setVisible(hasNextEpisode());
    actionRow->addWidget(_lockButton);
    actionRow->addStretch(1);
    actionRow->addWidget(_nextEpisodeButton);
    bottom->addLayout(seekRow);
    bottom->addLayout(actionRow);

    _failure = new QLabel(rootNode());
    _failure->setObjectName(QStringLiteral("VodFailure"));
    _failure->setAlignment(Qt::AlignCenter);
    _failure->setWordWrap(true);
    _failure->setFont(kit::ui::theme::textFont(18, QFont::DemiBold));
    _failure->setStyleSheet(QStringLiteral("color: white;"));
    // The failure text stays hidden until showFailure and lets clicks through to the controls.
    _failure->setAttribute(Qt::WA_TransparentForMouseEvents);
    _failure->hide();

    adoptControls({.parts = {_topBar, _centre, _bottomArea},
                   .topBar = {_backButton, _settingsButton},
                   .settings = _settingsButton,
                   .playPause = _playPauseButton,
                   .lock = _lockButton,
                   .playingIcon = kit::ui::Icon::Pause,
                   .pausedIcon = kit::ui::Icon::PlayArrow});

    connect(_backButton, &kit::ui::FocusableControl::activated, this, &VodVideoPlayerScreen::leave);
    connect(_playPauseButton, &kit::ui::FocusableControl::activated, this,
            &VodVideoPlayerScreen::_togglePlay);
    connect(_nextEpisodeButton, &kit::ui::FocusableControl::activated, this,
            &VodVideoPlayerScreen::_playNextEpisode);
}

void VodVideoPlayerScreen::layoutControls() {
    // Both bars take their hinted heights at full width, and the disc keeps its fixed size,
    // centred on the screen.
    _topBar->setGeometry(0, 0, width(), _topBar->sizeHint().height());
    _centre->move((width() - _centre->width()) / 2, (height() - _centre->height()) / 2);
    const int bottomHeight = _bottomArea->sizeHint().height();
    _bottomArea->setGeometry(0, height() - bottomHeight, width(), bottomHeight);
    // Under the controls.
    _failure->setGeometry(rect().adjusted(64, 0, -64, 0));
    _failure->raise();
}

void VodVideoPlayerScreen::showTimes() {
    // The labels show the scrubber's position, not the player's, so they follow a drag or scrub
    // before the seek lands.
    _positionLabel->setText(vod_player::formatDuration(_scrubber->positionMs()));
    _durationLabel->setText(vod_player::formatDuration(_scrubber->durationMs()));
}

// ---- keys -------------------------------------------------------------------

QWidget* VodVideoPlayerScreen::neighbour(QWidget* c, Direction d) const {
    // nullptr: stay.
    if (c == _backButton)
        return d == Direction::Right  ? _settingsButton
               : d == Direction::Down ? _playPauseButton
                                      : nullptr;
    // Back and Settings lead to each other sideways and both lead Down to Play/Pause. Other
    // directions return nullptr and the focus stays put.
    if (c == _settingsButton)
        return d == Direction::Left   ? _backButton
               : d == Direction::Down ? _playPauseButton
                                      : nullptr;
    // Up goes back to lastTopBarButton and Down goes to the seek bar. The seek bar's own Up and
    // Down are handled in seekBarKey.
    if (c == _playPauseButton) {
        if (d == Direction::Up) return lastTopBarButton();
        return d == Direction::Down ? _seekBar : nullptr;
    }
    if (c == _lockButton) {
        if (d == Direction::Up) return _seekBar;
        // Right reaches Next Episode only when hasNextEpisode, the same test that hides the
        // button.
        return d == Direction::Right && hasNextEpisode() ? _nextEpisodeButton : nullptr;
    }
    if (c == _nextEpisodeButton) {
        if (d == Direction::Left) return _lockButton;
        return d == Direction::Up ? _seekBar : nullptr;
    }
    // Every other widget, the seek bar included, gets nullptr here.
    return nullptr;
}

bool VodVideoPlayerScreen::wakesControls(const QKeyEvent* event) const {
    // Left and Right are not among these keys: in rootKey they seek, even with the controls
    // hidden.
    return event->key() == Qt::Key_Select || kit::ui::isEnterKey(event) ||
           kit::ui::isGameButtonA(event) || event->key() == Qt::Key_Up ||
           event->key() == Qt::Key_Down;
}

bool VodVideoPlayerScreen::holdsControls() const {
    // Also true through a key scrub.
    return _scrubber->isDragging();
}

bool VodVideoPlayerScreen::seekBarKey(QKeyEvent* event) {
    // A seek key of any phase goes to the scrubber. Only other keys reach the focus moves, and
    // only on key-down.
    if (_scrubber->handleKey(event)) return true;
    if (kit::ui::keyPhase(event) != KeyPhase::Down) return false;
    // Any other key-down on the bar restarts the hide timer, even one that is not taken.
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
    // While locked, the base handles every key, so no scrub starts.
    if (isLocked()) return PlayerScreen::rootKey(event);
    if (_scrubber->isKeyScrubbing()) {
        // A held seek key's repeats and release reach the scrub wherever the focus is.
        const KeyPhase phase = kit::ui::keyPhase(event);
        // Only repeats and releases are taken here, so a fresh Down still goes through the focused
        // control.
        if ((phase == KeyPhase::Repeat || phase == KeyPhase::Up) && _scrubber->handleKey(event))
            return true;
        // The scrub's end restarts the hide timer.
        if (controlsVisible()) return false;
    }
    // With the controls hidden, a seek key scrubs at once. The focus then moves to the seek bar
    // after the next frame, so later keys reach seekBarKey.
    if (!controlsVisible() &&
        (SeekScrubber::isSeekForwardKey(event) || SeekScrubber::isSeekBackwardKey(event))) {
        const bool handled = _scrubber->handleKey(event);
        kit::ui::focusAfterNextFrame(_seekBar);
        return handled;
    }
    return PlayerScreen::rootKey(event);
}

// ---- actions ----------------------------------------------------------------

QCoro::Task<void> VodVideoPlayerScreen::_initVideo() {
    std::optional<Account> account;
    // A bare id is played from the account; a stored address may need its
    // password back, a local file the playlist's kind.
    if ((!isAddressId(_item.id) && !_item.id.isEmpty()) || needsPlaylist(_item.id)) {
        // alive turns null if the screen is destroyed during the read; the function then returns
        // without touching any member.
        QPointer<VodVideoPlayerScreen> alive(this);
        try {
            auto isar = _container.read(isarServiceProvider);
            auto read = isar->getAccount();
            account = co_await std::move(read);
        } catch (const std::exception& e) {
            // A failed read leaves account empty. For a bare id, vodStreamSource then reports that
            // no playlist is active.
            vodVideoPlayerScreenLog.warning(QStringLiteral("Reading the active playlist failed: ") +
                                            QString::fromUtf8(e.what()));
        }
        if (!alive) co_return;
    }
    const VodStreamSource source = vodStreamSource(_item, account);
    if (!source.playable()) {
        showFailure(source.failure);
    } else {
        _openedAddress = source.address;
        mediaPlayer()->open(source.address, source.source);
    }
    // sourceSettled is emitted after either the failure is shown or the player is opened. It is
    // not emitted if the screen went away during the read.
    emit sourceSettled();
}

void VodVideoPlayerScreen::showFailure(const QString& text) {
    // Buffering is cleared first, since nothing will load behind the text.
    setBuffering(false);
    _failure->setText(text);
    _failure->show();
}

void VodVideoPlayerScreen::_recordOpening() {
    // An episode goes into the series recents by its series id, when given.
    const bool episode = _item.streamType == QLatin1String("series");
    // An episode with seriesId "77" is recorded under "77", and one without a series id under an
    // empty key. A movie is recorded under its own id.
    const QString recentsKey = episode ? _item.seriesId.value_or(QString()) : _item.id;
    HistoryItem entry;
    entry.id = _item.id;
    entry.name = _item.title;
    entry.streamType = _item.streamType;
    entry.coverUrl = _item.coverUrl;
    entry.containerExtension = _item.containerExtension;
    entry.viewedAt = QDateTime::currentDateTime();
    recordOpening(episode ? QStringLiteral("series") : QStringLiteral("movie"), recentsKey,
                  std::move(entry));
}

void VodVideoPlayerScreen::_playNextEpisode() {
    if (!hasNextEpisode()) return;
    const int next = *_item.episodeIndex + 1;
    const EpisodeEntry entry = episodeEntry(_item.episodes->at(next));
    // An element without an id is skipped; the press does nothing.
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
    // The new screen carries the same list, cover and series id, with the index moved on by one,
    // so its own Next Episode continues down the list.
    router->replacePage(new VodVideoPlayerScreen(_container, std::move(following)));
}

void VodVideoPlayerScreen::_togglePlay() {
    if (isPlaying())
        mediaPlayer()->pause();
    else
        mediaPlayer()->play();
    // Every toggle restarts the hide timer, so the controls stay up for a while after Play or
    // Pause.
    _startOverlayTimer();
}
