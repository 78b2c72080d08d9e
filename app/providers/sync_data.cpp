#include "app/providers/sync_data.h"

#include <QFileInfo>
#include <QSet>
#include <exception>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "app/models/provider_credentials.h"
#include "app/models/stream_address.h"
#include "app/services/isar_service.h"
#include "app/services/m3u_parser_service.h"
#include "app/services/xtream_api.h"
#include "app/services/xtream_lists.h"
#include "kit/async/async.h"
#include "kit/async/freed_memory.h"
#include "kit/async/single_flight.h"
#include "kit/log/log.h"
#include "kit/storage/object_db.h"

namespace {

const kit::Log syncLog("sync");

// What names a refresh: the database file and the playlist id.
using RunKey = std::pair<QString, QString>;

// One refresh per playlist at a time; a later request for the same playlist
// waits for the run in progress and takes its outcome (whether the series
// were kept). The UI thread only.
kit::SingleFlight<bool, RunKey>& runningSyncs() {
    static kit::SingleFlight<bool, RunKey> runs;
    return runs;
}

RunKey runKey(const IsarService& isar, const QString& playlistId) {
    return RunKey(QFileInfo(isar.db().path()).absoluteFilePath(), playlistId);
}

using ChannelStream = XtreamApi::ChannelStream;

// The fresh catalogue of a refresh. Each channel list is flagged on the
// worker, where it may still be decoding while the next list downloads and
// while its first batches and the earlier lists are stored; the lists are
// stored one after another.
struct Catalogue {
    QList<Category> categories;
    std::vector<ChannelStream> channelLists;
    // The series list could not be fetched: the stored series stay.
    bool seriesKept = false;
};

// Pure: runs on the worker, since a list can hold a hundred thousand rows. A
// series row's url is its series id, so series favourites match by id.
XtreamApi::RowsStep favouriteFlags(QSet<QString> favourites) {
    return [favourites = std::move(favourites)](QList<Channel>& rows) {
        for (Channel& channel : rows) channel.isFavorite = favourites.contains(channel.url);
    };
}

QCoro::Task<Catalogue> fetchFromM3u(const M3uParserService& parser, Account account,
                                    XtreamApi::RowsStep flag) {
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
    catalogue.channelLists.push_back(ChannelStream::start(
        [rows = std::move(playlist.first), flag = std::move(flag)](const auto& handOver) mutable {
            flag(rows);
            handOver(std::move(rows));
        }));
    co_return catalogue;
}

// Freeing a whole catalogue's rows takes longer than a frame. What the run
// decoded and freed then goes back to the system.
QCoro::Task<void> release(std::vector<ChannelStream> lists) {
    auto freeing = kit::runInBackground([lists = std::move(lists)]() mutable {
        const std::vector<ChannelStream> released = std::move(lists);
    });
    co_await std::move(freeing);
    kit::releaseFreedMemorySoon();
}

void releaseInBackground(std::vector<ChannelStream> lists) {
    kit::fireAndForget(release(std::move(lists)), "releasing synchronised rows");
}

// The steps run in order, so the first list that failed to decode is the
// run's failure, before any later step's.
std::exception_ptr firstFailure(const std::vector<ChannelStream>& lists) {
    for (const ChannelStream& list : lists) {
        if (std::exception_ptr error = list.error()) return error;
    }
    return nullptr;
}

void raiseFirstFailure(const std::vector<ChannelStream>& lists) {
    if (const std::exception_ptr error = firstFailure(lists)) std::rethrow_exception(error);
}

QCoro::Task<void> failInStepOrder(std::vector<ChannelStream> lists, std::exception_ptr later) {
    for (const ChannelStream& list : lists) co_await list.finished();
    const std::exception_ptr earlier = firstFailure(lists);
    releaseInBackground(std::move(lists));
    std::rethrow_exception(earlier ? earlier : later);
}

// The series categories and rows, all decoded: a failure of either keeps the
// stored series, so it must be known before the swap. A reply that holds no
// list at all (a refused account, an error page) fails the whole run: the
// panel is not serving this account's catalogue.
QCoro::Task<std::optional<std::pair<QList<Category>, ChannelStream>>> fetchSeries(
    const XtreamApi& api, ProviderCredentials credentials, XtreamApi::RowsStep flag) {
    try {
        QList<Category> categories = co_await api.getSeriesCategories(credentials);
        ChannelStream rows = co_await api.startStreams(credentials, StreamKind::Series, flag);
        co_await rows.finished();
        if (const std::exception_ptr error = rows.error()) std::rethrow_exception(error);
        co_return std::make_pair(std::move(categories), std::move(rows));
    } catch (const NotAListError&) {
        throw;
    } catch (const std::exception& e) {
        syncLog.warning(QStringLiteral("The series list could not be refreshed: ") +
                        QString::fromUtf8(e.what()));
    }
    co_return std::nullopt;
}

// The six lists in order, one request at a time; each stream list decodes on
// the worker while the next one downloads. Live channels and movies must all
// arrive. Series that fail to load are no failure of the run, unless the
// reply held no list at all, but must not replace the stored ones (and
// their favourites) with nothing.
QCoro::Task<Catalogue> fetchFromProvider(const XtreamApi& api, Account account,
                                         XtreamApi::RowsStep flag) {
    const ProviderCredentials credentials(account);
    Catalogue catalogue;
    std::exception_ptr failure;
    try {
        catalogue.categories = co_await api.getLiveCategories(credentials);
        catalogue.channelLists.push_back(
            co_await api.startStreams(credentials, StreamKind::Live, flag));
        QList<Category> vodCategories = co_await api.getVodCategories(credentials);
        catalogue.categories.append(std::move(vodCategories));
        raiseFirstFailure(catalogue.channelLists);
        catalogue.channelLists.push_back(
            co_await api.startStreams(credentials, StreamKind::Movie, flag));
        raiseFirstFailure(catalogue.channelLists);
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) co_await failInStepOrder(std::move(catalogue.channelLists), failure);

    std::optional<std::pair<QList<Category>, ChannelStream>> series;
    try {
        series = co_await fetchSeries(api, credentials, flag);
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) co_await failInStepOrder(std::move(catalogue.channelLists), failure);
    if (series) {
        catalogue.categories.append(std::move(series->first));
        catalogue.channelLists.push_back(std::move(series->second));
    } else {
        catalogue.seriesKept = true;
    }
    co_return catalogue;
}

// Fetches the whole fresh catalogue into memory, then swaps it in with one
// write transaction, so the stored rows change only when everything arrived.
// True when the series list could not be refreshed.
QCoro::Task<bool> refresh(IsarService& isar, const XtreamApi& api, const M3uParserService& parser,
                          Account account) {
    const QString playlistId = account.playlistId();
    const QStringList favouriteList = co_await isar.getFavoriteUrls(playlistId);
    // Rows stored by an earlier version hold the password, or the mark in
    // more places than the password's.
    const QString secret = stream_address::playlistSecret(account);
    QSet<QString> favourites;
    for (const QString& url : favouriteList)
        favourites.insert(stream_address::upgraded(url, secret));
    XtreamApi::RowsStep flag = favouriteFlags(std::move(favourites));

    const bool fromM3u =
        account.loginType == PlaylistKind::LocalFile ||
        (account.loginType == PlaylistKind::M3uUrl && !account.hasXtreamCredentials());
    Catalogue catalogue;
    if (fromM3u) {
        catalogue = co_await fetchFromM3u(parser, account, std::move(flag));
    } else {
        catalogue = co_await fetchFromProvider(api, account, std::move(flag));
    }

    std::exception_ptr failure;
    bool stored = false;
    try {
        stored = co_await isar.replacePlaylistData(account, catalogue.categories,
                                                   std::span<ChannelStream>(catalogue.channelLists),
                                                   catalogue.seriesKept);
    } catch (...) {
        failure = std::current_exception();
    }
    releaseInBackground(std::move(catalogue.channelLists));
    if (failure) std::rethrow_exception(failure);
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

        auto run = runningSyncs().run(runKey(*isar, account->playlistId()),
                                      [&] { return refresh(*isar, *api, *parser, *account); });
        seriesKept = co_await std::move(run);
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) {
        setState(State::error(failure));
    } else {
        setState(State::data(seriesKept ? kSeriesNotRefreshed : kComplete));
    }
}
