/*
 * Drives EpgService against a FakePanel that answers the get_short_epg action of /player_api.php,
 * and also tests its static helpers directly. The fixture's fetch routes a JSON body and runs
 * fetchPrograms to completion with runTask. The free helpers build that body as raw text, so
 * timestamps can be sent either as JSON numbers or as quoted digit strings. Fetch tests read now()
 * once and place programmes around it. LogCapture checks which failures log exactly one line and
 * which stay silent.
 */
#include "app/services/epg_service.h"

#include <gtest/gtest.h>

#include <QDateTime>
#include <QStringList>
#include <string>
#include <vector>

#include "tests/support/run_task.h"
#include "tests/support/fake_panel.h"
#include "tests/support/log_capture.h"

namespace {

using kit::testing::runTask;
using tavrin::testing::FakePanel;
using tavrin::testing::LogCapture;

// Read once per test; programmes in the fetch tests sit at least 60 seconds from this instant,
// which leaves room for the clock to move while the request runs.
qint64 now() {
    return QDateTime::currentSecsSinceEpoch();
}

// A programme object; timestamps are given as JSON texts of their own.
std::string program(const std::string& title, const std::string& start, const std::string& stop) {
    // Pieces are spliced in raw, so callers pass quoted text or bare JSON tokens; e.g.
    // program(R"("A")", "1", "2") gives {"title":"A","start_timestamp":1,"stop_timestamp":2}.
    return R"({"title":)" + title + R"(,"start_timestamp":)" + start + R"(,"stop_timestamp":)" +
           stop + "}";
}

// number(90) gives 90 and text(90) gives "90" with quotes, covering both timestamp forms.
std::string number(qint64 seconds) {
    return std::to_string(seconds);
}
std::string text(qint64 seconds) {
    return "\"" + std::to_string(seconds) + "\"";
}

// Joins the objects with commas inside the epg_listings array; an empty vector gives
// {"epg_listings":[]}.
std::string listings(const std::vector<std::string>& programs) {
    std::string body = R"({"epg_listings":[)";
    for (std::size_t i = 0; i < programs.size(); ++i) {
        if (i > 0) body += ',';
        body += programs[i];
    }
    return body + "]}";
}

class EpgServiceTest : public ::testing::Test {
protected:
    // Re-routes on each call, so one panel can serve several bodies in a loop; the credentials and
    // the stream id are fixed because these tests do not check them.
    QList<EpgProgram> fetch(const std::string& body) {
        panel.route("/player_api.php", "get_short_epg", FakePanel::json(body));
        return runTask(EpgService().fetchPrograms({panel.url(), "u", "p"}, "42"));
    }

    // Results are compared by title only, in the order the service returned them.
    static QStringList titles(const QList<EpgProgram>& programs) {
        QStringList out;
        for (const EpgProgram& p : programs) out << p.title;
        return out;
    }

    FakePanel panel;
};

// The username, password and stream id contain &, +, /, # and a space, each of which must be
// percent-encoded or it would split or cut the query. The expected text also fixes the parameter
// order.
TEST_F(EpgServiceTest, SendsTheGuideRequestWithEncodedValues) {
    panel.route("/player_api.php", "get_short_epg", FakePanel::json(R"({"epg_listings":[]})"));
    runTask(EpgService().fetchPrograms({panel.url(), "us&er", "p+w/#"}, "12 3"));
    const auto requests = panel.requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].path, "/player_api.php");
    EXPECT_EQ(requests[0].query,
              "username=us%26er&password=p%2Bw%2F%23&action=get_short_epg&stream_id=12%203");
}

// Of four programmes, only the one spanning now and the one listed right after it come back. The
// current one's title is sent in Base64 and expected decoded, and the next one's timestamps arrive
// as quoted text.
TEST_F(EpgServiceTest, GivesTheCurrentProgrammeAndTheOneListedAfterIt) {
    const qint64 t = now();
    const auto result = fetch(listings({
        program(R"("Earlier")", number(t - 7200), number(t - 3600)),
        program(R"("TmV3cw==")", number(t - 600), number(t + 600)),
        program(R"("Later")", text(t + 600), text(t + 1800)),
        program(R"("Much later")", number(t + 1800), number(t + 3600)),
    }));
    ASSERT_EQ(result.size(), 2);
    EXPECT_EQ(result[0].title, "News");
    EXPECT_EQ(result[0].start, QDateTime::fromSecsSinceEpoch(t - 600));
    EXPECT_EQ(result[0].stop, QDateTime::fromSecsSinceEpoch(t + 600));
    // The start is expected in local time, not UTC.
    EXPECT_EQ(result[0].start.timeSpec(), Qt::LocalTime);
    EXPECT_EQ(result[1].title, "Later");
    EXPECT_EQ(result[1].start, QDateTime::fromSecsSinceEpoch(t + 600));
}

