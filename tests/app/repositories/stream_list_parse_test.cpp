// Decoding of the repositories' reply bodies, without the network: the JSON
// shapes a panel can send and how each operation reads them.
#include <gtest/gtest.h>

#include <QJsonArray>
#include <optional>

#include "app/models/reply_json.h"
#include "app/repositories/live_repository.h"
#include "app/repositories/series_repository.h"
#include "app/repositories/vod_repository.h"
#include "tests/support/param_name.h"

namespace {

// One body for the parameterized stream-list test: the label names the case in output, and objects
// is how many list elements each of the three stream parsers must return.
struct ShapeCase {
    const char* label;
    const char* body;
    int objects;  // -1: the body is not JSON
};

// Bodies a panel has been seen to send, and what every stream-list parser
// must make of them.
const ShapeCase kShapes[] = {
    {"array of objects", R"([{"stream_id":1},{"stream_id":2}])", 2},
    {"empty array", "[]", 0},
    {"object keyed by id", R"({"1":{"stream_id":1},"2":{"stream_id":2}})", 0},
    {"empty object", "{}", 0},
    {"null", "null", 0},
    {"number", "42", 0},
    {"string", R"("no streams")", 0},
    {"non-objects skipped", R"([1,"x",null,true,[{"stream_id":9}],{"stream_id":3}])", 1},
    {"whitespace around", " \n [ {\"stream_id\" : 1} ] \n", 1},
    {"HTML error page", "<html><body>502 Bad Gateway</body></html>", -1},
    {"truncated array", R"([{"stream_id":1},{"stream_id":)", -1},
    {"truncated object", R"({"user_info":)", -1},
    {"trailing garbage", R"([{"stream_id":1}] x)", -1},
    {"bad atom among skipped elements", R"([tru, {"stream_id":1}])", -1},
    {"bad number", R"([{"stream_id":01}])", -1},
    {"two values", "[] []", -1},
};

// Googletest calls this overload to print a parameter in failure messages, so a failing case shows
// its label rather than the raw bytes of the struct.
void PrintTo(const ShapeCase& c, std::ostream* out) {
    *out << c.label;
}

class StreamListShapes : public ::testing::TestWithParam<ShapeCase> {};

// Runs the live, movie and series stream parsers on the same body: either all three throw
// JsonSyntaxError or all return the same count. The counts show that only objects directly inside
// a top-level array are kept. An object keyed by id, null, a number or a string yields an empty
// list. The nested array in the non-objects case is one more skipped element, so only
// {"stream_id":3} remains.
TEST_P(StreamListShapes, EveryParserReadsTheSameElements) {
    const ShapeCase& c = GetParam();
    const QByteArray body(c.body);
    if (c.objects < 0) {
        // The live parser also takes the base address, user name and password it builds channel
        // addresses from; any values do here, since only the count is checked.
        EXPECT_THROW(LiveRepository::parseLiveStreams(body, {"http://h", "u", "p"}),
                     JsonSyntaxError);
        EXPECT_THROW(VodRepository::parseVodMovies(body), JsonSyntaxError);
        EXPECT_THROW(SeriesRepository::parseSeries(body), JsonSyntaxError);
        return;
    }
    EXPECT_EQ(LiveRepository::parseLiveStreams(body, {"http://h", "u", "p"}).size(), c.objects);
    EXPECT_EQ(VodRepository::parseVodMovies(body).size(), c.objects);
    EXPECT_EQ(SeriesRepository::parseSeries(body).size(), c.objects);
}

// Instantiates one test per kShapes entry and names each test from its label through paramName,
// because labels contain spaces and gtest parameter names allow only letters, digits and
// underscores.
INSTANTIATE_TEST_SUITE_P(Bodies, StreamListShapes, ::testing::ValuesIn(kShapes),
                         [](const auto& info) {
                             return tavrin::testing::paramName(info.param.label);
                         });

// An empty reply is where the parsers part ways: the live parser reads it as no streams, while the
// movie and series parsers treat it as malformed JSON, as decodeJson does with an empty string.
TEST(StreamListParse, EmptyBodyIsNoLiveStreamsButBrokenForMoviesAndSeries) {
    EXPECT_TRUE(LiveRepository::parseLiveStreams({}, {"http://h", "u", "p"}).isEmpty());
    EXPECT_THROW(VodRepository::parseVodMovies({}), JsonSyntaxError);
    EXPECT_THROW(SeriesRepository::parseSeries({}), JsonSyntaxError);
}

// A member is read as the text of its JSON value rather than converted. Strings lose their quotes
// and escapes, and null becomes an empty QString. Numbers, booleans and nested arrays or objects
// keep their source spelling, so an integer too large for qint64 or for a double's 53-bit mantissa
// still comes back digit for digit.
TEST(StreamListParse, MemberValuesAreReadAsTheirText) {
    struct Case {
        const char* json;  // the value of "rating"
        std::optional<QString> text;
    };
    const Case cases[] = {
        {R"("7.5")", "7.5"},
        {"4.50", "4.50"},  // a number keeps its own digits
        {"123", "123"},
        {"-0", "-0"},
        {"1e3", "1e3"},
        {"12345678901234567890123", "12345678901234567890123"},
        {"true", "true"},
        {"false", "false"},
        {"null", std::nullopt},
        {R"("")", ""},
        {R"("caf\u00e9 \"x\"")", QString::fromUtf8("café \"x\"")},
        {R"("Ελληνικά")", QString::fromUtf8("Ελληνικά")},
        {R"([1, 2])", "[1, 2]"},
        {R"({"a":1})", R"({"a":1})"},
    };
    for (const Case& c : cases) {
        // Splices the case's JSON into one movie object; for 4.50 the body is
        // [{"stream_id":1,"rating":4.50}], and the rating must come back as "4.50", not "4.5".
        const QByteArray body = QByteArray(R"([{"stream_id":1,"rating":)") + c.json + "}]";
        const auto movies = VodRepository::parseVodMovies(body);
        ASSERT_EQ(movies.size(), 1) << c.json;
        // A null rating is expected as QString() through value_or, so the field holds an empty
        // string rather than an absent value.
        EXPECT_EQ(movies[0].rating, c.text.value_or(QString())) << c.json;
    }
}

