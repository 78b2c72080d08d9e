#include "app/providers/search_provider.h"

#include <algorithm>
#include <cstring>
#include <optional>
#include <utility>

#include "app/models/account.h"
#include "app/models/provider_credentials.h"
#include "app/models/tv_series.h"
#include "app/models/vod_movie.h"
#include "app/providers/catalogue_providers.h"
#include "app/providers/playlist_provider.h"
#include "app/services/isar_service.h"

using kit::state::AsyncValue;
using kit::state::Lifetime;
using kit::state::Ref;

// ---- index ------------------------------------------------------------------

SearchIndex::SearchIndex(QList<SearchResultItem> hits) : _hits(std::move(hits)) {
    _ends.reserve(_hits.size());
    for (const SearchResultItem& hit : _hits) {
        _titles += hit.title.toLower().toUtf8();
        _ends.append(_titles.size());
    }
}

QList<SearchResultItem> SearchIndex::filter(QStringView text) const {
    const QByteArray needle = text.toString().toLower().toUtf8();
    if (needle.isEmpty()) return _hits;
    // UTF-8 keeps a character's bytes together, so a byte match is a match of
    // whole characters; glibc's memmem scans bytes several times faster than
    // a search over UTF-16 units.
    const char* const begin = _titles.constData();
    const char* const end = begin + _titles.size();
    // Positions first, then one exact allocation for the hits.
    QList<qsizetype> matches;
    const auto endsBegin = _ends.cbegin();
    auto hitEnd = endsBegin;
    const char* from = begin;
    // One scan of all titles: each match found is checked to lie inside one
    // title; the scan then goes on after that title.
    while (from < end) {
        const void* found =
            memmem(from, std::size_t(end - from), needle.constData(), std::size_t(needle.size()));
        if (!found) break;
        const qsizetype at = static_cast<const char*>(found) - begin;
        hitEnd = std::upper_bound(hitEnd, _ends.cend(), at);
        if (at + needle.size() <= *hitEnd) {
            matches.append(hitEnd - endsBegin);
            from = begin + *hitEnd;
            ++hitEnd;
            if (hitEnd == _ends.cend()) break;
        } else {
            from = static_cast<const char*>(found) + 1;
        }
    }
    QList<SearchResultItem> kept;
    kept.reserve(matches.size());
    for (const qsizetype index : matches) kept.append(_hits[index]);
    return kept;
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
    if (!account) co_return QList<SearchResultItem>();
    const std::shared_ptr<IsarService> isar = ref.read(isarServiceProvider);
    QList<Channel> channels = co_await isar->getAllChannels(account->playlistId());
    if (account->hasXtreamCredentials()) {
        const QString moviePrefix =
            account->serverUrl.value_or(QString()) + QStringLiteral("/movie/");
        channels.removeIf(
            [&](const Channel& channel) { return !isXtreamLiveRow(channel, moviePrefix); });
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
    if (!account || !account->hasXtreamCredentials()) co_return QList<SearchResultItem>();
    const ProviderCredentials c(*account);
    const std::shared_ptr<SeriesRepository> repository = ref.read(seriesRepositoryProvider);
    const QList<TvSeries> series = co_await repository->getAllSeries(c);
    QList<SearchResultItem> hits;
    hits.reserve(series.size());
    for (const TvSeries& one : series) hits.append(SearchResultItem::fromSeries(one));
    co_return hits;
}

// The three sources joined; rebuilt only when a source changes, not per keystroke.
struct JoinedHits {
    bool loading = true;
    std::shared_ptr<const SearchIndex> index;
};

bool loadingFirstValue(const AsyncValue<QList<SearchResultItem>>& source) {
    return source.isLoading() && !source.hasValue() && !source.hasError();
}

const kit::state::Provider<JoinedHits> joinedHitsProvider{
    [](Ref& ref) {
        ref.watch(activePlaylistIdProvider);
        const AsyncValue<QList<SearchResultItem>> live = ref.watch(allLiveChannelsSearchProvider);
        const AsyncValue<QList<SearchResultItem>> movies = ref.watch(allVodMoviesSearchProvider);
        const AsyncValue<QList<SearchResultItem>> series = ref.watch(allSeriesSearchProvider);
        JoinedHits joined;
        if (loadingFirstValue(live) || loadingFirstValue(movies) || loadingFirstValue(series)) {
            return joined;
        }
        QList<SearchResultItem> hits;
        for (const auto* source : {&live, &movies, &series}) {
            // A failed source has no value: it adds nothing.
            if (const QList<SearchResultItem>* value = source->valueOrNull()) hits.append(*value);
        }
        joined.loading = false;
        joined.index = std::make_shared<const SearchIndex>(std::move(hits));
        return joined;
    },
    Lifetime::KeepAlive, "joinedSearchHits"};

}  // namespace

const kit::state::StateProvider<QString> searchQueryProvider{
    [](Ref& ref) {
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

const kit::state::Provider<AsyncValue<QList<SearchResultItem>>> searchResultsProvider{
    [](Ref& ref) {
        using Result = AsyncValue<QList<SearchResultItem>>;
        ref.watch(activePlaylistIdProvider);
        const QString text = ref.watch(searchQueryProvider).trimmed();
        // Below the minimum the sources are not watched, so nothing is fetched.
        if (text.size() < kMinQueryLength) return Result::data(QList<SearchResultItem>());
        const JoinedHits joined = ref.watch(joinedHitsProvider);
        if (joined.loading) return Result::loading();
        return Result::data(joined.index->filter(text));
    },
    Lifetime::KeepAlive, "searchResultsProvider"};