// The next programme is simply the element after the current one in list order, even when that
// element has already ended or overlaps it. A missing, null or empty listing gives an empty result
// without logging.
TEST_F(EpgServiceTest, ListingsThatGiveNoCurrentProgramme) {
    const qint64 t = now();
    struct Case {
        std::string name;
        std::string body;
        QStringList titles;
    };
    const Case cases[] = {
        {"all ended",
         listings({program(R"("A")", number(t - 7200), number(t - 3600)),
                   program(R"("B")", number(t - 3600), number(t - 60))}),
         {}},
        {"all ahead", listings({program(R"("A")", number(t + 60), number(t + 3600))}), {}},
        {"current one last",
         listings({program(R"("Old")", number(t - 7200), number(t - 3600)),
                   program(R"("Now")", number(t - 60), number(t + 60))}),
         {"Now"}},
        {"next element comes by list order",
         listings({program(R"("Now")", number(t - 60), number(t + 60)),
                   program(R"("Ended")", number(t - 7200), number(t - 3600))}),
         {"Now", "Ended"}},
        {"first of two overlapping",
         listings({program(R"("One")", number(t - 60), number(t + 60)),
                   program(R"("Two")", number(t - 30), number(t + 30))}),
         {"One", "Two"}},
        {"no listings member", R"({"other":1})", {}},
        {"null listings", R"({"epg_listings":null})", {}},
        {"empty listings", R"({"epg_listings":[]})", {}},
    };
    // Each case gets a fresh LogCapture, so a line logged by one case cannot count against
    // another.
    for (const Case& c : cases) {
        LogCapture log;
        EXPECT_EQ(titles(fetch(c.body)), c.titles) << c.name;
        EXPECT_TRUE(log.lines().isEmpty()) << c.name;
    }
}

// A programme is dropped without failing the fetch when its start or stop is not an integer, or
// when the value is too large for a date. A programme with no title is kept and titled Unknown.
TEST_F(EpgServiceTest, TimestampsAsNumbersOrDigitTextsAndUnusableOnesSkipped) {
    const qint64 t = now();
    const auto result = fetch(listings({
        program(R"("Letters")", R"("abc")", number(t + 60)),
        program(R"("Missing stop")", number(t - 60), "null"),
        program(R"("Empty start")", R"("")", number(t + 60)),
        program(R"("Fraction")", R"("1.5")", number(t + 60)),
        program(R"("Out of range")", number(-9'000'000'000'000), number(9'000'000'000'000)),
        program(R"("Mixed")", text(t - 60), number(t + 60)),
        R"({"start_timestamp":)" + number(t + 60) + R"(,"stop_timestamp":)" + number(t + 120) + "}",
    }));
    // Mixed spans now, and the untitled programme is the element listed after it.
    EXPECT_EQ(titles(result), (QStringList{"Mixed", "Unknown"}));
}

// Unlike the silent cases above, each of these replies logs exactly one line. A title that is not
// text fails the whole reply, even though a valid current programme comes before it.
TEST_F(EpgServiceTest, BrokenRepliesGiveAnEmptyListAndOneLogLine) {
    const qint64 t = now();
    struct Case {
        std::string name;
        FakePanel::Reply reply;
        std::string logLine;
    };
    const Case cases[] = {
        {"not JSON", FakePanel::text("<html>", "text/html"),
         "[epg] Error fetching EPG: Invalid JSON in reply: "},
        {"top-level array", FakePanel::json("[]"),
         "[epg] Error fetching EPG: Expected a JSON object, but received: array"},
        {"listings not a list", FakePanel::json(R"({"epg_listings":{"a":1}})"),
         "[epg] Error fetching EPG: Expected a list of programmes in \"epg_listings\", but "
         "received: object"},
        {"title not text",
         FakePanel::json(listings({program(R"("Now")", number(t - 60), number(t + 60)),
                                   program("42", number(t + 60), number(t + 120))})),
         "[epg] Error fetching EPG: Expected a text title, but received: number"},
        {"cut short", FakePanel::json(listings({program(R"("A")", "1", "2")})).truncated(10),
         "[epg] Error fetching EPG: Connection closed"},
    };
    for (const Case& c : cases) {
        panel.route("/player_api.php", "get_short_epg", c.reply);
        LogCapture log;
        EXPECT_TRUE(runTask(EpgService().fetchPrograms({panel.url(), "u", "p"}, "1")).isEmpty())
            << c.name;
        const QStringList lines = log.lines();
        ASSERT_EQ(lines.size(), 1) << c.name;
        // Only the prefix is compared, because some messages carry a parser detail after it.
        EXPECT_TRUE(lines[0].startsWith(QString::fromStdString(c.logLine)))
            << lines[0].toStdString();
    }
}

