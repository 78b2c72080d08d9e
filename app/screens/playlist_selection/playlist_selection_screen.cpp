/*
 * Implements the playlist selection screen. A saved view lists one tile per stored playlist, and
 * an add view offers three cards: Xtream, M3U URL and local file. Both views are stacked in one
 * QStackedLayout between a shared top row and a footer. A ProviderWatcher calls build whenever the
 * language, the saved playlists or the active id change. build stores them, and render derives
 * every text, the top-left action, the tiles and the shown view from that state plus _isAddMode,
 * _isPortalSyncing and _refreshingPlaylistId. Actions run as detached coroutines that set a flag,
 * render, await a notifier, then render again, guarding this with a QPointer.
 */
#include "app/screens/playlist_selection/playlist_selection_screen.h"

#include <QApplication>
#include <QDateTime>
#include <QHBoxLayout>
#include <QPointer>
#include <QStackedLayout>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>
#include <exception>

#include "app/providers/catalogue_providers.h"
#include "app/providers/language_provider.h"
#include "app/providers/playlist_provider.h"
#include "app/providers/user_info_provider.h"
#include "app/screens/playlist_selection/delete_confirmation_dialog.h"
#include "app/screens/playlist_selection/local_file_import_dialog.h"
#include "app/screens/playlist_selection/playlist_texts.h"
#include "app/screens/playlist_selection/selection_controls.h"
#include "app/services/isar_service.h"
#include "app/utils/device_utils.h"
#include "app/utils/error_text.h"
#include "app/widgets/ambient_backdrop.h"
#include "app/widgets/brand_logo.h"
#include "kit/async/async.h"
#include "kit/log/log.h"
#include "kit/routing/router.h"
#include "kit/state/container.h"
#include "kit/state/provider_watcher.h"
#include "kit/ui/busy_layer.h"
#include "kit/ui/dialog.h"
#include "kit/ui/elided_label.h"
#include "kit/ui/entry_animation.h"
#include "kit/ui/focus.h"
#include "kit/ui/icons.h"
#include "kit/ui/scroll_area.h"
#include "kit/ui/snack_bar.h"
#include "kit/ui/theme.h"

using kit::ui::withOpacity;
using playlist_selection::CardRow;
using playlist_selection::DeviceBadge;
using playlist_selection::FocusableActionButton;
using playlist_selection::kCardGlowMargin;
using playlist_selection::SavedPlaylistTile;
using playlist_selection::scaled;
using playlist_selection::SelectionCard;

namespace theme = kit::ui::theme;

namespace {

const kit::Log selectionLog("playlists");

QFont heavyFont(qreal px, qreal letterSpacing) {
    QFont f = theme::textFont(px, QFont::Black);
    f.setLetterSpacing(QFont::AbsoluteSpacing, letterSpacing);
    return f;
}

}  // namespace

namespace playlist_selection {

// Moves the matching playlist to the front and keeps the rest in saved order. With no active id,
// or one that matches nothing, the order is unchanged. Saved [A, B, C] with active B gives [B, A,
// C]; several entries with the active id all go first, in their own order.
QList<Account> orderedPlaylists(const QList<Account>& saved,
                                const std::optional<QString>& activeId) {
    QList<Account> active;
    QList<Account> others;
    for (const Account& a : saved) {
        if (activeId && a.playlistId() == *activeId) {
            active.append(a);
        } else {
            others.append(a);
        }
    }
    return active + others;
}

// With an active id, a tile is active only when its id matches. Without one, the first tile counts
// as active, and after orderedPlaylists that is the first saved playlist.
bool isActiveTile(const Account& account, int index, const std::optional<QString>& activeId) {
    if (activeId) return account.playlistId() == *activeId;
    return index == 0;
}

}  // namespace playlist_selection

// ---- construction -----------------------------------------------------------

