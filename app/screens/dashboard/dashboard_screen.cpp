/*
 * Builds and runs the home screen. The constructor lays out a top bar and a row of four cards,
 * gives each of the ten controls a key handler that follows the neighbour table and an activation
 * handler that calls run, and creates a ProviderWatcher whose build stores the language and active
 * account and then calls render. render writes every text and the overlay's visibility from the
 * screen's fields, and applyMetrics resizes everything from two clamped scale factors on each
 * resize. The card highlight is one shared index that both focus and hover write through
 * setHighlightedIndex. A manual sync is a coroutine that raises the overlay and touches the screen
 * afterwards only while it still exists.
 */
#include "app/screens/dashboard/dashboard_screen.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QPainter>
#include <QPointer>
#include <QRegularExpression>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>
#include <exception>

#include "app/main/main.h"
#include "app/providers/catalogue_providers.h"
#include "app/providers/language_provider.h"
#include "app/providers/playlist_provider.h"
#include "app/providers/sync_data.h"
#include "app/providers/user_info_provider.h"
#include "app/screens/dashboard/profile_dialog.h"
#include "app/screens/dashboard/settings_dialog.h"
#include "app/screens/search/search_screen.h"
#include "app/services/isar_service.h"
#include "app/utils/error_text.h"
#include "app/widgets/brand_logo.h"
#include "app/widgets/branded_background.h"
#include "kit/async/async.h"
#include "kit/routing/router.h"
#include "kit/state/container.h"
#include "kit/state/provider_watcher.h"
#include "kit/storage/preferences.h"
#include "kit/ui/dialog.h"
#include "kit/ui/elided_label.h"
#include "kit/ui/focus.h"
#include "kit/ui/snack_bar.h"
#include "kit/ui/spinner.h"
#include "kit/ui/theme.h"

using dashboard::CategoryCard;
using dashboard::Control;
using dashboard::scaled;
using dashboard::TopButton;
using kit::ui::withOpacity;

namespace theme = kit::ui::theme;

namespace {

// Room around the controls for their glow and scale.
constexpr int kGlowMargin = 24;

// Black weight at px, with letter spacing in absolute pixels; both halves of the title get the
// same font, so they line up as one run of text.
QFont heavyFont(qreal px, qreal letterSpacing) {
    QFont f = theme::textFont(px, QFont::Black);
    f.setLetterSpacing(QFont::AbsoluteSpacing, letterSpacing);
    return f;
}

// The catalogue lists the browsers show for the active playlist.
void invalidateCatalogue(kit::state::ProviderContainer& container) {
    // Dropping these cached values makes the next read fetch again for the playlist that was just
    // synced. Only a successful manual sync calls this, before the remote import.
    container.invalidate(liveCategoriesProvider);
    container.invalidate(allLiveStreamsProvider);
    container.invalidate(vodCategoriesProvider);
    container.invalidate(allVodMoviesProvider);
    container.invalidate(seriesCategoriesProvider);
    container.invalidate(allSeriesProvider);
    // A real category's items are otherwise fetched once per run.
    container.invalidate(liveStreamsByCategoryProvider);
    container.invalidate(vodMoviesByCategoryProvider);
    container.invalidate(seriesByCategoryProvider);
}

}  // namespace

