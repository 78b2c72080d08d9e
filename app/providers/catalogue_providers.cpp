/*
 * Defines the catalogue providers for the active playlist: live channels, movies, series, their
 * categories, item details and the programme guide. Each resolves the active account; Xtream
 * accounts ask the provider API and other playlists read stored rows from the database. Live is
 * the only section that also falls back to stored rows for Xtream accounts when the API gives
 * nothing. The virtual categories "all", "recent" and "favourites" are built from the watched
 * "all" lists. A local playlist's channels are grouped once on a background worker, both for
 * category counts and for category selection.
 */
#include "app/providers/catalogue_providers.h"

#include <QHash>
#include <QSet>
#include <QStringList>
#include <memory>
#include <optional>
#include <utility>

#include "app/models/account.h"
#include "app/models/provider_credentials.h"
#include "app/providers/favorites_provider.h"
#include "app/providers/playlist_provider.h"
#include "app/providers/recents_provider.h"
#include "app/services/epg_service.h"
#include "app/services/isar_service.h"
#include "kit/async/async.h"

using kit::state::Lifetime;
using kit::state::Ref;

// The provider's category id when there is one, otherwise the category's name.
QString liveCategoryKey(const Category& category) {
    return category.apiId.value_or(category.name);
}

QCoro::Task<std::optional<Account>> watchActiveAccount(Ref& ref) {
    // Watching the active playlist id ties every provider that calls this to the playlist that is
    // selected.
    const std::optional<QString> activeId = ref.watch(activePlaylistIdProvider);
    const std::shared_ptr<IsarService> isar = ref.read(isarServiceProvider);
    std::optional<Account> account = co_await isar->getAccount(activeId);
    co_return account;
}

