#include "app/providers/sync_data.h"

#include <QCoroFuture>
#include <QFuture>
#include <QHash>
#include <QPromise>
#include <QSet>
#include <memory>
#include <utility>

#include "app/services/isar_service.h"
#include "app/services/m3u_parser_service.h"
#include "app/services/xtream_api.h"
#include "kit/async/async.h"

namespace {

// One refresh in progress; later requests for the same playlist wait for it.
struct Run {
    QPromise<void> promise;
    QFuture<void> finished;
    std::exception_ptr error;
};

// Runs in progress, by database and playlist id. The UI thread only.
QHash<QString, std::shared_ptr<Run>>& runningSyncs() {
    static QHash<QString, std::shared_ptr<Run>> runs;
    return runs;
}

QString runKey(const IsarService& isar, const QString& playlistId) {
    return QString::number(quintptr(&isar.db()), 16) + QLatin1Char('/') + playlistId;
}

struct Catalogue {
    QList<Category> categories;
    // The channel lists in source order, joined on the worker.
    QList<QList<Channel>> channelLists;
};

QCoro::Task<Catalogue> fetchFromM3u(const M3uParserService& parser, Account account) {
    M3uPlaylist playlist;
    if (account.loginType == PlaylistKind::LocalFile) {
        const QString path =
            account.filePath ? *account.filePath : account.serverUrl.value_or(QString());
        if (path.isEmpty()) throw SyncError("Local M3U file path is missing.");
        playlist = co_await parser.parseLocalM3U(path);
    } else {
        const QString url =
            account.m3uUrl ? *account.m3uUrl : account.serverUrl.value_or(QString());
        if (url.isEmpty()) throw SyncError("M3U URL is missing.");
        playlist = co_await parser.fetchAndParseM3U(url);
    }
    Catalogue catalogue;
    catalogue.categories = std::move(playlist.second);
    catalogue.channelLists.append(std::move(playlist.first));
    co_return catalogue;
}

// The six lists in order, each awaited before the next. Every one must
// arrive: series that fail to load would otherwise replace the stored ones
// with nothing.
QCoro::Task<Catalogue> fetchFromProvider(const XtreamApi& api, Account account) {
    const ProviderCredentials credentials(account);
    QList<Category> liveCategories = co_await api.getLiveCategories(credentials);
    QList<Channel> liveStreams = co_await api.getLiveStreams(credentials);
    QList<Category> vodCategories = co_await api.getVodCategories(credentials);
    QList<Channel> vodStreams = co_await api.getVodStreams(credentials);
    QList<Category> seriesCategories = co_await api.getSeriesCategories(credentials);
    QList<Channel> seriesStreams = co_await api.getSeriesStreamsOrThrow(credentials);

    Catalogue catalogue;
    catalogue.categories = std::move(liveCategories);
    catalogue.categories.append(std::move(vodCategories));
    catalogue.categories.append(std::move(seriesCategories));
    catalogue.channelLists.append(std::move(liveStreams));
    catalogue.channelLists.append(std::move(vodStreams));
    catalogue.channelLists.append(std::move(seriesStreams));
    co_return catalogue;
}

// Pure: runs on the worker, since the lists can hold a hundred thousand rows
// each. A series row's url is its series id, so series favourites match by id.
QList<Channel> joinWithFavourites(QList<QList<Channel>> lists, const QSet<QString>& favourites) {
    qsizetype total = 0;
    for (const QList<Channel>& list : lists) total += list.size();
    QList<Channel> all;
    all.reserve(total);
    for (QList<Channel>& list : lists) {
        for (Channel& channel : list) channel.isFavorite = favourites.contains(channel.url);
        all.append(std::move(list));
    }
    return all;
}

// Not a coroutine: g++ 12 destroys a lambda's captures twice when the lambda
// is built inside a co_await expression.
QCoro::Task<QList<Channel>> joinInBackground(QList<QList<Channel>> lists,
                                             QSet<QString> favourites) {
    return kit::runInBackground(
        [lists = std::move(lists), favourites = std::move(favourites)]() mutable {
            return joinWithFavourites(std::move(lists), favourites);
        });
}

// Freeing a whole catalogue's rows takes longer than a frame.
void releaseInBackground(QList<Channel> channels) {
    kit::fireAndForget(kit::runInBackground([channels = std::move(channels)]() mutable {
                           const QList<Channel> released = std::move(channels);
                       }),
                       "releasing synchronised rows");
}

// Fetches the whole fresh catalogue into memory, then swaps it in with one
// write transaction, so the stored rows change only when everything arrived.
QCoro::Task<void> refresh(IsarService& isar, const XtreamApi& api, const M3uParserService& parser,
                          Account account) {
    const QString playlistId = account.playlistId();
    const QStringList favouriteList = co_await isar.getFavoriteUrls(playlistId);
    QSet<QString> favourites(favouriteList.begin(), favouriteList.end());

    const bool fromM3u =
        account.loginType == PlaylistKind::LocalFile ||
        (account.loginType == PlaylistKind::M3uUrl && !account.hasXtreamCredentials());
    Catalogue catalogue;
    if (fromM3u) {
        catalogue = co_await fetchFromM3u(parser, account);
    } else {
        catalogue = co_await fetchFromProvider(api, account);
    }

    QCoro::Task<QList<Channel>> joining =
        joinInBackground(std::move(catalogue.channelLists), std::move(favourites));
    QList<Channel> channels = co_await std::move(joining);
    co_await isar.replacePlaylistData(playlistId, catalogue.categories, channels);
    co_await isar.saveAccount(account, false);
    releaseInBackground(std::move(channels));
}

}  // namespace

SyncData::State SyncData::build() {
    return State::data(kReady);
}

QCoro::Task<void> SyncData::syncPlaylist(std::optional<QString> playlistId) {
    auto self = retain();
    setState(State::loading());
    std::exception_ptr failure;
    try {
        auto isar = ref().read(isarServiceProvider);
        auto api = ref().read(xtreamApiProvider);
        auto parser = ref().read(m3uParserProvider);

        const std::optional<Account> account = co_await isar->getAccount(playlistId);
        if (!account) throw SyncError("No playlist found");

        const QString key = runKey(*isar, account->playlistId());
        std::shared_ptr<Run> run = runningSyncs().value(key);
        if (run) {
            co_await run->finished;
        } else {
            run = std::make_shared<Run>();
            run->finished = run->promise.future();
            run->promise.start();
            runningSyncs().insert(key, run);
            try {
                co_await refresh(*isar, *api, *parser, *account);
            } catch (...) {
                run->error = std::current_exception();
            }
            runningSyncs().remove(key);
            run->promise.finish();
        }
        failure = run->error;
    } catch (...) {
        failure = std::current_exception();
    }
    setState(failure ? State::error(failure) : State::data(kComplete));
}
