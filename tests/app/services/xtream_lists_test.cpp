/*
 * Checks how Xtream replies are decoded into Channel rows and category lists: which record member
 * lands in which Channel field, how stream addresses are built from the credentials, and which
 * error a bad reply raises. The second argument of each decoder says whether the reply was
 * declared as JSON. The tests expect declared text that fails a full parse to raise a BodyError
 * naming the parse reason, and undeclared text that is not a JSON array to raise NotAListError.
 * decodeStreamBatches is also checked to hand rows to its callback in order, in batches of the
 * given size.
 */
#include "app/services/xtream_lists.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "kit/net/http_error.h"
#include "kit/net/json_text.h"

namespace {

// The user name "u/1" and password "p w" both need escaping, so the expected addresses show that
// the user is percent-encoded ("/" becomes %2F) and that the password never shows up in plain
// text.
const ProviderCredentials kCredentials{"http://h:1", "u/1", "p w"};
// Stored addresses: the password's place holds the mark.
const QString kLive = "http://h:1/live/u%2F1/~password~/";
const QString kMovie = "http://h:1/movie/u%2F1/~password~/";

// Builds a whole expected Channel, so EXPECT_EQ on the lists compares all four fields of every
// row, not just the address.
Channel row(std::optional<QString> name, QString url, std::optional<QString> logo,
            std::optional<QString> group) {
    Channel c;
    c.name = std::move(name);
    c.url = std::move(url);
    c.logo = std::move(logo);
    c.groupTitle = std::move(group);
    return c;
}

// The length is passed explicitly so every byte of the text is copied, including non-ASCII bytes
// such as the raw emoji and the lone \xff in the later cases.
QByteArray bytes(const std::string& text) {
    return QByteArray(text.data(), qsizetype(text.size()));
}

// Escapes (in texts and in names), characters beyond the BMP (escaped and raw), numbers as text and
// as numbers, members missing, null or repeated, and nested members that no
// record takes but that are read and checked all the same.
TEST(StreamListDecoding, TrickyElementsGiveTheirTexts) {
    // Expected mapping: stream_id keeps its JSON spelling ("0042", a 20-digit number, -0) and is
    // percent-encoded into the address ("a/b c" gives a%2Fb%20c). A null name gives "Unknown", an
    // object name gives its raw JSON text, and a repeated name keeps the last value. A missing or
    // null category_id gives "Uncategorized", and numeric ones keep their text ("1.50", "1e3"). An
    // empty stream_icon stays "", while a null or missing one gives no logo.
    const std::string body = R"([
        {"num":1,"name":"Caf\u00e9 \"One\" \\ \/","stream_id":"0042","stream_icon":"http:\/\/i\/1.png",
         "category_id":7,"extra":{"deep":[1,2.5e3,{"k":null}],"t":true}},
        {"name":"TV \ud83d\udcfa 📺 日本","stream_id":12345678901234567890,"category_id":"7"},
        {"stream_id":"a/b c","name":null,"stream_icon":"","category_id":1.50,"epg":[]},
        {"stream_id":5,"name":"first","name":"last","category_id":null,"stream_icon":null},
        {"stream_id":-0,"name":{"a":[1,"x"]},"category_id":1e3},
        {"stream_\u0069d":6,"n\u0061me":"escaped names","category_id":"7","\"":1}
    ])";
    const QList<Channel> live = decodeStreamList(bytes(body), true, StreamKind::Live, kCredentials);
    const QList<Channel> expected = {
        row(QString::fromUtf8("Café \"One\" \\ /"), kLive + "0042.ts", "http://i/1.png", "7"),
        row(QString::fromUtf8("TV 📺 📺 日本"), kLive + "12345678901234567890.ts", std::nullopt,
            "7"),
        row("Unknown", kLive + "a%2Fb%20c.ts", "", "1.50"),
        row("last", kLive + "5.ts", std::nullopt, "Uncategorized"),
        row(R"({"a":[1,"x"]})", kLive + "-0.ts", std::nullopt, "1e3"),
        row("escaped names", kLive + "6.ts", std::nullopt, "7"),
    };
    EXPECT_EQ(live, expected);

    // container_extension becomes the address suffix: a missing one gives "mp4", an empty one
    // leaves a bare trailing dot, and escapes inside it are decoded.
    const QList<Channel> movies = decodeStreamList(
        bytes(R"([{"stream_id":1,"container_extension":"mkv"},{"stream_id":2},)"
              R"({"stream_id":3,"container_extension":""},{"stream_id":4,"container_extension":"m\u00e9"}])"),
        true, StreamKind::Movie, kCredentials);
    ASSERT_EQ(movies.size(), 4);
    EXPECT_EQ(movies[0].url, kMovie + "1.mkv");
    EXPECT_EQ(movies[1].url, kMovie + "2.mp4");
    EXPECT_EQ(movies[2].url, kMovie + "3.");
    EXPECT_EQ(movies[3].url, kMovie + QString::fromUtf8("4.mé"));

    // Series rows take series_id as the whole url with no address prefix, and cover as the logo.
    // The empty object {} gives a row with "Unknown", an empty url, no logo and "Uncategorized".
    const QList<Channel> series = decodeStreamList(
        bytes(R"([{"series_id":4711,"cover":"c\u00e9","category_id":"9","backdrop_path":[]},{}])"),
        true, StreamKind::Series, kCredentials);
    EXPECT_EQ(series, (QList<Channel>{row("Unknown", "4711", QString::fromUtf8("cé"), "9"),
                                      row("Unknown", "", std::nullopt, "Uncategorized")}));
}

