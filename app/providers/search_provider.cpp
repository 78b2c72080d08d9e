/*
 * Builds a lower-cased search index over a playlist's live, movie and series hits and filters it
 * by the typed text. Three future providers load one source each for the active account.
 * joinedIndex awaits them side by side, turns a failed source into an empty list and builds the
 * SearchIndex on a background worker. searchResultsProvider trims the query, returns nothing below
 * kMinQueryLength characters and otherwise filters the ready index. The query, index and results
 * providers all watch activePlaylistIdProvider, so they reset when the playlist changes.
 */
#include "app/providers/search_provider.h"

#include <algorithm>
#include <numeric>
#include <optional>
#include <utility>

#include "app/models/account.h"
#include "app/models/provider_credentials.h"
#include "app/models/tv_series.h"
#include "app/models/vod_movie.h"
#include "app/providers/catalogue_providers.h"
#include "app/providers/playlist_provider.h"
#include "app/services/isar_service.h"
#include "kit/async/async.h"

using kit::state::AsyncValue;
using kit::state::Lifetime;
using kit::state::Ref;

// ---- index ------------------------------------------------------------------

SearchIndex::SearchIndex(QList<QList<SearchResultItem>> sources) : _sources(std::move(sources)) {
    // There are two passes: counting the hits and the total title characters first lets _titles
    // reserve its storage once, before the titles are appended in source order.
    qsizetype count = 0;
    qsizetype length = 0;
    for (const QList<SearchResultItem>& source : _sources) {
        count += source.size();
        for (const SearchResultItem& hit : source) length += hit.title.size();
    }
    _titles.reserve(count, length);
    for (const QList<SearchResultItem>& source : _sources) {
        for (const SearchResultItem& hit : source) _titles.append(hit.title);
    }
}

QList<SearchResultItem> SearchIndex::hitsAt(const QList<qsizetype>& positions) const {
    QList<SearchResultItem> hits;
    hits.reserve(positions.size());
    // Positions ascend: the sources are walked once.
    auto source = _sources.cbegin();
    qsizetype first = 0;
    for (const qsizetype position : positions) {
        // A while rather than an if also skips empty sources. With source sizes 2, 0 and 3,
        // position 2 passes the first source (first becomes 2), then the empty one, and lands on
        // index 0 of the third. Every position must be below the total hit count.
        while (position - first >= source->size()) {
            first += source->size();
            ++source;
        }
        hits.append((*source)[position - first]);
    }
    return hits;
}

QList<SearchResultItem> SearchIndex::filter(QStringView text) const {
    const QByteArray needle = LoweredTexts::needle(text);
    // Positions first, then one exact allocation for the hits.
    QList<qsizetype> matches;
    // An empty needle matches every title, so positions 0 to size-1 are listed directly without
    // scanning.
    if (needle.isEmpty()) {
        matches.resize(_titles.size());
        std::iota(matches.begin(), matches.end(), 0);
    } else {
        // hitsAt walks the sources once and expects these positions in ascending order.
        _titles.forEachMatch(needle, [&matches](qsizetype i) { matches.append(i); });
    }
    return hitsAt(matches);
}

// ---- sources ----------------------------------------------------------------