// A status other than 200 discards even a valid body and logs nothing; 201 and 204 are included.
TEST_F(EpgServiceTest, StatusOtherThan200GivesAnEmptyListSilently) {
    const qint64 t = now();
    const std::string body = listings({program(R"("Now")", number(t - 60), number(t + 60))});
    for (int status : {201, 204, 404, 500}) {
        panel.route("/player_api.php", "get_short_epg", FakePanel::json(body, status));
        LogCapture log;
        EXPECT_TRUE(runTask(EpgService().fetchPrograms({panel.url(), "u", "p"}, "1")).isEmpty())
            << status;
        EXPECT_TRUE(log.lines().isEmpty()) << status;
    }
}

TEST(EpgServiceNoServer, GivesAnEmptyListAndALogLine) {
    // A FakePanel is opened and destroyed in this block, so its port is left with no listener and
    // the connection is refused.
    int port = 0;
    {
        FakePanel gone;
        port = gone.port();
    }
    LogCapture log;
    EXPECT_TRUE(runTask(EpgService().fetchPrograms(
                            {QStringLiteral("http://127.0.0.1:%1").arg(port), "u", "p"}, "1"))
                    .isEmpty());
    EXPECT_EQ(log.lines(), QStringList{"[epg] Error fetching EPG: Connection refused"});
}

// decodeTitle replaces a title only when it is padded Base64 whose bytes form valid UTF-8. Both /
// and _ are accepted in the same place. A string that fails any check is shown unchanged.
TEST(EpgTitle, DecodesPaddedBase64OfUtf8Only) {
    struct Case {
        QString title;
        QString shown;
    };
    const Case cases[] = {
        {"TmV3cw==", "News"},
        {"w6k/Pj4=", QString::fromUtf8("é?>>")},
        {"w6k_Pj4=", QString::fromUtf8("é?>>")},
        {"RmlsbSA_Pg==", "Film ?>"},
        {"TmV3cw", "TmV3cw"},  // no padding: not decoded
        {"TmFjaHJpY2h0ZW4g4oCTIEFiZW5k", "TmFjaHJpY2h0ZW4g4oCTIEFiZW5k"},
        {"Tm V3cw==", "Tm V3cw=="},  // not Base64
        {"TmV3c===", "TmV3c==="},    // bad padding
        {"TmV=cw==", "TmV=cw=="},    // padding inside
        {"YQ=", "YQ="},              // bad length
        {"=", "="},
        {"/w==", "/w=="},  // 0xFF: not UTF-8
        {"wg==", "wg=="},  // cut UTF-8 sequence
        {QString::fromUtf8("Süd="), QString::fromUtf8("Süd=")},
        {"Match 2:1 =", "Match 2:1 ="},
        {"Plain title", "Plain title"},
        {"", ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(EpgService::decodeTitle(c.title), c.shown) << c.title.toStdString();
    }
}

// currentAndNext counts a programme as current only when start < now < stop, strictly. It returns
// that programme and the element after it, and skips earlier elements.
TEST(EpgCurrent, StartAndStopAreExclusive) {
    const QDateTime t = QDateTime::fromSecsSinceEpoch(1'700'000'000);
    // Offsets in seconds from the fixed instant t, so no case depends on the clock.
    const auto at = [&](qint64 offset) { return t.addSecs(offset); };
    struct Case {
        std::string name;
        QList<EpgProgram> programs;
        QStringList titles;
    };
    const Case cases[] = {
        {"starts exactly now", {{"A", at(0), at(60)}}, {}},
        {"stops exactly now", {{"A", at(-60), at(0)}}, {}},
        {"one second either side", {{"A", at(-1), at(1)}}, {"A"}},
        {"current then next",
         {{"A", at(-1), at(1)}, {"B", at(1), at(5)}, {"C", at(5), at(9)}},
         {"A", "B"}},
        {"skips to the first current", {{"Z", at(-9), at(-5)}, {"A", at(-1), at(1)}}, {"A"}},
        {"empty", {}, {}},
    };
    for (const Case& c : cases) {
        QStringList titles;
        for (const EpgProgram& p : EpgService::currentAndNext(c.programs, t)) titles << p.title;
        EXPECT_EQ(titles, c.titles) << c.name;
    }
}

}  // namespace
