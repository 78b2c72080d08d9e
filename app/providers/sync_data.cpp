#include "app/providers/sync_data.h"

#include <QCoroFuture>
#include <QFuture>
#include <QHash>
#include <QPromise>
#include <QSet>
#include <memory>
#include <utility>

#include "app/models/provider_credentials.h"
#include "app/services/isar_service.h"
#include "app/services/m3u_parser_service.h"
#include "app/services/xtream_api.h"
#include "kit/async/async.h"
#include "kit/log/log.h"

namespace {

const kit::Log syncLog("sync");

// One refresh in progress; later requests for the same playlist wait for it.
struct Run {
    QPromise<void> promise;
    QFuture<void> finished;
    std::exception_ptr error;
    bool seriesKept = false;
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
    // The channel lists in source order, stored one after another.
    QList<QList<Channel>> channelLists;
    // The series list could not be fetched: the stored series stay.
    bool seriesKept = false;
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

struct SeriesLists {
    QList<Category> categories;
    QList<Channel> rows;
};

QCoro::Task<SeriesLists> fetchSeries(const XtreamApi& api, ProviderCredentials credentials) {
    SeriesLists series;
    series.categories = co_await api.getSeriesCategories(credentials);
    series.rows = co_await api.getSeriesStreamsOrThrow(credentials);
    co_return series;
}

// The six lists in order, each awaited before the next. Live channels and
// movies must all arrive. Series that fail to load are no failure of the run,
// but must not replace the stored ones (and their favourites) with nothing.
QCoro::Task<Catalogue> fetchFromProvider(const XtreamApi& api, Account account) {
    const ProviderCredentials credentials(account);
    QList<Category> liveCategories = co_await api.getLiveCategories(credentials);
    QList<Channel> liveStreams = co_await api.getLiveStreams(credentials);
    QList<Category> vodCategories = co_await api.getVodCategories(credentials);
    QList<Channel> vodStreams = co_await api.getVodStreams(credentials);
    std::optional<SeriesLists> series;
    try {
        series = co_await fetchSeries(api, credentials);
    } catch (const std::exception& e) {
        syncLog.warning(QStringLiteral("The series list could not be refreshed: ") +
                        QString::fromUtf8(e.what()));
    }

    Catalogue catalogue;
    catalogue.categories = std::move(liveCategories);
    catalogue.categories.append(std::move(vodCategories));
    catalogue.channelLists.append(std::move(liveStreams));
    catalogue.channelLists.append(std::move(vodStreams));
    if (series) {
        catalogue.categories.append(std::move(series->categories));
        catalogue.channelLists.append(std::move(series->rows));
    } else {
        catalogue.seriesKept = true;
    }
    co_return catalogue;
}

// Pure: runs on the worker, since the lists can hold a hundred thousand rows
// each. A series row's url is its series id, so series favourites match by id.
// The lists stay apart: joining them would move every row into a fresh array.
QList<QList<Channel>> flagFavourites(QList<QList<Channel>> lists, const QSet<QString>& favourites) {
    for (QList<Channel>& list : lists) {
        for (Channel& channel : list) channel.isFavorite = favourites.contains(channel.url);
    }
    return lists;
}

QCoro::Task<QList<QList<Channel>>> flagInBackground(QList<QList<Channel>> lists,
                                                    QSet<QString> favourites) {
    return kit::runInBackground(
        [lists = std::move(lists), favourites = std::move(favourites)]() mutable {
            return flagFavourites(std::move(lists), favourites);
        });
}

// Freeing a whole catalogue's rows takes longer than a frame.
void releaseInBackground(QList<QList<Channel>> lists) {
    kit::fireAndForget(kit::runInBackground([lists = std::move(lists)]() mutable {
                           const QList<QList<Channel>> released = std::move(lists);
                       }),
                       "releasing synchronised rows");
}

// Fetches the whole fresh catalogue into memory, then swaps it in with one
// write transaction, so the stored rows change only when everything arrived.
// True when the series list could not be refreshed.
QCoro::Task<bool> refresh(IsarService& isar, const XtreamApi& api, const M3uParserService& parser,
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

    QCoro::Task<QList<QList<Channel>>> flagging =
        flagInBackground(std::move(catalogue.channelLists), std::move(favourites));
    QList<QList<Channel>> lists = co_await std::move(flagging);
    const bool stored = co_await isar.replacePlaylistData(
        account, catalogue.categories, std::span<QList<Channel>>(lists.data(), lists.size()),
        catalogue.seriesKept);
    releaseInBackground(std::move(lists));
    if (!stored) throw SyncError("The playlist was deleted while it was being refreshed.");
    co_return catalogue.seriesKept;
}

}  // namespace

SyncData::State SyncData::build() {
    return State::data(kReady);
}

QCoro::Task<void> SyncData::syncPlaylist(std::optional<QString> playlistId) {
    auto self = retain();
    setState(State::loading());
    std::exception_ptr failure;
    bool seriesKept = false;
    try {
        auto isar = ref().read(isarServiceProvider);
        auto api = ref().read(xtreamApiProvider);
        auto parser = ref().read(m3uParserProvider);

        const std::optional<Account> account = co_await isar->getAccount(playlistId);
        if (!account) throw NoPlaylistError();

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
                run->seriesKept = co_await refresh(*isar, *api, *parser, *account);
            } catch (...) {
                run->error = std::current_exception();
            }
            runningSyncs().remove(key);
            run->promise.finish();
        }
        failure = run->error;
        seriesKept = run->seriesKept;
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) {
        setState(State::error(failure));
    } else {
        setState(State::data(seriesKept ? kSeriesNotRefreshed : kComplete));
    }
}