PlaylistSelectionScreen::PlaylistSelectionScreen(kit::state::ProviderContainer& container,
                                                 QWidget* parent)
    : QWidget(parent),
      _container(container),
      _entryController(new kit::ui::EntryAnimation(750, this)) {
    setObjectName(QStringLiteral("PlaylistSelectionScreen"));
    // First, so that everything else lies above it.
    _backdrop = new AmbientBackdrop(this);

    // Top row: one pill at the left, the device badge at the right.
    _topRow = new QWidget;
    _topLayout = new QHBoxLayout(_topRow);
    _topLeft = new FocusableActionButton(QStringLiteral("refresh_playlists_button"), false);
    _badge = new DeviceBadge;
    _topLayout->addWidget(_topLeft, 0, Qt::AlignVCenter);
    _topLayout->addStretch(1);
    _topLayout->addWidget(_badge, 0, Qt::AlignVCenter);
    // The one top-left button changes meaning with the view. render sets _topLeftKind, and the
    // switch reads it at click time.
    connect(_topLeft, &kit::ui::FocusableControl::activated, this, [this] {
        switch (_topLeftKind) {
            case TopLeft::SavedPlaylists:
                setAddMode(false);
                break;
            case TopLeft::Dashboard:
                // When no router is found, the click does nothing.
                if (auto* router = kit::routing::Router::of(this))
                    router->go(QStringLiteral("/dashboard"));
                break;
            case TopLeft::PortalRefresh:
                kit::fireAndForget(_syncRemotePlaylistsFromPortal(), "portal refresh");
                break;
        }
    });

    // Saved view: header, then the tile list.
    _savedView = new QWidget;
    auto* savedLayout = new QVBoxLayout(_savedView);
    savedLayout->setContentsMargins(0, 0, 0, 0);
    auto* header = new QWidget;
    header->setObjectName(QStringLiteral("savedHeader"));
    _headerLayout = new QHBoxLayout(header);
    _headerLogo = new BrandLogoView;
    _headerLayout->addWidget(_headerLogo, 0, Qt::AlignVCenter);
    auto* titles = new QVBoxLayout;
    titles->setSpacing(2);
    auto* titleRow = new QHBoxLayout;
    titleRow->setSpacing(0);
    _titleWhite = new kit::ui::ElidedLabel(QString(), theme::whiteColour);
    _titleCyan = new kit::ui::ElidedLabel(QString(), theme::focusCyanColour);
    _titleWhite->setObjectName(QStringLiteral("titleWhite"));
    _titleCyan->setObjectName(QStringLiteral("titleCyan"));
    titleRow->addWidget(_titleWhite);
    titleRow->addWidget(_titleCyan);
    titleRow->addStretch(1);
    _savedSubtitle = new kit::ui::ElidedLabel(QString(), withOpacity(theme::whiteColour, 0.6));
    titles->addStretch(1);
    titles->addLayout(titleRow);
    titles->addWidget(_savedSubtitle);
    titles->addStretch(1);
    _headerLayout->addLayout(titles, 1);
    _headerRefresh = new FocusableActionButton(QStringLiteral("header_refresh_button"), false);
    _addNew = new FocusableActionButton(QStringLiteral("add_new_playlist_button"), true);
    _headerLayout->addWidget(_headerRefresh, 0, Qt::AlignVCenter);
    _headerLayout->addWidget(_addNew, 0, Qt::AlignVCenter);
    connect(_headerRefresh, &kit::ui::FocusableControl::activated, this,
            [this] { kit::fireAndForget(_syncRemotePlaylistsFromPortal(), "portal refresh"); });
    connect(_addNew, &kit::ui::FocusableControl::activated, this, [this] { setAddMode(true); });
    savedLayout->addWidget(header);

    _tileScroll = new kit::ui::ScrollArea;
    _tileScroll->setWidgetResizable(true);
    _tileScroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    _tileScroll->viewport()->setAutoFillBackground(false);
    _tileList = new QWidget;
    _tileLayout = new QVBoxLayout(_tileList);
    _tileLayout->addStretch(1);
    _tileScroll->setWidget(_tileList);
    _tileList->setAutoFillBackground(false);
    savedLayout->addWidget(_tileScroll, 1);

    // Add view: heading and the three cards between flexible spaces.
    _addView = new QWidget;
    auto* addLayout = new QVBoxLayout(_addView);
    addLayout->setContentsMargins(0, 0, 0, 0);
    addLayout->addStretch(2);
    auto* heading = new QWidget;
    auto* headingLayout = new QVBoxLayout(heading);
    headingLayout->setContentsMargins(0, 0, 0, 0);
    auto* brandRow = new QHBoxLayout;
    brandRow->setSpacing(0);
    _addLogo = new BrandLogoView;
    _brandWhite = new kit::ui::ElidedLabel(QStringLiteral("TAVRIN IPTV "), theme::whiteColour);
    _brandCyan = new kit::ui::ElidedLabel(QStringLiteral("PLAYER"), theme::focusCyanColour);
    brandRow->addStretch(1);
    brandRow->addWidget(_addLogo, 0, Qt::AlignVCenter);
    brandRow->addSpacing(12);
    brandRow->addWidget(_brandWhite, 0, Qt::AlignVCenter);
    brandRow->addWidget(_brandCyan, 0, Qt::AlignVCenter);
    brandRow->addStretch(1);
    headingLayout->addLayout(brandRow);
    _addSubtitle = new kit::ui::ElidedLabel(QString(), withOpacity(theme::whiteColour, 0.6));
    _addSubtitle->setObjectName(QStringLiteral("addSubtitle"));
    _addSubtitle->setAlignment(Qt::AlignHCenter);
    headingLayout->addWidget(_addSubtitle);
    // _buildStaggeredItem takes end before begin, the reverse of the order it passes to
    // EntryAnimation::wrap. The heading therefore runs from 0.08 to 0.65 of the entry.
    addLayout->addWidget(_buildStaggeredItem(heading, 0.65, 0.08));

    _cardRow = new CardRow;
    _xtreamCard = new SelectionCard(QStringLiteral("xtream_card"), kit::ui::Icon::AccountCircle);
    _m3uCard = new SelectionCard(QStringLiteral("m3u_card"), kit::ui::Icon::Link);
    _localCard = new SelectionCard(QStringLiteral("local_file_card"), kit::ui::Icon::FolderOpen);
    const struct {
        SelectionCard* card;
        qreal begin;
        qreal end;
    } cards[] = {{_xtreamCard, 0.2, 0.78}, {_m3uCard, 0.3, 0.88}, {_localCard, 0.4, 0.98}};
    for (const auto& c : cards) {
        auto* padded = new QWidget;
        auto* l = new QVBoxLayout(padded);
        // The padding wrapper gives each card room outside its own rectangle, and the staggered
        // item animates card and margin together.
        l->setContentsMargins(kCardGlowMargin, kCardGlowMargin, kCardGlowMargin, kCardGlowMargin);
        l->addWidget(c.card);
        _cardRow->addWrapper(_buildStaggeredItem(padded, c.end, c.begin));
    }
    connect(_xtreamCard, &kit::ui::FocusableControl::activated, this, [this] {
        if (auto* router = kit::routing::Router::of(this)) router->push(QStringLiteral("/login"));
    });
    connect(_m3uCard, &kit::ui::FocusableControl::activated, this, [this] {
        if (auto* router = kit::routing::Router::of(this))
            router->push(QStringLiteral("/m3u_login"));
    });
    connect(_localCard, &kit::ui::FocusableControl::activated, this, [this] {
        // Only the local-file card checks _isBusy; the two login cards push their routes
        // regardless.
        if (!_isBusy) kit::fireAndForget(_openLocalFileSetupDialog(), "local file dialog");
    });
    addLayout->addWidget(_cardRow);
    addLayout->addStretch(3);

    // Footer.
    _footerBox = new QWidget;
    _footerLayout = new QVBoxLayout(_footerBox);
    _footer = new kit::ui::ElidedLabel(QString(), withOpacity(theme::whiteColour, 0.38));
    _footer->setObjectName(QStringLiteral("footer"));
    _footer->setMaxLines(2);
    _footer->setAlignment(Qt::AlignHCenter);
    _footerLayout->addWidget(_footer);

    auto* views = new QWidget;
    _viewStack = new QStackedLayout(views);
    // The saved view is the first page and the add view the second. render chooses a page by
    // widget, not by index.
    _viewStack->addWidget(_savedView);
    _viewStack->addWidget(_addView);

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(_buildStaggeredItem(_topRow, 0.55, 0.0));
    column->addWidget(views, 1);
    column->addWidget(_buildStaggeredItem(_footerBox, 1.0, 0.45));

    // The busy layer is created after the column, so it lies above it. The pop guard starts able
    // to pop; render blocks popping only in add mode over existing playlists, where Back calls
    // setAddMode(false) instead.
    _busyLayer = new kit::ui::BusyLayer(this);
    _popGuard = new kit::routing::PopGuard(this, true);
    connect(_popGuard, &kit::routing::PopGuard::backRequested, this, [this] { setAddMode(false); });

    kit::ui::DirectionalFocus::install(this);

    // Start: the entry, the device identity, then the build.
    _entryController->start();
    // The device identity loads alongside the first build, and its coroutine renders again when it
    // arrives.
    kit::fireAndForget(_loadDeviceCredentials(), "device identity");

    _watcher = new kit::state::ProviderWatcher(
        container, this, [this](kit::state::ProviderWatcher& w) { build(w); });
    // applyMetrics runs before the first rebuild, so the tiles that render creates already receive
    // the current _sy through their TileData.
    applyMetrics();
    _watcher->rebuild();
}