namespace {

// A stored row's group: channels point to it by their trimmed groupTitle.
QString categoryKey(const Category& category) {
    // Trimmed on both sides, so a category " News" matches channels whose group title is "News ".
    return liveCategoryKey(category).trimmed();
}

QString groupOf(const Channel& channel) {
    // A channel without a group title falls into the "" group, which no category with a non-empty
    // key matches.
    return channel.groupTitle.value_or(QString()).trimmed();
}

// Stored channels by group: what the live categories count and, without the
// provider API, what they show.
struct LiveGroups {
    // The whole list, returned as is for the stored "All" category.
    QList<Channel> channels;
    // The number of channels of each trimmed group title.
    QHash<QString, qsizetype> sizes;
    // The channels of each group, in list order, when the browser shows them:
    // made once, so that a selection shares its list instead of copying it on
    // the UI thread.
    QHash<QString, QList<Channel>> members;
};

// One pass over the list, on the background worker: reading the group of
// 100 000 channels touches every record. A second pass fills the members.
QCoro::Task<std::shared_ptr<const LiveGroups>> groupInBackground(QList<Channel> channels,
                                                                 bool withMembers) {
    // Grouping runs on the worker thread, and this coroutine only waits for the finished,
    // read-only result.
    auto grouping = kit::runInBackground([channels, withMembers] {
        auto groups = std::make_shared<LiveGroups>();
        groups->channels = channels;
        // Each channel's group is looked up once, by its number.
        QHash<QString, qsizetype> numbers;
        // Each group gets a dense number, with counts indexed by that number and numberOf indexed
        // by channel position. Groups A, B, A give numbers {A:0, B:1}, counts [2, 1] and numberOf
        // [0, 1, 0].
        std::vector<qsizetype> counts;
        std::vector<qsizetype> numberOf;
        numberOf.reserve(std::size_t(channels.size()));
        for (const Channel& channel : channels) {
            const QString group = groupOf(channel);
            auto found = numbers.constFind(group);
            if (found == numbers.constEnd()) {
                found = numbers.insert(group, qsizetype(counts.size()));
                counts.push_back(0);
            }
            ++counts[std::size_t(*found)];
            numberOf.push_back(*found);
        }
        for (auto it = numbers.cbegin(); it != numbers.cend(); ++it)
            groups->sizes.insert(it.key(), counts[std::size_t(it.value())]);
        // Categories only need the sizes, so the member lists are skipped.
        if (!withMembers) return std::shared_ptr<const LiveGroups>(std::move(groups));
        // Made at their size: lists grown by appending would hold up to twice it.
        std::vector<QList<Channel>> members(counts.size());
        for (std::size_t n = 0; n < counts.size(); ++n) members[n].reserve(counts[n]);
        // The second pass uses the stored numbers, so no group text is hashed again and list order
        // is kept within each group.
        for (qsizetype i = 0; i < channels.size(); ++i)
            members[std::size_t(numberOf[std::size_t(i)])].append(channels[i]);
        for (auto it = numbers.cbegin(); it != numbers.cend(); ++it)
            groups->members.insert(it.key(), std::move(members[std::size_t(it.value())]));
        return std::shared_ptr<const LiveGroups>(std::move(groups));
    });
    std::shared_ptr<const LiveGroups> groups = co_await std::move(grouping);
    co_return groups;
}

// The channels of a stored category, in list order.
QList<Channel> channelsOfGroup(const LiveGroups& groups, const QString& categoryId) {
    const QString key = categoryId.trimmed();
    // The stored category "All" lists every row, as the database read does.
    if (key == QLatin1String("All")) return groups.channels;
    // A key with no group gives an empty list.
    return groups.members.value(key);
}

QCoro::Task<std::shared_ptr<const LiveGroups>> liveGroups(Ref& ref) {
    // The groups are built from what "all" holds, so they are rebuilt from that same list.
    auto allTask = ref.watch(allLiveStreamsProvider.future());
    QList<Channel> all = co_await std::move(allTask);
    std::shared_ptr<const LiveGroups> groups = co_await groupInBackground(std::move(all), true);
    co_return groups;
}

// A local playlist's rows as "all" holds them, grouped once per list.
const kit::state::FutureProvider<std::shared_ptr<const LiveGroups>> liveGroupsProvider{
    [](Ref& ref) { return liveGroups(ref); }, Lifetime::KeepAlive, "liveGroupsProvider"};

QString urlOf(const Channel& channel) {
    return channel.url;
}

QString streamIdOf(const VodMovie& movie) {
    return movie.streamId;
}

QString seriesIdOf(const TvSeries& series) {
    return series.seriesId;
}

// The items whose key is a favourite, in list order, the first of each key.
template <typename T, typename KeyOf>
QList<T> favouritesAmong(const QStringList& favourites, const QList<T>& items, KeyOf keyOf) {
    // The result follows the order of items, not of favourites, and a repeated key keeps only its
    // first item: favourites [b, a] with items [a, b, a] give [a, b].
    const QSet<QString> wanted(favourites.begin(), favourites.end());
    QSet<QString> seen;
    QList<T> kept;
    for (const T& item : items) {
        const QString key = keyOf(item);
        if (wanted.contains(key) && !seen.contains(key)) {
            seen.insert(key);
            kept.append(item);
        }
    }
    return kept;
}

// A stored row stands for a movie: its address is the stream id, the extension is always "mp4",
// and rating and added stay empty.
VodMovie movieFromChannel(const Channel& channel) {
    VodMovie movie;
    movie.streamId = channel.url;
    movie.name = channel.name.value_or(QStringLiteral("Unknown"));
    movie.streamIcon = channel.logo.value_or(QString());
    movie.containerExtension = QStringLiteral("mp4");
    return movie;
}

QList<VodMovie> moviesFromChannels(const QList<Channel>& channels) {
    QList<VodMovie> movies;
    movies.reserve(channels.size());
    for (const Channel& channel : channels) movies.append(movieFromChannel(channel));
    return movies;
}

// ---- live -------------------------------------------------------------------

QCoro::Task<QList<Channel>> allLiveStreams(Ref& ref) {
    // No active account gives an empty list.
    const std::optional<Account> account = co_await watchActiveAccount(ref);
    if (!account) co_return QList<Channel>();
    if (account->hasXtreamCredentials()) {
        const ProviderCredentials c(*account);
        const std::shared_ptr<LiveRepository> live = ref.read(liveRepositoryProvider);
        QList<Channel> fetched = co_await live->getAllLiveStreams(c);
        // An empty API reply falls back to the stored rows, so an Xtream playlist still shows its
        // saved channels.
        if (!fetched.isEmpty()) co_return fetched;
    }
    const std::shared_ptr<IsarService> isar = ref.read(isarServiceProvider);
    QList<Channel> stored = co_await isar->getAllChannels(account->playlistId());
    co_return stored;
}

QCoro::Task<QList<Category>> liveCategories(Ref& ref) {
    const std::optional<Account> account = co_await watchActiveAccount(ref);
    if (!account) co_return QList<Category>();
    if (account->hasXtreamCredentials()) {
        const ProviderCredentials c(*account);
        const std::shared_ptr<LiveRepository> live = ref.read(liveRepositoryProvider);
        QList<Category> fetched = co_await live->getCategories(c);
        // Same fallback as the channel list: only an empty API reply reaches the stored
        // categories.
        if (!fetched.isEmpty()) co_return fetched;
    }
    const std::shared_ptr<IsarService> isar = ref.read(isarServiceProvider);
    const QString playlistId = account->playlistId();
    QList<Category> stored = co_await isar->getCategories(CategoryType::Live, playlistId);
    std::shared_ptr<const LiveGroups> groups;
    // For Xtream accounts the shared groups are built from the API list that "all" holds, so the
    // stored rows are grouped here instead, without member lists.
    if (account->hasXtreamCredentials()) {
        QList<Channel> channels = co_await isar->getAllChannels(playlistId);
        groups = co_await groupInBackground(std::move(channels), false);
    } else {
        // The same rows as "all", grouped once for the counts and the browser.
        auto groupsTask = ref.watch(liveGroupsProvider.future());
        groups = co_await std::move(groupsTask);
    }

    QList<Category> listed;
    listed.reserve(stored.size());
    for (Category& category : stored) {
        // The stored "All" row is dropped from the listing.
        if (category.apiId && *category.apiId == QLatin1String("All")) continue;
        const QString key = categoryKey(category);
        // A count already set is kept; a missing one is filled from the group size when the key is
        // non-empty. A "News" category without a count and with 12 channels grouped under "News"
        // shows 12.
        if (!category.count && !key.isEmpty()) {
            const auto found = groups->sizes.constFind(key);
            if (found != groups->sizes.constEnd()) category.count = int(*found);
        }
        listed.append(std::move(category));
    }
    co_return listed;
}

QCoro::Task<QList<Channel>> liveStreamsByCategory(Ref& ref, QString categoryId) {
    const std::optional<Account> account = co_await watchActiveAccount(ref);
    if (!account) co_return QList<Channel>();
    const std::shared_ptr<IsarService> isar = ref.read(isarServiceProvider);
    const QString playlistId = account->playlistId();

    // The virtual categories are checked before the account kind and work the same for every
    // playlist.
    if (categoryId == virtualCategory::kAllLive) {
        auto allTask = ref.watch(allLiveStreamsProvider.future());
        QList<Channel> all = co_await std::move(allTask);
        co_return all;
    }
    if (categoryId == virtualCategory::kRecentLive) {
        const QString kind = QStringLiteral("live");
        const QStringList recents = ref.watch(recentsProvider(kind));
        if (recents.isEmpty()) co_return QList<Channel>();
        auto allTask = ref.watch(allLiveStreamsProvider.future());
        const QList<Channel> all = co_await std::move(allTask);
        QList<Channel> ordered = orderByRecents(recents, all, urlOf);
        // When every recent address has a channel in "all", the stored rows are not read.
        if (ordered.size() == recents.size()) co_return ordered;
        // Some recent addresses are not in the list: take them from the stored
        // rows, keeping the list's channel where both have one.
        const QList<Channel> stored = co_await isar->getChannelsByUrls(recents, playlistId);
        ordered.append(stored);
        QList<Channel> joined = orderByRecents(recents, ordered, urlOf);
        co_return joined;
    }
    if (categoryId == virtualCategory::kFavoriteLive) {
        const QStringList favourites = ref.watch(favoritesProvider);
        if (favourites.isEmpty()) co_return QList<Channel>();
        QList<Channel> stored = co_await isar->getChannelsByUrls(favourites, playlistId);
        // When the database has a row for every favourite, its result is used directly; otherwise
        // the favourites are picked out of "all" in list order.
        if (stored.size() == favourites.size()) co_return stored;
        auto allTask = ref.watch(allLiveStreamsProvider.future());
        const QList<Channel> all = co_await std::move(allTask);
        QList<Channel> kept = favouritesAmong(favourites, all, urlOf);
        co_return kept;
    }
    // A real category of an Xtream account uses the API first and the stored rows of that category
    // when the reply is empty.
    if (account->hasXtreamCredentials()) {
        const ProviderCredentials c(*account);
        const std::shared_ptr<LiveRepository> live = ref.read(liveRepositoryProvider);
        QList<Channel> fetched = co_await live->getStreamsByCategory(c, categoryId);
        if (!fetched.isEmpty()) co_return fetched;
        QList<Channel> stored = co_await isar->getChannelsByCategory(categoryId, playlistId);
        co_return stored;
    }
    // Without the provider API "all" holds every stored row, grouped once for
    // the counts: a category is picked from its group, by the key it is
    // counted by, instead of reading its rows at every selection.
    auto groupsTask = ref.watch(liveGroupsProvider.future());
    const std::shared_ptr<const LiveGroups> groups = co_await std::move(groupsTask);
    // The category id is looked up by its trimmed group title; "All" returns every stored row.
    co_return channelsOfGroup(*groups, categoryId);
}

// ---- movies -----------------------------------------------------------------

QCoro::Task<QList<VodMovie>> allVodMovies(Ref& ref) {
    // Unlike live, an Xtream account's API result is returned even when empty, with no database
    // fallback.
    const std::optional<Account> account = co_await watchActiveAccount(ref);
    if (!account) co_return QList<VodMovie>();
    if (account->hasXtreamCredentials()) {
        const ProviderCredentials c(*account);
        const std::shared_ptr<VodRepository> vod = ref.read(vodRepositoryProvider);
        QList<VodMovie> fetched = co_await vod->getAllMovies(c);
        co_return fetched;
    }
    const std::shared_ptr<IsarService> isar = ref.read(isarServiceProvider);
    const QString playlistId = account->playlistId();
    const QList<Category> categories =
        co_await isar->getCategories(CategoryType::Movies, playlistId);
    // A playlist with no stored movie categories has no movies.
    if (categories.isEmpty()) co_return QList<VodMovie>();
    QSet<QString> keys;
    for (const Category& category : categories) keys.insert(categoryKey(category));
    const QList<Channel> channels = co_await isar->getAllChannels(playlistId);
    QList<VodMovie> movies;
    for (const Channel& channel : channels) {
        // A stored channel counts as a movie only when its trimmed group title is a movie
        // category's key.
        if (keys.contains(groupOf(channel))) movies.append(movieFromChannel(channel));
    }
    co_return movies;
}

QCoro::Task<QList<VodCategory>> vodCategories(Ref& ref) {
    const std::optional<Account> account = co_await watchActiveAccount(ref);
    if (!account) co_return QList<VodCategory>();
    if (account->hasXtreamCredentials()) {
        const ProviderCredentials c(*account);
        const std::shared_ptr<VodRepository> vod = ref.read(vodRepositoryProvider);
        QList<VodCategory> fetched = co_await vod->getCategories(c);
        co_return fetched;
    }
    const std::shared_ptr<IsarService> isar = ref.read(isarServiceProvider);
    const QList<Category> stored =
        co_await isar->getCategories(CategoryType::Movies, account->playlistId());
    QList<VodCategory> categories;
    categories.reserve(stored.size());
    for (const Category& category : stored) {
        VodCategory vod;
        // The id is the provider id or the name, untrimmed, while movie membership in the "all"
        // list is matched on the trimmed key.
        vod.categoryId = category.apiId.value_or(category.name);
        vod.categoryName = category.name;
        vod.count = category.count;
        categories.append(std::move(vod));
    }
    co_return categories;
}

QCoro::Task<QList<VodMovie>> vodMoviesByCategory(Ref& ref, QString categoryId) {
    // The virtual branches never resolve the account, so the active id is watched here first to
    // tie them to the selected playlist too.
    ref.watch(activePlaylistIdProvider);
    if (categoryId == virtualCategory::kAllMovies) {
        auto allTask = ref.watch(allVodMoviesProvider.future());
        QList<VodMovie> all = co_await std::move(allTask);
        co_return all;
    }
    if (categoryId == virtualCategory::kRecentMovies) {
        const QString kind = QStringLiteral("movie");
        const QStringList recents = ref.watch(recentsProvider(kind));
        if (recents.isEmpty()) co_return QList<VodMovie>();
        auto allTask = ref.watch(allVodMoviesProvider.future());
        const QList<VodMovie> all = co_await std::move(allTask);
        // Unlike live recents, recent movies are taken from "all" only and are never filled from
        // stored rows.
        QList<VodMovie> ordered = orderByRecents(recents, all, streamIdOf);
        co_return ordered;
    }
    if (categoryId == virtualCategory::kFavoriteMovies) {
        const QStringList favourites = ref.watch(vodFavoritesProvider);
        if (favourites.isEmpty()) co_return QList<VodMovie>();
        auto allTask = ref.watch(allVodMoviesProvider.future());
        const QList<VodMovie> all = co_await std::move(allTask);
        QList<VodMovie> kept = favouritesAmong(favourites, all, streamIdOf);
        co_return kept;
    }
    const std::optional<Account> account = co_await watchActiveAccount(ref);
    if (!account) co_return QList<VodMovie>();
    if (account->hasXtreamCredentials()) {
        const ProviderCredentials c(*account);
        const std::shared_ptr<VodRepository> vod = ref.read(vodRepositoryProvider);
        QList<VodMovie> fetched = co_await vod->getMoviesByCategory(c, categoryId);
        co_return fetched;
    }
    const std::shared_ptr<IsarService> isar = ref.read(isarServiceProvider);
    const QList<Channel> stored =
        co_await isar->getChannelsByCategory(categoryId, account->playlistId());
    // Without the provider API a category's stored rows become movies via movieFromChannel.
    QList<VodMovie> movies = moviesFromChannels(stored);
    co_return movies;
}

QCoro::Task<QJsonObject> vodInfo(Ref& ref, QString movieId) {
    const std::optional<Account> account = co_await watchActiveAccount(ref);
    // Details come only from the provider API; other playlists get an empty object.
    if (!account || !account->hasXtreamCredentials()) co_return QJsonObject();
    const ProviderCredentials c(*account);
    const std::shared_ptr<VodRepository> vod = ref.read(vodRepositoryProvider);
    QJsonObject info = co_await vod->getVodInfo(c, movieId);
    co_return info;
}

// ---- series -----------------------------------------------------------------

QCoro::Task<QList<TvSeries>> allSeries(Ref& ref) {
    const std::optional<Account> account = co_await watchActiveAccount(ref);
    // Series exist only for Xtream accounts; every other playlist gets an empty list.
    if (!account || !account->hasXtreamCredentials()) co_return QList<TvSeries>();
    const ProviderCredentials c(*account);
    const std::shared_ptr<SeriesRepository> series = ref.read(seriesRepositoryProvider);
    QList<TvSeries> fetched = co_await series->getAllSeries(c);
    co_return fetched;
}

QCoro::Task<QList<SeriesCategory>> seriesCategories(Ref& ref) {
    const std::optional<Account> account = co_await watchActiveAccount(ref);
    if (!account || !account->hasXtreamCredentials()) co_return QList<SeriesCategory>();
    const ProviderCredentials c(*account);
    const std::shared_ptr<SeriesRepository> series = ref.read(seriesRepositoryProvider);
    QList<SeriesCategory> fetched = co_await series->getSeriesCategories(c);
    co_return fetched;
}

QCoro::Task<QList<TvSeries>> seriesByCategory(Ref& ref, QString categoryId) {
    // Watched before the virtual branches, which do not resolve the account themselves.
    ref.watch(activePlaylistIdProvider);
    if (categoryId == virtualCategory::kAllSeries) {
        auto allTask = ref.watch(allSeriesProvider.future());
        QList<TvSeries> all = co_await std::move(allTask);
        co_return all;
    }
    if (categoryId == virtualCategory::kRecentSeries) {
        const QString kind = QStringLiteral("series");
        const QStringList recents = ref.watch(recentsProvider(kind));
        if (recents.isEmpty()) co_return QList<TvSeries>();
        auto allTask = ref.watch(allSeriesProvider.future());
        const QList<TvSeries> all = co_await std::move(allTask);
        QList<TvSeries> ordered = orderByRecents(recents, all, seriesIdOf);
        co_return ordered;
    }
    if (categoryId == virtualCategory::kFavoriteSeries) {
        const QStringList favourites = ref.watch(seriesFavoritesProvider);
        if (favourites.isEmpty()) co_return QList<TvSeries>();
        auto allTask = ref.watch(allSeriesProvider.future());
        const QList<TvSeries> all = co_await std::move(allTask);
        QList<TvSeries> kept = favouritesAmong(favourites, all, seriesIdOf);
        co_return kept;
    }
    const std::optional<Account> account = co_await watchActiveAccount(ref);
    // A real series category needs the provider API; other playlists get an empty list.
    if (!account || !account->hasXtreamCredentials()) co_return QList<TvSeries>();
    const ProviderCredentials c(*account);
    const std::shared_ptr<SeriesRepository> series = ref.read(seriesRepositoryProvider);
    QList<TvSeries> fetched = co_await series->getSeriesByCategory(c, categoryId);
    co_return fetched;
}

QCoro::Task<QJsonObject> seriesInfo(Ref& ref, QString seriesId) {
    const std::optional<Account> account = co_await watchActiveAccount(ref);
    // Like movie details, series details come only from the provider API.
    if (!account || !account->hasXtreamCredentials()) co_return QJsonObject();
    const ProviderCredentials c(*account);
    const std::shared_ptr<SeriesRepository> series = ref.read(seriesRepositoryProvider);
    QJsonObject info = co_await series->getSeriesInfo(c, seriesId);
    co_return info;
}

// ---- programme guide --------------------------------------------------------

QCoro::Task<QList<EpgProgram>> epg(Ref& ref, QString streamKey) {
    // The programme guide is fetched only for Xtream accounts, with a new EpgService on each run.
    const std::optional<Account> account = co_await watchActiveAccount(ref);
    if (!account || !account->hasXtreamCredentials()) co_return QList<EpgProgram>();
    const ProviderCredentials c(*account);
    const EpgService guide;
    QList<EpgProgram> programs = co_await guide.fetchPrograms(c, streamKey);
    co_return programs;
}

}  // namespace

