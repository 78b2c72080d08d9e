#pragma once

// The movie and episode player: plays one on-demand item full screen and
// shows, for 3 s after each interaction, its controls: Back, the title and
// Settings at the top, Play/Pause in the centre, and at the bottom the seek
// bar with position and duration, Lock and, while the season goes on, Next
// Episode. Every control is reached with the arrows along a fixed map; the
// seek keys scrub (seek_scrubber.h). A back request of the platform runs the
// Back control's action.
//
// Pushed as a page without a location:
//   VodVideoPlayerArguments movie{.id = movie.streamId, .title = movie.name,
//                                 .containerExtension = movie.containerExtension,
//                                 .streamType = "movie", .coverUrl = movie.streamIcon};
//   router->pushPage(new VodVideoPlayerScreen(container, movie));

#include <QCoroTask>
#include <QJsonArray>
#include <QString>
#include <optional>

#include "app/models/account.h"
#include "app/screens/player/playable_address.h"
#include "app/screens/player/player_screen.h"

namespace kit::ui {
class ElidedLabel;
}  // namespace kit::ui
class QLabel;

namespace vod_player {
class NextEpisodeButton;
class SeekBar;
class SeekScrubber;
}  // namespace vod_player

struct VodVideoPlayerArguments {
    // The provider's stream or episode id, or a full address.
    QString id;
    QString title;
    QString containerExtension;
    // "movie" or "series".
    QString streamType;
    std::optional<QString> coverUrl;
    // The playing season's episodes as the provider gave them, in order.
    std::optional<QJsonArray> episodes;
    std::optional<int> episodeIndex;
    std::optional<QString> seriesId;
};

// One element of an episode list, read defensively: an element that is no
// object, or has no "id", gives an empty id; "title" falls back to
// "Episode", "container_extension" to "mp4".
struct EpisodeEntry {
    QString id;
    QString title;
    QString containerExtension;
};
EpisodeEntry episodeEntry(const QJsonValue& element);

// Where an item plays from. An id with a scheme ("https://...", "file://...")
// or a bare absolute path is the address itself, a local file only from a
// local playlist file (addressSourceOf); a bare id needs an account with
// Xtream credentials, whose stream address is built from it. Otherwise there
// is none, and `failure` says why.
struct VodStreamSource {
    QString address{};
    kit::playback::AddressSource source = kit::playback::AddressSource::Network;
    QString failure{};
    bool playable() const { return failure.isEmpty(); }
};
// An id that is an address (see above) rather than a provider's stream id.
bool isAddressId(const QString& id);
VodStreamSource vodStreamSource(const VodVideoPlayerArguments& item,
                                const std::optional<Account>& account);

class VodVideoPlayerScreen : public player::PlayerScreen {
    Q_OBJECT

public:
    VodVideoPlayerScreen(kit::state::ProviderContainer& container, VodVideoPlayerArguments item,
                         QWidget* parent = nullptr);

    const VodVideoPlayerArguments& item() const { return _item; }
    bool hasNextEpisode() const;
    // The address opened, empty until then; the failure shown instead.
    QString openedAddress() const { return _openedAddress; }
    QString failureText() const;
    vod_player::SeekScrubber* scrubber() const { return _scrubber; }
    vod_player::SeekBar* seekBar() const { return _seekBar; }
    QString positionText() const;
    QString durationText() const;

signals:
    // The address is open, or the failure is shown.
    void sourceSettled();

protected:
    QWidget* neighbour(QWidget* control, kit::ui::Direction direction) const override;
    bool wakesControls(const QKeyEvent* event) const override;
    bool holdsControls() const override;
    void layoutControls() override;
    bool rootKey(QKeyEvent* event) override;

private:
    void buildControls();
    bool seekBarKey(QKeyEvent* event);
    void showTimes();
    void showFailure(const QString& text);

    QCoro::Task<void> _initVideo();
    void _recordOpening();
    void _playNextEpisode();
    void _togglePlay();

    const VodVideoPlayerArguments _item;
    vod_player::SeekScrubber* _scrubber = nullptr;
    QString _openedAddress;

    player::FocusedIconButton* _backButton = nullptr;
    player::FocusedIconButton* _settingsButton = nullptr;
    player::FocusedIconButton* _playPauseButton = nullptr;
    vod_player::SeekBar* _seekBar = nullptr;
    player::FocusedIconButton* _lockButton = nullptr;
    vod_player::NextEpisodeButton* _nextEpisodeButton = nullptr;

    QWidget* _topBar = nullptr;
    kit::ui::ElidedLabel* _title = nullptr;
    QWidget* _centre = nullptr;
    QWidget* _bottomArea = nullptr;
    QLabel* _positionLabel = nullptr;
    QLabel* _durationLabel = nullptr;
    QLabel* _failure = nullptr;
};