namespace dashboard {

// Covers the whole screen while a manual sync runs: black at 80 % with a ring
// and a line of text. It takes the pointer; keys stay with the focused
// control, whose Sync does nothing meanwhile.
class SyncOverlay : public QWidget {
public:
    // The stretches above and below centre the ring and the label vertically. NoFocus keeps
    // keyboard focus on the control underneath. The overlay starts hidden; render shows it, and
    // resizeEvent sizes it to the whole screen because it is not in any layout.
    explicit SyncOverlay(QWidget* parent) : QWidget(parent) {
        setObjectName(QStringLiteral("syncOverlay"));
        setFocusPolicy(Qt::NoFocus);
        auto* column = new QVBoxLayout(this);
        column->addStretch(1);
        _ring = new kit::ui::Spinner;
        _ring->setDiameter(40);
        _ring->setStrokeWidth(3);
        column->addWidget(_ring, 0, Qt::AlignHCenter);
        column->addSpacing(16);
        // The text is fixed and is not looked up through t(), so a change of language leaves it
        // unchanged.
        _text = new QLabel(QStringLiteral("Downloading Playlist..."));
        _text->setObjectName(QStringLiteral("syncOverlayText"));
        _text->setFont(theme::textFont(16, QFont::Bold));
        QPalette palette = _text->palette();
        palette.setColor(QPalette::WindowText, Qt::white);
        _text->setPalette(palette);
        column->addWidget(_text, 0, Qt::AlignHCenter);
        column->addStretch(1);
        hide();
    }
    QString text() const { return _text->text(); }

protected:
    // Only the translucent fill is drawn here; the ring and the label are child widgets and are
    // painted on top of it.
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.fillRect(rect(), withOpacity(Qt::black, 0.8));
    }
    // Accepting presses and releases stops them from propagating to the screen, so clicks during a
    // sync reach no control.
    void mousePressEvent(QMouseEvent* event) override { event->accept(); }
    void mouseReleaseEvent(QMouseEvent* event) override { event->accept(); }

private:
    kit::ui::Spinner* _ring;
    QLabel* _text;
};

}  // namespace dashboard

// The pattern removes the seconds field, any fraction after it, and at most one separator before
// it that is not an hour or minute letter. Example: "HH:mm:ss" loses ":ss" and becomes "HH:mm", so
// 14:05:33 shows as "14:05". trimmed() removes a space left at either end.
QString shortTimeOfDay(const QLocale& locale, QTime time) {
    QString format = locale.timeFormat(QLocale::ShortFormat);
    static const QRegularExpression seconds(QStringLiteral("[^Hhm]?s+(\\.z+)?"));
    format.remove(seconds);
    return locale.toString(time, format.trimmed());
}

// ---- construction -----------------------------------------------------------

