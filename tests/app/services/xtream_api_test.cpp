/*
 * Runs XtreamApi against a local FakePanel server that answers each player_api.php action with a
 * chosen reply and records the requests it receives. The tests check the exact query that carries
 * credentials with special characters. They also check how categories and streams decode into
 * Category and Channel values with their defaults, and that stream addresses carry a placeholder
 * in place of the password. Further tests cover which replies count as a list and the error text
 * for the rest, and that series lists swallow failures. The remaining tests cover the client's
 * time-outs, authentication, the provider's lifetime, and that no log line shows the password.
 */
#include "app/services/xtream_api.h"

#include <gtest/gtest.h>

#include <QStringList>
#include <functional>
#include <optional>
#include <string>

#include "app/models/stream_address.h"
#include "app/services/epg_service.h"
#include "tests/support/run_task.h"
#include "kit/net/http_error.h"
#include "kit/state/container.h"
#include "tests/support/fake_panel.h"
#include "tests/support/log_capture.h"

namespace {

using kit::testing::runTask;
using tavrin::testing::FakePanel;
using tavrin::testing::LogCapture;

// Credentials full of characters that a query must escape; the two Query strings are the
// percent-encoded forms the panel must receive.
const QString kUser = QString::fromUtf8("a&b+c/d e#f=ü");
const QString kPassword = QString::fromUtf8("S3cr&t+p/w#1 ?ü");
const std::string kUserQuery = "a%26b%2Bc%2Fd%20e%23f%3D%C3%BC";
const std::string kPasswordQuery = "S3cr%26t%2Bp%2Fw%231%20%3F%C3%BC";

class XtreamApiTest : public ::testing::Test {
protected:
    // The exact query of a list request: username, password, then action, in that order.
    std::string expectedQuery(const std::string& action) const {
        return "username=" + kUserQuery + "&password=" + kPasswordQuery + "&action=" + action;
    }