// Every provider is KeepAlive, so lists built for one screen stay for the next one that watches
// them.
const kit::state::FutureProvider<QList<Channel>> allLiveStreamsProvider{
    [](Ref& ref) { return allLiveStreams(ref); }, Lifetime::KeepAlive, "allLiveStreamsProvider"};
const kit::state::FutureProvider<QList<Category>> liveCategoriesProvider{
    [](Ref& ref) { return liveCategories(ref); }, Lifetime::KeepAlive, "liveCategoriesProvider"};
// One provider per category id, so each selected category keeps its own list.
const kit::state::FutureProviderFamily<QList<Channel>, QString> liveStreamsByCategoryProvider{
    [](Ref& ref, const QString& id) { return liveStreamsByCategory(ref, id); }, Lifetime::KeepAlive,
    "liveStreamsByCategoryProvider"};

const kit::state::FutureProvider<QList<VodMovie>> allVodMoviesProvider{
    [](Ref& ref) { return allVodMovies(ref); }, Lifetime::KeepAlive, "allVodMoviesProvider"};
const kit::state::FutureProvider<QList<VodCategory>> vodCategoriesProvider{
    [](Ref& ref) { return vodCategories(ref); }, Lifetime::KeepAlive, "vodCategoriesProvider"};
const kit::state::FutureProviderFamily<QList<VodMovie>, QString> vodMoviesByCategoryProvider{
    [](Ref& ref, const QString& id) { return vodMoviesByCategory(ref, id); }, Lifetime::KeepAlive,
    "vodMoviesByCategoryProvider"};