PlaylistSelectionScreen::~PlaylistSelectionScreen() = default;

QWidget* PlaylistSelectionScreen::_buildStaggeredItem(QWidget* child, qreal end, qreal begin) {
    return _entryController->wrap(child, begin, end, 18);
}

QString PlaylistSelectionScreen::t(const char* key) const {
    return Translate::text(_language, QString::fromLatin1(key));
}

// ---- build ------------------------------------------------------------------

void PlaylistSelectionScreen::build(kit::state::ProviderWatcher& watcher) {
    // Each watch subscribes, so a later change to any of the three calls build again. While the
    // saved list has no value, it is treated as empty, which shows the add view.
    _language = watcher.watch(languageProvider);
    const kit::state::AsyncValue<QList<Account>> saved = watcher.watch(savedPlaylistsProvider);
    _saved = saved.valueOrNull() ? *saved.valueOrNull() : QList<Account>();
    _activeId = watcher.watch(activePlaylistIdProvider);
    render();
}

void PlaylistSelectionScreen::render() {
    // The list is reordered on every render, so a change of the active id moves its tile to the
    // head.
    const QList<Account> ordered = playlist_selection::orderedPlaylists(_saved, _activeId);
    const bool hasPlaylists = !ordered.isEmpty();
    // The saved view needs at least one playlist and add mode off. With no playlists the add view
    // shows even when add mode is off.
    const bool savedView = hasPlaylists && !_isAddMode;

    // Top row.
    if (_isAddMode && hasPlaylists) {
        _topLeftKind = TopLeft::SavedPlaylists;
        _topLeft->setObjectName(QStringLiteral("saved_playlists_button"));
        _topLeft->setIcon(kit::ui::Icon::ArrowBack);
        _topLeft->setLabel(t("saved_playlists_btn") + QStringLiteral(" (") +
                           QString::number(ordered.size()) + QStringLiteral(")"));
    } else if (savedView) {
        _topLeftKind = TopLeft::Dashboard;
        _topLeft->setObjectName(QStringLiteral("back_to_dashboard_button"));
        _topLeft->setIcon(kit::ui::Icon::Dashboard);
        _topLeft->setLabel(t("back_to_dashboard"));
    } else {
        _topLeftKind = TopLeft::PortalRefresh;
        _topLeft->setObjectName(QStringLiteral("refresh_playlists_button"));
        _topLeft->setIcon(_isPortalSyncing ? kit::ui::Icon::HourglassEmpty
                                           : kit::ui::Icon::Refresh);
        _topLeft->setLabel(t("refresh_playlists"));
    }
    _badge->setIdentity(_virtualMac, _deviceKey);
    // Back is intercepted only in add mode over existing playlists.
    _popGuard->setCanPop(!(_isAddMode && hasPlaylists));

    // Saved view.
    const QString title = t("saved_playlists");
    // The title is split at its first space into a white part and a cyan part: "Saved Playlists"
    // becomes "Saved " and "Playlists". A title without a space is all white with a trailing
    // space, and the cyan label is hidden.
    const qsizetype space = title.indexOf(QLatin1Char(' '));
    if (space < 0) {
        _titleWhite->setText(title + QLatin1Char(' '));
        _titleCyan->setText(QString());
    } else {
        _titleWhite->setText(title.left(space + 1));
        _titleCyan->setText(title.mid(space + 1));
    }
    _titleCyan->setVisible(!_titleCyan->text().isEmpty());
    _savedSubtitle->setText(t("saved_playlists_subtitle"));
    _headerRefresh->setIcon(_isPortalSyncing ? kit::ui::Icon::HourglassEmpty
                                             : kit::ui::Icon::Refresh);
    _headerRefresh->setLabel(t("refresh_playlists"));
    _addNew->setIcon(kit::ui::Icon::Add);
    _addNew->setLabel(t("add_new_playlist"));
    renderTiles(ordered);

    // Add view.
    _addSubtitle->setText(hasPlaylists ? t("add_another_playlist_subtitle")
                                       : t("choose_add_playlist_subtitle"));
    _xtreamCard->setTexts(t("xtream_codes_api"), t("xtream_codes_subtitle"));
    _m3uCard->setTexts(t("m3u_playlist_url"), t("m3u_playlist_subtitle"));
    _localCard->setTexts(t("load_local_file"), t("load_local_file_subtitle"));

    _footer->setText(t("disclaimer_text"));

    // switched is true on the first render and whenever the shown view flips. Tile changes alone
    // refocus only when renderTiles removed the focused tile and set _refocus.
    const bool switched = !_viewShown || savedView != _showsSavedView;
    _showsSavedView = savedView;
    _viewShown = true;
    _viewStack->setCurrentWidget(savedView ? _savedView : _addView);
    // A new view, or the focused tile gone: the first focus goes to the list's head.
    if (switched || _refocus) {
        if (QWidget* target = autofocusTarget()) kit::ui::focusAfterNextFrame(target);
    }
    _refocus = false;
}

