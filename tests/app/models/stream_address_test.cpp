#include "app/models/stream_address.h"

#include <gtest/gtest.h>

#include <QStringList>

#include "kit/log/log_mask.h"
#include "kit/net/url.h"

namespace {

const QString kMark = QStringLiteral("~password~");

// The escapes in lower case: the same text to any server.
QString lowerEscapes(const QString& encoded) {
    QString lower = encoded;
    for (qsizetype at = lower.indexOf('%'); at >= 0 && at + 2 < lower.size();
         at = lower.indexOf('%', at + 1)) {
        lower[at + 1] = lower[at + 1].toLower();
        lower[at + 2] = lower[at + 2].toLower();
    }
    return lower;
}

QString formEncoded(const QString& password) {
    return kit::net::percentEncode(password).replace(QLatin1String("%20"), QLatin1String("+"));
}

// Every form a password takes in an address.
QStringList formsOf(const QString& password) {
    const QString encoded = kit::net::percentEncode(password);
    return {password, encoded, lowerEscapes(encoded), formEncoded(password)};
}

void expectNoForm(const QString& text, const QString& password, const std::string& label) {
    for (const QString& form : formsOf(password))
        EXPECT_FALSE(text.contains(form)) << label << ": " << text.toStdString();
}

const QStringList kPasswords = {
    QStringLiteral("s3cret"),     QStringLiteral("p/w"),     QStringLiteral("p#w"),
    QStringLiteral("100%"),       QStringLiteral("a+b"),     QStringLiteral("pa ss"),
    QString::fromUtf8("pässwörd"), QString::fromUtf8("S3cr&t+p/w#1 ?ü"),
};

// The address forms a playlist's entries take, for the password P (the text
// given as it is percent-encoded; {mark} where the stored form holds the mark).
struct Form {
    const char* label;
    const char* address;  // with {P} for the percent-encoded password
};
const Form kForms[] = {
    {"xtream live", "http://panel.test:8080/live/alice/{P}/101.ts"},
    {"xtream movie", "http://panel.test:8080/movie/alice/{P}/7.mkv"},
    {"xtream episode", "http://panel.test:8080/series/alice/{P}/31.mp4"},
    {"m3u entry without a kind word", "http://panel.test:8080/alice/{P}/1.ts"},
    {"get.php", "http://panel.test/get.php?username=alice&password={P}&type=m3u_plus"},
    {"user info", "http://alice:{P}@cdn.test/list/1.m3u8"},
};

QString withPassword(const char* form, const QString& value) {
    return QString::fromUtf8(form).replace(QLatin1String("{P}"), value);
}

TEST(StreamAddress, StoredFormsHoldNoPasswordAndPlayAsTheSourceGaveThem) {
    for (const QString& password : kPasswords) {
        const QString encoded = kit::net::percentEncode(password);
        kit::addLogSecret(password);
        for (const Form& form : kForms) {
            const std::string label = std::string(form.label) + " / " + password.toStdString();
            const QString source = withPassword(form.address, encoded);
            const QString stored = stream_address::stored(source, password);
            EXPECT_EQ(stored, withPassword(form.address, kMark)) << label;
            expectNoForm(stored, password, label);
            // Read back: stays what it is; played: the source's address.
            EXPECT_EQ(stream_address::stored(stored, password), stored) << label;
            EXPECT_EQ(stream_address::playable(stored, password), source) << label;
            // The address the player gets never reaches a log line.
            const QString line = kit::maskLogText("Failed to open " + source + ".");
            expectNoForm(line, password, label);
            EXPECT_TRUE(line.startsWith("Failed to open ")) << label;
        }
        // Other spellings of the same password give the same stored text.
        for (const QString& spelling : {lowerEscapes(encoded), formEncoded(password)}) {
            const QString source = withPassword(kForms[4].address, spelling);
            EXPECT_EQ(stream_address::stored(source, password), withPassword(kForms[4].address, kMark))
                << spelling.toStdString();
        }
    }
}

TEST(StreamAddress, TheXtreamBuilderGivesTheStoredFormOfTheFullAddress) {
    const struct {
        ProviderCredentials credentials;
        const char* kind;
        const char* id;
        const char* extension;
        const char* stored;
    } cases[] = {
        {{"http://h:8080", "us/er", "p#w d"}, "live", "1/2", "ts",
         "http://h:8080/live/us%2Fer/~password~/1%2F2.ts"},
        {{"http://h/", "u", QString::fromUtf8("pä+&")}, "movie", "9", "mkv",
         "http://h//movie/u/~password~/9.mkv"},
        {{"http://h", "u", "p"}, "series", "31", "mp4", "http://h/series/u/~password~/31.mp4"},
        {{"http://h", "u", ""}, "live", "5", "ts", "http://h/live/u//5.ts"},
        // A password that is also another part of the address: the mark
        // stands only where the password stands.
        {{"http://h", "alice", "live"}, "live", "5", "ts", "http://h/live/alice/~password~/5.ts"},
        {{"http://h", "alice", "alice"}, "live", "5", "ts", "http://h/live/alice/~password~/5.ts"},
        {{"http://h", "alice", "5.ts"}, "live", "5", "ts", "http://h/live/alice/~password~/5.ts"},
        {{"http://h:8080", "alice", "8080"}, "movie", "8080", "mkv",
         "http://h:8080/movie/alice/~password~/8080.mkv"},
        {{"http://h", "series", "series"}, "series", "3", "mp4", "http://h/series/series/~password~/3.mp4"},
    };
    for (const auto& c : cases) {
        const ProviderCredentials& k = c.credentials;
        const QString full = k.serverUrl + "/" + c.kind + "/" + kit::net::percentEncode(k.username) +
                             "/" + kit::net::percentEncode(k.password) + "/" +
                             kit::net::percentEncode(c.id) + "." + c.extension;
        const QString built = stream_address::xtream(k, c.kind, c.id, c.extension);
        EXPECT_EQ(built, c.stored) << c.stored;
        // An address stored by an earlier version turns into the same text.
        EXPECT_EQ(stream_address::stored(full, k.password), built) << c.stored;
        EXPECT_EQ(stream_address::playable(built, k.password), full) << c.stored;
    }
}

// Parts equal to the password that are not the password: a user name, a
// port, a word of the path, a stream id, another query member.
TEST(StreamAddress, TheMarkStandsOnlyWhereThePasswordStands) {
    const struct {
        const char* secret;
        const char* address;
        const char* stored;
    } cases[] = {
        {"alice", "http://h/live/alice/alice/1.ts", "http://h/live/alice/~password~/1.ts"},
        {"alice", "http://h/alice/alice/1.ts", "http://h/alice/~password~/1.ts"},
        {"8080", "http://h:8080/live/u/8080/1.ts", "http://h:8080/live/u/~password~/1.ts"},
        {"live", "http://h/live/live/live/1.ts", "http://h/live/live/~password~/1.ts"},
        {"101", "http://h/live/u/101/101.ts", "http://h/live/u/~password~/101.ts"},
        {"101", "http://h:8080/u/101/101", "http://h:8080/u/~password~/101"},
        {"alice", "http://h/get.php?username=alice&password=alice&type=m3u",
         "http://h/get.php?username=alice&password=~password~&type=m3u"},
        {"alice", "http://alice:alice@h/alice/x.m3u8", "http://alice:~password~@h/alice/x.m3u8"},
        // Separators raw inside the password.
        {"a/b", "http://h/live/u/a/b/1.ts", "http://h/live/u/~password~/1.ts"},
        {"a/b", "http://h/u/a/b/1.ts", "http://h/u/~password~/1.ts"},
        {"a=b", "http://h:8080/alice/a=b/1.ts", "http://h:8080/alice/~password~/1.ts"},
        {"p@s:s", "http://h/live/u/p@s:s/1.ts", "http://h/live/u/~password~/1.ts"},
        {"p@s/s", "http://u:p@s/s@h/list/1.ts", "http://u:~password~@h/list/1.ts"},
        {"a&b=c#d", "http://h/get.php?username=u&password=a&b=c#d&type=m3u",
         "http://h/get.php?username=u&password=~password~&type=m3u"},
        {"a&b", "http://h/x?PASSWORD=a%26b", "http://h/x?PASSWORD=~password~"},
        // Not where a password stands: a path with no user segment before it,
        // the file, another query member.
        {"s3cret", "http://h/s3cret/1.ts", "http://h/s3cret/1.ts"},
        {"s3cret", "http://h/live/u/p/s3cret", "http://h/live/u/p/s3cret"},
        {"s3cret", "http://h/x.ts?token=s3cret&password=other",
         "http://h/x.ts?token=s3cret&password=other"},
        // A query without a "password" member names it otherwise.
        {"s3cret", "http://h/x.ts?u=alice&p=s3cret", "http://h/x.ts?u=alice&p=~password~"},
    };
    for (const auto& c : cases) {
        const QString stored = stream_address::stored(c.address, c.secret);
        EXPECT_EQ(stored, c.stored) << c.address;
        // Played, the password stands in its place again.
        const QString played = stream_address::playable(stored, c.secret);
        EXPECT_EQ(stream_address::stored(played, c.secret), stored) << c.address;
        EXPECT_EQ(stream_address::upgraded(stored, c.secret), stored) << c.address;
    }
    // The password of an M3U address, its display and its log line read it
    // in the same place.
    const QString list = "http://u:p@ss@h/get.php?username=a&password=a%26b";
    EXPECT_EQ(kit::net::passwordIn(list), "a&b");
    EXPECT_EQ(kit::net::displayAddress(list),
              QString::fromUtf8("http://•••@h/get.php?username=•••&password=•••"));
}

// An address already holding the mark comes back as it is; one kept with
// the mark also where a part only equalled the password is upgraded.
TEST(StreamAddress, AMarkedAddressStaysAndADoubleMarkedOneIsUpgraded) {
    const struct {
        const char* secret;
        const char* kept;
        const char* upgraded;
    } cases[] = {
        {"alice", "http://h/live/~password~/~password~/1.ts", "http://h/live/alice/~password~/1.ts"},
        {"live", "http://h/~password~/alice/~password~/1.ts", "http://h/live/alice/~password~/1.ts"},
        {"8080", "http://h:~password~/live/u/~password~/1.ts", "http://h:8080/live/u/~password~/1.ts"},
        {"5.ts", "http://h/live/u/~password~/~password~", "http://h/live/u/~password~/5.ts"},
        {"p/w", "http://h/live/u/p%2Fw/1.ts", "http://h/live/u/~password~/1.ts"},
        {"p/w", "http://h/live/u/~password~/1.ts", "http://h/live/u/~password~/1.ts"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(stream_address::upgraded(c.kept, c.secret), c.upgraded) << c.kept;
        EXPECT_EQ(stream_address::upgraded(c.upgraded, c.secret), c.upgraded) << c.kept;
        if (stream_address::holdsMark(c.kept)) {
            EXPECT_EQ(stream_address::stored(c.kept, c.secret), c.kept) << c.kept;
        }
    }
}

TEST(StreamAddress, AStoredAddressSurvivesAPasswordChange) {
    const QString stored =
        stream_address::xtream({"http://panel.test", "alice", "old pw"}, "live", "101", "ts");
    EXPECT_EQ(stored,
              stream_address::xtream({"http://panel.test", "alice", "new/pw"}, "live", "101", "ts"));
    EXPECT_EQ(stream_address::playable(stored, "new/pw"), "http://panel.test/live/alice/new%2Fpw/101.ts");
}

TEST(StreamAddress, AddressesWithoutThePasswordStayAsTheyAre) {
    const QStringList plain = {
        "http://cdn.test/a.mp4", "file:///media/a.mkv", "4711", "",
        "http://panel.test/live/alice/other/1.ts",
        // A part that only holds the password is no match.
        "http://panel.test/s3cret1/x.ts", "http://panel.test/x.ts?token=s3cret-2",
    };
    for (const QString& address : plain) {
        EXPECT_EQ(stream_address::stored(address, "s3cret"), address) << address.toStdString();
        EXPECT_EQ(stream_address::playable(address, "s3cret"), address) << address.toStdString();
        EXPECT_FALSE(stream_address::holdsMark(address)) << address.toStdString();
    }
    // Without a secret nothing is taken out.
    EXPECT_EQ(stream_address::stored("http://h/live/u/p/1.ts", ""), "http://h/live/u/p/1.ts");
}

TEST(StreamAddress, ThePlaylistsSecret) {
    Account xtream;
    xtream.serverUrl = "http://panel.test";
    xtream.username = "alice";
    xtream.password = "p/w";
    Account panelList = xtream;
    panelList.loginType = PlaylistKind::M3uUrl;
    Account m3u;
    m3u.loginType = PlaylistKind::M3uUrl;
    m3u.m3uUrl = "http://panel.test/get.php?username=alice&password=a%2Bb+c&type=m3u";
    Account userInfo;
    userInfo.loginType = PlaylistKind::M3uUrl;
    userInfo.serverUrl = QString::fromUtf8("http://alice:p%C3%A4ss@cdn.test/list.m3u");
    Account plainList = m3u;
    plainList.m3uUrl = "http://cdn.test/list.m3u?type=m3u";
    Account local;
    local.loginType = PlaylistKind::LocalFile;
    local.serverUrl = "/home/me/list.m3u";
    EXPECT_EQ(stream_address::playlistSecret(xtream), "p/w");
    EXPECT_EQ(stream_address::playlistSecret(panelList), "p/w");
    EXPECT_EQ(stream_address::playlistSecret(m3u), "a+b c");
    EXPECT_EQ(stream_address::playlistSecret(userInfo), QString::fromUtf8("päss"));
    EXPECT_EQ(stream_address::playlistSecret(plainList), "");
    EXPECT_EQ(stream_address::playlistSecret(local), "");
}

}  // namespace
