/*
 * Checks the pure rules the details screens are built on: a rating text turned into five star
 * fills, an added time turned into a shown date, a details reply turned into movie or series rows
 * with fallbacks, and a series reply's episodes map turned into ordered season keys and
 * per-position entries. Each test walks a table of inputs through one rule and names the failing
 * input. Date rules format in local time, so those tests run inside an InTimeZone that pins TZ and
 * restores it afterwards.
 */
#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <cstdlib>
#include <ctime>

#include "app/screens/details/details_rules.h"

using namespace details;

namespace {

// A parse failure or a top-level array gives an empty object here, so a broken reply reaches the
// rules like {}.
QJsonObject object(const char* json) {
    return QJsonDocument::fromJson(json).object();
}

// One letter per star, F full, H half, - empty, so 3.5 stars reads "FFFH-".
std::string fillsText(const std::array<StarFill, 5>& fills) {
    std::string text;
    for (StarFill f : fills) text += f == StarFill::Full ? 'F' : f == StarFill::Half ? 'H' : '-';
    return text;
}

// Runs with the process in one time zone, and back in the old one after.
class InTimeZone {
public:
    // Keeps any TZ already set for the destructor; with none, _old stays empty and the destructor
    // unsets TZ. tzset makes the C library reread TZ before any local-time conversion.
    explicit InTimeZone(const char* zone) {
        if (const char* old = std::getenv("TZ")) _old = old;
        setenv("TZ", zone, 1);
        tzset();
    }
    ~InTimeZone() {
        if (_old)
            setenv("TZ", _old->c_str(), 1);
        else
            unsetenv("TZ");
        tzset();
    }

private:
    std::optional<std::string> _old;
};

}  // namespace

// The rating halves into stars, whole ones first, then a half only when the rest is at least a
// half: "7" gives 3.5, FFFH-; "8.5" gives 4.25, its quarter dropped, FFFF-; "0.9" gives 0.45,
// nothing. Above 10 caps at five, texts that are not finite non-negative numbers give none, and "
// 6 " is read despite its spaces.
TEST(StarRule, HalvesTheRatingAndFillsWholeThenHalfStars) {
    const std::pair<const char*, const char*> cases[] = {
        {"10", "FFFFF"},  {"9", "FFFFH"},   {"7", "FFFH-"},   {"8.5", "FFFF-"},
        {"8.9", "FFFF-"}, {"1", "H----"},   {"0.9", "-----"}, {"0", "-----"},
        {"12", "FFFFF"},  {"", "-----"},    {"n/a", "-----"}, {"-4", "-----"},
        {"nan", "-----"}, {"inf", "-----"}, {" 6 ", "FFF--"},
    };
    for (const auto& [rating, stars] : cases)
        EXPECT_EQ(fillsText(starFills(starValue(rating))), stars) << "rating \"" << rating << '"';
}

// Pinned to UTC so 1589470183 lands on 2020-05-14. Whole seconds in range, negative ones too,
// become a date; empty shows the caller's fallback; anything else is shown as given.
TEST(DateRule, UnixSecondsShowTheLocalDateElseTheTextOrTheEmptyFallback) {
    const InTimeZone utc("UTC");
    struct Case {
        const char* added;
        const char* whenEmpty;
        const char* shown;
    };
    const Case cases[] = {
        {"1589470183", "N/A", "2020-05-14"},
        {"0", "N/A", "1970-01-01"},
        {"-86400", "N/A", "1969-12-31"},
        {"", "N/A", "N/A"},
        {"", "2026-02-25", "2026-02-25"},
        {"abc", "N/A", "abc"},
        {"2020-05-14", "N/A", "2020-05-14"},
        {"1.5e9", "N/A", "1.5e9"},
        {"99999999999999999999", "N/A", "99999999999999999999"},
        {"8640000000001", "N/A", "8640000000001"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(formatAddedDate(c.added, c.whenEmpty), c.shown) << '"' << c.added << '"';
}

// Tokyo, ahead of UTC, turns 1589470183 into 2020-05-15; Honolulu, behind it, turns 0 into
// 1969-12-31. The inner block restores the zone before west saves it.
TEST(DateRule, TheDateIsTheLocalOne) {
    {
        const InTimeZone east("Asia/Tokyo");
        EXPECT_EQ(formatAddedDate("0", "N/A"), "1970-01-01");
        EXPECT_EQ(formatAddedDate("1589470183", "N/A"), "2020-05-15");
    }
    const InTimeZone west("Pacific/Honolulu");
    EXPECT_EQ(formatAddedDate("0", "N/A"), "1969-12-31");
}

TEST(MovieInfoRule, EachRowFallsBackOnItsOwn) {
    struct Case {
        const char* label;
        const char* reply;
        MovieInfo shown;
    };
    const MovieInfo fallbacks{"Unknown", "N/A", "Unknown", "Unknown", "No description available."};
    // Each row falls back alone: null or absent takes the fallback, an empty text stays, numbers
    // and booleans show as text, plot wins over description, and a non-object info makes every row
    // fall back.
    const Case cases[] = {
        {"full",
         R"({"info":{"director":"A","duration":"01:52:00","genre":"G","cast":"C",
                     "plot":"P","description":"D"}})",
         {"A", "01:52:00", "G", "C", "P"}},
        {"description without plot", R"({"info":{"description":"D"}})",
         {"Unknown", "N/A", "Unknown", "Unknown", "D"}},
        {"nulls count as missing", R"({"info":{"director":null,"plot":null,"description":"D"}})",
         {"Unknown", "N/A", "Unknown", "Unknown", "D"}},
        {"numbers as their text", R"({"info":{"duration":5580,"genre":true}})",
         {"Unknown", "5580", "true", "Unknown", "No description available."}},
        {"empty texts stay", R"({"info":{"director":"","plot":""}})",
         {"", "N/A", "Unknown", "Unknown", ""}},
        {"info an array", R"({"info":[]})", fallbacks},
        {"info a text", R"({"info":"none"})", fallbacks},
        {"no info", R"({"movie_data":{"stream_id":1}})", fallbacks},
        {"empty details", "{}", fallbacks},
    };
    for (const Case& c : cases) EXPECT_EQ(movieInfo(object(c.reply)), c.shown) << c.label;
}