DashboardScreen::DashboardScreen(kit::state::ProviderContainer& container, QWidget* parent)
    : QWidget(parent), _container(container), _now(&QDateTime::currentDateTime) {
    setObjectName(QStringLiteral("DashboardScreen"));
    // Zero margins let the branded background fill the whole screen.
    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);

    // Main view.
    auto* content = new QWidget;
    // This column's margins and spacing are set in applyMetrics, which reaches the layout through
    // _topBar->parentWidget(). The top bar therefore has to stay a direct child of this content
    // widget.
    auto* column = new QVBoxLayout(content);
    column->setSpacing(0);

    _topBar = new QWidget;
    auto* bar = new QHBoxLayout(_topBar);
    bar->setContentsMargins(0, 0, 0, 0);
    _logo = new BrandLogoView;
    bar->addWidget(_logo, 0, Qt::AlignVCenter);

    auto* brand = new QWidget;
    auto* brandColumn = new QVBoxLayout(brand);
    brandColumn->setContentsMargins(0, 0, 0, 0);
    brandColumn->setSpacing(6);
    auto* titleRow = new QHBoxLayout;
    titleRow->setSpacing(0);
    // The title is two elided labels so that each half can have its own colour; titleText joins
    // them again.
    _titleWhite = new kit::ui::ElidedLabel(QStringLiteral("TAVRIN IPTV "), Qt::white);
    _titleCyan = new kit::ui::ElidedLabel(QStringLiteral("PLAYER"), theme::focusCyanColour);
    titleRow->addWidget(_titleWhite);
    titleRow->addWidget(_titleCyan);
    titleRow->addStretch(1);
    brandColumn->addLayout(titleRow);
    _headerPlaylist = new dashboard::PlaylistHeaderLabel;
    brandColumn->addWidget(_headerPlaylist, 0, Qt::AlignLeft);
    bar->addWidget(brand, 1, Qt::AlignVCenter);

    _time = new QLabel;
    // Right at every minute while the screen is shown.
    _clockTimer = new QTimer(this);
    // One shot, armed again on every tick for the time left in the current minute, so lateness
    // does not build up. The precise type asks for millisecond accuracy.
    _clockTimer->setSingleShot(true);
    _clockTimer->setTimerType(Qt::PreciseTimer);
    connect(_clockTimer, &QTimer::timeout, this, [this] { tickClock(); });
    _time->setObjectName(QStringLiteral("timeOfDay"));
    QPalette timePalette = _time->palette();
    timePalette.setColor(QPalette::WindowText, withOpacity(Qt::white, 0.85));
    _time->setPalette(timePalette);
    bar->addWidget(_time, 0, Qt::AlignVCenter);
    _switchPlaylist = new dashboard::SwitchPlaylistButton;
    bar->addWidget(_switchPlaylist, 0, Qt::AlignVCenter);
    _search = new TopButton(QStringLiteral("search_button"), kit::ui::Icon::Search);
    _sync = new TopButton(QStringLiteral("sync_button"), kit::ui::Icon::Sync);
    _settings = new TopButton(QStringLiteral("settings_button"), kit::ui::Icon::Settings);
    _profile = new TopButton(QStringLiteral("profile_button"), kit::ui::Icon::Person);
    for (TopButton* b : {_search, _sync, _settings, _profile})
        bar->addWidget(b, 0, Qt::AlignVCenter);
    column->addWidget(_topBar);

    _cardRow = new QWidget;
    auto* cards = new QHBoxLayout(_cardRow);
    cards->setContentsMargins(0, 0, 0, 0);
    // Each card's index equals its position in _cards, in the order Live TV, Movies, Series,
    // History. control() and render depend on this order, and only Live TV shows the badge.
    _cards = {
        new CategoryCard(QStringLiteral("live_tv_card"), kit::ui::Icon::LiveTv, 0, true),
        new CategoryCard(QStringLiteral("movies_card"), kit::ui::Icon::Movie, 1, false),
        new CategoryCard(QStringLiteral("series_card"), kit::ui::Icon::VideoLibrary, 2, false),
        new CategoryCard(QStringLiteral("history_card"), kit::ui::Icon::History, 3, false)};
    for (CategoryCard* card : _cards) {
        cards->addWidget(card, 1);
        // Gaining focus highlights this card. Losing focus clears the highlight only if this card
        // still holds it, so a highlight that another card has already taken is kept.
        connect(card, &kit::ui::FocusableControl::focusWithinChanged, this,
                [this, card](bool focused) {
                    if (focused) {
                        setHighlightedIndex(card->index());
                    } else if (_highlightedIndex == card->index()) {
                        setHighlightedIndex(-1);
                    }
                });
        // Entering highlights this card. Leaving sets -1, which clears every card regardless of
        // which one has focus.
        connect(card, &kit::ui::FocusableControl::hoveredChanged, this,
                [this, card](bool hovered) { setHighlightedIndex(hovered ? card->index() : -1); });
    }
    column->addWidget(_cardRow, 1);

    _mainView = new BrandedBackground(content);
    root->addWidget(_mainView);

    // Keys and actions of the ten controls.
    const QList<std::pair<Control, kit::ui::FocusableControl*>> controls{
        {Control::PlaylistLabel, _headerPlaylist},
        {Control::SwitchPlaylist, _switchPlaylist},
        {Control::Search, _search},
        {Control::Sync, _sync},
        {Control::Settings, _settings},
        {Control::Profile, _profile},
        {Control::LiveTv, _cards[0]},
        {Control::Movies, _cards[1]},
        {Control::Series, _cards[2]},
        {Control::History, _cards[3]}};
    // The key handler sends arrows to handleArrow together with this control's identity.
    // Activation calls run. Init-capture is used because a structured binding cannot be captured
    // directly before C++20.
    for (const auto& [which, widget] : controls) {
        widget->setKeyHandler(
            [this, which = which](QKeyEvent* e) { return handleArrow(which, e); });
        connect(widget, &kit::ui::FocusableControl::activated, this,
                [this, which = which] { run(which); });
    }

    // The overlay is a direct child of the screen, not of the content, so that it can cover
    // everything; render raises it when it is shown. The PopGuard sends back requests to
    // onBackRequested instead of popping the page.
    _overlay = new dashboard::SyncOverlay(this);
    _popGuard = new kit::routing::PopGuard(this);
    connect(_popGuard, &kit::routing::PopGuard::backRequested, this,
            &DashboardScreen::onBackRequested);

    // _loadPlaylistName already calls render, with the default language and no account. The
    // watcher's rebuild then runs build, which renders again with the watched values. Both calls
    // need the cards and the overlay, which is why they come last.
    _loadPlaylistName();
    _watcher = new kit::state::ProviderWatcher(
        container, this, [this](kit::state::ProviderWatcher& w) { build(w); });
    applyMetrics();
    _watcher->rebuild();
}

