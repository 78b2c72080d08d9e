/*
 * Tests the text helpers behind the playlist tiles: the subtitle naming each playlist's source,
 * the "last updated" line, placeholder filling, and the order and active marking of saved
 * playlists. Subtitles are checked in English and French, and update times against a fixed now.
 * Each table runs under SCOPED_TRACE, so a failing row is named by its description.
 */
#include "app/screens/playlist_selection/playlist_texts.h"

#include <gtest/gtest.h>

#include <QTimeZone>

#include "app/screens/playlist_selection/playlist_selection_screen.h"

namespace {

Account account(const char* type) {
    Account a;
    // The kind goes through normalizeType, so unknown type texts are handled as stored ones would
    // be.
    a.loginType = Account::normalizeType(QString::fromLatin1(type));
    return a;
}

}  // namespace

TEST(PlaylistSubtitle, NamesTheSourceOfEachKind) {
    struct Case {
        const char* what;
        Account account;
        const char* en;
        const char* fr;
    };
    // Each block mutates one Account between pushes, so a row also carries the fields that earlier
    // rows left set.
    std::vector<Case> cases;
    {
        // The subtitle is the part after the last slash or backslash. A trailing separator gives
        // an empty text, while a path that is unset or empty falls back to serverUrl and then to
        // the generic label.
        Account a = account("local_file");
        a.filePath = "/home/ana/lists/films.m3u";
        cases.push_back({"local file path", a, "films.m3u", "films.m3u"});
        a.filePath = "C:\\Users\\Ana\\Lists\\tv.m3u8";
        cases.push_back({"Windows path", a, "tv.m3u8", "tv.m3u8"});
        a.filePath = "mixed/dir\\name.txt";
        cases.push_back({"both separators", a, "name.txt", "name.txt"});
        a.filePath = "/home/ana/lists/";
        cases.push_back({"ends in a separator", a, "", ""});
        a.filePath.reset();
        a.serverUrl = "/restored/legacy.m3u";
        cases.push_back({"legacy path in the server address", a, "legacy.m3u", "legacy.m3u"});
        a.serverUrl.reset();
        cases.push_back({"no path", a, "Local M3U File", "Fichier M3U local"});
        a.filePath = "";
        cases.push_back({"empty path", a, "Local M3U File", "Fichier M3U local"});
    }
    {
        // m3uUrl wins over serverUrl. User info and every query value are masked, an empty m3uUrl
        // stays empty, and only an unset one falls back.
        Account a = account("m3u_url");
        a.m3uUrl = "https://lists.example/a.m3u";
        a.serverUrl = "https://other";
        cases.push_back(
            {"remote list", a, "https://lists.example/a.m3u", "https://lists.example/a.m3u"});
        // A panel's list address: its query values and user info are secrets.
        a.m3uUrl = "http://ana:pw@panel.tv/get.php?username=ana&password=s%2F3&type=m3u_plus";
        cases.push_back({"masked address", a,
                         "http://•••@panel.tv/get.php?username=•••&password=•••&type=•••",
                         "http://•••@panel.tv/get.php?username=•••&password=•••&type=•••"});
        a.m3uUrl = "";
        cases.push_back({"empty address stays empty", a, "", ""});
        a.m3uUrl.reset();
        cases.push_back({"server address instead", a, "https://other", "https://other"});
        a.serverUrl.reset();
        cases.push_back({"no address", a, "M3U URL", "URL M3U"});
    }
    {
        // For the remaining kind, user and server are joined by a bullet and a server alone is
        // shown by itself. An empty server gives the generic label even with a user set, and an
        // unrecognised type text falls into this kind.
        Account a = account("xtream");
        a.username = "family";
        a.serverUrl = "http://line.tv";
        cases.push_back(
            {"user and server", a, "family • http://line.tv", "family • http://line.tv"});
        a.username.reset();
        cases.push_back({"server only", a, "http://line.tv", "http://line.tv"});
        a.username = "family";
        a.serverUrl = "";
        cases.push_back({"user only", a, "Xtream Codes API", "API Xtream Codes"});
        Account odd = account("xtream");
        odd.loginType = Account::normalizeType(QStringLiteral("something else"));
        cases.push_back(
            {"unknown kind counts as Xtream", odd, "Xtream Codes API", "API Xtream Codes"});
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(playlistSubtitle(c.account, "en"), QString::fromUtf8(c.en));
        EXPECT_EQ(playlistSubtitle(c.account, "fr"), QString::fromUtf8(c.fr));
    }
}