    FakePanel panel;
    XtreamApi api;
    // Declared after panel, so the panel is already built when its url is read.
    QString server = panel.url();
};

// The synchronisation's form of a stream list: the reply awaited, then its
// batches as they decode, joined again.
QCoro::Task<QList<Channel>> decodedStreams(const XtreamApi& api, ProviderCredentials credentials,
                                           StreamKind kind) {
    // Waits for the reply, then for decoding to finish, and only then drains the batches; next()
    // returning null ends the loop.
    XtreamApi::ChannelStream stream = co_await api.startStreams(credentials, kind);
    co_await stream.finished();
    QList<Channel> rows;
    while (QList<Channel>* batch = stream.next()) rows.append(*batch);
    co_return rows;
}

// Builds an expected row; fields not given keep their defaults.
Channel channel(QString name, QString url, std::optional<QString> logo, QString group) {
    Channel c;
    c.name = std::move(name);
    c.url = std::move(url);
    c.logo = std::move(logo);
    c.groupTitle = std::move(group);
    return c;
}

TEST_F(XtreamApiTest, CategoriesOfEachKindWithTheirDefaults) {
    struct Case {
        std::string action;
        CategoryType type;
        std::function<QCoro::Task<QList<Category>>()> fetch;
    };
    const Case cases[] = {
        {"get_live_categories", CategoryType::Live,
         [&] {
             return api.getLiveCategories({server, kUser, kPassword});
         }},
        {"get_vod_categories", CategoryType::Movies,
         [&] {
             return api.getVodCategories({server, kUser, kPassword});
         }},
        {"get_series_categories", CategoryType::Series,
         [&] {
             return api.getSeriesCategories({server, kUser, kPassword});
         }},
    };
    for (const Case& c : cases) {
        // Five entries: complete, id only, name only, both null, and a numeric id and name.
        panel.route("/player_api.php", c.action, FakePanel::json(R"([
            {"category_id":"1","category_name":"News","parent_id":0},
            {"category_id":7},
            {"category_name":"No id"},
            {"category_id":null,"category_name":null},
            {"category_id":1.50,"category_name":12}])"));
        panel.clearRequests();

        const QList<Category> categories = runTask(c.fetch());

        ASSERT_EQ(categories.size(), 5) << c.action;
        // A missing or null name becomes "Unknown", and a missing or null id stays unset. A
        // numeric id keeps its written form "1.50", and a numeric name becomes "12".
        const std::pair<QString, std::optional<QString>> expected[] = {{"News", "1"},
                                                                       {"Unknown", "7"},
                                                                       {"No id", std::nullopt},
                                                                       {"Unknown", std::nullopt},
                                                                       {"12", "1.50"}};
        for (int i = 0; i < 5; ++i) {
            EXPECT_EQ(categories[i].name, expected[i].first) << c.action << i;
            EXPECT_EQ(categories[i].apiId, expected[i].second) << c.action << i;
            EXPECT_EQ(categories[i].type, c.type);
            // Fields the reply doesn't carry keep their defaults: no count, the auto-increment id
            // and no owner.
            EXPECT_EQ(categories[i].count, std::nullopt);
            EXPECT_EQ(categories[i].id, kit::storage::kAutoIncrement);
            EXPECT_EQ(categories[i].playlistId, std::nullopt);
        }
        const auto requests = panel.requests();
        // Each fetch makes exactly one request, with the exact query.
        ASSERT_EQ(requests.size(), 1u);
        EXPECT_EQ(requests[0].path, "/player_api.php");
        EXPECT_EQ(requests[0].query, expectedQuery(c.action));
    }
}

TEST_F(XtreamApiTest, LiveStreamsBecomeChannelsWithLiveAddresses) {
    // Ids as a number, as a string and as a 20-digit number, which must appear in the address
    // digit for digit.
    panel.route("/player_api.php", "get_live_streams", FakePanel::json(R"([
        {"stream_id":123,"name":"One","stream_icon":"http://img/1.png","category_id":"5"},
        {"stream_id":"77","category_id":null,"stream_type":"live"},
        {"stream_id":12345678901234567890,"name":"Big","stream_icon":null,"category_id":3}])"));

    const QList<Channel> channels = runTask(api.getLiveStreams({server, kUser, kPassword}));

    // The password stays out of every stored address.
    const QString prefix = server + "/live/" + QString::fromStdString(kUserQuery) + "/~password~/";
    // A null category becomes "Uncategorized", a missing name "Unknown" and a null icon no logo;
    // the numeric category 3 becomes "3".
    const QList<Channel> expected = {
        channel("One", prefix + "123.ts", "http://img/1.png", "5"),
        channel("Unknown", prefix + "77.ts", std::nullopt, "Uncategorized"),
        channel("Big", prefix + "12345678901234567890.ts", std::nullopt, "3"),
    };
    EXPECT_EQ(channels, expected);
    EXPECT_EQ(channels[0].url, stream_address::xtream({server, kUser, kPassword}, "live", "123", "ts"));
    EXPECT_EQ(panel.requests().at(0).query, expectedQuery("get_live_streams"));
}

TEST_F(XtreamApiTest, MoviesTakeTheirExtensionOrMp4) {
    // A missing or null extension becomes mp4, while an empty one is kept, leaving a trailing dot.
    panel.route("/player_api.php", "get_vod_streams", FakePanel::json(R"([
        {"stream_id":1,"name":"Plain","category_id":"2"},
        {"stream_id":2,"name":"Matroska","container_extension":"mkv","stream_icon":"http://i/2"},
        {"stream_id":3,"name":"Empty","container_extension":""},
        {"stream_id":4,"name":"Null","container_extension":null}])"));

    const QList<Channel> movies = runTask(api.getVodStreams({server, kUser, kPassword}));

    const QString prefix = server + "/movie/" + QString::fromStdString(kUserQuery) + "/~password~/";
    const QList<Channel> expected = {
        channel("Plain", prefix + "1.mp4", std::nullopt, "2"),
        channel("Matroska", prefix + "2.mkv", "http://i/2", "Uncategorized"),
        channel("Empty", prefix + "3.", std::nullopt, "Uncategorized"),
        channel("Null", prefix + "4.mp4", std::nullopt, "Uncategorized"),
    };
    EXPECT_EQ(movies, expected);
    EXPECT_EQ(movies[1].url, stream_address::xtream({server, kUser, kPassword}, "movie", "2", "mkv"));
}

TEST_F(XtreamApiTest, SeriesRowsCarryTheBareSeriesId) {
    panel.route("/player_api.php", "get_series", FakePanel::json(R"([
        {"series_id":4711,"name":"Show","cover":"http://img/c.jpg","category_id":"9","plot":"x"},
        {"series_id":"12","cover":null}])"));

    // Both the whole-list call and the streamed path must give the same rows, whose url is the
    // bare series id; each sends its own get_series request.
    const QList<Channel> series = runTask(api.getSeriesStreams({server, kUser, kPassword}));
    const QList<Channel> raising =
        runTask(decodedStreams(api, {server, kUser, kPassword}, StreamKind::Series));

    const QList<Channel> expected = {
        channel("Show", "4711", "http://img/c.jpg", "9"),
        channel("Unknown", "12", std::nullopt, "Uncategorized"),
    };
    EXPECT_EQ(series, expected);
    EXPECT_EQ(raising, expected);
    EXPECT_EQ(panel.requests().at(0).query, expectedQuery("get_series"));
    EXPECT_EQ(panel.requests().at(1).query, expectedQuery("get_series"));
}

TEST_F(XtreamApiTest, LargeStreamListKeepsReplyOrder) {
    std::string body = "[";
    // Ids run from 5000 down, so a result sorted by id would fail the order checks.
    for (int i = 0; i < 5000; ++i) {
        if (i > 0) body += ',';
        body += R"({"stream_id":)" + std::to_string(5000 - i) + R"(,"name":"C)" +
                std::to_string(i) + R"(","category_id":)" + std::to_string(i % 7) + "}";
    }
    body += "]";
    panel.route("/player_api.php", "get_live_streams", FakePanel::json(body));

    const QList<Channel> channels = runTask(api.getLiveStreams({server, "u", "p"}));
    // In more than one batch as the synchronisation takes them.
    static_assert(XtreamApi::kStreamBatchRows < 5000);
    const QList<Channel> streamed =
        runTask(decodedStreams(api, {server, "u", "p"}, StreamKind::Live));

    ASSERT_EQ(channels.size(), 5000);
    // Samples indexes 0, 499, … 4990 across the list.
    for (int i = 0; i < 5000; i += 499) {
        EXPECT_EQ(channels[i].name, QStringLiteral("C%1").arg(i));
        EXPECT_EQ(channels[i].url,
                  stream_address::xtream({server, "u", "p"}, "live", QString::number(5000 - i), "ts"));
        EXPECT_EQ(channels[i].groupTitle, QString::number(i % 7));
    }
    EXPECT_EQ(streamed, channels);
}

