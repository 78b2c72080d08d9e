// Looked at from outside, as someone reading the user's files and the log
// would: after syncs of a panel catalogue and of a panel's M3U list,
// favourites, recents and history of each kind and a stream that fails to
// open, no file under the test's home and no log line holds a password.

#include <gtest/gtest.h>

#include <QDirIterator>
#include <QFile>
#include <QSignalSpy>
#include <algorithm>
#include <string>

#include "app/models/history_item.h"
#include "app/models/stream_address.h"
#include "app/repositories/favorites_repository.h"
#include "app/repositories/history_repository.h"
#include "app/repositories/recents_repository.h"
#include "kit/net/url.h"
#include "kit/playback/player.h"
#include "sync_fixture.h"
#include "tests/support/log_capture.h"
#include "tests/support/run_task.h"

namespace {

using kit::testing::runTask;
using kit::testing::waitUntil;
using tavrin::testing::FakePanel;
using tavrin::testing::LogCapture;

// The M3U list's own password, given in its address and in its entries.
const QString kListPassword = QString::fromUtf8("l1st+pä ss%/#");

// Every form a password takes in an address, as UTF-8 bytes.
QList<QByteArray> formsOf(const QString& password) {
    // Produces four forms: the raw text, its percent-encoding, that encoding with lower-case hex
    // digits, and the form encoding, where an encoded space becomes "+". For an encoding
    // "a%20b%2F", the lower form is "a%20b%2f" and the form encoding is "a+b%2F".
    const QString encoded = kit::net::percentEncode(password);
    QString lower = encoded;
    // Each '%' in the encoder's output opens a two-digit escape, so the two characters after it
    // exist. Percent-encoding turns a '%' of the password into an escape of its own, so no bare
    // '%' reaches this loop.
    for (qsizetype at = lower.indexOf('%'); at >= 0; at = lower.indexOf('%', at + 1)) {
        lower[at + 1] = lower[at + 1].toLower();
        lower[at + 2] = lower[at + 2].toLower();
    }
    QString form = encoded;
    form.replace(QLatin1String("%20"), QLatin1String("+"));
    // All four forms become UTF-8 bytes, so the "ä" of the list password is looked for as its two
    // UTF-8 bytes.
    return {password.toUtf8(), encoded.toUtf8(), lower.toUtf8(), form.toUtf8()};
}

// Builds a JSON array of count items with ids from firstId up, names "Item i" and category ids
// cycling from 0 to 39. The extra text is pasted before each closing brace, so it must start with
// a comma. For example, generated(2, "stream_id", 1, "") gives [{"stream_id":1,"name":"Item
// 0","category_id":"0"},{"stream_id":2,"name":"Item 1","category_id":"1"}].
std::string generated(int count, const char* idKey, int firstId, const char* extra) {
    std::string body = "[";
    for (int i = 0; i < count; ++i) {
        if (i > 0) body += ',';
        body += std::string(R"({")") + idKey + R"(":)" + std::to_string(firstId + i) +
                R"(,"name":"Item )" + std::to_string(i) + R"(","category_id":")" +
                std::to_string(i % 40) + "\"" + extra + "}";
    }
    return body + "]";
}

class SecretsAtRest : public SyncFixture {
protected:
    void SetUp() override {
        SyncFixture::SetUp();
        // The repositories write the process-wide store: here, under the home.
        kit::storage::Preferences::openInstance(dir.filePath("home/preferences.json"));
    }

    // 10 000 channels, 5 000 movies, 2 000 series: the proportions of a
    // large panel (sync_bench runs the full size).
    void routeLargeCatalogue() {
        panel.route("/player_api.php", "get_live_categories",
                    FakePanel::json(R"([{"category_id":"1","category_name":"News"}])"));
        panel.route("/player_api.php", "get_live_streams",
                    FakePanel::json(generated(10000, "stream_id", 1, "")));
        panel.route("/player_api.php", "get_vod_categories",
                    FakePanel::json(R"([{"category_id":"2","category_name":"Films"}])"));
        // Movie ids start at 200001 and series ids at 300001, so none collides with the 10 000
        // channel ids.
        panel.route("/player_api.php", "get_vod_streams",
                    FakePanel::json(generated(5000, "stream_id", 200001, R"(,"container_extension":"mkv")")));
        panel.route("/player_api.php", "get_series_categories",
                    FakePanel::json(R"([{"category_id":"3","category_name":"Shows"}])"));
        panel.route("/player_api.php", "get_series",
                    FakePanel::json(generated(2000, "series_id", 300001, "")));
    }

    Account saveM3uListAccount() {
        // The same encoded password goes into the entries' paths and into the list's query.
        const QString encoded = kit::net::percentEncode(kListPassword);
        // The first entry's path has no kind word before the user name; the second has "movie".
        const std::string entries = "#EXTM3U\n#EXTINF:-1 group-title=\"News\",Kind word missing\n" +
                                    (panel.url() + "/lister/" + encoded + "/1.ts\n").toStdString() +
                                    "#EXTINF:-1 group-title=\"Films\",A film\n" +
                                    (panel.url() + "/movie/lister/" + encoded + "/9.mkv\n").toStdString();
        panel.route("/get.php", FakePanel::text(entries, "audio/x-mpegurl"));
        Account account;
        account.name = QStringLiteral("List");
        account.loginType = PlaylistKind::M3uUrl;
        account.m3uUrl = panel.url() + "/get.php?username=lister&password=" + encoded + "&type=m3u";
        // Saved without making it the active playlist.
        return saveAccount(account, false);
    }

