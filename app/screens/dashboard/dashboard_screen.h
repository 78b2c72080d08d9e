#pragma once

// The home screen ("/dashboard"): the hub every login, start-up with a saved
// playlist and playlist choice ends on. A top bar with the product title,
// the active playlist's label, the time of day, the "Switch Playlist" pill
// and the Search, Sync, Settings and Profile buttons; below, the Live TV,
// Movies, Series and History cards. Sync refreshes the active playlist's
// catalogue under a covering overlay. On its first frame it fills a remote
// M3U playlist that has no stored channels yet. The page is never popped:
// two back requests within 2 s end the application.

#include <QCoroTask>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QTime>
#include <QWidget>
#include <functional>
#include <optional>

#include "app/models/account.h"
#include "app/screens/dashboard/dashboard_controls.h"

class QLabel;
class QLocale;
class QTimer;
namespace kit::state {
class ProviderContainer;
class ProviderWatcher;
}  // namespace kit::state
namespace kit::routing {
class PopGuard;
}
namespace kit::ui {
class ElidedLabel;
}
class BrandLogoView;

namespace dashboard {
class SyncOverlay;
}

// Hour and minute in the locale's short form, without the seconds that
// some forms (the C locale's among them) carry.
QString shortTimeOfDay(const QLocale& locale, QTime time);

class DashboardScreen : public QWidget {
    Q_OBJECT

public:
    using Clock = std::function<QDateTime()>;

    explicit DashboardScreen(kit::state::ProviderContainer& container, QWidget* parent = nullptr);
    ~DashboardScreen() override;

    // The local time the back rule and the time of day read; the system's
    // unless set.
    void setClock(Clock clock);

    bool isDownloading() const { return _isDownloading; }
    int highlightedIndex() const { return _highlightedIndex; }
    QWidget* control(dashboard::Control which) const;
    // The texts as shown.
    QString titleText() const;
    QString timeText() const;

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void build(kit::state::ProviderWatcher& watcher);
    void render();
    // Shows the time of day and arms the timer for the next minute.
    void tickClock();
    void applyMetrics();
    QString t(const char* key) const;
    bool handleArrow(dashboard::Control from, QKeyEvent* event);
    void setHighlightedIndex(int index);
    void onBackRequested();
    void run(dashboard::Control which);

    void _loadPlaylistName();
    QCoro::Task<void> _startSequence();
    QCoro::Task<void> _ensureActiveM3uSynced();
    void _openPlaylistsManager();
    QCoro::Task<void> _downloadPlaylist();

    kit::state::ProviderContainer& _container;
    kit::state::ProviderWatcher* _watcher = nullptr;
    Clock _now;
    QTimer* _clockTimer = nullptr;

    int _highlightedIndex = -1;
    QString _playlistName = QStringLiteral("Playlist 1");
    bool _isDownloading = false;
    std::optional<QDateTime> _lastBackPressed;

    // The watched values of the latest build.
    QString _language = QStringLiteral("en");
    std::optional<Account> _account;

    qreal _sx = 1;
    qreal _sy = 1;
    bool _started = false;

    QWidget* _mainView = nullptr;
    QWidget* _topBar = nullptr;
    QWidget* _cardRow = nullptr;
    BrandLogoView* _logo = nullptr;
    kit::ui::ElidedLabel* _titleWhite = nullptr;
    kit::ui::ElidedLabel* _titleCyan = nullptr;
    QLabel* _time = nullptr;
    dashboard::PlaylistHeaderLabel* _headerPlaylist = nullptr;
    dashboard::SwitchPlaylistButton* _switchPlaylist = nullptr;
    dashboard::TopButton* _search = nullptr;
    dashboard::TopButton* _sync = nullptr;
    dashboard::TopButton* _settings = nullptr;
    dashboard::TopButton* _profile = nullptr;
    QList<dashboard::CategoryCard*> _cards;
    dashboard::SyncOverlay* _overlay = nullptr;
    kit::routing::PopGuard* _popGuard = nullptr;
};