// By the positions used in the members test below, VodMovie holds stream id, name, icon, rating,
// added and container extension. A missing name becomes "Unknown", a missing extension "mp4", and
// the numeric id 5 becomes the text "5".
TEST(StreamListParse, MovieWithOnlyAnIdGetsTheDefaults) {
    const auto movies = VodRepository::parseVodMovies(R"([{"stream_id":5}])");
    ASSERT_EQ(movies.size(), 1);
    EXPECT_EQ(movies[0], (VodMovie{"5", "Unknown", "", "", "", "mp4"}));
}

// A null member counts as missing: name and extension fall back to "Unknown" and "mp4", while id
// and icon, which have no default, become empty.
TEST(StreamListParse, NullMembersTakeTheDefaults) {
    const auto movies = VodRepository::parseVodMovies(
        R"([{"stream_id":null,"name":null,"stream_icon":null,"container_extension":null}])");
    ASSERT_EQ(movies.size(), 1);
    EXPECT_EQ(movies[0], (VodMovie{"", "Unknown", "", "", "", "mp4"}));
}

// Movies come back in reply order, and members without a VodMovie field, such as plot, are
// dropped. A present but empty container_extension stays empty instead of taking the "mp4"
// default.
TEST(StreamListParse, MovieMembersAndOrderAreKept) {
    const auto movies = VodRepository::parseVodMovies(R"([
        {"stream_id":"10","name":"B","stream_icon":"http://i/b.png","rating":8.25,
         "added":"1700000000","container_extension":"mkv","plot":"ignored"},
        {"stream_id":3,"name":"A","container_extension":""}])");
    ASSERT_EQ(movies.size(), 2);
    EXPECT_EQ(movies[0], (VodMovie{"10", "B", "http://i/b.png", "8.25", "1700000000", "mkv"}));
    EXPECT_EQ(movies[1], (VodMovie{"3", "A", "", "", "", ""}));
}

// Series take series_id, name, cover, cast, rating and last_modified in that order, and numbers
// such as 4711 and 1690000000 turn into their digits. Plot is not kept, and a series with only an
// id gets "Unknown" as its name and empty other fields.
TEST(StreamListParse, SeriesMembers) {
    const auto series = SeriesRepository::parseSeries(R"([
        {"series_id":4711,"name":"Show","cover":"http://c/1.jpg","cast":"A, B",
         "rating":"9","last_modified":1690000000,"plot":"not kept"},
        {"series_id":"8"}])");
    ASSERT_EQ(series.size(), 2);
    EXPECT_EQ(series[0], (TvSeries{"4711", "Show", "http://c/1.jpg", "A, B", "9", "1690000000"}));
    EXPECT_EQ(series[1], (TvSeries{"8", "Unknown", "", "", "", ""}));
}