struct ListOperation {
    std::string name;
    std::string action;
    // As the messages name it.
    std::string list;
    // Series rows swallow every failure.
    bool silent;
    // Reduces each call to its list's size so that every kind of list fits one signature.
    std::function<QCoro::Task<qsizetype>(const XtreamApi&, QString, QString, QString)> count;
};

template <typename T>
QCoro::Task<qsizetype> sizeOf(QCoro::Task<QList<T>> task) {
    const QList<T> list = co_await std::move(task);
    co_return list.size();
}

// Seven operations; series appears twice, once through the silent getSeriesStreams and once
// through the raising streamed path.
std::vector<ListOperation> listOperations() {
    return {
        {"live categories", "get_live_categories", "live categories", false,
         [](const XtreamApi& api, QString s, QString u, QString p) {
             return sizeOf(api.getLiveCategories({s, u, p}));
         }},
        {"vod categories", "get_vod_categories", "movie categories", false,
         [](const XtreamApi& api, QString s, QString u, QString p) {
             return sizeOf(api.getVodCategories({s, u, p}));
         }},
        {"series categories", "get_series_categories", "series categories", false,
         [](const XtreamApi& api, QString s, QString u, QString p) {
             return sizeOf(api.getSeriesCategories({s, u, p}));
         }},
        {"live streams", "get_live_streams", "live channels", false,
         [](const XtreamApi& api, QString s, QString u, QString p) {
             return sizeOf(api.getLiveStreams({s, u, p}));
         }},
        {"vod streams", "get_vod_streams", "movies", false,
         [](const XtreamApi& api, QString s, QString u, QString p) {
             return sizeOf(api.getVodStreams({s, u, p}));
         }},
        {"series", "get_series", "series", true,
         [](const XtreamApi& api, QString s, QString u, QString p) {
             return sizeOf(api.getSeriesStreams({s, u, p}));
         }},
        {"series, raising", "get_series", "series", false,
         [](const XtreamApi& api, QString s, QString u, QString p) {
             return sizeOf(decodedStreams(api, {s, u, p}, StreamKind::Series));
         }},
    };
}