// One details object per movie id.
const kit::state::FutureProviderFamily<QJsonObject, QString> vodInfoProvider{
    [](Ref& ref, const QString& id) { return vodInfo(ref, id); }, Lifetime::KeepAlive,
    "vodInfoProvider"};

const kit::state::FutureProvider<QList<TvSeries>> allSeriesProvider{
    [](Ref& ref) { return allSeries(ref); }, Lifetime::KeepAlive, "allSeriesProvider"};
const kit::state::FutureProvider<QList<SeriesCategory>> seriesCategoriesProvider{
    [](Ref& ref) { return seriesCategories(ref); }, Lifetime::KeepAlive,
    "seriesCategoriesProvider"};
// One series list per category id, virtual ids included.
const kit::state::FutureProviderFamily<QList<TvSeries>, QString> seriesByCategoryProvider{
    [](Ref& ref, const QString& id) { return seriesByCategory(ref, id); }, Lifetime::KeepAlive,
    "seriesByCategoryProvider"};
const kit::state::FutureProviderFamily<QJsonObject, QString> seriesInfoProvider{
    [](Ref& ref, const QString& id) { return seriesInfo(ref, id); }, Lifetime::KeepAlive,
    "seriesInfoProvider"};

// One programme list per stream key.
const kit::state::FutureProviderFamily<QList<EpgProgram>, QString> epgProvider{
    [](Ref& ref, const QString& key) { return epg(ref, key); }, Lifetime::KeepAlive, "epgProvider"};
