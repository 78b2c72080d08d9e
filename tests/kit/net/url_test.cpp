#include "kit/net/url.h"

#include <gtest/gtest.h>

namespace {

using kit::net::encodeQuery;
using kit::net::percentEncode;
using kit::net::redactUrl;
using kit::net::urlWithQuery;

struct EncodeCase {
    QString value;
    QString encoded;
};

TEST(PercentEncode, EscapesEverythingButUnreservedCharacters) {
    const EncodeCase cases[] = {
        {"plain", "plain"},
        {"a&b", "a%26b"},
        {"a+b", "a%2Bb"},
        {"a/b", "a%2Fb"},
        {"a b", "a%20b"},
        {"a#b", "a%23b"},
        {"a=b?c", "a%3Db%3Fc"},
        {"100%", "100%25"},
        {QString::fromUtf8("Jürgen"), "J%C3%BCrgen"},
        {QString::fromUtf8("пароль"), "%D0%BF%D0%B0%D1%80%D0%BE%D0%BB%D1%8C"},
        {"-._~", "-._~"},
        {"", ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(percentEncode(c.value), c.encoded) << c.value.toStdString();
        EXPECT_EQ(kit::net::encodePathSegment(c.value), c.encoded) << c.value.toStdString();
        const QByteArray utf8 = c.value.toUtf8();
        QString appended = QStringLiteral("x/");
        kit::net::appendPercentEncoded(appended, std::string_view(utf8.constData(), utf8.size()));
        EXPECT_EQ(appended, "x/" + c.encoded) << c.value.toStdString();
    }
}

TEST(EncodeQuery, KeepsOrderAndEncodesEveryValue) {
    EXPECT_EQ(
        encodeQuery({{"username", "a&b"}, {"password", "x+y z"}, {"action", "get_live_streams"}}),
        "username=a%26b&password=x%2By%20z&action=get_live_streams");
    EXPECT_EQ(encodeQuery({}), "");
}

TEST(UrlWithQuery, KeepsTheBaseAsGivenAndTheEncodingIntact) {
    const QUrl url = urlWithQuery("http://host:8080/sub//player_api.php",
                                  {{"username", "a&b=c"}, {"password", "p+q#r/s"}});
    EXPECT_EQ(url.toString(QUrl::FullyEncoded),
              "http://host:8080/sub//player_api.php?username=a%26b%3Dc&password=p%2Bq%23r%2Fs");
    EXPECT_EQ(url.query(QUrl::FullyEncoded), "username=a%26b%3Dc&password=p%2Bq%23r%2Fs");
}

TEST(UrlWithQuery, AppendsToAnExistingQuery) {
    EXPECT_EQ(urlWithQuery("http://h/get.php?type=m3u", {{"output", "ts"}}).toString(),
              "http://h/get.php?type=m3u&output=ts");
    EXPECT_EQ(urlWithQuery("http://h/x", {}).toString(), "http://h/x");
}

struct RedactCase {
    QString address;
    QString redacted;
};

TEST(RedactUrl, MasksCredentialsInQueriesPathsAndUserInfo) {
    const RedactCase cases[] = {
        {"http://h:80/player_api.php?username=bob&password=s3cret&action=get_live_streams",
         "http://h:80/player_api.php?username=***&password=***&action=get_live_streams"},
        {"http://h/get.php?USERNAME=bob&Password=s3cret&type=m3u",
         "http://h/get.php?USERNAME=***&Password=***&type=m3u"},
        {"http://h/x?password=&b=1", "http://h/x?password=***&b=1"},
        {"http://h/live/bob/s3cret/12.ts", "http://h/live/***/***/12.ts"},
        {"http://h/movie/bob/s%2F3cret/12.mkv", "http://h/movie/***/***/12.mkv"},
        {"http://h/series/bob/s3cret/7.mp4", "http://h/series/***/***/7.mp4"},
        {"http://h/panel/live/bob/s3cret/12.ts", "http://h/panel/live/***/***/12.ts"},
        {"http://bob:s3cret@h/list.m3u", "http://***@h/list.m3u"},
        {"no scheme?password=s3cret", "no scheme?password=***"},
        {"http://h/list.m3u", "http://h/list.m3u"},
        {"http://h/live/only.ts", "http://h/live/only.ts"},
        {"http://h/p?user=x#frag", "http://h/p?user=x#frag"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(redactUrl(c.address), c.redacted) << c.address.toStdString();
    }
}

TEST(RedactUrl, MasksEncodedCredentialsOfABuiltUrl) {
    const QUrl url = urlWithQuery("http://h/player_api.php",
                                  {{"username", QString::fromUtf8("bö")}, {"password", "p&w+d"}});
    const QString line = redactUrl(url);
    EXPECT_EQ(line, "http://h/player_api.php?username=***&password=***");
}

TEST(RedactUrl, MasksEveryAddressInsideAText) {
    const struct {
        const char* text;
        const char* redacted;
    } cases[] = {
        {"Failed to open http://h/live/bob/s3cret/1.ts.", "Failed to open http://h/live/***/***/1.ts."},
        {"Opening 'https://bob:s3cret@h/a.m3u8' for reading", "Opening 'https://***@h/a.m3u8' for reading"},
        {"a http://h/x?password=s3cret b rtmp://h/live/u/p/2.ts",
         "a http://h/x?password=*** b rtmp://h/live/***/***/2.ts"},
        {"no address here", "no address here"},
        {"", ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(kit::net::redactUrlsIn(QString::fromUtf8(c.text)), QString::fromUtf8(c.redacted)) << c.text;
    }
}

}  // namespace

// Addresses as users type them: encoded where they must be, refused only
// when they cannot be an http(s) address.
TEST(WebAddress, EncodesWhatMustBeEncodedAndRefusesOnlyWhatIsNoWebAddress) {
    const std::pair<const char*, const char*> cases[] = {
        {"http://h/a b.m3u", "http://h/a%20b.m3u"},
        {"http://h/get.php?username=a|b&password=c d&type=m3u",
         "http://h/get.php?username=a%7Cb&password=c%20d&type=m3u"},
        {"  https://h/list.m3u  ", "https://h/list.m3u"},
        {"https://h/ü?x=é", "https://h/%C3%BC?x=%C3%A9"},
        {"http://h/100%", "http://h/100%25"},
        {"http://h/a%20b", "http://h/a%20b"},
        {"HTTP://Host:8080/x", "http://host:8080/x"},
        {"http://h/a\"<>{}^`\\x", "http://h/a%22%3C%3E%7B%7D%5E%60%5Cx"},
        {"ftp://h/x", nullptr},
        {"http:/h", nullptr},
        {"http://", nullptr},
        {"http:// h/x", nullptr},
        {"http://h:99999/x", nullptr},
        {"list.m3u", nullptr},
        {"", nullptr},
    };
    for (const auto& [typed, expected] : cases) {
        const std::optional<QUrl> url = kit::net::webAddress(QString::fromUtf8(typed));
        if (expected == nullptr) {
            EXPECT_FALSE(url) << typed;
        } else {
            ASSERT_TRUE(url) << typed;
            EXPECT_EQ(url->toEncoded().toStdString(), expected) << typed;
        }
    }
}