// Only a JSON array is a list: any other reply would replace a stored list
// with nothing.
TEST_F(XtreamApiTest, OnlyAnArrayIsAListAnythingElseFails) {
    struct Shape {
        std::string name;
        FakePanel::Reply reply;
        // The failure's message (its start) for the operations that raise;
        // nothing when the list comes back.
        std::optional<std::string> error;
        qsizetype size = 0;
        // The error is the reason after "The server did not send the list
        // of <list>: ".
        bool notAList = false;
    };
    // Non-array JSON, empty or blank bodies, non-JSON text and 2xx statuses other than 200 get the
    // "did not send the list" prefix. HTTP errors, broken or cut JSON and non-object elements keep
    // their own messages. An array sent as text/html is still accepted.
    const Shape shapes[] = {
        {"empty object", FakePanel::json("{}"), "the reply is a JSON object, not a list.", 0, true},
        {"JSON text", FakePanel::json(R"("nothing")"), "the reply is a JSON string, not a list.", 0,
         true},
        {"JSON null", FakePanel::json("null"), "the reply is a JSON null, not a list.", 0, true},
        {"JSON number", FakePanel::json("42"), "the reply is a JSON number, not a list.", 0, true},
        {"refused account", FakePanel::json(R"({"user_info":{"auth":"0","status":"Expired"}})"),
         "The server refused the account: check its user name and password, and that its "
         "subscription is still active."},
        {"empty array", FakePanel::json("[]"), std::nullopt},
        {"empty body", FakePanel::json(""), "the reply is empty.", 0, true},
        {"blank body", FakePanel::text(" \r\n", "text/html"), "the reply is empty.", 0, true},
        {"HTML page", FakePanel::text("<html>Server error</html>", "text/html"),
         "the reply is not JSON.", 0, true},
        {"array sent as text", FakePanel::text(R"([{"category_id":"1"}])", "text/html"),
         std::nullopt, 1},
        {"array sent as text, cut", FakePanel::text(R"([{"category_id":"1"},)", "text/html"),
         "the reply is not JSON.", 0, true},
        {"status 204", FakePanel::status(204), "it answered with status 204.", 0, true},
        {"status 202 with an array", FakePanel::json(R"([{"name":"x"}])", 202),
         "it answered with status 202.", 0, true},
        {"status 404", FakePanel::status(404), "HTTP 404"},
        {"status 500 with JSON", FakePanel::json(R"({"error":"x"})", 500), "HTTP 500"},
        {"broken JSON declared as JSON", FakePanel::json(R"([{"name":"x"},)"),
         "Invalid JSON in reply: "},
        {"element that is not an object", FakePanel::json(R"([{"name":"x"},5])"),
         "Expected a JSON object in the list, but received: number"},
        {"truncated body", FakePanel::json(R"([{"name":"a"},{"name":"b"}])").truncated(8),
         "Connection closed"},
    };
    for (const ListOperation& op : listOperations()) {
        for (const Shape& shape : shapes) {
            SCOPED_TRACE(op.name + " / " + shape.name);
            panel.route("/player_api.php", op.action, shape.reply);
            LogCapture log;
            std::optional<qsizetype> size;
            std::string error;
            try {
                size = runTask(op.count(api, server, "u", "p"));
            } catch (const kit::net::HttpError& e) {
                error = e.what();
            }
            // Either no error is expected or the operation is silent; then a size must come back:
            // 0 when a silent operation swallowed a failure, otherwise the shape's size, for
            // example 1 for the array sent as text.
            if (!shape.error || op.silent) {
                ASSERT_TRUE(size.has_value()) << error;
                EXPECT_EQ(*size, shape.error ? 0 : shape.size);
            } else {
                EXPECT_FALSE(size.has_value());
                // For example, live streams with a JSON null must fail with "The server did not
                // send the list of live channels: the reply is a JSON null, not a list."
                const std::string expected =
                    shape.notAList ? "The server did not send the list of " + op.list + ": " +
                                         *shape.error
                                   : *shape.error;
                // Only the start is compared, so details after it, such as a parse position, may
                // vary.
                EXPECT_EQ(error.substr(0, expected.size()), expected);
            }
            // No failure may be logged here; raising operations report only through the exception,
            // and the silent one not at all.
            EXPECT_TRUE(log.lines().isEmpty()) << log.lines().join('\n').toStdString();
        }
    }
}