void PlaylistSelectionScreen::renderTiles(const QList<Account>& ordered) {
    // Tiles are kept by playlist id. An existing tile is taken out of _tiles and updated in place,
    // keeping its widget. Whatever is left in _tiles after the loop belongs to playlists that are
    // no longer saved.
    QHash<QString, SavedPlaylistTile*> kept;
    QList<SavedPlaylistTile*> order;
    // One timestamp serves every tile, so all their last-updated texts are measured from the same
    // moment.
    const QDateTime now = QDateTime::currentDateTime();
    for (int i = 0; i < ordered.size(); ++i) {
        const Account& account = ordered[i];
        const QString id = account.playlistId();
        // take returns null for an id with no tile yet, and removes a found tile from the old map.
        SavedPlaylistTile* tile = _tiles.take(id);
        if (!tile) {
            tile = new SavedPlaylistTile(_tileList);
            tile->setObjectName(QStringLiteral("playlist_tile_") + id);
            // The actions take the account the tile shows at that moment.
            connect(tile, &SavedPlaylistTile::openRequested, this, [this, tile] {
                kit::fireAndForget(_selectAndOpenPlaylist(tile->data().account), "playlist open");
            });
            connect(tile, &SavedPlaylistTile::refreshRequested, this, [this, tile] {
                kit::fireAndForget(_refreshSavedPlaylist(tile->data().account), "playlist refresh");
            });
            connect(tile, &SavedPlaylistTile::deleteRequested, this, [this, tile] {
                kit::fireAndForget(_confirmDeletePlaylist(tile->data().account), "playlist delete");
            });
        }
        playlist_selection::TileData data;
        data.account = account;
        data.isActive = playlist_selection::isActiveTile(account, i, _activeId);
        // This marks the single tile whose refresh is running; _refreshSavedPlaylist lets only one
        // run at a time.
        data.isRefreshing = _refreshingPlaylistId == id;
        data.subtitle = playlistSubtitle(account, _language);
        data.updatedText = formatLastUpdated(account.lastUpdated, _language, now);
        data.scale = _sy;
        // Only the head tile is marked for autofocus, matching autofocusTarget, which asks
        // _tileOrder.first().
        data.autofocus = i == 0;
        data.openText = t("open");
        data.activeText = t("active_status");
        tile->setData(data);
        kept.insert(id, tile);
        order.append(tile);
    }
    // Tiles of playlists that are gone.
    QWidget* focused = QApplication::focusWidget();
    for (SavedPlaylistTile* tile : std::as_const(_tiles)) {
        // If focus sits inside a tile that is about to go, render moves it to the list head after
        // this returns.
        if (focused && tile->isAncestorOf(focused)) _refocus = true;
        tile->hide();
        _tileLayout->removeWidget(tile);
        // deleteLater defers destruction to the event loop, so a tile still on the call stack is
        // not destroyed under it.
        tile->deleteLater();
    }
    _tiles = kept;
    // Layout positions and tab order are rebuilt only when the sequence of tiles changed; the
    // lists compare their pointers element by element. Reinserting at 0..n−1 keeps the tiles ahead
    // of the trailing stretch.
    if (order != _tileOrder) {
        for (SavedPlaylistTile* tile : order) _tileLayout->removeWidget(tile);
        for (int i = 0; i < order.size(); ++i) _tileLayout->insertWidget(i, order[i]);
        // Traversal ties follow the list's order.
        QWidget* previous = nullptr;
        // The tab chain runs through each tile's open, refresh and delete buttons in turn,
        // skipping null ones. Three tiles with all three buttons give a chain of nine stops.
        for (SavedPlaylistTile* tile : order) {
            const std::initializer_list<QWidget*> stops = {
                tile->openButton(), tile->refreshButton(), tile->deleteButton()};
            for (QWidget* stop : stops) {
                if (!stop) continue;
                if (previous) QWidget::setTabOrder(previous, stop);
                previous = stop;
            }
        }
        _tileOrder = order;
    }
    for (SavedPlaylistTile* tile : order) tile->show();
}