DashboardScreen::~DashboardScreen() = default;

// render updates the shown time at once. The timer is armed again only while visible, because
// showEvent arms it on the next show and hideEvent stops it.
void DashboardScreen::setClock(Clock clock) {
    _now = std::move(clock);
    render();
    if (isVisible()) tickClock();
}

// Uses the language saved by the latest build, so a language change appears on the next render.
QString DashboardScreen::t(const char* key) const {
    return Translate::text(_language, QString::fromLatin1(key));
}

// The switch covers every enumerator; nullptr is returned only for a value outside the enum.
QWidget* DashboardScreen::control(Control which) const {
    switch (which) {
        case Control::PlaylistLabel:
            return _headerPlaylist;
        case Control::SwitchPlaylist:
            return _switchPlaylist;
        case Control::Search:
            return _search;
        case Control::Sync:
            return _sync;
        case Control::Settings:
            return _settings;
        case Control::Profile:
            return _profile;
        case Control::LiveTv:
            return _cards[0];
        case Control::Movies:
            return _cards[1];
        case Control::Series:
            return _cards[2];
        case Control::History:
            return _cards[3];
    }
    return nullptr;
}

QString DashboardScreen::titleText() const {
    return _titleWhite->text() + _titleCyan->text();
}

QString DashboardScreen::timeText() const {
    return _time->text();
}

// ---- build ------------------------------------------------------------------

void DashboardScreen::build(kit::state::ProviderWatcher& watcher) {
    // watch() makes the watcher run build again when either value changes, which re-renders the
    // screen.
    _language = watcher.watch(languageProvider);
    _account = watcher.watch(activePlaylistProvider);
    render();
}

void DashboardScreen::render() {
    // The account's trimmed name wins when it is not empty. Otherwise the stored name is used,
    // which is "Playlist 1" until a stored one is read. An account named "  " falls back. The
    // badge appears only when an account exists.
    const QString accountName = _account ? _account->name.value_or(QString()).trimmed() : QString();
    const QString name = accountName.isEmpty() ? _playlistName : accountName;
    _headerPlaylist->setTexts(
        t("welcome") + QStringLiteral(" | ") + name,
        _account ? std::optional<QString>(_account->typeBadgeLabel()) : std::nullopt);
    _time->setText(shortTimeOfDay(QLocale(), _now().time()));
    _cards[0]->setLabel(t("live_tv"));
    _cards[1]->setLabel(t("movies"));
    _cards[2]->setLabel(t("series"));
    _cards[3]->setLabel(t("history"));
    // Visibility follows _isDownloading. raise() keeps the overlay above siblings created after
    // it.
    _overlay->setVisible(_isDownloading);
    if (_isDownloading) _overlay->raise();
}