TEST_F(XtreamApiTest, NoServerFailsListsButNotSeries) {
    // Takes the port of a panel that is destroyed at the end of the block, leaving an address
    // where a server no longer answers.
    int port = 0;
    {
        FakePanel gone;
        port = gone.port();
    }
    const QString nowhere = QStringLiteral("http://127.0.0.1:%1").arg(port);
    for (const ListOperation& op : listOperations()) {
        SCOPED_TRACE(op.name);
        if (op.silent) {
            EXPECT_EQ(runTask(op.count(api, nowhere, "u", "p")), 0);
        } else {
            // Raising operations must throw NetworkError, while the silent series list returns 0.
            EXPECT_THROW(runTask(op.count(api, nowhere, "u", "p")), kit::net::NetworkError);
        }
    }
}

TEST(XtreamApiClient, UsesThirtySecondTimeOutsAndTheSuccessStatusRule) {
    const XtreamApi api;
    const auto& options = api.client().options();
    // Connect, send and receive each allow 30 seconds, with no overall limit; requireSuccessStatus
    // must be set.
    EXPECT_EQ(options.timeouts.connect, std::chrono::seconds(30));
    EXPECT_EQ(options.timeouts.send, std::chrono::seconds(30));
    EXPECT_EQ(options.timeouts.receive, std::chrono::seconds(30));
    EXPECT_EQ(options.timeouts.overall.count(), 0);
    EXPECT_TRUE(options.requireSuccessStatus);
}