// In the saved view, the head tile's own autofocus target, or null with no tiles. In the add view,
// the Xtream card.
QWidget* PlaylistSelectionScreen::autofocusTarget() const {
    if (_showsSavedView)
        return _tileOrder.isEmpty() ? nullptr : _tileOrder.first()->autofocusTarget();
    return _xtreamCard;
}

// Called when busy ends. It restores focus only when no widget has it, or when it sits on the busy
// layer or a hidden widget inside this screen.
void PlaylistSelectionScreen::ensureFocus() {
    QWidget* focused = QApplication::focusWidget();
    // A dialog or another window holds the focus: leave it there.
    if (focused && !isAncestorOf(focused)) return;
    if (focused && focused != _busyLayer && focused->isVisible()) return;
    if (QWidget* target = autofocusTarget()) kit::ui::focusAfterNextFrame(target);
}

// ---- sizes ------------------------------------------------------------------

void PlaylistSelectionScreen::applyMetrics() {
    const qreal W = width();
    const qreal H = height();
    // Scales are measured against an 800×420 reference. A 1280×720 window gives 720/420 ≈ 1.71 and
    // 1280/800 = 1.6, both capped at 1.18.
    _sy = std::clamp(H / 420, 0.72, 1.18);
    _sx = std::clamp(W / 800, 0.75, 1.18);
    const int marginX = int(std::round(std::clamp(28 * _sx, 16.0, 38.0)));
    const int marginY = int(std::round(std::clamp(12 * _sy, 8.0, 20.0)));
    const qreal gap = std::clamp(18 * _sx, 12.0, 24.0);
    // Three cards and two gaps fill the width between the margins. At W 800 and H 420 (_sx 1,
    // marginX 28, gap 18), the cards are (800 − 56 − 36) / 3 = 236 wide, and 0.42 × 420 = 176.4
    // tall, clamped to 172.
    const qreal cardWidth = std::clamp((W - 2 * marginX - 2 * gap) / 3, 150.0, 248.0);
    const qreal cardHeight = std::clamp(0.42 * H, 112.0, 172.0);

    _topLayout->setContentsMargins(marginX, marginY, marginX, int(std::round(6 * _sy)));
    _topLeft->setScale(_sy);
    _badge->setScale(_sy);
    _headerRefresh->setScale(_sy);
    _addNew->setScale(_sy);

    _headerLayout->setContentsMargins(marginX, int(std::round(6 * _sy)), marginX,
                                      int(std::round(10 * _sy)));
    _headerLayout->setSpacing(int(std::round(scaled(12, _sy, 8, 14))));
    _headerLogo->setLogoHeight(int(std::round(scaled(44, _sy, 34, 52))));
    const QFont titleFont = heavyFont(scaled(19, _sy, 15, 23), 0.8);
    _titleWhite->setFont(titleFont);
    _titleCyan->setFont(titleFont);
    _savedSubtitle->setFont(theme::textFont(scaled(12, _sy, 10, 14)));
    // The list's side room matches the page margins and holds the tiles' glow.
    _tileLayout->setContentsMargins(marginX, int(std::round(4 * _sy)), marginX,
                                    int(std::round(12 * _sy)));
    _tileLayout->setSpacing(int(std::round(scaled(10, _sy, 8, 14))));
    // Existing tiles get the new scale here; tiles created later receive _sy through their
    // TileData in renderTiles.
    for (SavedPlaylistTile* tile : std::as_const(_tileOrder)) tile->setScale(_sy);

    _addLogo->setLogoHeight(int(std::round(scaled(52, _sy, 40, 60))));
    const QFont brandFont = heavyFont(scaled(24, _sy, 18, 28), 1.5);
    _brandWhite->setFont(brandFont);
    _brandCyan->setFont(brandFont);
    _addSubtitle->setFont(theme::textFont(scaled(13, _sy, 11, 15)));
    _cardRow->setMetrics(cardWidth, cardHeight, gap);
    for (SelectionCard* card : {_xtreamCard, _m3uCard, _localCard})
        card->setCardSize(cardWidth, cardHeight);

    _footerLayout->setContentsMargins(marginX, int(std::round(4 * _sy)), marginX, marginY);
    _footer->setFont(theme::textFont(scaled(10.5, _sy, 9, 12)));
}