    // Bytes of every file under the test's folder.
    QList<std::pair<QString, QByteArray>> files() const {
        QList<std::pair<QString, QByteArray>> all;
        // Hidden files and every subfolder are included, so nothing under the test's folder
        // escapes the search.
        QDirIterator it(dir.path(), QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            QFile file(it.next());
            // A file that cannot be opened fails the test but is still listed, with whatever bytes
            // were read.
            EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << file.fileName().toStdString();
            all.append({file.fileName(), file.readAll()});
        }
        return all;
    }
};

HistoryItem entry(QString id, QString kind) {
    HistoryItem item;
    item.id = std::move(id);
    item.name = QStringLiteral("Seen");
    item.streamType = std::move(kind);
    item.viewedAt = QDateTime::currentDateTime();
    return item;
}

TEST_F(SecretsAtRest, NoFileAndNoLogLineHoldsAPassword) {
    LogCapture log;
    routeLargeCatalogue();
    const Account xtream = saveXtreamAccount();
    const Account list = saveM3uListAccount();
    ASSERT_EQ(describe(sync(xtream.playlistId())), "data: Sync Complete");
    ASSERT_EQ(describe(sync(list.playlistId())), "data: Sync Complete");
    // 17 002 rows: 10 000 channels, 5 000 movies and 2 000 series from the panel, plus the list's
    // two entries.
    ASSERT_EQ(channelsInDb().size(), 17002u);

    // What the players and the browsers keep, of each kind, for both.
    const QString live = liveUrl("7");
    // In stored addresses the password is replaced by the mark "~password~".
    const QString listLive = panel.url() + "/lister/~password~/1.ts";
    const QString listMovie = panel.url() + "/movie/lister/~password~/9.mkv";
    const std::vector<Channel> rows = channelsInDb();
    for (const QString& url : {live, listLive, listMovie}) {
        EXPECT_TRUE(std::any_of(rows.begin(), rows.end(), [&](const Channel& c) { return c.url == url; }))
            << url.toStdString();
    }
    const QString x = xtream.playlistId(), l = list.playlistId();
    // Favourites, recents and history of each kind, for both playlists, are written by the app's
    // own repositories into the store under home.
    runTask(FavoritesRepository(FavoritesRepository::kLiveBaseKey, x).addFavorite(live));
    runTask(FavoritesRepository(FavoritesRepository::kVodBaseKey, x).addFavorite("200001"));
    runTask(FavoritesRepository(FavoritesRepository::kSeriesBaseKey, x).addFavorite("300001"));
    runTask(FavoritesRepository(FavoritesRepository::kLiveBaseKey, l).addFavorite(listLive));
    runTask(FavoritesRepository(FavoritesRepository::kVodBaseKey, l).addFavorite(listMovie));
    const RecentsRepository recents;
    runTask(recents.save("live", x, {live}));
    runTask(recents.save("movie", x, {"200001"}));
    runTask(recents.save("series", x, {"300001"}));
    runTask(recents.save("live", l, {listLive}));
    runTask(recents.save("movie", l, {listMovie}));
    runTask(HistoryRepository(x).addToHistory(entry(live, "live")));
    runTask(HistoryRepository(x).addToHistory(entry("200001", "movie")));
    runTask(HistoryRepository(x).addToHistory(entry("5001", "series")));
    runTask(HistoryRepository(l).addToHistory(entry(listLive, "live")));
    runTask(HistoryRepository(l).addToHistory(entry(listMovie, "movie")));
    // A second sync carries the favourite flags over.
    runTask(db->writeTxn([&](kit::storage::WriteTxn& txn) {
        for (Channel c : txn.getAll<Channel>()) {
            if (c.url != live) continue;
            c.isFavorite = true;
            txn.put(c);
        }
    }));
    ASSERT_EQ(describe(sync(xtream.playlistId())), "data: Sync Complete");

    // The M3U entry without a kind word before the user name fails to open.
    kit::playback::Player player({.audioOutput = false});
    QSignalSpy failed(&player, &kit::playback::Player::errorOccurred);
    // playable puts the password back into the marked address, percent-encoded, as the EXPECT
    // below checks.
    const QString played = stream_address::playable(listLive, kListPassword);
    EXPECT_EQ(played, panel.url() + "/lister/" + kit::net::percentEncode(kListPassword) + "/1.ts");
    // Waiting for errorOccurred makes sure the player's failure, and whatever it logs, has
    // happened before the files and the log are searched.
    player.open(played, kit::playback::AddressSource::Network);
    ASSERT_TRUE(waitUntil([&] { return !failed.isEmpty(); }));
    player.dispose();

    const QList<std::pair<QString, QByteArray>> stored = files();
    // A floor of three files guards against a scan that found nothing and so passed trivially.
    ASSERT_GE(stored.size(), 3);
    // Every form of both passwords is looked for in every file's bytes and in the whole captured
    // log.
    for (const QString& password : {kSyncPassword, kListPassword}) {
        for (const QByteArray& form : formsOf(password)) {
            for (const auto& [name, bytes] : stored)
                EXPECT_FALSE(bytes.contains(form)) << name.toStdString() << " holds " << form.toStdString();
            EXPECT_FALSE(log.text().toUtf8().contains(form)) << "the log holds " << form.toStdString();
        }
    }
    // A capture with no lines would pass the checks above trivially; this check shows that logging
    // reached it.
    EXPECT_FALSE(log.lines().isEmpty());
}

}  // namespace