// The list is read in one pass that takes only some members; whether a text
// is JSON must still be judged as by a full parse, wherever the fault lies.
TEST(StreamListDecoding, OnePassJudgesTheTextAsTheFullParseDoes) {
    // Each text is judged against simdjson's full parse, so the decoder must reject exactly the
    // texts that parse rejects, including faults inside members it skips, such as a number too
    // large for double or an unpaired surrogate.
    const std::string cases[] = {
        // faults in members no record takes
        R"([{"name":"a","x":tru}])",
        R"([{"name":"a","x":nul}])",
        R"([{"name":"a","x":01}])",
        R"([{"name":"a","x":1.}])",
        R"([{"name":"a","x":1e400}])",
        R"([{"name":"a","x":18446744073709551616}])",
        R"([{"name":"a","x":"\q"}])",
        R"([{"name":"a","x":"\ud800"}])",
        "[{\"name\":\"a\",\"x\":\"tab\there\"}]",
        R"([{"name":"a","x":{"y":["ok","\x"]}}])",
        R"([{"name":"a","x":"\\","y":"\\\"}])",
        R"([{"name":"a","x":[1 2]}])",
        R"([{"name":"a","x":{"k" 1}}])",
        R"([{"name":"a","x":{"k":1,}}])",
        R"([{"name":"a","x\q":1}])",
        R"([{"name":"a","x":{"k\x":1}}])",
        // faults in members the records take
        R"([{"stream_id":12345678901234567890123}])",
        R"([{"stream_id":-}])",
        R"([{"name":["a" "b"]}])",
        R"([{"name":"\ud800"}])",
        "[{\"name\":\"\xff\"}]",
        // faults in the list itself
        R"([{"name":"a"},])",
        R"([{"name":"a"} {"name":"b"}])",
        R"([{"name":"a"}] x)",
        R"([{"name":"a"}]])",
        R"([{"name":"a"})",
        R"([5, {)",
        R"({"a":)",
        // sound texts
        R"([{"name":"a","x":[{"y":[true,false,null,-1.5E-3,"\u0041"]}]}]  )",
        R"([{"stream_id":18446744073709551615,"name":{"k":[]}}])",
        R"([{"n\u0061me":"a","x":{"\"k\\":1,"":2}}])",
        R"([{"name":"a","x":"\"q\\\/\u00e9\ud83d\ude00","y":"","z":"\\"}])",
        R"([])",
        R"({"a":[1]})",
        R"("text")",
    };
    for (const std::string& text : cases) {
        SCOPED_TRACE(text);
        // The reference verdict comes from a full parse: no value means the text is sound JSON.
        const std::optional<std::string> reason =
            kit::net::json::syntaxError(simdjson::padded_string(text));
        // A list is sound JSON whose first character is '['. None of the cases has leading
        // whitespace, so front() is enough.
        const bool isList = !reason && text.front() == '[';
        // NotAListError has to be caught before BodyError, because the "not an array" batch case
        // below shows it is also caught as a BodyError. Swapping the order would route sound
        // non-lists into the BodyError branch.
        try {
            decodeStreamList(bytes(text), true, StreamKind::Live, kCredentials);
            EXPECT_TRUE(isList) << "accepted what is no list";
        } catch (const NotAListError& error) {
            EXPECT_FALSE(reason) << "broken text declared as JSON is invalid JSON: " << error.what();
            EXPECT_FALSE(isList) << "refused a list: " << error.what();
        } catch (const kit::net::BodyError& error) {
            ASSERT_TRUE(reason) << "refused sound text: " << error.what();
            // For declared JSON the message must carry exactly the reason the full parse gives.
            EXPECT_EQ(error.what(), "Invalid JSON in reply: " + *reason);
        }
        // Undeclared, a text that is not JSON holds no list at all.
        if (isList) {
            // Both decoders must agree on what counts as a list when the reply is undeclared.
            EXPECT_NO_THROW(decodeStreamList(bytes(text), false, StreamKind::Live, kCredentials));
            EXPECT_NO_THROW(decodeCategoryList(bytes(text), false, CategoryType::Live));
        } else {
            EXPECT_THROW(decodeStreamList(bytes(text), false, StreamKind::Live, kCredentials),
                         NotAListError);
            EXPECT_THROW(decodeCategoryList(bytes(text), false, CategoryType::Live),
                         NotAListError);
        }
    }
}

