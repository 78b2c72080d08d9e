#include "app/providers/search_provider.h"

#include <algorithm>
#include <cstring>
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

namespace {

// A title in lower case and UTF-8 at the end of `out`. Most titles are
// ASCII: those are lowered byte by byte, without making a text for them.
void appendLowered(QByteArray& out, const QString& title) {
    if (!std::all_of(title.cbegin(), title.cend(), [](QChar c) { return c.unicode() < 0x80; })) {
        out += title.toLower().toUtf8();
        return;
    }
    const qsizetype at = out.size();
    out.resize(at + title.size());
    char* to = out.data() + at;
    for (const QChar c : title) {
        const char16_t unit = c.unicode();
        *to++ = char(unit >= u'A' && unit <= u'Z' ? unit + (u'a' - u'A') : unit);
    }
}

}  // namespace

SearchIndex::SearchIndex(QList<QList<SearchResultItem>> sources) : _sources(std::move(sources)) {
    // Lower case seldom changes a title's length, and most titles are ASCII:
    // their lengths together are close to the final size.
    qsizetype count = 0;
    qsizetype length = 0;
    for (const QList<SearchResultItem>& source : _sources) {
        count += source.size();
        for (const SearchResultItem& hit : source) length += hit.title.size();
    }
    _titles.reserve(length);
    _ends.reserve(count);
    for (const QList<SearchResultItem>& source : _sources) {
        for (const SearchResultItem& hit : source) {
            appendLowered(_titles, hit.title);
            _ends.append(_titles.size());
        }
    }
}

QList<SearchResultItem> SearchIndex::hitsAt(const QList<qsizetype>& positions) const {
    QList<SearchResultItem> hits;
    hits.reserve(positions.size());
    // Positions ascend: the sources are walked once.
    auto source = _sources.cbegin();
    qsizetype first = 0;
    for (const qsizetype position : positions) {
        while (position - first >= source->size()) {
            first += source->size();
            ++source;
        }
        hits.append((*source)[position - first]);
    }
    return hits;
}

QList<SearchResultItem> SearchIndex::filter(QStringView text) const {
    const QByteArray needle = text.toString().toLower().toUtf8();
    if (needle.isEmpty()) {
        QList<qsizetype> every(_ends.size());
        std::iota(every.begin(), every.end(), 0);
        return hitsAt(every);
    }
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

// A source's hits; none when it failed.
QCoro::Task<QList<SearchResultItem>> hitsOrNone(QCoro::Task<QList<SearchResultItem>> source) {
    QList<SearchResultItem> hits;
    try {
        hits = co_await std::move(source);
    } catch (...) {
        // A failed source adds nothing.
    }
    co_return hits;
}

QCoro::Task<std::shared_ptr<const SearchIndex>> joinedIndex(Ref& ref) {
    ref.watch(activePlaylistIdProvider);
    // The three sources load side by side.
    QCoro::Task<QList<SearchResultItem>> live =
        hitsOrNone(ref.watch(allLiveChannelsSearchProvider.future()));
    QCoro::Task<QList<SearchResultItem>> movies =
        hitsOrNone(ref.watch(allVodMoviesSearchProvider.future()));
    QCoro::Task<QList<SearchResultItem>> series =
        hitsOrNone(ref.watch(allSeriesSearchProvider.future()));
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
        const QString text = ref.watch(searchQueryProvider).trimmed();
        // Below the minimum the sources are not watched, so nothing is fetched.
        if (text.size() < kMinQueryLength) return Result::data(QList<SearchResultItem>());
        const AsyncValue<std::shared_ptr<const SearchIndex>> index = ref.watch(searchIndexProvider);
        if (index.isLoading()) return Result::loading();
        if (index.hasError()) return Result::error(index.error());
        return Result::data(index.value()->filter(text));
    },
    Lifetime::KeepAlive, "searchResultsProvider"};