void PlaylistSelectionScreen::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // The backdrop is in no layout, so it is sized to the whole screen by hand on every resize.
    _backdrop->setGeometry(rect());
    applyMetrics();
}

void PlaylistSelectionScreen::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // The start sequence runs once, on the first show only. It is queued behind the current event,
    // so the first frame comes before the load.
    if (_started) return;
    _started = true;
    // After the first frame.
    QTimer::singleShot(0, this, [this] { kit::fireAndForget(_startSequence(), "playlist load"); });
}

// ---- entry and backdrop ---------------------------------------------------------

qreal PlaylistSelectionScreen::entryValue() const {
    return _entryController->value();
}

qreal PlaylistSelectionScreen::ambientPhase() const {
    return _backdrop->phase();
}

// ---- state changes ----------------------------------------------------------

void PlaylistSelectionScreen::setAddMode(bool addMode) {
    if (addMode == _isAddMode) return;
    _isAddMode = addMode;
    render();
}

void PlaylistSelectionScreen::setBusy(bool busy) {
    _isBusy = busy;
    _busyLayer->setBusy(busy);
    // Ending busy may leave focus on the busy layer or on a hidden widget; ensureFocus moves it
    // back to the autofocus target.
    if (!busy) ensureFocus();
}

QList<SavedPlaylistTile*> PlaylistSelectionScreen::tiles() const {
    return _tileOrder;
}

QString PlaylistSelectionScreen::addViewSubtitle() const {
    return _addSubtitle->text();
}

QString PlaylistSelectionScreen::titleWhitePart() const {
    return _titleWhite->text();
}