// The same non-object element gives a BodyError with a type message when the text is sound, but a
// NotAListError when the text is also broken (trailing comma), since broken undeclared text counts
// as no list.
TEST(StreamListDecoding, AnElementThatIsNotAnObjectFailsOnlySoundText) {
    EXPECT_THROW(
        {
            try {
                decodeStreamList(bytes(R"([{"name":"a"},5])"), false, StreamKind::Live,
                                 kCredentials);
            } catch (const kit::net::BodyError& error) {
                EXPECT_STREQ(error.what(),
                             "Expected a JSON object in the list, but received: number");
                // Rethrows after checking the message, so EXPECT_THROW still sees the exception
                // type.
                throw;
            }
        },
        kit::net::BodyError);
    EXPECT_THROW(
        decodeStreamList(bytes(R"([{"name":"a"},5,)"), false, StreamKind::Live, kCredentials),
        NotAListError);
}

// Rows handed over while the list decodes come in order, in full batches but
// the last, whether the reply declared JSON or not.
TEST(StreamListDecoding, BatchesKeepTheOrder) {
    // Builds an array of objects with stream_id 0..rows-1. The tail lets a test end the array
    // normally, leave it open with "," or append a non-object element with ",5]".
    const auto listOf = [](int rows, const std::string& tail = "]") {
        std::string text = "[";
        for (int i = 0; i < rows; ++i) {
            if (i > 0) text += ',';
            text += R"({"stream_id":)" + std::to_string(i) + "}";
        }
        return text + tail;
    };
    struct Case {
        const char* name;
        std::string text;
        bool declared;
        std::vector<qsizetype> batches;
        bool fails = false;
    };
    // The batch size is 3. For example, 7 rows give 3, 3, 1, and an empty array still gives one
    // call with 0 rows. With ",5]" after 7 rows, the two full batches arrive before the failure,
    // but the held 7th row never does.
    const Case cases[] = {
        {"empty", "[]", true, {0}},
        {"one short batch", listOf(2), true, {2}},
        {"exact batches", listOf(6), true, {3, 3}},
        {"a last short batch", listOf(7), true, {3, 3, 1}},
        {"undeclared", listOf(7), false, {3, 3, 1}},
        {"not an array", R"({"a":1})", true, {}, true},
        // The element count reads the whole array first: a broken text fails
        // before any row, a bad element only once it is reached.
        {"declared and broken", listOf(7, ","), true, {}, true},
        {"declared with a bad element late", listOf(7, ",5]"), true, {3, 3}, true},
        {"undeclared with a bad element late", listOf(7, ",5]"), false, {3, 3}, true},
        {"undeclared and broken", listOf(7, ","), false, {}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<qsizetype> sizes;
        // Counts across all batches, so a row delivered twice, skipped or out of order breaks the
        // match with ids 0, 1, 2 and so on.
        qsizetype next = 0;
        bool inOrder = true;
        bool failed = false;
        try {
            decodeStreamBatches(bytes(c.text), c.declared, StreamKind::Live, kCredentials, 3,
                                [&](QList<Channel> rows) {
                                    sizes.push_back(rows.size());
                                    for (const Channel& channel : rows)
                                        inOrder = inOrder && channel.url == kLive + QString::number(next++) + ".ts";
                                });
        } catch (const kit::net::BodyError&) {
            failed = true;
        }
        EXPECT_EQ(sizes, c.batches);
        EXPECT_TRUE(inOrder);
        EXPECT_EQ(failed, c.fails);
    }
}

}  // namespace
