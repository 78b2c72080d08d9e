/*
 * Checks log masking. maskAddress hides user info, query values and the two path segments after a
 * stream kind word, and its options change the mark and turn segment masking off. maskLogText
 * finds each address inside free text, masks registered secrets in raw and percent-encoded forms,
 * and escapes control and bidirectional characters. The last test shows Log output passes through
 * all of this. No test removes a secret it adds with addLogSecret.
 */
#include "kit/log/log_mask.h"

#include <gtest/gtest.h>

#include "kit/log/log.h"
#include "tests/support/log_capture.h"

namespace {

TEST(MaskAddress, MasksUserInfoQueryValuesAndStreamSegments) {
    // Every query value is masked, an empty one too, while a bare key without '=' stays as it is.
    // After live, movie or series, the next two segments are masked even when percent-encoded. A
    // path with only one segment after live is left alone, and a fragment is kept.
    const std::pair<const char*, const char*> cases[] = {
        {"http://h:80/player_api.php?username=bob&password=s3cret&action=get_live_streams",
         "http://h:80/player_api.php?username=***&password=***&action=***"},
        {"http://h/x?password=&b=1&flag", "http://h/x?password=***&b=***&flag"},
        {"http://h/live/bob/s3cret/12.ts", "http://h/live/***/***/12.ts"},
        {"http://h/movie/bob/s%2F3cret/12.mkv", "http://h/movie/***/***/12.mkv"},
        {"http://h/panel/series/bob/s3cret/7.mp4", "http://h/panel/series/***/***/7.mp4"},
        {"http://bob:s3cret@h/list.m3u", "http://***@h/list.m3u"},
        {"no scheme?password=s3cret", "no scheme?password=***"},
        {"http://h/live/only.ts", "http://h/live/only.ts"},
        {"http://h/p?user=x#frag", "http://h/p?user=***#frag"},
    };
    for (const auto& [address, masked] : cases) {
        EXPECT_EQ(kit::maskAddress(address), masked) << address;
    }
    // With streamSegments off, u/p stays visible, and only the user info and the query value take
    // the given mark.
    EXPECT_EQ(kit::maskAddress("http://bob:pw@h/live/u/p/1.ts?type=m3u",
                               {.mark = QString::fromUtf8("•••"), .streamSegments = false}),
              QString::fromUtf8("http://•••@h/live/u/p/1.ts?type=•••"));
}

TEST(MaskLogText, MasksEveryAddressInsideAText) {
    // A trailing full stop or quote stays outside the masked address. Text without an address,
    // empty text included, comes back unchanged.
    const std::pair<const char*, const char*> cases[] = {
        {"Failed to open http://h/live/bob/s3cret/1.ts.", "Failed to open http://h/live/***/***/1.ts."},
        {"Opening 'https://bob:s3cret@h/a.m3u8' for reading", "Opening 'https://***@h/a.m3u8' for reading"},
        {"a http://h/x?password=s3cret b rtmp://h/live/u/p/2.ts",
         "a http://h/x?password=*** b rtmp://h/live/***/***/2.ts"},
        {"no address here", "no address here"},
        {"", ""},
    };
    for (const auto& [text, masked] : cases) {
        EXPECT_EQ(kit::maskLogText(QString::fromUtf8(text)), QString::fromUtf8(masked)) << text;
    }
}

TEST(MaskLogText, MasksKnownSecretsInEveryForm) {
    // A space, slash, non-ASCII letter, plus and percent make every encoded form differ from the
    // raw one.
    kit::addLogSecret(QString::fromUtf8("Pw d/ä+%"));
    // Hex digits of an escape may be upper or lower case, but the secret's own letters must match
    // in case, so the all-lower-case line stays. '+' counts as an encoded space, and raw and
    // encoded characters may be mixed.
    const std::pair<const char*, const char*> cases[] = {
        // An M3U entry without a kind word before the user name.
        {"Failed to open http://h:8080/alice/Pw%20d%2F%C3%A4%2B%25/1.ts.",
         "Failed to open http://h:8080/alice/***/1.ts."},
        {"raw Pw d/ä+% in a title", "raw *** in a title"},
        {"lower pw%20d%2f%c3%a4%2b%25 end", "lower pw%20d%2f%c3%a4%2b%25 end"},
        {"lower Pw%20d%2f%c3%a4%2b%25 end", "lower *** end"},
        {"form Pw+d%2F%C3%A4%2B%25 end", "form *** end"},
        {"mixed Pw%20d/%C3%A4+% end", "mixed *** end"},
        {"twice Pw d/ä+% and Pw d/ä+%.", "twice *** and ***."},
        {"nothing secret here", "nothing secret here"},
    };
    for (const auto& [line, masked] : cases) {
        EXPECT_EQ(kit::maskLogText(QString::fromUtf8(line)), QString::fromUtf8(masked)) << line;
    }
}

// Short passwords are parts of ordinary words and numbers: outside an
// address only a whole token is one.
TEST(MaskLogText, AShortSecretIsMaskedAsAWholeTokenOrInsideAnAddress) {
    // Outside an address, a short secret is masked only as a whole token. '170017', 'database',
    // 'metadata' and 'datasets' keep it, while an underscore, colon, full stop or bracket ends a
    // token. Letters such as Ø and é, and a combining accent, join the secret's token, so it is
    // not masked there.
    kit::addLogSecret("data");
    kit::addLogSecret("17");
    const std::pair<const char*, const char*> cases[] = {
        {"Cannot open database", "Cannot open database"},
        {"stored 170017 rows in 17 batches", "stored 170017 rows in *** batches"},
        {"metadata, data_dir, datasets", "metadata, ***_dir, datasets"},
        {"password: data.", "password: ***."},
        {"login alice:data failed", "login alice:*** failed"},
        {"(17)", "(***)"},
        {"17", "***"},
        {"form %64ata and d%61t%61x", "form *** and d%61t%61x"},
        {"Ødata dataé data\u0301", "Ødata dataé data\u0301"},
        // Inside an address every form goes, whole or not.
        {"open http://h/database/x170017.ts?b=1 now", "open http://h/***base/x***00***.ts?b=*** now"},
        {"http://h/live/u/17/1.ts", "http://h/live/***/***/1.ts"},
    };
    for (const auto& [line, masked] : cases) {
        EXPECT_EQ(kit::maskLogText(QString::fromUtf8(line)), QString::fromUtf8(masked)) << line;
    }
}

TEST(MaskLogText, EscapesControlCharactersFromOutside) {
    const std::pair<QString, QString> cases[] = {
        {QStringLiteral("title \x1b[2J\x1b]0;x\x07 end"), QStringLiteral("title \\x1b[2J\\x1b]0;x\\x07 end")},
        {QStringLiteral("line\nforged [sync] ok\r"), QStringLiteral("line\\x0aforged [sync] ok\\x0d")},
        {QString::fromUtf8("bidi \u202Eevil\u2066 \u0085"), QStringLiteral("bidi \\u202eevil\\u2066 \\x85")},
        {QString::fromUtf8("tab\tand ünïcode"), QString::fromUtf8("tab\\x09and ünïcode")},
    };
    for (const auto& [line, escaped] : cases) {
        EXPECT_EQ(kit::maskLogText(line), escaped) << line.toStdString();
    }
}

TEST(Log, EveryLineIsMasked) {
    kit::addLogSecret("hunter2");
    // Each log call gives one captured line, prefixed with the Log's name in brackets. The
    // message's newline shows escaped, and the secret after it is masked as well.
    tavrin::testing::LogCapture capture;
    const kit::Log log("test");
    log.info("open http://h/live/alice/hunter2/1.ts failed\nhunter2");
    log.warning("http://alice:x@h/get.php?password=y");
    EXPECT_EQ(capture.lines(),
              (QStringList{"[test] open http://h/live/***/***/1.ts failed\\x0a***",
                           "[test] http://***@h/get.php?password=***"}));
}

}  // namespace