QString PlaylistSelectionScreen::titleCyanPart() const {
    return _titleCyan->text();
}

// ---- start ------------------------------------------------------------------

QCoro::Task<void> PlaylistSelectionScreen::_startSequence() {
    // Loads the stored playlists, then tries the portal sync. A failed load is not caught here and
    // ends the task. A failed sync is logged and ignored, but only when it throws a
    // std::exception.
    QPointer<PlaylistSelectionScreen> alive(this);
    const std::shared_ptr<SavedPlaylistsNotifier> playlists =
        _container.read(savedPlaylistsProvider.notifier());
    auto load = playlists->loadPlaylists();
    co_await std::move(load);
    if (!alive) co_return;
    try {
        auto sync = playlists->syncRemotePlaylists();
        co_await std::move(sync);
    } catch (const std::exception& e) {
        // Without network or portal the stored playlists are all there is.
        selectionLog.info(QStringLiteral("Portal import at start skipped: %1").arg(e.what()));
    }
}

QCoro::Task<void> PlaylistSelectionScreen::_loadDeviceCredentials() {
    QPointer<PlaylistSelectionScreen> alive(this);
    try {
        auto readMac = DeviceUtils::getVirtualMac();
        const QString mac = co_await std::move(readMac);
        auto readKey = DeviceUtils::getDeviceKey();
        const QString key = co_await std::move(readKey);
        // The screen is checked only after both reads. Both values are then set together and
        // passed to the badge by render.
        if (!alive) co_return;
        _virtualMac = mac;
        _deviceKey = key;
        render();
    } catch (const std::exception& e) {
        // A failure of either read leaves both fields as they were, so the badge keeps its earlier
        // identity.
        selectionLog.warning(
            QStringLiteral("The device identity is not available: %1").arg(e.what()));
    }
}

// ---- actions ----------------------------------------------------------------

void PlaylistSelectionScreen::_invalidateContentProviders(
    kit::state::ProviderContainer& container) {
    // The browsers load again for the playlist that is active now.
    container.invalidate(liveCategoriesProvider);
    // Only the container argument is used, so callers can pass the reference they kept even after
    // the screen has gone.
    container.invalidate(allLiveStreamsProvider);
    container.invalidate(vodCategoriesProvider);
    container.invalidate(allVodMoviesProvider);
    container.invalidate(seriesCategoriesProvider);
    container.invalidate(allSeriesProvider);
    container.invalidate(userInfoProvider);
}

// The account is taken by value, so it stays valid across the await even if the tile's data
// changes meanwhile.
QCoro::Task<void> PlaylistSelectionScreen::_selectAndOpenPlaylist(Account account) {
    // The work may outlive the screen; it keeps its own references.
    kit::state::ProviderContainer& container = _container;
    QPointer<PlaylistSelectionScreen> alive(this);
    const std::shared_ptr<SavedPlaylistsNotifier> playlists =
        _container.read(savedPlaylistsProvider.notifier());
    // Busy shows the busy layer and blocks the local-file card. If the screen still exists, busy
    // is lifted after a successful route to the dashboard too.
    setBusy(true);
    try {
        auto open = playlists->switchPlaylist(account.playlistId());
        co_await std::move(open);
        // Content is invalidated only after a successful switch, whether or not the screen still
        // exists.
        _invalidateContentProviders(container);
        if (alive) {
            if (auto* router = kit::routing::Router::of(this))
                router->go(QStringLiteral("/dashboard"));
        }
    } catch (...) {
        const QString message = errorText(std::current_exception());
        if (alive)
            kit::ui::showSnackBar(this,
                                  t("failed_switch_playlist") + QStringLiteral(": ") + message);
    }
    if (alive) setBusy(false);
}

QCoro::Task<void> PlaylistSelectionScreen::_refreshSavedPlaylist(Account account) {
    // The work may outlive the screen; it keeps its own references.
    kit::state::ProviderContainer& container = _container;
    // Only one saved-playlist refresh runs at a time. A request while one runs is dropped, even
    // for another playlist.
    if (_refreshingPlaylistId) co_return;
    QPointer<PlaylistSelectionScreen> alive(this);
    const QString id = account.playlistId();
    const std::shared_ptr<SavedPlaylistsNotifier> playlists =
        _container.read(savedPlaylistsProvider.notifier());
    // The id is set and rendered before the await, so the tile shows as refreshing while it runs.
    _refreshingPlaylistId = id;
    render();
    try {
        auto refresh = playlists->refreshPlaylist(id);
        co_await std::move(refresh);
        _invalidateContentProviders(container);
        if (alive) {
            kit::ui::showSnackBar(
                this, fillPlaceholder(t("playlist_refreshed_success"), QStringLiteral("{name}"),
                                      playlistDisplayName(account, QStringLiteral("Playlist"))));
        }
    } catch (...) {
        const QString message = errorText(std::current_exception());
        if (alive) _showRefreshFailure(message);
    }
    if (!alive) co_return;
    // The refresh mark is cleared after success and failure alike, so the next refresh can start.
    _refreshingPlaylistId.reset();
    render();
}

