#pragma once

// The screen on which the user chooses, refreshes, deletes and adds
// playlists ("/" and "/playlists"). The saved view lists the saved playlists,
// the active one first; the add view offers the Xtream login, the M3U address
// login and the local file import. A top row carries one pill button and the
// device badge (the identity under which the playlist portal assigns
// playlists). On opening it loads the saved playlists and imports the
// portal's once.

#include <QCoroTask>
#include <QHash>
#include <QList>
#include <QPointer>
#include <QString>
#include <QWidget>
#include <optional>

#include "app/models/account.h"
#include "kit/state/async_value.h"

class AmbientBackdrop;
class BrandLogoView;
class QHBoxLayout;
class QStackedLayout;
class QVBoxLayout;
namespace kit::state {
class ProviderContainer;
class ProviderWatcher;
}  // namespace kit::state
namespace kit::routing {
class PopGuard;
}
namespace kit::ui {
class BusyLayer;
class ElidedLabel;
class EntryAnimation;
class ScrollArea;
}  // namespace kit::ui

namespace playlist_selection {
class DeviceBadge;
class FocusableActionButton;
class SavedPlaylistTile;
class SelectionCard;
class CardRow;

// The saved playlists as listed: those whose id is the active id first, then
// all others, each group in the saved order.
QList<Account> orderedPlaylists(const QList<Account>& saved,
                                const std::optional<QString>& activeId);
// Whether the tile at index i of the ordered list shows as active: its id is
// the active id, or there is no active id and it is the first.
bool isActiveTile(const Account& account, int index, const std::optional<QString>& activeId);
}  // namespace playlist_selection

class PlaylistSelectionScreen : public QWidget {
    Q_OBJECT

public:
    explicit PlaylistSelectionScreen(kit::state::ProviderContainer& container,
                                     QWidget* parent = nullptr);
    ~PlaylistSelectionScreen() override;

    bool isBusy() const { return _isBusy; }
    bool isPortalSyncing() const { return _isPortalSyncing; }
    std::optional<QString> refreshingPlaylistId() const { return _refreshingPlaylistId; }
    bool isAddMode() const { return _isAddMode; }
    QString virtualMac() const { return _virtualMac; }
    QString deviceKey() const { return _deviceKey; }

    // What the current build shows.
    bool showsSavedView() const { return _showsSavedView; }
    QList<playlist_selection::SavedPlaylistTile*> tiles() const;
    playlist_selection::FocusableActionButton* topLeftButton() const { return _topLeft; }
    QString addViewSubtitle() const;
    // The title's white and cyan parts.
    QString titleWhitePart() const;
    QString titleCyanPart() const;
    // The entry controller's value (0..1) and the backdrop glow's phase (0..1, eased).
    qreal entryValue() const;
    qreal ambientPhase() const;

protected:
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    enum class TopLeft { SavedPlaylists, Dashboard, PortalRefresh };

    void build(kit::state::ProviderWatcher& watcher);
    void render();
    void renderTiles(const QList<Account>& ordered);
    void applyMetrics();
    void setAddMode(bool addMode);
    void setBusy(bool busy);
    void ensureFocus();
    QWidget* autofocusTarget() const;
    QString t(const char* key) const;

    QCoro::Task<void> _startSequence();
    QCoro::Task<void> _loadDeviceCredentials();
    QWidget* _buildStaggeredItem(QWidget* child, qreal end, qreal begin);

    // The actions.
    QCoro::Task<void> _selectAndOpenPlaylist(Account account);
    QCoro::Task<void> _refreshSavedPlaylist(Account account);
    QCoro::Task<void> _confirmDeletePlaylist(Account account);
    QCoro::Task<void> _syncRemotePlaylistsFromPortal();
    QCoro::Task<void> _openLocalFileSetupDialog();
    static void _invalidateContentProviders(kit::state::ProviderContainer& container);
    void _showRefreshFailure(const QString& message);

    kit::state::ProviderContainer& _container;
    kit::state::ProviderWatcher* _watcher = nullptr;

    // State.
    bool _isBusy = false;
    bool _isPortalSyncing = false;
    std::optional<QString> _refreshingPlaylistId;
    bool _isAddMode = false;
    QString _virtualMac = QStringLiteral("...");
    QString _deviceKey = QStringLiteral("......");
    kit::ui::EntryAnimation* _entryController;

    // The watched values of the latest build.
    QString _language = QStringLiteral("en");
    QList<Account> _saved;
    std::optional<QString> _activeId;

    // Sizes of the latest layout.
    qreal _sx = 1;
    qreal _sy = 1;

    // Views.
    bool _showsSavedView = false;
    bool _viewShown = false;
    bool _started = false;
    bool _refocus = false;
    TopLeft _topLeftKind = TopLeft::PortalRefresh;
    AmbientBackdrop* _backdrop = nullptr;
    QWidget* _topRow = nullptr;
    QHBoxLayout* _topLayout = nullptr;
    playlist_selection::FocusableActionButton* _topLeft = nullptr;
    playlist_selection::DeviceBadge* _badge = nullptr;
    QWidget* _savedView = nullptr;
    QWidget* _addView = nullptr;
    QStackedLayout* _viewStack = nullptr;
    QHBoxLayout* _headerLayout = nullptr;
    BrandLogoView* _headerLogo = nullptr;
    kit::ui::ElidedLabel* _titleWhite = nullptr;
    kit::ui::ElidedLabel* _titleCyan = nullptr;
    kit::ui::ElidedLabel* _savedSubtitle = nullptr;
    playlist_selection::FocusableActionButton* _headerRefresh = nullptr;
    playlist_selection::FocusableActionButton* _addNew = nullptr;
    kit::ui::ScrollArea* _tileScroll = nullptr;
    QWidget* _tileList = nullptr;
    QVBoxLayout* _tileLayout = nullptr;
    QHash<QString, playlist_selection::SavedPlaylistTile*> _tiles;
    QList<playlist_selection::SavedPlaylistTile*> _tileOrder;
    BrandLogoView* _addLogo = nullptr;
    kit::ui::ElidedLabel* _brandWhite = nullptr;
    kit::ui::ElidedLabel* _brandCyan = nullptr;
    kit::ui::ElidedLabel* _addSubtitle = nullptr;
    playlist_selection::CardRow* _cardRow = nullptr;
    playlist_selection::SelectionCard* _xtreamCard = nullptr;
    playlist_selection::SelectionCard* _m3uCard = nullptr;
    playlist_selection::SelectionCard* _localCard = nullptr;
    QWidget* _footerBox = nullptr;
    QVBoxLayout* _footerLayout = nullptr;
    kit::ui::ElidedLabel* _footer = nullptr;
    kit::ui::BusyLayer* _busyLayer = nullptr;
    kit::routing::PopGuard* _popGuard = nullptr;
};
