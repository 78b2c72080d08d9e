/*
 * Fills the shared details page for a series. Each settled reply from the series info provider
 * rebuilds both the details column and the lower area, which holds a strip of season chips above
 * the shown season's episode rows. Chips call selectSeason and rows call play, both working from
 * the kept reply through showEpisodes and openPlayer. _reply, _seasons, _episodes, _chips and
 * _rows are shared between these methods and refilled on each rebuild.
 */
#include "app/screens/details/series_details_screen.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

#include "app/providers/catalogue_providers.h"
#include "app/screens/details/details_controls.h"
#include "app/screens/vod_player/vod_video_player_screen.h"
#include "app/utils/error_text.h"
#include "kit/ui/scroll_area.h"
#include "kit/ui/theme.h"

using namespace details;

namespace {

const QString kDetailsUnavailable = QStringLiteral("Details unavailable: ");
const QString kEpisodesFailed = QStringLiteral("Failed to load episodes");
const QString kNoEpisodes = QStringLiteral("No episodes available for this season.");

class Divider : public QWidget {
public:
    // A one-pixel line, white at 12% opacity, painted by auto-filling with the palette.
    explicit Divider(QWidget* parent) : QWidget(parent) {
        setObjectName(QStringLiteral("divider"));
        setFixedHeight(1);
        setAutoFillBackground(true);
        QPalette p = palette();
        p.setColor(QPalette::Window, kit::ui::withOpacity(Qt::white, 0.12));
        setPalette(p);
    }
};

}  // namespace

SeriesDetailsScreen::SeriesDetailsScreen(kit::state::ProviderContainer& container, TvSeries series,
                                         QWidget* parent)
    : DetailsPage(container,
                  PageRecord{QStringLiteral("SeriesDetailsScreen"), series.name, series.cover,
                             series.rating, series.seriesId},
                  seriesFavoritesProvider, parent),
      _series(std::move(series)) {
    // Both areas are rebuilt from the same value, so the details and the episodes always reflect
    // one reply.
    followInfo(seriesInfoProvider, _series.seriesId,
               [this](const kit::state::AsyncValue<QJsonObject>& value) {
                   setDetails(buildDetails(value));
                   setLower(buildLower(value));
               });
}

QWidget* SeriesDetailsScreen::buildDetails(const kit::state::AsyncValue<QJsonObject>& value) {
    const auto ready = [this](QVBoxLayout& column, const QJsonObject& reply) {
        QWidget* content = column.parentWidget();
        // lastModified comes from the catalogue record, not the reply, and serves as the release
        // date's fallback.
        const SeriesInfo info = seriesInfo(reply, _series.lastModified);
        column.addLayout(
            buildInfoRows({{QStringLiteral("Directed By:"), infoText(info.director, nullptr)},
                           {QStringLiteral("Release Date:"), infoText(info.releaseDate, nullptr)},
                           {QStringLiteral("Genre:"), infoText(info.genre, nullptr)},
                           {QStringLiteral("Cast:"), infoText(info.cast, nullptr)}},
                          content));
        // Both labels are named for look-ups such as plotText. #CCFFFFFF is white at 80% alpha.
        column.addWidget(plainText(QStringLiteral("plot_heading"), QStringLiteral("Plot:"), 16,
                                   QFont::Bold, QStringLiteral("#FFFFFF"), content));
        column.addWidget(plainText(QStringLiteral("plot"), info.plot, 15, QFont::Normal,
                                   QStringLiteral("#CCFFFFFF"), content));
    };
    const auto failed = [](QVBoxLayout& column, const std::exception_ptr& error) {
        column.addWidget(failureText(kDetailsUnavailable + errorText(error), Qt::AlignLeft,
                                     column.parentWidget()));
    };
    return detailsColumn(value, 12, ready, failed);
}

