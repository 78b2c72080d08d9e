#pragma once

// One series: cover, stars, title and heart, the provider's details with
// their fallbacks and the plot; below, its seasons as chips and the episodes
// of the chosen season. An episode plays with its season's list and its
// position there, so the player can go on to the next one. The series
// browser's cover card pushes it.

#include <QJsonObject>
#include <QList>
#include <QString>
#include <optional>

#include "app/models/tv_series.h"
#include "app/screens/details/details_page.h"

class QVBoxLayout;
namespace details {
class EpisodeRow;
class SeasonChip;
}  // namespace details

class SeriesDetailsScreen final : public details::DetailsPage {
    Q_OBJECT

public:
    SeriesDetailsScreen(kit::state::ProviderContainer& container, TvSeries series,
                        QWidget* parent = nullptr);

    const TvSeries& series() const { return _series; }
    // The red texts of a failure, else empty.
    QString detailsFailureText() const;
    QString episodesFailureText() const;
    // Empty unless the details are shown.
    QString plotText() const;

    QList<details::SeasonChip*> seasonChips() const { return _chips; }
    // The season whose episodes are shown: the chosen one, else the first.
    std::optional<QString> shownSeason() const;
    QList<details::EpisodeRow*> episodeRows() const { return _rows; }
    // "No episodes available for this season." when the season has none.
    QString episodesMessage() const;

private:
    QWidget* buildDetails(const kit::state::AsyncValue<QJsonObject>& value);
    QWidget* buildLower(const kit::state::AsyncValue<QJsonObject>& value);
    void selectSeason(const QString& season);
    void showEpisodes();
    void play(int position);

    TvSeries _series;
    QJsonObject _reply;
    QStringList _seasons;
    std::optional<QString> _selectedSeason;
    QJsonArray _episodes;
    QList<details::SeasonChip*> _chips;
    QList<details::EpisodeRow*> _rows;
    QVBoxLayout* _episodeSlot = nullptr;
    QWidget* _episodeList = nullptr;
};