// Failed refreshes, of a playlist or of the portal's list, are shown on red.
void PlaylistSelectionScreen::_showRefreshFailure(const QString& message) {
    kit::ui::showSnackBar(this, t("failed_refresh_playlist") + QStringLiteral(": ") + message,
                          {.accent = kit::ui::SnackBarAccent::RedAccent});
}

QCoro::Task<void> PlaylistSelectionScreen::_confirmDeletePlaylist(Account account) {
    // The work may outlive the screen; it keeps its own references.
    kit::state::ProviderContainer& container = _container;
    QPointer<PlaylistSelectionScreen> alive(this);
    const QString name = playlistDisplayName(account, QStringLiteral("Playlist"));
    const std::shared_ptr<SavedPlaylistsNotifier> playlists =
        _container.read(savedPlaylistsProvider.notifier());
    auto asked = kit::ui::showDialog<bool>(
        this, new playlist_selection::DeleteConfirmationDialog(name, _language));
    const std::optional<bool> answer = co_await std::move(asked);
    // Nothing changes unless the dialog answers true; a dialog closed without an answer counts as
    // no.
    if (!answer.value_or(false)) co_return;
    if (alive) setBusy(true);
    try {
        auto remove = playlists->deletePlaylist(account.playlistId());
        // deletePlaylist yields the id that is active afterwards. With none, add mode is turned
        // off; render still shows the add view while the list is empty.
        const std::optional<QString> nowActive = co_await std::move(remove);
        _invalidateContentProviders(container);
        if (alive) {
            if (!nowActive) _isAddMode = false;
            kit::ui::showSnackBar(
                this, fillPlaceholder(t("deleted_playlist"), QStringLiteral("{name}"), name));
        }
    } catch (...) {
        const QString message = errorText(std::current_exception());
        if (alive)
            kit::ui::showSnackBar(this,
                                  t("error_deleting_playlist") + QStringLiteral(": ") + message);
    }
    if (!alive) co_return;
    setBusy(false);
    // render runs here as well as through the watcher, so the new _isAddMode and the lifted busy
    // state show even if no provider change arrives.
    render();
}

QCoro::Task<void> PlaylistSelectionScreen::_syncRemotePlaylistsFromPortal() {
    // A portal sync already running makes further requests return at once.
    if (_isPortalSyncing) co_return;
    QPointer<PlaylistSelectionScreen> alive(this);
    const std::shared_ptr<SavedPlaylistsNotifier> playlists =
        _container.read(savedPlaylistsProvider.notifier());
    _isPortalSyncing = true;
    render();
    try {
        auto sync = playlists->syncRemotePlaylists();
        // added counts the playlists the sync added. 0 shows the up-to-date message, and 3 fills
        // {count} with "3". Any addition leaves add mode, so the new tiles are shown.
        const int added = co_await std::move(sync);
        if (alive) {
            if (added > 0 && _isAddMode) _isAddMode = false;
            kit::ui::showSnackBar(
                this, added < 1
                          ? t("remote_playlists_up_to_date")
                          : fillPlaceholder(t("remote_playlists_synced_count"),
                                            QStringLiteral("{count}"), QString::number(added)));
        }
    } catch (...) {
        const QString message = errorText(std::current_exception());
        if (alive) _showRefreshFailure(message);
    }
    if (!alive) co_return;
    _isPortalSyncing = false;
    render();
}

QCoro::Task<void> PlaylistSelectionScreen::_openLocalFileSetupDialog() {
    QPointer<PlaylistSelectionScreen> alive(this);
    kit::state::ProviderContainer& container = _container;
    const std::shared_ptr<IsarService> isar = container.read(isarServiceProvider);
    auto next = isar->getNextDefaultPlaylistName();
    const QString defaultName = co_await std::move(next);
    if (!alive) co_return;
    // The callback keeps alive and the container's address. After an import it invalidates the
    // content providers, but it routes to the dashboard only while the screen still exists.
    auto onImported = [this, alive, scope = &container] {
        _invalidateContentProviders(*scope);
        if (!alive) return;
        if (auto* router = kit::routing::Router::of(this)) router->go(QStringLiteral("/dashboard"));
    };
    // The dialog is not awaited; the route to the dashboard comes through onImported, not through
    // a dialog result.
    kit::ui::openDialog(this, new playlist_selection::LocalFileImportDialog(
                                  container, _language, defaultName, std::move(onImported)));
}