TEST_F(XtreamApiTest, AuthenticateJudgesTheReply) {
    struct Case {
        std::string name;
        FakePanel::Reply reply;
        bool accepted;
        // Expected log line, empty for none.
        std::string logLine;
    };
    // A reply is accepted when user_info is present and not null, and auth isn't 0, "0" or false;
    // a user_info that isn't an object still passes, as does JSON sent as text. Arrays, non-JSON,
    // and statuses 204 and 201 are rejected without a log line. Broken JSON, 404, 500 and a cut
    // body are rejected with one line.
    const Case cases[] = {
        {"auth 1", FakePanel::json(R"({"user_info":{"auth":1,"status":"Active"}})"), true, ""},
        {"auth \"1\"", FakePanel::json(R"({"user_info":{"auth":"1"}})"), true, ""},
        {"auth missing", FakePanel::json(R"({"user_info":{"status":"Active"}})"), true, ""},
        {"empty user_info", FakePanel::json(R"({"user_info":{},"server_info":{}})"), true, ""},
        {"user_info not an object", FakePanel::json(R"({"user_info":"yes"})"), true, ""},
        {"auth 0", FakePanel::json(R"({"user_info":{"auth":0}})"), false, ""},
        {"auth \"0\"", FakePanel::json(R"({"user_info":{"auth":"0"}})"), false, ""},
        {"auth false", FakePanel::json(R"({"user_info":{"auth":false}})"), false, ""},
        {"null user_info", FakePanel::json(R"({"user_info":null})"), false, ""},
        {"no user_info", FakePanel::json(R"({"server_info":{}})"), false, ""},
        {"array", FakePanel::json(R"([{"user_info":{}}])"), false, ""},
        {"non-JSON text", FakePanel::text("Access denied", "text/html"), false, ""},
        {"JSON sent as text", FakePanel::text(R"({"user_info":{}})", "text/html"), true, ""},
        {"broken JSON", FakePanel::json(R"({"user_info":)"), false,
         "[xtream] Xtream Auth Error: Invalid JSON in reply: "},
        {"status 204", FakePanel::status(204), false, ""},
        {"status 201", FakePanel::json(R"({"user_info":{}})", 201), false, ""},
        {"status 404", FakePanel::status(404), false, "[xtream] Xtream Auth Error: HTTP 404"},
        {"status 500", FakePanel::json(R"({"user_info":{}})", 500), false,
         "[xtream] Xtream Auth Error: HTTP 500"},
        {"truncated", FakePanel::json(R"({"user_info":{"auth":1}})").truncated(5), false,
         "[xtream] Xtream Auth Error: Connection closed"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // kNoAction routes the request that carries no action parameter.
        panel.route("/player_api.php", FakePanel::kNoAction, c.reply);
        panel.clearRequests();
        LogCapture log;

        EXPECT_EQ(runTask(api.authenticate({server, kUser, kPassword})), c.accepted);

        const QStringList lines = log.lines();
        if (c.logLine.empty()) {
            EXPECT_TRUE(lines.isEmpty()) << lines.join('\n').toStdString();
        } else {
            ASSERT_EQ(lines.size(), 1);
            EXPECT_TRUE(lines[0].startsWith(QString::fromStdString(c.logLine)))
                << lines[0].toStdString();
        }
        const auto requests = panel.requests();
        ASSERT_EQ(requests.size(), 1u);
        // The authentication query carries only the credentials, with no action.
        EXPECT_EQ(requests[0].query, "username=" + kUserQuery + "&password=" + kPasswordQuery);
    }
}

TEST(XtreamApiAuthenticate, NoServerGivesFalseWithALogLine) {
    int port = 0;
    {
        FakePanel gone;
        port = gone.port();
    }
    LogCapture log;
    const XtreamApi api;
    EXPECT_FALSE(
        runTask(api.authenticate({QStringLiteral("http://127.0.0.1:%1").arg(port), "u", "p"})));
    // A refused connection gives false and exactly this one line.
    EXPECT_EQ(log.lines(), QStringList{"[xtream] Xtream Auth Error: Connection refused"});
}

// Reads the provider once, waits until the container drops its entry while `first` is still held,
// then reads again.
TEST(XtreamApiProvider, IsReleasedWhenUnusedAndBuiltAfresh) {
    kit::state::ProviderContainer container;
    const std::shared_ptr<XtreamApi> first = container.read(xtreamApiProvider);
    ASSERT_TRUE(first);
    EXPECT_TRUE(kit::testing::waitUntil([&] { return !container.exists(xtreamApiProvider); }));
    const std::shared_ptr<XtreamApi> second = container.read(xtreamApiProvider);
    ASSERT_TRUE(second);
    // The second read must build a new instance rather than return the one still held.
    EXPECT_NE(first.get(), second.get());
}

// A run through every failing path with the real password: nothing that is
// logged may show it, plain or encoded.
TEST(CredentialsInLogs, PasswordNeverReachesTheLog) {
    // A password with characters that encoding changes, so both its plain and its encoded forms
    // can be searched for.
    const QString password = QStringLiteral("Pw-7f3c&q+z/9 x");
    const QString user = QStringLiteral("log-user");
    FakePanel panel;
    // Failing replies: broken JSON for authentication, a 500, a body cut short, an unclosed array,
    // and an EPG reply with empty listings.
    panel.route("/player_api.php", FakePanel::kNoAction, FakePanel::json("{broken"));
    panel.route("/player_api.php", "get_live_categories", FakePanel::status(500));
    panel.route("/player_api.php", "get_live_streams", FakePanel::json("[1,2").truncated(2));
    panel.route("/player_api.php", "get_vod_streams", FakePanel::json("["));
    panel.route("/player_api.php", "get_short_epg", FakePanel::json(R"({"epg_listings":{}})"));
    int closedPort = 0;
    {
        FakePanel gone;
        closedPort = gone.port();
    }
    // Every call runs once against the live panel and once against a closed port.
    const QString servers[] = {panel.url(), QStringLiteral("http://127.0.0.1:%1").arg(closedPort)};

    LogCapture log;
    const XtreamApi api;
    for (const QString& server : servers) {
        runTask(api.authenticate({server, user, password}));
        for (const ListOperation& op : listOperations()) {
            try {
                // Raising operations are expected to throw here; the failure is logged the way
                // callers report it.
                runTask(op.count(api, server, user, password));
            } catch (const std::exception& error) {
                // As the callers report a failed list.
                qDebug().noquote() << QString::fromStdString("Error fetching " + op.name + ": ") +
                                          QString::fromUtf8(error.what());
            }
        }
        runTask(EpgService().fetchPrograms({server, user, password}, "1"));
    }

    const QStringList lines = log.lines();
    // At least six lines show that failures were really logged and searched.
    EXPECT_GE(lines.size(), 6);
    // The plain password, its percent-encoded form, and the part before its first escaped
    // character, which catches a password cut off at that character.
    const QString forms[] = {password, QString::fromLatin1(QUrl::toPercentEncoding(password)),
                             QStringLiteral("Pw-7f3c")};
    for (const QString& line : lines) {
        for (const QString& form : forms) {
            EXPECT_FALSE(line.contains(form)) << line.toStdString();
        }
    }
}

}  // namespace
