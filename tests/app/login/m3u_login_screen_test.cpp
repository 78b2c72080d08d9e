/*
 * Tests how the M3U login screen treats an address. panelCredentials recognises a panel's get.php
 * download and splits it into origin, username and password. The screen then stores an M3U account
 * carrying those credentials and checks them through /player_api.php without downloading the list,
 * while any other address is downloaded, parsed and stored with its channels and categories.
 * Failures show snack texts with their durations and focus, and blank fields get validation
 * messages; M3uLogin opens "/m3u_login" before every test, and tests that loop reopen it per case.
 */
#include "app/screens/login/m3u_login_screen.h"

#include <gtest/gtest.h>

#include <QTest>
#include <QUrl>

#include "app/providers/playlist_provider.h"
#include "tests/support/run_task.h"
#include "kit/security/data_protection.h"
#include "tests/app/login/login_fixture.h"

using kit::testing::runTask;
using kit::testing::waitUntil;
using tavrin::testing::FakePanel;

namespace {

// Opens the M3U form before each test; submitAddress fills the name and address and presses the
// button.
class M3uLogin : public LoginFixture {
protected:
    void SetUp() override {
        LoginFixture::SetUp();
        open("/m3u_login");
    }

    // The name defaults to "Mine", so a test passes one only to check the default name.
    void submitAddress(const QString& address, const QString& name = QStringLiteral("Mine")) {
        submit({{"name_field", name}, {"url_field", address}});
    }

    // Success is judged by the route reaching the home screen within 20 seconds.
    bool reachedHome() {
        return waitUntil([&] { return router->location() == "/dashboard"; }, 20000);
    }
};

// Two entries: the first with a logo in group News, the second in group Films. The import adds an
// "All" category of its own, as the category check expects.
const char* const kPlaylist =
    "#EXTM3U\n"
    "#EXTINF:-1 tvg-logo=\"http://logo/1.png\" group-title=\"News\",First News\n"
    "http://stream/1.ts\n"
    "#EXTINF:-1 group-title=\"Films\",A Film\n"
    "http://stream/2.mkv\n";

// The typed password holds a blank, a slash and a hash, which must be percent-encoded to travel as
// one query value.
QString encoded(const QString& value) {
    return QString::fromUtf8(QUrl::toPercentEncoding(value));
}

}  // namespace

// panelCredentials yields credentials only for a path ending in get.php with a non-empty username
// and password. The origin keeps the scheme, the lower-cased host and a port only when it differs
// from the scheme's default (80 for http, 443 for https). The path prefix and user info are
// dropped and the values keep their case. Decoding turns %20 and + into a blank, %2B into + and
// %26 into &, giving "a b" and "p+q r&s".
TEST(PanelCredentials, OnlyAGetPhpPathWithBothValuesIsAPanelDownload) {
    struct Case {
        const char* address;
        std::optional<ProviderCredentials> expected;
    };
    const Case cases[] = {
        {"http://h.tv:8080/get.php?username=u&password=p&type=m3u_plus&output=ts",
         ProviderCredentials{"http://h.tv:8080", "u", "p"}},
        {"http://h.tv/panel/get.php?password=p&username=u",
         ProviderCredentials{"http://h.tv", "u", "p"}},
        {"http://h.tv/list.m3u?next=/get.php&username=u&password=p", std::nullopt},
        {"http://h.tv/get.php?username=u&password=", std::nullopt},
        {"http://h.tv/get.php?username=&password=p", std::nullopt},
        {"http://h.tv/get.php?username=u", std::nullopt},
        {"http://h.tv/get.php?password=p", std::nullopt},
        {"http://h.tv/get.php", std::nullopt},
        {"http://h.tv:80/get.php?username=u&password=p",
         ProviderCredentials{"http://h.tv", "u", "p"}},
        {"https://h.tv:443/get.php?username=u&password=p",
         ProviderCredentials{"https://h.tv", "u", "p"}},
        {"https://h.tv:80/get.php?username=u&password=p",
         ProviderCredentials{"https://h.tv:80", "u", "p"}},
        {"http://h.tv:443/get.php?username=u&password=p",
         ProviderCredentials{"http://h.tv:443", "u", "p"}},
        {"http://H.TV/get.php?username=U&password=P", ProviderCredentials{"http://h.tv", "U", "P"}},
        {"http://me:pw@h.tv/get.php?username=a%20b&password=p%2Bq+r%26s",
         ProviderCredentials{"http://h.tv", "a b", "p+q r&s"}},
        {"http://[::1]:8080/get.php?username=u&password=p",
         ProviderCredentials{"http://[::1]:8080", "u", "p"}},
    };
    for (const Case& c : cases) {
        // Each address is parsed with QUrl from UTF-8 and printed when its case fails.
        EXPECT_EQ(panelCredentials(QUrl(QString::fromUtf8(c.address))), c.expected) << c.address;
    }
}

