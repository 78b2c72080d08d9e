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
        // A password that is also a word of the address: every such part is
        // the mark, and playing gives the address back.
        {{"http://h", "alice", "live"}, "live", "5", "ts", "http://h/~password~/alice/~password~/5.ts"},
        {{"http://h", "alice", "alice"}, "live", "5", "ts", "http://h/live/~password~/~password~/5.ts"},
        {{"http://h", "alice", "5.ts"}, "live", "5", "ts", "http://h/live/alice/~password~/~password~"},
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