void DashboardScreen::applyMetrics() {
    // At 1280×720, 720/420 = 1.71 and 1280/800 = 1.6, so both clamp to 1.15. Then scaled(24, 1.15,
    // 16, 32) = 27.6, which rounds to a marginX of 28.
    _sy = std::clamp(height() / 420.0, 0.75, 1.15);
    _sx = std::clamp(width() / 800.0, 0.75, 1.15);
    const int marginX = int(std::round(scaled(24, _sx, 16, 32)));
    const int marginY = int(std::round(scaled(14, _sy, 10, 20)));
    // The column's sides subtract half the glow margin, and the top bar adds that half back inside
    // itself. This gives the buttons room to glow without widening the visible margin: 28 − 12 =
    // 16 outside, plus 12 inside.
    auto* column = static_cast<QVBoxLayout*>(_topBar->parentWidget()->layout());
    column->setContentsMargins(marginX - kGlowMargin / 2, marginY, marginX - kGlowMargin / 2,
                               marginY);
    column->setSpacing(int(std::round(scaled(16, _sy, 10, 22))));
    _topBar->layout()->setContentsMargins(kGlowMargin / 2, 0, kGlowMargin / 2, 0);
    static_cast<QHBoxLayout*>(_topBar->layout())
        ->setSpacing(int(std::round(scaled(12, _sx, 8, 14))));
    _logo->setLogoHeight(int(std::round(scaled(48, _sy, 36, 56))));
    const QFont title = heavyFont(scaled(18, _sy, 14, 21), 1.6);
    _titleWhite->setFont(title);
    _titleCyan->setFont(title);
    _headerPlaylist->setScale(_sy);
    _time->setFont(theme::textFont(scaled(15, _sy, 12, 17), QFont::DemiBold));
    _switchPlaylist->setScale(_sy, _sx);
    for (TopButton* b : {_search, _sync, _settings, _profile}) b->setScale(_sy);
    // The card row keeps the full, unscaled glow margin on all four sides for the cards' glow and
    // growth.
    _cardRow->layout()->setContentsMargins(kGlowMargin, kGlowMargin, kGlowMargin, kGlowMargin);
    static_cast<QHBoxLayout*>(_cardRow->layout())
        ->setSpacing(int(std::round(scaled(18, _sx, 12, 24))));
    for (CategoryCard* card : _cards) card->setScale(_sy);
}

// Stopped so that a hidden screen does not tick; showEvent starts the timer again.
void DashboardScreen::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    _clockTimer->stop();
}

// Sizes are recomputed from the new size. The overlay is stretched by hand because no layout
// manages it.
void DashboardScreen::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    applyMetrics();
    _overlay->setGeometry(rect());
}

// Example: at 14:05:20.250, 20250 ms have passed in the minute, so the timer waits 39750 ms and
// fires at 14:06:00. The delay is always between 1 and 60000 ms.
void DashboardScreen::tickClock() {
    const QTime now = _now().time();
    _time->setText(shortTimeOfDay(QLocale(), now));
    // A timer that fires a little early finds the same minute and waits
    // for the rest of it.
    _clockTimer->start(60000 - now.msecsSinceStartOfDay() % 60000);
}

// The clock restarts on every show. Everything after _started runs only on the first show: focus
// goes to the Live TV card, and the start sequence is queued with zero delay so that it begins
// after this event returns.
void DashboardScreen::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    tickClock();
    if (_started) return;
    _started = true;
    kit::ui::focusAfterNextFrame(_cards[0]);
    // After the first frame.
    QTimer::singleShot(0, this, [this] { kit::fireAndForget(_startSequence(), "home start"); });
}

// ---- keys -------------------------------------------------------------------