QWidget* SeriesDetailsScreen::buildLower(const kit::state::AsyncValue<QJsonObject>& value) {
    // These still point into the previous lower area, which setLower is about to delete. Clearing
    // them first means a failed or loading reply leaves _episodeSlot null, so showEpisodes returns
    // at once.
    _chips.clear();
    _rows.clear();
    _episodeSlot = nullptr;
    _episodeList = nullptr;
    auto* content = new QWidget;
    auto* layout = new QVBoxLayout(content);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(16);
    value.when(
        [&](const QJsonObject& reply) {
            // The reply is kept so showEpisodes can take any season's array from it later.
            _reply = reply;
            _seasons = seasonKeys(reply);
            layout->addWidget(new Divider(content));
            // With no season keys there is no chip strip. The episode slot is still made and shows
            // the no-episodes message.
            if (!_seasons.isEmpty()) {
                auto* scroll = new kit::ui::ScrollArea(content);
                scroll->setFrameShape(QFrame::NoFrame);
                scroll->setWidgetResizable(true);
                scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
                scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
                scroll->viewport()->setAutoFillBackground(false);
                auto* strip = new QWidget;
                strip->setAutoFillBackground(false);
                auto* chips = new QHBoxLayout(strip);
                // Room for the focus glow.
                chips->setContentsMargins(8, 8, 8, 8);
                chips->setSpacing(12);
                for (const QString& season : std::as_const(_seasons)) {
                    auto* chip = new SeasonChip(season, strip);
                    connect(chip, &kit::ui::FocusableControl::activated, this,
                            [this, season] { selectSeason(season); });
                    chips->addWidget(chip);
                    _chips.append(chip);
                }
                chips->addStretch(1);
                scroll->setWidget(strip);
                scroll->setFixedHeight(56);
                layout->addWidget(scroll);
            }
            _episodeSlot = new QVBoxLayout;
            layout->addLayout(_episodeSlot);
            // _selectedSeason survives the rebuild. A chosen key that the new reply lacks shows no
            // episodes and marks no chip.
            showEpisodes();
        },
        [&](const std::exception_ptr&) {
            layout->addWidget(failureText(kEpisodesFailed, Qt::AlignCenter, content));
        },
        [&] {
            auto* ring = progressRing(content);
            layout->addWidget(ring);
        });
    return content;
}

std::optional<QString> SeriesDetailsScreen::shownSeason() const {
    // A chip's choice wins even when the current reply lacks it. Otherwise the lowest-numbered key
    // is used, and nullopt comes only with no seasons.
    if (_selectedSeason) return _selectedSeason;
    if (!_seasons.isEmpty()) return _seasons.first();
    return std::nullopt;
}

void SeriesDetailsScreen::selectSeason(const QString& season) {
    _selectedSeason = season;
    showEpisodes();
}

void SeriesDetailsScreen::showEpisodes() {
    if (!_episodeSlot) return;
    const std::optional<QString> season = shownSeason();
    for (SeasonChip* chip : std::as_const(_chips)) chip->setSelected(chip->season() == season);
    // The old list is hidden at once, since deleteLater frees it only on return to the event loop.
    if (_episodeList) {
        _episodeSlot->removeWidget(_episodeList);
        _episodeList->hide();
        _episodeList->deleteLater();
    }
    _rows.clear();
    // _episodes is replaced together with the rows, so play(i) always indexes the season now
    // shown.
    _episodes = season ? seasonEpisodes(_reply, *season) : QJsonArray();
    _episodeList = new QWidget(_episodeSlot->parentWidget());
    auto* list = new QVBoxLayout(_episodeList);
    list->setContentsMargins(4, 4, 4, 4);
    list->setSpacing(8);
    if (_episodes.isEmpty()) {
        list->addWidget(plainText(QStringLiteral("episodes_message"), kNoEpisodes, 16,
                                  QFont::Normal, QStringLiteral("#99FFFFFF"), _episodeList));
    }
    for (int i = 0; i < _episodes.size(); ++i) {
        auto* row = new EpisodeRow(seasonEpisode(_episodes, i).title, _episodeList);
        // Each row captures its position, and play reads that element again: the third row calls
        // play(2).
        connect(row, &EpisodeRow::playRequested, this, [this, i] { play(i); });
        list->addWidget(row);
        _rows.append(row);
    }
    _episodeSlot->addWidget(_episodeList);
    // The new rows are shown and laid out now, as in replaceIn, so they have their place before
    // the next key.
    _episodeList->show();
    if (QLayout* lower = lowerContent() ? lowerContent()->layout() : nullptr) lower->activate();
}

void SeriesDetailsScreen::play(int position) {
    const SeasonEpisode episode = seasonEpisode(_episodes, position);
    // An element without an id, such as one that is not an object, opens nothing.
    if (episode.id.isEmpty()) return;
    VodVideoPlayerArguments player;
    player.id = episode.id;
    player.title = episode.title;
    player.containerExtension = episode.containerExtension;
    player.streamType = QStringLiteral("series");
    player.coverUrl = _series.cover;
    // The whole season array and the position go along with the chosen episode.
    player.episodes = _episodes;
    player.episodeIndex = position;
    player.seriesId = _series.seriesId;
    openPlayer(std::move(player));
}

QString SeriesDetailsScreen::detailsFailureText() const {
    // These read texts back by object name and are empty while the label is absent, e.g. no
    // failure text after a successful load.
    return labelText(detailsContent(), QStringLiteral("failure_text"));
}

QString SeriesDetailsScreen::episodesFailureText() const {
    return labelText(lowerContent(), QStringLiteral("failure_text"));
}

QString SeriesDetailsScreen::plotText() const {
    return labelText(detailsContent(), QStringLiteral("plot"));
}

QString SeriesDetailsScreen::episodesMessage() const {
    // Only the episode list is searched, so this is empty while the shown season has episodes.
    return labelText(_episodeList, QStringLiteral("episodes_message"));
}
