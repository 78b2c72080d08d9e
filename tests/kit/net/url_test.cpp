/*
 * Checks the URL helpers: percent-encoding single values, building query strings and URLs from
 * ordered key-value pairs, masking secrets for logs and screens, finding a password in an address,
 * and turning typed text into an http(s) QUrl. Encoding works on UTF-8 bytes and leaves only
 * letters, digits and -._~ as they are, so a value put into a URL reads back exactly. The masking
 * tests run on addresses of the kind urlWithQuery builds.
 */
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
    // Non-ASCII text is encoded byte by byte from UTF-8 with upper-case hex, so ü is C3 BC and
    // gives %C3%BC; a space becomes %20, never +.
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
    // Three entry points must agree on each case. appendPercentEncoded takes the UTF-8 bytes and
    // adds them to the end of an existing string, leaving the x/ prefix untouched.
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
    // Pairs appear in the order given, joined by &, with each value percent-encoded; an empty list
    // gives an empty string.
    EXPECT_EQ(
        encodeQuery({{"username", "a&b"}, {"password", "x+y z"}, {"action", "get_live_streams"}}),
        "username=a%26b&password=x%2By%20z&action=get_live_streams");
    EXPECT_EQ(encodeQuery({}), "");
}

TEST(UrlWithQuery, KeepsTheBaseAsGivenAndTheEncodingIntact) {
    // The doubled slash in the path and the port survive, and escapes such as %2F and %23 stay
    // encoded in the query instead of being decoded by QUrl.
    const QUrl url = urlWithQuery("http://host:8080/sub//player_api.php",
                                  {{"username", "a&b=c"}, {"password", "p+q#r/s"}});
    EXPECT_EQ(url.toString(QUrl::FullyEncoded),
              "http://host:8080/sub//player_api.php?username=a%26b%3Dc&password=p%2Bq%23r%2Fs");
    EXPECT_EQ(url.query(QUrl::FullyEncoded), "username=a%26b%3Dc&password=p%2Bq%23r%2Fs");
}

TEST(UrlWithQuery, AppendsToAnExistingQuery) {
    // An existing query is kept and the new pairs follow it after an &; with no pairs the address
    // is unchanged.
    EXPECT_EQ(urlWithQuery("http://h/get.php?type=m3u", {{"output", "ts"}}).toString(),
              "http://h/get.php?type=m3u&output=ts");
    EXPECT_EQ(urlWithQuery("http://h/x", {}).toString(), "http://h/x");
}

// Log lines mask every query value; screens show the address with its
// secrets as bullets.
TEST(RedactUrl, MasksUserInfoAndEveryQueryValueOfABuiltUrl) {
    // The userinfo becomes *** as a whole, and every query value becomes ***, whatever its length
    // or encoding.
    const QUrl url = urlWithQuery("http://bob:pw@h/player_api.php",
                                  {{"username", QString::fromUtf8("bö")}, {"password", "p&w+d"}});
    EXPECT_EQ(redactUrl(url), "http://***@h/player_api.php?username=***&password=***");
    // For a plain string, the two path segments after /live/ are masked as well, while the last
    // segment is kept.
    EXPECT_EQ(redactUrl(QStringLiteral("http://h/live/bob/s3cret/12.ts")), "http://h/live/***/***/12.ts");
}

TEST(DisplayAddress, ShowsHostAndPathAndHidesQueryValuesAndUserInfo) {
    const std::pair<const char*, const char*> cases[] = {
        {"http://panel.test:8080/get.php?username=alice&password=s%2F3&type=m3u_plus",
         "http://panel.test:8080/get.php?username=•••&password=•••&type=•••"},
        {"https://alice:s3@cdn.test/lists/alice/a.m3u", "https://•••@cdn.test/lists/alice/a.m3u"},
        {"http://cdn.test/a.m3u", "http://cdn.test/a.m3u"},
    };
    for (const auto& [address, shown] : cases) {
        // Query values and the whole userinfo become bullets, while keys, scheme, host, port and
        // path stay readable, even a path holding a user name. An address with neither is shown as
        // it is.
        EXPECT_EQ(kit::net::displayAddress(QString::fromUtf8(address)), QString::fromUtf8(shown)) << address;
    }
}

TEST(PasswordIn, TheQueryParameterOrTheUserInfo) {
    const std::pair<const char*, const char*> cases[] = {
        {"http://h/get.php?username=a&password=p%2Fw+x%2B&type=m3u", "p/w x+"},
        {"http://h/get.php?PASSWORD=first&password=last", "last"},
        {"http://alice:p%C3%A4ss@h/list.m3u", "päss"},
        {"http://alice:u@h/get.php?password=q", "q"},
        {"http://alice@h/list.m3u", ""},
        {"http://h/list.m3u?passwords=x", ""},
        {"/home/me/list.m3u", ""},
    };
    for (const auto& [address, password] : cases) {
        // The password query parameter wins over a userinfo password. In the query, + reads as a
        // space and %2B as +, and userinfo is percent-decoded as UTF-8. A near name such as
        // passwords, a user with no password, or a local path gives an empty string. With PASSWORD
        // and password both present, the value of password is returned.
        EXPECT_EQ(kit::net::passwordIn(address), QString::fromUtf8(password)) << address;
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
        // webAddress trims the text, lower-cases scheme and host, and percent-encodes spaces,
        // unsafe ASCII, non-ASCII (as UTF-8) and a lone % (as %25), but keeps an existing %20. It
        // refuses other schemes, a missing or spaced host, an out-of-range port such as 99999, and
        // relative or empty text.
        const std::optional<QUrl> url = kit::net::webAddress(QString::fromUtf8(typed));
        if (expected == nullptr) {
            EXPECT_FALSE(url) << typed;
        } else {
            ASSERT_TRUE(url) << typed;
            // Comparing the encoded bytes checks the exact escapes, which a decoded string could
            // hide.
            EXPECT_EQ(url->toEncoded().toStdString(), expected) << typed;
        }
    }
}