// A get.php address typed with keys becomes an account of the M3U kind that carries the panel's
// credentials. The credentials are checked and the catalogue synced through the provider API, and
// the get.php list itself is never fetched.
TEST_F(M3uLogin, APanelDownloadAddressBecomesAnXtreamAccountCheckedByThePanel) {
    panelAccepts();
    // The password is percent-encoded, so the panel must receive it decoded, exactly as typed.
    const QString address = panel.url() +
                            "/get.php?username=alice&password=" + encoded(kTypedPassword) +
                            "&type=m3u_plus&output=ts";
    type("Panel list");
    press(Qt::Key_Down);
    type(address);
    // Return on the address field moves to the button, and Return there submits.
    press(Qt::Key_Return);
    ASSERT_EQ(focused(), stop("save_and_connect"));
    press(Qt::Key_Return);
    ASSERT_TRUE(reachedHome());

    EXPECT_TRUE(panel.requests("/get.php").empty()) << "the playlist itself is not downloaded";
    EXPECT_EQ(firstParam(panel, "/player_api.php", "username"), "alice");
    EXPECT_EQ(firstParam(panel, "/player_api.php", "password"), kTypedPassword.toStdString());
    const QList<Account> accounts = stored();
    ASSERT_EQ(accounts.size(), 1);
    const Account& a = accounts.front();
    EXPECT_EQ(a.name, "Panel list");
    EXPECT_EQ(a.loginType, PlaylistKind::M3uUrl);
    EXPECT_EQ(a.serverUrl, panel.url()) << "scheme, host and the port it names";
    // The full address is kept as the M3U URL alongside the origin.
    EXPECT_EQ(a.m3uUrl, address);
    EXPECT_EQ(a.username, "alice");
    EXPECT_EQ(a.password, kTypedPassword);
    EXPECT_TRUE(a.hasXtreamCredentials());
    EXPECT_EQ(container->read(activePlaylistIdProvider), a.playlistId());
    // The first synchronisation ran through the provider API.
    EXPECT_EQ(runTask(isar->getAllChannels(a.playlistId())).size(), kCatalogueChannels);
    EXPECT_TRUE(kit::security::isProtectedText(rawPassword(a.id)));
    EXPECT_FALSE(preferencesText().contains(kTypedPassword));
    EXPECT_FALSE(log.contains(kTypedPassword));
}