TEST(SeriesInfoRule, TheReleaseDateFallsBackToTheLastChangeThenToNA) {
    const InTimeZone utc("UTC");
    struct Case {
        const char* label;
        const char* reply;
        const char* lastModified;
        SeriesInfo shown;
    };
    // The release date falls back to lastModified read by the date rule, so "1700000000" shows
    // 2023-11-14; a non-number shows as given and an empty one gives N/A.
    const Case cases[] = {
        {"full",
         R"({"info":{"director":"A","releaseDate":"2021-03-02","genre":"G","cast":"C","plot":"P"}})",
         "1700000000", {"A", "2021-03-02", "G", "C", "P"}},
        {"empty release date", R"({"info":{"releaseDate":""}})", "1700000000",
         {"Unknown", "2023-11-14", "Unknown", "Unknown", "No description available."}},
        {"null release date", R"({"info":{"releaseDate":null}})", "",
         {"Unknown", "N/A", "Unknown", "Unknown", "No description available."}},
        {"last change of letters", R"({"info":{}})", "soon",
         {"Unknown", "soon", "Unknown", "Unknown", "No description available."}},
        {"info an array", R"({"info":[],"episodes":{}})", "",
         {"Unknown", "N/A", "Unknown", "Unknown", "No description available."}},
        {"no info", "{}", "0", {"Unknown", "1970-01-01", "Unknown", "Unknown",
                                "No description available."}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(seriesInfo(object(c.reply), c.lastModified), c.shown) << c.label;
}

TEST(SeasonOrder, KeysSortByTheirWholeNumberAndOthersCountAsZero) {
    struct Case {
        const char* label;
        const char* reply;
        QStringList seasons;
    };
    // Keys sort by whole-number value, non-numbers counting as 0. QJsonObject returns keys in text
    // order, so B, 0, A arrive as 0, A, B and, all at 0, stay so.
    const Case cases[] = {
        {"numbers", R"({"episodes":{"10":[],"2":[],"1":[]}})", {"1", "2", "10"}},
        {"letters first", R"({"episodes":{"2":[],"Specials":[],"1":[]}})",
         {"Specials", "1", "2"}},
        {"zero and letters keep their order", R"({"episodes":{"B":[],"0":[],"A":[]}})",
         {"0", "A", "B"}},
        {"negative", R"({"episodes":{"1":[],"-1":[]}})", {"-1", "1"}},
        {"episodes an array", R"({"episodes":[[{"id":"1"}]]})", {}},
        {"no episodes", R"({"info":{}})", {}},
    };
    for (const Case& c : cases) EXPECT_EQ(seasonKeys(object(c.reply)), c.seasons) << c.label;
}

// Only an array under the key counts; an object, null or absent key gives nothing.
TEST(SeasonEpisodes, OnlyAnArrayUnderTheKeyHoldsEpisodes) {
    const QJsonObject reply =
        object(R"({"episodes":{"1":[{"id":"a"},{"id":"b"}],"2":{"id":"c"},"3":null}})");
    EXPECT_EQ(seasonEpisodes(reply, "1").size(), 2);
    EXPECT_TRUE(seasonEpisodes(reply, "2").isEmpty());
    EXPECT_TRUE(seasonEpisodes(reply, "3").isEmpty());
    EXPECT_TRUE(seasonEpisodes(reply, "4").isEmpty());
}

TEST(EpisodeEntries, TitlesCountFromOneAndOnlyObjectsWithAnIdPlay) {
    const QJsonArray season = QJsonDocument::fromJson(R"([
        {"id":"90401","title":"Moving In","container_extension":"mkv"},
        "not an episode",
        {"id":90403},
        {"title":"The Lease","container_extension":"mp4"},
        {"id":"","title":"Blank"},
        null])")
                                  .array();
    // A non-object gives only the title "Episode" plus position plus one; an object without
    // extension gets mp4, a numeric id shows as text, and a missing or empty id stays empty.
    const SeasonEpisode expected[] = {
        {"90401", "Moving In", "mkv"}, {"", "Episode 2", ""},  {"90403", "Episode 3", "mp4"},
        {"", "The Lease", "mp4"},      {"", "Blank", "mp4"},   {"", "Episode 6", ""},
    };
    for (int i = 0; i < season.size(); ++i)
        EXPECT_EQ(seasonEpisode(season, i), expected[i]) << "position " << i;
}