bool DashboardScreen::handleArrow(Control from, QKeyEvent* event) {
    // Releases and anything other than a key-down press return false, and so do keys that are not
    // arrows. These go on to normal handling.
    if (event->type() != QEvent::KeyPress || kit::ui::keyPhase(event) != kit::ui::KeyPhase::Down)
        return false;
    const std::optional<kit::ui::Direction> direction = kit::ui::arrowDirection(event);
    if (!direction) return false;
    // An arrow with no neighbour still returns true: the key is consumed and the focus stays put.
    // control() never returns null here, because the table yields only valid enumerators.
    if (const std::optional<Control> to = dashboard::neighbour(from, *direction))
        control(*to)->setFocus(Qt::OtherFocusReason);
    return true;
}

// Every card is set to match the index, so at most one card is highlighted, and -1 clears them
// all.
void DashboardScreen::setHighlightedIndex(int index) {
    _highlightedIndex = index;
    for (CategoryCard* card : _cards) card->setHighlighted(card->index() == index);
}

// The first press, or one that comes more than 2000 ms after the recorded press, records the time
// and shows the hint. A press 1500 ms later exits, while one 2500 ms later shows the hint again
// and restarts the window. Exactly 2000 ms still exits.
void DashboardScreen::onBackRequested() {
    const QDateTime now = _now();
    if (!_lastBackPressed || _lastBackPressed->msecsTo(now) > 2000) {
        _lastBackPressed = now;
        kit::ui::showSnackBar(this, QStringLiteral("Press Back again to exit"),
                              {.durationMs = 2000});
        return;
    }
    exitApplication();
}

// ---- actions ----------------------------------------------------------------

void DashboardScreen::run(Control which) {
    // Without a router, the navigation cases do nothing. The dialogs and the sync do not need a
    // router.
    auto* router = kit::routing::Router::of(this);
    switch (which) {
        case Control::PlaylistLabel:
        case Control::SwitchPlaylist:
            _openPlaylistsManager();
            return;
        case Control::Search:
            if (router) router->pushPage(new SearchScreen(_container));
            return;
        case Control::Sync:
            // One manual sync at a time: meanwhile the button has no action.
            if (!_isDownloading) kit::fireAndForget(_downloadPlaylist(), "manual sync");
            return;
        case Control::Settings:
            kit::ui::openDialog(this, new dashboard::SettingsDialog(_container));
            return;
        case Control::Profile: {
            // Invalidated first so that the profile dialog reads fresh user information.
            _container.invalidate(userInfoProvider);
            kit::ui::DialogOptions options;
            options.insets = QMargins(16, 16, 16, 16);
            kit::ui::openDialog(this, new dashboard::ProfileDialog(_container), options);
            return;
        }
        case Control::LiveTv:
            if (router) router->push(QStringLiteral("/live_tv_dashboard"));
            return;
        case Control::Movies:
            if (router) router->push(QStringLiteral("/movies_dashboard"));
            return;
        case Control::Series:
            if (router) router->push(QStringLiteral("/series_dashboard"));
            return;
        case Control::History:
            if (router) router->push(QStringLiteral("/history"));
            return;
    }
}

void DashboardScreen::_loadPlaylistName() {
    // Written by the database service whenever a playlist becomes active.
    const QString stored = kit::storage::Preferences::instance()
                               .getString(QStringLiteral("playlist_name"))
                               .value_or(QString());
    // An empty or missing stored name keeps the current _playlistName. render runs in either case.
    if (!stored.isEmpty()) _playlistName = stored;
    render();
}

// The saved playlists load before the M3U check. The shared_ptr keeps the notifier alive across
// the wait. If the screen was destroyed during that wait, the check is skipped, because it is a
// member call.
QCoro::Task<void> DashboardScreen::_startSequence() {
    QPointer<DashboardScreen> alive(this);
    const std::shared_ptr<SavedPlaylistsNotifier> playlists =
        _container.read(savedPlaylistsProvider.notifier());
    auto load = playlists->loadPlaylists();
    co_await std::move(load);
    if (!alive) co_return;
    auto fill = _ensureActiveM3uSynced();
    co_await std::move(fill);
}