// Addresses that are not a complete panel download are fetched once and parsed at once. These
// include get.php with a missing or empty password and get.php named only in the query, and their
// accounts carry no credentials.
TEST_F(M3uLogin, OtherAddressesAreDownloadedAndTheirRowsStoredAtOnce) {
    struct Case {
        const char* label;
        std::string path;  // served
        QString query;     // after the path
    };
    const Case cases[] = {
        {"a plain playlist", "/list.m3u", ""},
        {"get.php with an empty password", "/get.php", "?username=alice&password=&type=m3u"},
        {"get.php without a password", "/get.php", "?username=alice"},
        {"get.php only in the query", "/list.m3u",
         "?via=/get.php&username=alice&password=" + encoded(kTypedPassword)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        open("/m3u_login");
        panel.clearRequests();
        panel.route(c.path, FakePanel::kAnyAction, FakePanel::text(kPlaylist, "audio/x-mpegurl"));
        const QString address = panel.url() + QString::fromStdString(c.path) + c.query;
        const qsizetype before = stored().size();
        // The blanks around the address are trimmed before it is fetched and stored.
        submitAddress("  " + address + " ");
        ASSERT_TRUE(reachedHome());

        // Exactly one download per case, since the requests were cleared after reopening.
        EXPECT_EQ(panel.requests(c.path).size(), 1u);
        EXPECT_TRUE(panel.requests("/player_api.php").empty()) << "no provider API call";
        const QList<Account> accounts = stored();
        ASSERT_EQ(accounts.size(), before + 1);
        const Account& a = accounts.back();
        EXPECT_EQ(a.loginType, PlaylistKind::M3uUrl);
        EXPECT_EQ(a.serverUrl, address);
        EXPECT_EQ(a.m3uUrl, address);
        EXPECT_FALSE(a.username.has_value());
        EXPECT_FALSE(a.password.has_value());
        EXPECT_FALSE(a.hasXtreamCredentials());

        // The channels come back in the file's order.
        const QList<Channel> channels = runTask(isar->getAllChannels(a.playlistId()));
        ASSERT_EQ(channels.size(), 2);
        EXPECT_EQ(channels[0].name, "First News");
        EXPECT_EQ(channels[0].logo, "http://logo/1.png");
        EXPECT_EQ(channels[1].url, "http://stream/2.mkv");
        QStringList names;
        for (CategoryType type : {CategoryType::Live, CategoryType::Movies})
            for (const Category& cat : runTask(isar->getCategories(type, a.playlistId())))
                names << cat.name;
        // Sorted so that only the set of names is compared: the two group titles and All.
        names.sort();
        EXPECT_EQ(names, QStringList({"All", "Films", "News"}));
    }
}

// Each failure shows its own text. Scheme refusals last 4 seconds, while download and check errors
// last 5 seconds in up to 3 lines. In each case the button is freed, the address kept and nothing
// stored.
TEST_F(M3uLogin, FailuresShowTheirTextAndStoreNothing) {
    struct Case {
        const char* label;
        QString address;  // "{panel}" stands for the panel's address
        QString expected;
        int durationMs;
    };
    // Served for all cases: a 404 with a body, an HTML page, and a credential check that refuses.
    panel.route("/missing.m3u", FakePanel::text("Not here", "text/plain", 404));
    panel.route("/page.html", FakePanel::text("<html></html>", "text/html"));
    panel.route("/player_api.php", FakePanel::kNoAction, FakePanel::json(R"({"user_info":null})"));
    const Case cases[] = {
        {"upper-case scheme", "HTTP://{panel}/list.m3u", "URL must start with http:// or https://",
         4000},
        {"another scheme", "ftp://example.com/list.m3u", "URL must start with http:// or https://",
         4000},
        {"download refused", "{panel}/missing.m3u", "Exception: Server Error 404: Not here", 5000},
        {"not a playlist", "{panel}/page.html",
         "Exception: Invalid M3U file format. Must start with #EXTM3U.", 5000},
        {"refused panel credentials",
         "{panel}/get.php?username=alice&password=" + encoded(kTypedPassword),
         "Exception: Invalid username, password, or server offline.", 5000},
        {"unreachable host", "http://127.0.0.1:9/list.m3u", "Connection refused", 5000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        open("/m3u_login");
        panel.clearRequests();
        QString address = c.address;
        address.replace("HTTP://{panel}", panel.url().replace("http://", "HTTP://"));
        address.replace("{panel}", panel.url());
        submitAddress(address);
        // The 404's body is part of the text, and the refused panel check has its own wording.
        EXPECT_EQ(snackBarText(), c.expected);
        EXPECT_EQ(snackBarOptions().durationMs, c.durationMs);
        if (c.durationMs == 5000) {
            EXPECT_EQ(snackBarOptions().maxLines, 3);
        }
        ASSERT_TRUE(loginEnded());
        EXPECT_TRUE(stop("save_and_connect")->isEnabled());
        // A refused scheme sends the user back to the address, any other
        // failure to the button, to try again.
        EXPECT_EQ(focused(), stop(c.durationMs == 4000 ? "url_field" : "save_and_connect"));
        // The field still holds the address exactly as it was submitted.
        EXPECT_EQ(field("url_field")->text(), address);
        EXPECT_EQ(router->location(), "/m3u_login");
        EXPECT_TRUE(stored().isEmpty());
        // The scheme is refused before any request is made.
        if (c.durationMs == 4000) {
            EXPECT_TRUE(panel.requests().empty()) << "nothing is fetched";
        }
        EXPECT_TRUE(panel.requests("/get.php").empty()) << "a panel address is never downloaded";
    }
}

// Both an empty address and one of blanks only fail validation on the same form, the name never
// does, and nothing is sent.
TEST_F(M3uLogin, TheAddressIsRequiredAndTheNameIsNot) {
    for (const QString blank : {"", "   "}) {
        submitAddress(blank, "");
        EXPECT_EQ(errorUnder("url_field"), "Required");
        EXPECT_EQ(errorUnder("name_field"), "");
        EXPECT_FALSE(screen()->isLoading());
        EXPECT_EQ(focused(), stop("url_field")) << "the field in error takes the focus";
    }
    EXPECT_TRUE(panel.requests().empty());
    // Blanks keep the message; a character clears it.
    type(" ");
    EXPECT_EQ(errorUnder("url_field"), "Required");
    type("h");
    EXPECT_EQ(errorUnder("url_field"), "");

    // Down from the name field: address, button, back control.
    field("name_field")->setFocus();
    // Down wraps from the back control to the name field: url_field, save_and_connect, back, then
    // name_field again.
    for (const char* next : {"url_field", "save_and_connect", "back", "name_field"}) {
        press(Qt::Key_Down);
        EXPECT_EQ(focused(), stop(next)) << next;
    }
    // The address is the last field, so its Enter key reads Done.
    EXPECT_EQ(field("url_field")->enterKeyType(), Qt::EnterKeyDone);
}

// With one stored account the default name is "Playlist 2", and a name of blanks stores it.
TEST_F(M3uLogin, ABlankNameStoresTheDefaultName) {
    Account first;
    first.name = "Alpha";
    runTask(isar->saveAccount(first));
    // Reopened so the default counts the account saved after the set-up screen had loaded its own.
    open("/m3u_login");
    ASSERT_TRUE(waitUntil([&] { return field("name_field")->placeholderText() == "Playlist 2"; }));
    panel.route("/list.m3u", FakePanel::text(kPlaylist, "audio/x-mpegurl"));
    submitAddress(panel.url() + "/list.m3u", "  ");
    ASSERT_TRUE(reachedHome());
    EXPECT_EQ(stored().back().name, "Playlist 2");
}
