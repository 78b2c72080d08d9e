#pragma once

#include <QCoroTask>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <optional>

#include "app/models/account.h"
#include "app/models/category.h"
#include "app/models/channel.h"
#include "app/models/epg_program.h"
#include "app/models/series_category.h"
#include "app/models/tv_series.h"
#include "app/models/vod_category.h"
#include "app/models/vod_movie.h"
#include "app/repositories/live_repository.h"
#include "app/repositories/series_repository.h"
#include "app/repositories/vod_repository.h"
#include "kit/state/providers.h"

// The catalogue of the active playlist as the browsing screens see it. A
// playlist with Xtream credentials is read from the provider API through the
// repositories; any other playlist from the rows its last synchronisation
// stored. Every provider watches the active playlist id, so a switch drops
// every computed value. All are kept alive.
//
// Failures: the live and movie repositories answer a failed request with an
// empty list, after which live lists fall back to the stored rows and movie
// lists stay empty; the series repository fails, and the series providers
// carry that error. A database failure is the asking provider's error.

// The virtual categories that the browsers put before the real ones.
namespace virtualCategory {
inline const QString kAllLive = QStringLiteral("all_001");
inline const QString kRecentLive = QStringLiteral("recent_001");
inline const QString kFavoriteLive = QStringLiteral("fav_001");
inline const QString kAllMovies = QStringLiteral("all_vod");
inline const QString kRecentMovies = QStringLiteral("recent_vod");
inline const QString kFavoriteMovies = QStringLiteral("fav_vod");
inline const QString kAllSeries = QStringLiteral("all_series");
inline const QString kRecentSeries = QStringLiteral("recent_series");
inline const QString kFavoriteSeries = QStringLiteral("fav_series");
}  // namespace virtualCategory

// The key by which a live category's items and its count are looked up: its
// apiId, or its name for a stored category without one (the M3U group title).
QString liveCategoryKey(const Category& category);

// The first step of every catalogue computation: watches the active playlist
// id and reads that playlist's account (none when there is no playlist).
QCoro::Task<std::optional<Account>> watchActiveAccount(kit::state::Ref& ref);

// Every live item; the stored channels of the playlist (of every kind) when
// the provider API gives none.
extern const kit::state::FutureProvider<QList<Channel>> allLiveStreamsProvider;
// Without the provider API: the stored live categories but "All", each with
// the number of stored channels of its group when it has no count.
extern const kit::state::FutureProvider<QList<Category>> liveCategoriesProvider;
// By category id, virtual or real. Real categories are fetched once per
// playlist and id; the virtual ones follow the all-list, the recents and the
// favourites.
extern const kit::state::FutureProviderFamily<QList<Channel>, QString>
    liveStreamsByCategoryProvider;

extern const kit::state::FutureProvider<QList<VodMovie>> allVodMoviesProvider;
extern const kit::state::FutureProvider<QList<VodCategory>> vodCategoriesProvider;
extern const kit::state::FutureProviderFamily<QList<VodMovie>, QString> vodMoviesByCategoryProvider;
// By movie id; empty without the provider API.
extern const kit::state::FutureProviderFamily<QJsonObject, QString> vodInfoProvider;

// Series come from the provider API only.
extern const kit::state::FutureProvider<QList<TvSeries>> allSeriesProvider;
extern const kit::state::FutureProvider<QList<SeriesCategory>> seriesCategoriesProvider;
extern const kit::state::FutureProviderFamily<QList<TvSeries>, QString> seriesByCategoryProvider;
extern const kit::state::FutureProviderFamily<QJsonObject, QString> seriesInfoProvider;

// Now and next by stream key; empty without the provider API.
extern const kit::state::FutureProviderFamily<QList<EpgProgram>, QString> epgProvider;