// A live stream becomes a Channel whose address is the base, then /live/, the percent-encoded
// user, the literal segment ~password~ and the stream id with .ts. For example, user us/er turns
// into us%2Fer. The channel is not stored yet, so its id is kAutoIncrement and it has no playlist.
TEST(StreamListParse, LiveStreamsBecomeChannelsWithEncodedAddresses) {
    const auto channels = LiveRepository::parseLiveStreams(
        R"([{"stream_id":123,"name":"One","stream_icon":"http://l/1.png","category_id":7},
            {"stream_id":"9","category_id":null}])",
        {"http://panel:8080", "us/er", "p#ss w"});
    ASSERT_EQ(channels.size(), 2);
    EXPECT_EQ(channels[0].name, "One");
    EXPECT_EQ(channels[0].url, "http://panel:8080/live/us%2Fer/~password~/123.ts");
    EXPECT_EQ(channels[0].logo, "http://l/1.png");
    // category_id 7 becomes the group title "7"; the second channel's null category_id gives
    // "Uncategorized".
    EXPECT_EQ(channels[0].groupTitle, "7");
    EXPECT_FALSE(channels[0].isFavorite);
    EXPECT_EQ(channels[0].id, kit::storage::kAutoIncrement);
    EXPECT_EQ(channels[1].name, "Unknown");
    EXPECT_EQ(channels[1].url, "http://panel:8080/live/us%2Fer/~password~/9.ts");
    // A missing logo, tvg id and playlist are absent optionals, not empty strings.
    EXPECT_EQ(channels[1].logo, std::nullopt);
    EXPECT_EQ(channels[1].groupTitle, "Uncategorized");
    EXPECT_EQ(channels[1].tvgId, std::nullopt);
    EXPECT_EQ(channels[1].playlistId, std::nullopt);
}

// With a key given twice the later value wins, both for a movie's stream_id and for a category's
// category_id.
TEST(StreamListParse, RepeatedKeyTakesTheLastValueLikeTheEventLoopReader) {
    const QByteArray body = R"([{"category_id":1,"category_name":"a","category_id":2}])";
    const auto movies = VodRepository::parseVodMovies(R"([{"stream_id":1,"stream_id":2}])");
    ASSERT_EQ(movies.size(), 1);
    EXPECT_EQ(movies[0].streamId, "2");
    // value(0) returns a default-constructed category if the list came back empty, so the check
    // fails instead of indexing out of range.
    EXPECT_EQ(VodRepository::parseCategories(body).value(0).categoryId, "2");
}

// The count rule is shared by live, movie and series categories.
TEST(CategoryParse, CountRule) {
    struct Case {
        const char* members;
        std::optional<qint64> count;
    };
    // A present count wins, as a number or as a decimal string with surrounding blanks. A present
    // but unusable count, including null, 1.5 or a number beyond qint64, gives no count, and
    // stream_count is not consulted then. stream_count is read only when count is absent.
    // 3000000000 and 99999999999 show the count is 64-bit.
    const Case cases[] = {
        {R"("count":12)", 12},
        {R"("count":"12")", 12},
        {R"("count":" 12 ")", 12},
        {R"("count":"abc","stream_count":5)", std::nullopt},  // a bad count hides stream_count
        {R"("count":null,"stream_count":5)", std::nullopt},
        {R"("stream_count":7)", 7},
        {R"("stream_count":"7")", 7},
        {R"("count":1.5)", std::nullopt},
        {R"("count":-3)", -3},
        {R"("count":99999999999)", 99999999999},
        {R"("count":3000000000)", 3000000000},
        {R"("count":99999999999999999999)", std::nullopt},
        {"", std::nullopt},
    };
    for (const Case& c : cases) {
        // The comma is added only for a non-empty member list, so the last case yields the valid
        // body [{"category_id":"1","category_name":"N"}].
        const QByteArray body = QByteArray(R"([{"category_id":"1","category_name":"N")") +
                                (*c.members ? "," : "") + c.members + "}]";
        // All three category parsers get the same body and must agree on the count.
        const auto live = LiveRepository::parseCategories(body);
        const auto vod = VodRepository::parseCategories(body);
        const auto series = SeriesRepository::parseSeriesCategories(body);
        ASSERT_EQ(live.size(), 1) << c.members;
        ASSERT_EQ(vod.size(), 1) << c.members;
        ASSERT_EQ(series.size(), 1) << c.members;
        EXPECT_EQ(live[0].count, c.count) << c.members;
        EXPECT_EQ(vod[0].count, c.count) << c.members;
        EXPECT_EQ(series[0].count, c.count) << c.members;
    }
}