// Acts only when the active account is an M3U URL without Xtream credentials and has no stored
// channels. Then it syncs that playlist by id and invalidates the live and movie lists; the series
// lists are not touched. Any exception ends the task without a message.
QCoro::Task<void> DashboardScreen::_ensureActiveM3uSynced() {
    kit::state::ProviderContainer& container = _container;
    try {
        const std::shared_ptr<IsarService> isar = container.read(isarServiceProvider);
        auto read = isar->getAccount();
        const std::optional<Account> account = co_await std::move(read);
        if (!account) co_return;
        if (account->loginType != PlaylistKind::M3uUrl || account->hasXtreamCredentials())
            co_return;
        auto stored = isar->hasChannels(account->playlistId());
        if (co_await std::move(stored)) co_return;
        const std::shared_ptr<SyncData> sync = container.read(syncDataProvider.notifier());
        auto fill = sync->syncPlaylist(account->playlistId());
        co_await std::move(fill);
        container.invalidate(liveCategoriesProvider);
        container.invalidate(allLiveStreamsProvider);
        container.invalidate(vodCategoriesProvider);
        container.invalidate(allVodMoviesProvider);
    } catch (...) {
        // The browsers then show what the database holds.
    }
}

// No router means no action. The then-callback runs when the playlists page returns and reads the
// name again only if the screen still exists.
void DashboardScreen::_openPlaylistsManager() {
    auto* router = kit::routing::Router::of(this);
    if (!router) return;
    QPointer<DashboardScreen> alive(this);
    // The name may have changed there.
    router->push(QStringLiteral("/playlists")).then([alive](const QVariant&) {
        if (alive) alive->_loadPlaylistName();
    });
}

// Setting the flag and rendering shows the overlay. While the flag is set, run ignores Sync, so
// only one manual sync runs at a time.
QCoro::Task<void> DashboardScreen::_downloadPlaylist() {
    // The work may outlive the screen; it keeps its own references.
    kit::state::ProviderContainer& container = _container;
    QPointer<DashboardScreen> alive(this);
    _isDownloading = true;
    render();
    try {
        // Watched across the wait: unwatched, the sync would be disposed
        // and its outcome read from a fresh one.
        auto watched = container.listen(syncDataProvider, [](const auto&) {});
        // Read after listen(), so this notifier is the same one whose state is read once the wait
        // ends.
        const std::shared_ptr<SyncData> sync = container.read(syncDataProvider.notifier());
        auto run = sync->syncPlaylist();
        co_await std::move(run);
        const kit::state::AsyncValue<QString> outcome = container.read(syncDataProvider);
        // A sync that ended in error is rethrown so that the single catch reports it. A failure in
        // the later import also lands there, after the catalogue has already been invalidated.
        if (outcome.hasError()) std::rethrow_exception(outcome.error());
        // The catalogue is new whatever the portal import does.
        invalidateCatalogue(container);
        // The remote playlist import starts only after the catalogue has been invalidated.
        const std::shared_ptr<SavedPlaylistsNotifier> playlists =
            container.read(savedPlaylistsProvider.notifier());
        auto import = playlists->syncRemotePlaylists();
        co_await std::move(import);
        if (alive && outcome.value() == SyncData::kSeriesNotRefreshed) {
            // The stored series stayed: say so rather than claim the whole list is new.
            kit::ui::showSnackBar(this, t("playlist_synced_series_kept"), {.durationMs = 5000});
        } else if (alive) {
            kit::ui::showSnackBar(this, QStringLiteral("Playlist Synced Successfully!"));
        }
    } catch (...) {
        // The error text is built even when the screen is gone, but it is shown only if the screen
        // still exists.
        const QString message = errorText(std::current_exception());
        if (alive) {
            kit::ui::showSnackBar(this, QStringLiteral("Error: ") + message,
                                  {.durationMs = 5000, .accent = kit::ui::SnackBarAccent::Red});
        }
    }
    // Success and failure both clear the flag and hide the overlay, but only while the screen
    // still exists.
    if (!alive) co_return;
    _isDownloading = false;
    render();
}
