// The repositories against a fake panel on 127.0.0.1: the request each
// operation sends, and the failure rule of each (empty result and log line
// for live and movies, raised errors for series).
#include <gtest/gtest.h>

#include <exception>
#include <functional>
#include <optional>
#include <string>

#include "app/models/reply_json.h"
#include "app/repositories/live_repository.h"
#include "app/repositories/series_repository.h"
#include "app/repositories/vod_repository.h"
#include "kit/net/http_error.h"
#include "tests/support/fake_panel.h"
#include "tests/support/log_capture.h"
#include "tests/support/run_task.h"

namespace {

using tavrin::testing::FakePanel;
using tavrin::testing::LogCapture;

// Runs each repository operation against a local fake panel and checks both the request it sends
// and how it reacts to three kinds of broken reply. Each operation is wrapped as a named Operation
// in kOperations, and outcomeOf turns its task into an Outcome, so a returned value and a raised
// exception can be compared the same way. The parameterized RepositoryFailures test looks up the
// operation for a row of kFailures by name and routes the reply for that row's Fault. It then runs
// the task and matches the raised type, the error text and the captured log lines against the row.
// The remaining tests reuse kOperations or call repositories directly to check query shape, the
// stored base path, reply order and shape mismatches.
const QString kUser = QStringLiteral("user&1");
// The user name and password contain '&', '#' and '/'. The expected query
// "username=user%261&password=s3cr%23t%2Fpw" proves each is percent-encoded rather than splitting
// or cutting the query, and the failure test checks that neither the raw nor the encoded password
// reaches the log.
const QString kPassword = QStringLiteral("s3cr#t/pw");

// What an operation gave: an empty or non-empty result, or the error raised.
struct Outcome {
    // Starts true and is left untouched when the task raises, so it is only meaningful when no
    // error was captured.
    bool empty = true;
    std::optional<std::string> error;
    std::exception_ptr raised;
};

using Operation = std::function<QCoro::Task<Outcome>(QString server)>;

// Awaits the task and keeps only whether its result is empty, or the text and exception object of
// anything derived from std::exception. T must provide isEmpty(), which fits both the lists and
// the QJsonObject the repositories return here.
template <typename T>
QCoro::Task<Outcome> outcomeOf(QCoro::Task<T> task) {
    Outcome outcome;
    try {
        const T result = co_await std::move(task);
        outcome.empty = result.isEmpty();
    } catch (const std::exception& error) {
        outcome.error = error.what();
        // The exception_ptr is kept beside the text so raisedAs can rethrow it later and test its
        // dynamic type.
        outcome.raised = std::current_exception();
    }
    co_return outcome;
}

// Pairs a lookup name with the action its request must carry, so the failure test can route a
// faulty reply to exactly that action.
struct OperationCase {
    const char* name;
    const char* action;
    Operation run;
};

// Each lambda builds a fresh repository from the given server address plus kUser and kPassword.
// Operations that take an id all pass "7", which is why that id appears in the expected log lines,
// error texts and query strings.
const OperationCase kOperations[] = {
    {"getAllLiveStreams", "get_live_streams",
     [](QString s) {
         return outcomeOf(LiveRepository().getAllLiveStreams({s, kUser, kPassword}));
     }},
    {"getStreamsByCategory", "get_live_streams",
     [](QString s) {
         return outcomeOf(LiveRepository().getStreamsByCategory({s, kUser, kPassword}, "7"));
     }},
    {"LiveRepository.getCategories", "get_live_categories",
     [](QString s) {
         return outcomeOf(LiveRepository().getCategories({s, kUser, kPassword}));
     }},
    {"getAllMovies", "get_vod_streams",
     [](QString s) {
         return outcomeOf(VodRepository().getAllMovies({s, kUser, kPassword}));
     }},
    {"getMoviesByCategory", "get_vod_streams",
     [](QString s) {
         return outcomeOf(VodRepository().getMoviesByCategory({s, kUser, kPassword}, "7"));
     }},
    {"VodRepository.getCategories", "get_vod_categories",
     [](QString s) {
         return outcomeOf(VodRepository().getCategories({s, kUser, kPassword}));
     }},
    {"getVodInfo", "get_vod_info",
     [](QString s) {
         return outcomeOf(VodRepository().getVodInfo({s, kUser, kPassword}, "7"));
     }},
    {"getAllSeries", "get_series",
     [](QString s) {
         return outcomeOf(SeriesRepository().getAllSeries({s, kUser, kPassword}));
     }},
    {"getSeriesByCategory", "get_series",
     [](QString s) {
         return outcomeOf(SeriesRepository().getSeriesByCategory({s, kUser, kPassword}, "7"));
     }},
    {"getSeriesCategories", "get_series_categories",
     [](QString s) {
         return outcomeOf(SeriesRepository().getSeriesCategories({s, kUser, kPassword}));
     }},
    {"getSeriesInfo", "get_series_info",
     [](QString s) {
         return outcomeOf(SeriesRepository().getSeriesInfo({s, kUser, kPassword}, "7"));
     }},
};

// Linear search by exact name. A name missing from kOperations throws logic_error, so a mistyped
// table row fails loudly instead of running nothing.
const OperationCase& operation(const std::string& name) {
    for (const OperationCase& op : kOperations) {
        if (name == op.name) return op;
    }
    throw std::logic_error("no operation " + name);
}

enum class Fault { Transport, Status500, NotJson };

// Transport returns a valid JSON list passed through truncated(6), Status500 returns a well-formed
// list with status 500 so only the status can be at fault, and NotJson falls out of the switch to
// an HTML reply.
FakePanel::Reply replyFor(Fault fault) {
    switch (fault) {
        case Fault::Transport:
            return FakePanel::json(R"([{"stream_id":1},{"stream_id":2}])").truncated(6);
        case Fault::Status500:
            return FakePanel::json(R"([{"stream_id":1}])", 500);
        case Fault::NotJson:
            break;
    }
    return FakePanel::text("<html>Service Unavailable</html>", "text/html");
}

// Feeds both PrintTo and the generated test names, so each result must stay a valid part of a
// gtest parameter name.
std::string faultName(Fault fault) {
    switch (fault) {
        case Fault::Transport:
            return "Transport";
        case Fault::Status500:
            return "Status500";
        case Fault::NotJson:
            break;
    }
    return "NotJson";
}

// The type of error an operation raises: the client's own for a transport
// failure, the series error for a bad status, the decoding error for a body
// that is not JSON.
enum class Raised { Nothing, Network, Series, JsonSyntax };

// A catch on const Error& also accepts subclasses, so the check is "is or derives from Error".
template <typename Error>
bool isA(const std::exception_ptr& raised) {
    try {
        std::rethrow_exception(raised);
    } catch (const Error&) {
        return true;
    } catch (...) {
        return false;
    }
}

// Nothing requires that no exception was captured; every other value requires one of the matching
// type, with the trailing return serving JsonSyntax.
bool raisedAs(Raised type, const std::exception_ptr& raised) {
    switch (type) {
        case Raised::Nothing:
            return !raised;
        case Raised::Network:
            return isA<kit::net::NetworkError>(raised);
        case Raised::Series:
            return isA<SeriesError>(raised);
        case Raised::JsonSyntax:
            break;
    }
    return isA<JsonSyntaxError>(raised);
}

struct FailureCase {
    const char* operation;
    Fault fault;
    // The log line written (nothing: no line at all).
    const char* logLine;
    Raised raised;
    // The text of the error raised (nothing: no error; "*": the client's or
    // the decoder's own text).
    const char* error;
};

// The failure table of the repositories, row by row.
const FailureCase kFailures[] = {
    {"getAllLiveStreams", Fault::Transport, "Error fetching all Live streams: ", Raised::Nothing,
     nullptr},
    {"getAllLiveStreams", Fault::Status500, nullptr, Raised::Nothing, nullptr},
    {"getAllLiveStreams", Fault::NotJson, "Error fetching all Live streams: Invalid JSON",
     Raised::Nothing, nullptr},
    {"getStreamsByCategory", Fault::Transport,
     "Error fetching Live streams for category 7: ", Raised::Nothing, nullptr},
    {"getStreamsByCategory", Fault::Status500, nullptr, Raised::Nothing, nullptr},
    {"getStreamsByCategory", Fault::NotJson, "Error fetching Live streams for category 7: Invalid",
     Raised::Nothing, nullptr},
    {"LiveRepository.getCategories", Fault::Transport,
     "Error fetching Live categories: ", Raised::Nothing, nullptr},
    {"LiveRepository.getCategories", Fault::Status500, nullptr, Raised::Nothing, nullptr},
    {"LiveRepository.getCategories", Fault::NotJson, "Error fetching Live categories: Invalid",
     Raised::Nothing, nullptr},
    {"getAllMovies", Fault::Transport, "Error fetching all movies: ", Raised::Nothing, nullptr},
    {"getAllMovies", Fault::Status500, nullptr, Raised::Nothing, nullptr},
    {"getAllMovies", Fault::NotJson, "Error fetching all movies: Invalid JSON", Raised::Nothing,
     nullptr},
    {"getMoviesByCategory", Fault::Transport,
     "Error fetching movies for category 7: ", Raised::Nothing, nullptr},
    {"getMoviesByCategory", Fault::Status500, nullptr, Raised::Nothing, nullptr},
    {"getMoviesByCategory", Fault::NotJson, "Error fetching movies for category 7: Invalid",
     Raised::Nothing, nullptr},
    {"VodRepository.getCategories", Fault::Transport,
     "Error fetching VOD categories: ", Raised::Nothing, nullptr},
    {"VodRepository.getCategories", Fault::Status500, nullptr, Raised::Nothing, nullptr},
    {"VodRepository.getCategories", Fault::NotJson, "Error fetching VOD categories: Invalid",
     Raised::Nothing, nullptr},
    {"getVodInfo", Fault::Transport, "Error fetching VOD info for 7: ", Raised::Nothing, nullptr},
    {"getVodInfo", Fault::Status500, nullptr, Raised::Nothing, nullptr},
    {"getVodInfo", Fault::NotJson, "Error fetching VOD info for 7: Invalid JSON", Raised::Nothing,
     nullptr},
    {"getAllSeries", Fault::Transport, nullptr, Raised::Network, "*"},
    {"getAllSeries", Fault::Status500, nullptr, Raised::Series, "Failed to load all series"},
    {"getAllSeries", Fault::NotJson, nullptr, Raised::JsonSyntax, "*"},
    {"getSeriesByCategory", Fault::Transport, nullptr, Raised::Network, "*"},
    {"getSeriesByCategory", Fault::Status500, nullptr, Raised::Series,
     "Failed to load series for category 7"},
    {"getSeriesByCategory", Fault::NotJson, nullptr, Raised::JsonSyntax, "*"},
    {"getSeriesCategories", Fault::Transport, nullptr, Raised::Network, "*"},
    {"getSeriesCategories", Fault::Status500, nullptr, Raised::Series,
     "Failed to load series categories"},
    {"getSeriesCategories", Fault::NotJson, "Error parsing series categories: Invalid JSON",
     Raised::JsonSyntax, "*"},
    {"getSeriesInfo", Fault::Transport, nullptr, Raised::Network, "*"},
    {"getSeriesInfo", Fault::Status500, nullptr, Raised::Series,
     "Failed to load series info for series 7"},
    {"getSeriesInfo", Fault::NotJson, "Error parsing series info: Invalid JSON", Raised::JsonSyntax,
     "*"},
};

// Lets gtest print a failing parameter as, for example, "getAllSeries Status500" instead of
// dumping the struct's bytes.
void PrintTo(const FailureCase& c, std::ostream* out) {
    *out << c.operation << " " << faultName(c.fault);
}

class RepositoryFailures : public ::testing::TestWithParam<FailureCase> {};

// Worked row: getAllMovies with NotJson routes get_vod_streams to the HTML reply. The operation
// must return normally (Raised::Nothing with no error) with an empty result and write exactly one
// log line containing "Error fetching all movies: Invalid JSON".
TEST_P(RepositoryFailures, FollowTheFailureTable) {
    const FailureCase& c = GetParam();
    const OperationCase& op = operation(c.operation);
    FakePanel panel;
    // Only the operation's own action is routed, so a request carrying any other action would not
    // receive the faulty reply.
    panel.route("/player_api.php", op.action, replyFor(c.fault));

    // Created before the task runs so every line the operation logs is captured.
    LogCapture log;
    const Outcome outcome = kit::testing::runTask(op.run(panel.url()));

    EXPECT_TRUE(raisedAs(c.raised, outcome.raised)) << outcome.error.value_or("no error");
    // With no error expected, the result must also be empty. The Transport and Status500 replies
    // contain list elements, so this catches partial data leaking out of a failure.
    if (c.error == nullptr) {
        EXPECT_FALSE(outcome.error) << *outcome.error;
        EXPECT_TRUE(outcome.empty);
    } else {
        // ASSERT stops the test here so *outcome.error is never read when absent; "*" accepts
        // whatever text the client or decoder produced.
        ASSERT_TRUE(outcome.error);
        if (std::string(c.error) != "*") {
            EXPECT_EQ(*outcome.error, c.error);
        }
    }
    // A null logLine demands silence. The live and movie Status500 rows must log nothing, while
    // their Transport rows log exactly one line starting with the fixed prefix followed by the
    // client's own text.
    if (c.logLine == nullptr) {
        EXPECT_TRUE(log.lines().isEmpty()) << log.text().toStdString();
    } else {
        EXPECT_EQ(log.lines().size(), 1) << log.text().toStdString();
        EXPECT_TRUE(log.contains(c.logLine)) << log.text().toStdString();
    }
    // Checked on every row: neither the raw password nor its percent-encoded form may show up in
    // any log line.
    EXPECT_FALSE(log.contains(kPassword));
    EXPECT_FALSE(log.contains("s3cr%23t"));
}

// Names are the operation plus the fault, with '.' turned into '_' because gtest parameter names
// allow only letters, digits and underscores. For example, "VodRepository.getCategories" with
// NotJson becomes "VodRepository_getCategories_NotJson".
INSTANTIATE_TEST_SUITE_P(Table, RepositoryFailures, ::testing::ValuesIn(kFailures),
                         [](const auto& info) {
                             std::string name = info.param.operation;
                             for (char& ch : name) {
                                 if (ch == '.') ch = '_';
                             }
                             return name + "_" + faultName(info.param.fault);
                         });

TEST(RepositoryHttp, RequestsCarryEncodedCredentialsActionAndId) {
    struct Case {
        const char* operation;
        const char* query;
    };
    const Case cases[] = {
        {"getAllLiveStreams", "action=get_live_streams"},
        {"getStreamsByCategory", "action=get_live_streams&category_id=7"},
        {"LiveRepository.getCategories", "action=get_live_categories"},
        {"getAllMovies", "action=get_vod_streams"},
        {"getMoviesByCategory", "action=get_vod_streams&category_id=7"},
        {"VodRepository.getCategories", "action=get_vod_categories"},
        {"getVodInfo", "action=get_vod_info&vod_id=7"},
        {"getAllSeries", "action=get_series"},
        {"getSeriesByCategory", "action=get_series&category_id=7"},
        {"getSeriesCategories", "action=get_series_categories"},
        {"getSeriesInfo", "action=get_series_info&series_id=7"},
    };
    FakePanel panel;
    // One route answers "[]" for every action, so each operation succeeds and only the request it
    // made matters.
    panel.route("/player_api.php", FakePanel::kAnyAction, FakePanel::json("[]"));
    for (const Case& c : cases) {
        // Clearing before each call means the size check below sees only this operation's request.
        panel.clearRequests();
        kit::testing::runTask(operation(c.operation).run(panel.url()));
        const auto requests = panel.requests();
        ASSERT_EQ(requests.size(), 1u) << c.operation;
        EXPECT_EQ(requests[0].method, "GET");
        EXPECT_EQ(requests[0].path, "/player_api.php");
        // Fixes the parameter order: credentials first, then the action, then the id under the
        // name for its kind (category_id, vod_id or series_id).
        EXPECT_EQ(requests[0].query,
                  std::string("username=user%261&password=s3cr%23t%2Fpw&") + c.query)
            << c.operation;
    }
}

// The panel serves only "/base/player_api.php", so the request must keep the path stored in the
// server address. The count arrives as the string "4" and must still read as the number 4.
TEST(RepositoryHttp, ServerAddressIsUsedAsStored) {
    FakePanel panel;
    panel.route("/base/player_api.php", "get_live_categories",
                FakePanel::json(R"([{"category_id":1,"category_name":"News","count":"4"}])"));
    const auto categories = kit::testing::runTask(
        LiveRepository().getCategories({panel.url() + "/base", kUser, kPassword}));
    ASSERT_EQ(categories.size(), 1);
    EXPECT_EQ(categories[0].name, "News");
    EXPECT_EQ(categories[0].count, 4);
}

TEST(RepositoryHttp, StreamListsDecodeOnTheWorkerAndKeepReplyOrder) {
    FakePanel panel;
    panel.route("/player_api.php", "get_live_streams",
                FakePanel::json(R"([{"stream_id":2,"name":"B"},{"stream_id":1,"name":"A"}])"));
    panel.route("/player_api.php", "get_vod_streams",
                FakePanel::json(R"([{"stream_id":5}, 3, {"stream_id":6,"rating":4.50}])"));
    panel.route("/player_api.php", "get_series", FakePanel::json(R"({"1":{"series_id":1}})"));

    const auto live =
        kit::testing::runTask(LiveRepository().getAllLiveStreams({panel.url(), kUser, kPassword}));
    // Reply order is kept: stream 2 comes first because the panel listed it first.
    ASSERT_EQ(live.size(), 2);
    EXPECT_EQ(live[0].name, "B");
    // The stream url is built from the server, the encoded user name, a "~password~" placeholder
    // and the stream id with ".ts", so the real password is not embedded.
    EXPECT_EQ(live[0].url, panel.url() + "/live/user%261/~password~/2.ts");

    const auto movies =
        kit::testing::runTask(VodRepository().getAllMovies({panel.url(), kUser, kPassword}));
    // The bare number 3 in the list is dropped, leaving two movies.
    ASSERT_EQ(movies.size(), 2);
    // A movie with only stream_id gets the name "Unknown", empty text fields and the extension
    // "mp4".
    EXPECT_EQ(movies[0], (VodMovie{"5", "Unknown", "", "", "", "mp4"}));
    // The rating keeps its JSON spelling "4.50", trailing zero included.
    EXPECT_EQ(movies[1].rating, "4.50");

    // A JSON object where a list belongs is an empty list, not an error.
    EXPECT_TRUE(
        kit::testing::runTask(SeriesRepository().getAllSeries({panel.url(), kUser, kPassword}))
            .isEmpty());
}

// Status 203 is treated as a failure just like 500: the live operation returns empty and the
// series categories call raises SeriesError.
TEST(RepositoryHttp, OtherSuccessStatusesAreNotSuccess) {
    FakePanel panel;
    panel.route("/player_api.php", FakePanel::kAnyAction, FakePanel::json("[{}]", 203));
    EXPECT_TRUE(
        kit::testing::runTask(LiveRepository().getAllLiveStreams({panel.url(), kUser, kPassword}))
            .isEmpty());
    EXPECT_THROW(kit::testing::runTask(
                     SeriesRepository().getSeriesCategories({panel.url(), kUser, kPassword})),
                 SeriesError);
}

// Movie categories skip non-object elements and keep the rest; the series test below gets the same
// reply and fails the whole call instead.
TEST(RepositoryHttp, MovieCategoriesSkipANumberElement) {
    FakePanel panel;
    panel.route("/player_api.php", "get_vod_categories",
                FakePanel::json(R"([7, {"category_id":"3","category_name":"Drama"}])"));
    const auto categories =
        kit::testing::runTask(VodRepository().getCategories({panel.url(), kUser, kPassword}));
    ASSERT_EQ(categories.size(), 1);
    // With no count in the reply, the third field stays nullopt.
    EXPECT_EQ(categories[0], (VodCategory{"3", "Drama", std::nullopt}));
}

// For series categories a non-object element raises SeriesError and also writes a parse line to
// the log.
TEST(RepositoryHttp, SeriesCategoryNumberElementFailsAndIsLogged) {
    FakePanel panel;
    panel.route("/player_api.php", "get_series_categories",
                FakePanel::json(R"([7, {"category_id":"3","category_name":"Drama"}])"));
    LogCapture log;
    EXPECT_THROW(kit::testing::runTask(
                     SeriesRepository().getSeriesCategories({panel.url(), kUser, kPassword})),
                 SeriesError);
    EXPECT_TRUE(log.contains("Error parsing series categories: Expected a Map object"));
}

// A details reply must be a JSON object. VodRepository hands the object back as is, while
// SeriesRepository raises on a list and names the received JSON type in its message.
TEST(RepositoryHttp, DetailsMaps) {
    FakePanel panel;
    panel.route("/player_api.php", "get_vod_info",
                FakePanel::json(R"({"info":{"plot":"P"},"movie_data":{"stream_id":7}})"));
    panel.route("/player_api.php", "get_series_info", FakePanel::json(R"([{"info":{}}])"));

    const QJsonObject vod =
        kit::testing::runTask(VodRepository().getVodInfo({panel.url(), kUser, kPassword}, "7"));
    EXPECT_EQ(vod.value("info").toObject().value("plot").toString(), "P");

    LogCapture log;
    try {
        kit::testing::runTask(
            SeriesRepository().getSeriesInfo({panel.url(), kUser, kPassword}, "7"));
        ADD_FAILURE() << "no error";
    } catch (const SeriesError& error) {
        EXPECT_STREQ(error.what(), "Expected a Map object for series info, but received: array");
    }
    // The series error is both raised and logged, unlike the live and movie operations, which only
    // log.
    EXPECT_TRUE(log.contains("Error parsing series info: Expected a Map object"));

    // Routing get_vod_info again makes the panel serve this list, as the expected empty result
    // shows. A list where an object belongs yields an empty object for vod info rather than an
    // error.
    panel.route("/player_api.php", "get_vod_info", FakePanel::json(R"([{"info":{}}])"));
    EXPECT_TRUE(
        kit::testing::runTask(VodRepository().getVodInfo({panel.url(), kUser, kPassword}, "7"))
            .isEmpty());
}

}  // namespace