// A live category takes its name, its category_id as text in apiId and the Live type, with
// kAutoIncrement because it is not stored yet. Without category_id the live apiId is absent, while
// the movie categoryId is an empty string. A null or missing name becomes "Unknown" for both.
TEST(CategoryParse, MembersAndDefaults) {
    const QByteArray body = R"([{"category_id":5,"category_name":"News","parent_id":0},
                                {"category_name":null},{}])";
    const auto live = LiveRepository::parseCategories(body);
    ASSERT_EQ(live.size(), 3);
    EXPECT_EQ(live[0].name, "News");
    EXPECT_EQ(live[0].apiId, "5");
    EXPECT_EQ(live[0].type, CategoryType::Live);
    EXPECT_EQ(live[0].id, kit::storage::kAutoIncrement);
    EXPECT_EQ(live[1].name, "Unknown");
    EXPECT_EQ(live[1].apiId, std::nullopt);

    const auto vod = VodRepository::parseCategories(body);
    ASSERT_EQ(vod.size(), 3);
    // parent_id has no place in VodCategory, whose fields are category id, name and count.
    EXPECT_EQ(vod[0], (VodCategory{"5", "News", std::nullopt}));
    EXPECT_EQ(vod[2], (VodCategory{"", "Unknown", std::nullopt}));
}

// The live and movie category parsers keep only the objects in a top-level array and return an
// empty list for any other JSON value, but still throw on text that is not JSON.
TEST(CategoryParse, LiveAndMovieSkipWhatIsNotAnObject) {
    const QByteArray body = R"([3, {"category_id":"1","category_name":"Films"}, "x"])";
    EXPECT_EQ(VodRepository::parseCategories(body).size(), 1);
    EXPECT_EQ(LiveRepository::parseCategories(body).size(), 1);
    for (const char* notAList : {"{}", R"({"1":{"category_id":"1"}})", "null", "7"}) {
        EXPECT_TRUE(VodRepository::parseCategories(notAList).isEmpty()) << notAList;
        EXPECT_TRUE(LiveRepository::parseCategories(notAList).isEmpty()) << notAList;
    }
    EXPECT_THROW(VodRepository::parseCategories("<html>"), JsonSyntaxError);
    // Unlike parseLiveStreams, the live category parser rejects an empty body.
    EXPECT_THROW(LiveRepository::parseCategories(""), JsonSyntaxError);
}

// Series categories are stricter than live and movie ones. A non-list body or a non-object element
// throws SeriesError, whose text names the JSON type received, while text that is not JSON throws
// JsonSyntaxError.
TEST(CategoryParse, SeriesCategoriesRejectWrongShapes) {
    struct Case {
        const char* body;
        const char* message;  // empty: any JsonSyntaxError
    };
    const Case cases[] = {
        {R"([3, {"category_id":"1"}])",
         "Expected a Map object for a series category, but received: number"},
        {R"({"1":{"category_id":"1"}})", "Expected a List of categories, but received: object"},
        {"null", "Expected a List of categories, but received: null"},
        {R"("x")", "Expected a List of categories, but received: string"},
        {"[1,", ""},
    };
    // Each case must throw. A SeriesError must carry the expected message, and a JsonSyntaxError
    // is accepted only where the message is empty. A case that returns normally fails through
    // ADD_FAILURE.
    for (const Case& c : cases) {
        try {
            SeriesRepository::parseSeriesCategories(c.body);
            ADD_FAILURE() << "no failure for " << c.body;
        } catch (const SeriesError& error) {
            EXPECT_STREQ(error.what(), c.message) << c.body;
        } catch (const JsonSyntaxError&) {
            EXPECT_STREQ(c.message, "") << c.body;
        }
    }
}