TEST(FormatLastUpdated, JustNowMinutesHoursThenTheDate) {
    // A fixed now is passed in, so the relative texts do not depend on the clock.
    const QDateTime now(QDate(2024, 3, 9), QTime(12, 0, 0));
    struct Case {
        const char* what;
        std::optional<QDateTime> time;
        const char* en;
    };
    // Under 60 s, and any future time, reads as just now. Minutes are floored, so 3599 s gives
    // 59m, and hours are used below 24. From 24 hours on, the calendar date is shown.
    const Case cases[] = {
        {"never", std::nullopt, "Synced"},
        {"59 seconds", now.addSecs(-59), "Updated just now"},
        {"in the future", now.addSecs(3600), "Updated just now"},
        {"one minute", now.addSecs(-60), "Updated 1m ago"},
        {"59 minutes 59 seconds", now.addSecs(-3599), "Updated 59m ago"},
        {"61 minutes", now.addSecs(-61 * 60), "Updated 1h ago"},
        {"23 hours 59 minutes", now.addSecs(-(23 * 3600 + 59 * 60)), "Updated 23h ago"},
        {"exactly 24 hours", now.addSecs(-24 * 3600), "Updated 2024-03-08"},
        {"months ago", QDateTime(QDate(2023, 11, 7), QTime(8, 30)), "Updated 2023-11-07"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(formatLastUpdated(c.time, "en", now), QString::fromUtf8(c.en));
    }
    // French uses its own wording with the same units and date form.
    EXPECT_EQ(formatLastUpdated(now.addSecs(-300), "fr", now), "Mis à jour il y a 5m");
    EXPECT_EQ(formatLastUpdated(QDateTime(QDate(2024, 3, 7), QTime(1, 0)), "fr", now),
              "Mis à jour le 2024-03-07");
}

TEST(FormatLastUpdated, TheDateIsReadInTheStoredTimeZone) {
    // 23:30 universal time on 7 March is already 8 March two hours east.
    const QDateTime utc(QDate(2024, 3, 7), QTime(23, 30), Qt::UTC);
    // Now is three days later, so both times fall to the date branch.
    const QDateTime now = utc.addDays(3);
    EXPECT_EQ(formatLastUpdated(utc, "en", now), "Updated 2024-03-07");
    EXPECT_EQ(formatLastUpdated(utc.toTimeZone(QTimeZone(7200)), "en", now), "Updated 2024-03-08");
}

TEST(FillPlaceholder, ReplacesEveryPlaceholderOnceAndNeverInsideTheValue) {
    // Every occurrence is replaced, but the inserted value is not scanned again, so a placeholder
    // inside it survives.
    EXPECT_EQ(fillPlaceholder("Deleted \"{name}\"", "{name}", "{name} & co"),
              "Deleted \"{name} & co\"");
    EXPECT_EQ(fillPlaceholder("{count} of {count}", "{count}", "3"), "3 of 3");
    EXPECT_EQ(fillPlaceholder("no placeholder", "{name}", "x"), "no placeholder");
}

// orderedPlaylists moves the active playlist to the front and keeps the others in saved order.
// With no active id, tile 0 shows as active; an id that matches no account, "0" included, marks
// none.
TEST(OrderedPlaylists, ActiveFirstOthersInSavedOrder) {
    QList<Account> saved;
    for (int id : {3, 5, 8, 9}) {
        Account a;
        a.id = id;
        saved.append(a);
    }
    const auto ids = [](const QList<Account>& list) {
        QStringList out;
        for (const Account& a : list) out.append(a.playlistId());
        return out.join(',');
    };
    struct Case {
        const char* what;
        std::optional<QString> active;
        const char* order;
        const char* activeTiles;  // indexes shown as active
    };
    const Case cases[] = {
        {"active in the middle", QString("8"), "8,3,5,9", "0"},
        {"active first already", QString("3"), "3,5,8,9", "0"},
        {"no active id: the first shows as active", std::nullopt, "3,5,8,9", "0"},
        {"active id names none: none is active", QString("42"), "3,5,8,9", ""},
        {"no numeric match by prefix", QString("0"), "3,5,8,9", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const QList<Account> ordered = playlist_selection::orderedPlaylists(saved, c.active);
        EXPECT_EQ(ids(ordered), c.order);
        QStringList active;
        for (int i = 0; i < ordered.size(); ++i) {
            if (playlist_selection::isActiveTile(ordered[i], i, c.active))
                active.append(QString::number(i));
        }
        EXPECT_EQ(active.join(','), c.activeTiles);
    }
}
