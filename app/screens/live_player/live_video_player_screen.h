#pragma once

// The live TV player: plays a list's channels full screen, switches with
// Previous and Next or the channel-list overlay, and shows its controls for
// 3 s after each interaction. Every control is reached with the arrows along
// a fixed map; the screen is left only through its Back control.

#include <QCoroTask>
#include <QList>
#include <optional>

#include "app/models/channel.h"
#include "app/screens/player/playable_address.h"
#include "app/screens/player/player_screen.h"

namespace kit::state {
class ProviderWatcher;
}  // namespace kit::state
namespace kit::ui {
class ElidedLabel;
}  // namespace kit::ui

namespace live_player {
class ChannelsListControl;
class ProgrammePanel;
}  // namespace live_player

class LiveVideoPlayerScreen : public player::PlayerScreen {
    Q_OBJECT

public:
    // An empty list shows a black page with Back and opens nothing; an index
    // outside a non-empty list is taken to its nearest end.
    LiveVideoPlayerScreen(kit::state::ProviderContainer& container, QList<Channel> channels,
                          int initialIndex, QWidget* parent = nullptr);

    const QList<Channel>& channels() const { return _channels; }
    int currentIndex() const { return _currentIndex; }
    std::optional<Channel> currentChannel() const;
    live_player::ProgrammePanel* programmePanel() const { return _programme; }
    QString shownName() const;
    bool isFavoriteShown() const { return _isFavorite; }

protected:
    QWidget* neighbour(QWidget* control, kit::ui::Direction direction) const override;
    bool wakesControls(const QKeyEvent* event) const override;
    void layoutControls() override;
    void controlsShown() override;

private:
    void buildControls();
    void build(kit::state::ProviderWatcher& watcher);

    void _playNext();
    void _playPrev();
    QCoro::Task<void> _showChannelsList();
    void _switchTo(int index);
    // Opens the current channel, with the playlist's password put back in
    // its address; the playlist is read once, when a first address needs it
    // (needsPlaylist).
    void _openCurrent();
    QCoro::Task<void> _openWithPlaylist();
    void _recordOpening();
    void _toggleFavorite();
    void _back();

    kit::state::ProviderWatcher* _watcher = nullptr;
    const QList<Channel> _channels;
    int _currentIndex = 0;
    bool _isFavorite = false;
    std::optional<PlaylistPlayback> _playlist;
    bool _readingPlaylist = false;

    // The controls, each a focus stop.
    player::FocusedIconButton* _backButton = nullptr;
    player::FocusedIconButton* _favButton = nullptr;
    player::FocusedIconButton* _lockButton = nullptr;
    player::FocusedIconButton* _settingsButton = nullptr;
    player::FocusedIconButton* _prevButton = nullptr;
    player::FocusedIconButton* _playPauseButton = nullptr;
    player::FocusedIconButton* _nextButton = nullptr;
    live_player::ChannelsListControl* _listControl = nullptr;

    QWidget* _topBar = nullptr;
    kit::ui::ElidedLabel* _name = nullptr;
    QWidget* _middleRow = nullptr;
    QWidget* _bottomArea = nullptr;
    live_player::ProgrammePanel* _programme = nullptr;
};
