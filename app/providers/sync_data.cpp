#include "app/providers/sync_data.h"

#include "app/services/isar_service.h"
#include "app/services/m3u_parser_service.h"
#include "app/services/xtream_api.h"

#include "kit/async/async.h"

#include <QCoroFuture>
#include <QFuture>
#include <QHash>
#include <QPromise>
#include <QSet>

#include <memory>
#include <utility>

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
    QList<Channel> channels;
};

QCoro::Task<Catalogue> fetchFromM3u(const M3uParserService& parser, Account account) {
    M3uPlaylist playlist;
    if (account.type() == QLatin1String("local_file")) {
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
    co_return Catalogue{std::move(playlist.second), std::move(playlist.first)};
}

// The six lists in order, each awaited before the next.
QCoro::Task<Catalogue> fetchFromProvider(const XtreamApi& api, Account account) {
    const QString server = account.serverUrl.value_or(QString());
    const QString user = account.username.value_or(QString());
    const QString password = account.password.value_or(QString());
    QList<Category> liveCategories = co_await api.getLiveCategories(server, user, password);
    QList<Channel> liveStreams = co_await api.getLiveStreams(server, user, password);
    QList<Category> vodCategories = co_await api.getVodCategories(server, user, password);
    QList<Channel> vodStreams = co_await api.getVodStreams(server, user, password);
    QList<Category> seriesCategories = co_await api.getSeriesCategories(server, user, password);
    QList<Channel> seriesStreams = co_await api.getSeriesStreams(server, user, password);

    Catalogue catalogue;
    catalogue.categories = std::move(liveCategories);
    catalogue.categories.append(std::move(vodCategories));
    catalogue.categories.append(std::move(seriesCategories));
    // The stream lists can hold a hundred thousand rows each; joining them
    // means a new array of all rows, built away from the UI thread.
    auto join = [live = std::move(liveStreams), vod = std::move(vodStreams),
                 series = std::move(seriesStreams)]() mutable {
        QList<Channel> all;
        all.reserve(live.size() + vod.size() + series.size());
        all.append(std::move(live));
        all.append(std::move(vod));
        all.append(std::move(series));
        return all;
    };
    catalogue.channels = co_await kit::runInBackground(std::move(join));
    co_return catalogue;
}

// Fetches the whole fresh catalogue into memory, then swaps it in with one
// write transaction, so the stored rows change only when everything arrived.
QCoro::Task<void> refresh(IsarService& isar, const XtreamApi& api, const M3uParserService& parser,
                          Account account) {
    const QString playlistId = account.playlistId();
    const QStringList favouriteList = co_await isar.getFavoriteUrls(playlistId);
    const QSet<QString> favourites(favouriteList.begin(), favouriteList.end());

    const QString kind = account.type();
    const bool fromM3u = kind == QLatin1String("local_file") ||
                         (kind == QLatin1String("m3u_url") && !account.hasXtreamCredentials());
    Catalogue catalogue;
    if (fromM3u) {
        catalogue = co_await fetchFromM3u(parser, account);
    } else {
        catalogue = co_await fetchFromProvider(api, account);
    }

    // A series row's url is its series id, so series favourites match by id.
    for (Channel& channel : catalogue.channels) {
        channel.isFavorite = favourites.contains(channel.url);
    }
    co_await isar.replacePlaylistData(playlistId, catalogue.categories, catalogue.channels);
    co_await isar.saveAccount(account, false);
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