// parseSeriesInfo returns the top-level object as a QJsonObject; any other JSON value throws
// SeriesError naming its type, and invalid text throws JsonSyntaxError.
TEST(DetailsParse, SeriesInfoMustBeAnObject) {
    const QJsonObject info =
        SeriesRepository::parseSeriesInfo(R"({"info":{"name":"S"},"episodes":{"1":[]}})");
    EXPECT_EQ(info.value("info").toObject().value("name").toString(), "S");
    EXPECT_TRUE(info.value("episodes").isObject());
    for (const auto& [body, type] : {std::pair{"[]", "array"}, std::pair{"4.5", "number"}}) {
        try {
            SeriesRepository::parseSeriesInfo(body);
            ADD_FAILURE() << body;
        } catch (const SeriesError& error) {
            EXPECT_EQ(error.what(),
                      std::string("Expected a Map object for series info, but received: ") + type);
        }
    }
    EXPECT_THROW(SeriesRepository::parseSeriesInfo("oops"), JsonSyntaxError);
}

// Category lists, details and stream lists read a number the same way: its
// own digits, so a category id beyond 2^53 still matches its channels' group.
TEST(ReplyNumbers, EveryReaderKeepsTheDigits) {
    // 18014398509481985 is 2^54 + 1, which a double cannot hold; it would round to
    // 18014398509481984, so the digits survive only if read as text. 3000000000 is above the
    // 32-bit signed range.
    const QByteArray categories =
        R"([{"category_id":18014398509481985,"category_name":"Big","count":3000000000}])";
    const auto live = LiveRepository::parseCategories(categories);
    const auto vod = VodRepository::parseCategories(categories);
    const auto series = SeriesRepository::parseSeriesCategories(categories);
    ASSERT_TRUE(live.size() == 1 && vod.size() == 1 && series.size() == 1);
    EXPECT_EQ(live[0].apiId, "18014398509481985");
    EXPECT_EQ(vod[0].categoryId, "18014398509481985");
    EXPECT_EQ(series[0].categoryId, "18014398509481985");
    EXPECT_EQ(live[0].count, 3000000000);
    EXPECT_EQ(vod[0].count, 3000000000);
    const auto streams = LiveRepository::parseLiveStreams(
        R"([{"stream_id":1,"category_id":18014398509481985}])", {"http://p", "u", "p"});
    ASSERT_EQ(streams.size(), 1);
    // The stream's group title and the category's apiId come from the same digits, so a channel
    // finds its category by plain string equality.
    EXPECT_EQ(streams[0].groupTitle, live[0].apiId);

    const QJsonObject info = SeriesRepository::parseSeriesInfo(
        R"({"info":{"rating":4.50,"tmdb":18014398509481985,"votes":3000000000,"five":5.0,)"
        R"("tiny":1e-7,"on":true,"none":null},"episodes":{"1":[{"id":12345678901234567890}]}})");
    const QJsonObject members = info.value("info").toObject();
    // Members of a parsed object keep their source spelling too: 4.50, 5.0 and 1e-7 are not
    // normalised, and null reads as no text.
    const JsonMembers& read = QJsonMembers(members);
    EXPECT_EQ(read.text("rating"), "4.50");
    EXPECT_EQ(read.text("tmdb"), "18014398509481985");
    EXPECT_EQ(read.text("votes"), "3000000000");
    EXPECT_EQ(read.text("five"), "5.0");
    EXPECT_EQ(read.text("tiny"), "1e-7");
    EXPECT_EQ(read.text("on"), "true");
    EXPECT_EQ(read.text("none"), std::nullopt);
    const QJsonObject episode =
        info.value("episodes").toObject().value("1").toArray().first().toObject();
    // 12345678901234567890 is above the largest qint64, 9223372036854775807, yet a value inside
    // the episodes array still keeps its digits.
    EXPECT_EQ(jsonValueText(episode.value("id")), "12345678901234567890");
}

// decodeJson accepts any single JSON value at the top level and reports its type name next to the
// value. It throws JsonSyntaxError on empty text or on anything after the first value.
TEST(DecodeJson, AcceptsScalarsAndRejectsSequences) {
    EXPECT_EQ(decodeJson("12").value.toString(), "12");
    EXPECT_EQ(decodeJson("12").type, "number");
    EXPECT_EQ(decodeJson(R"("a")").value.toString(), "a");
    EXPECT_EQ(decodeJson(R"("a")").type, "string");
    EXPECT_TRUE(decodeJson(" null ").value.isNull());
    EXPECT_EQ(decodeJson("[1]").type, "array");
    EXPECT_THROW(decodeJson("1, 2"), JsonSyntaxError);
    EXPECT_THROW(decodeJson("1]["), JsonSyntaxError);
    EXPECT_THROW(decodeJson(""), JsonSyntaxError);
}

}  // namespace