namespace {

// A synchronised Xtream playlist stores its movies and series as rows too:
// those are found by their own sections, never as live hits. Movie rows
// carry the server's movie path, series rows a bare series id.
bool isXtreamLiveRow(const Channel& channel, const QString& moviePrefix) {
    return !isSeriesRow(channel) && !channel.url.startsWith(moviePrefix);
}

QCoro::Task<QList<SearchResultItem>> liveHits(Ref& ref) {
    const std::optional<Account> account = co_await watchActiveAccount(ref);
    // Without an active account there is nothing to search.
    if (!account) co_return QList<SearchResultItem>();
    const std::shared_ptr<IsarService> isar = ref.read(isarServiceProvider);
    QList<Channel> channels = co_await isar->getAllChannels(account->playlistId());
    // Only Xtream playlists get their movie and series rows stripped. Other playlists keep every
    // stored row and never call the API.
    if (account->hasXtreamCredentials()) {
        // The prefix is the server url followed by "/movie/", which is the path that synchronised
        // movie rows carry.
        const QString moviePrefix =
            account->serverUrl.value_or(QString()) + QStringLiteral("/movie/");
        channels.removeIf(
            [&](const Channel& channel) { return !isXtreamLiveRow(channel, moviePrefix); });
        // When no live rows remain, the provider API's full live list is fetched instead.
        if (channels.isEmpty()) {
            const ProviderCredentials c(*account);
            const std::shared_ptr<LiveRepository> live = ref.read(liveRepositoryProvider);
            channels = co_await live->getAllLiveStreams(c);
        }
    }
    QList<SearchResultItem> hits;
    hits.reserve(channels.size());
    for (const Channel& channel : channels) hits.append(SearchResultItem::fromChannel(channel));
    co_return hits;
}

QCoro::Task<QList<SearchResultItem>> movieHits(Ref& ref) {
    const std::optional<Account> account = co_await watchActiveAccount(ref);
    // Movies come only from the provider API, so a playlist without Xtream credentials yields
    // none.
    if (!account || !account->hasXtreamCredentials()) co_return QList<SearchResultItem>();
    const ProviderCredentials c(*account);
    const std::shared_ptr<VodRepository> vod = ref.read(vodRepositoryProvider);
    const QList<VodMovie> movies = co_await vod->getAllMovies(c);
    QList<SearchResultItem> hits;
    hits.reserve(movies.size());
    for (const VodMovie& movie : movies) hits.append(SearchResultItem::fromMovie(movie));
    co_return hits;
}

QCoro::Task<QList<SearchResultItem>> seriesHits(Ref& ref) {
    const std::optional<Account> account = co_await watchActiveAccount(ref);
    // Series likewise come only from the provider API.
    if (!account || !account->hasXtreamCredentials()) co_return QList<SearchResultItem>();
    const ProviderCredentials c(*account);
    const std::shared_ptr<SeriesRepository> repository = ref.read(seriesRepositoryProvider);
    const QList<TvSeries> series = co_await repository->getAllSeries(c);
    QList<SearchResultItem> hits;
    hits.reserve(series.size());
    for (const TvSeries& one : series) hits.append(SearchResultItem::fromSeries(one));
    co_return hits;
}

// A source's hits; none when it failed.
QCoro::Task<QList<SearchResultItem>> hitsOrNone(QCoro::Task<QList<SearchResultItem>> source) {
    QList<SearchResultItem> hits;
    try {
        // Any exception is swallowed, not only std::exception, so one source's failure never fails
        // the whole index.
        hits = co_await std::move(source);
    } catch (...) {
        // A failed source adds nothing.
    }
    co_return hits;
}

QCoro::Task<std::shared_ptr<const SearchIndex>> joinedIndex(Ref& ref) {
    // Watching the id rebuilds the index when the active playlist changes, on top of the sources'
    // own changes.
    ref.watch(activePlaylistIdProvider);
    // The three sources load side by side.
    QCoro::Task<QList<SearchResultItem>> live =
        hitsOrNone(ref.watch(allLiveChannelsSearchProvider.future()));
    QCoro::Task<QList<SearchResultItem>> movies =
        hitsOrNone(ref.watch(allVodMoviesSearchProvider.future()));
    QCoro::Task<QList<SearchResultItem>> series =
        hitsOrNone(ref.watch(allSeriesSearchProvider.future()));
    // The tasks are awaited in source order, so the index lists live, then movies, then series,
    // whatever order they finish in.
    QList<QList<SearchResultItem>> sources(3);
    sources[0] = co_await std::move(live);
    sources[1] = co_await std::move(movies);
    sources[2] = co_await std::move(series);
    // Lower-casing 170 000 titles takes longer than a frame.
    auto job = kit::runInBackground(
        [sources = std::move(sources)] { return std::make_shared<const SearchIndex>(sources); });
    std::shared_ptr<const SearchIndex> index = co_await std::move(job);
    co_return index;
}

}  // namespace

const kit::state::StateProvider<QString> searchQueryProvider{
    [](Ref& ref) {
        // The id is watched only so that a playlist switch resets the query to empty.
        ref.watch(activePlaylistIdProvider);
        return QString();
    },
    Lifetime::KeepAlive, "searchQueryProvider"};

const kit::state::FutureProvider<QList<SearchResultItem>> allLiveChannelsSearchProvider{
    [](Ref& ref) { return liveHits(ref); }, Lifetime::KeepAlive, "allLiveChannelsSearchProvider"};
const kit::state::FutureProvider<QList<SearchResultItem>> allVodMoviesSearchProvider{
    [](Ref& ref) { return movieHits(ref); }, Lifetime::KeepAlive, "allVodMoviesSearchProvider"};
const kit::state::FutureProvider<QList<SearchResultItem>> allSeriesSearchProvider{
    [](Ref& ref) { return seriesHits(ref); }, Lifetime::KeepAlive, "allSeriesSearchProvider"};

const kit::state::FutureProvider<std::shared_ptr<const SearchIndex>> searchIndexProvider{
    [](Ref& ref) { return joinedIndex(ref); }, Lifetime::KeepAlive, "searchIndexProvider"};

const kit::state::Provider<AsyncValue<QList<SearchResultItem>>> searchResultsProvider{
    [](Ref& ref) {
        using Result = AsyncValue<QList<SearchResultItem>>;
        ref.watch(activePlaylistIdProvider);
        // The text is trimmed before the length check, so "  ab " becomes "ab", two characters,
        // and yields no hits.
        const QString text = ref.watch(searchQueryProvider).trimmed();
        // Below the minimum the sources are not watched, so nothing is fetched.
        if (text.size() < kMinQueryLength) return Result::data(QList<SearchResultItem>());
        const AsyncValue<std::shared_ptr<const SearchIndex>> index = ref.watch(searchIndexProvider);
        // A loading or failed index is passed on unchanged; only a ready index is filtered.
        if (index.isLoading()) return Result::loading();
        if (index.hasError()) return Result::error(index.error());
        return Result::data(index.value()->filter(text));
    },
    Lifetime::KeepAlive, "searchResultsProvider"};
