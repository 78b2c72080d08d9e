/*
 * Drives kit::net::HttpClient against local servers. FakePanel gives routed replies that can be
 * delayed, trickled, cut, held back or endless; RawListener offers its NeverConnect and NeverRead
 * modes; ChunkedServer sends a body with no declared length. Every request is driven to its end
 * through runTask, and failureOf turns the expected exception into a value the test can check. The
 * cases cover status handling in strict and plain clients, query and header encoding, the connect,
 * send, receive and overall time-outs, cut or undecodable bodies, speed and size limits, large
 * bodies, and a request that outlives its client.
 */
#include "kit/net/http_client.h"

#include <gtest/gtest.h>

#include <httplib.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <thread>

#include "kit/net/json_text.h"
#include "tests/support/run_task.h"
#include "tests/support/raw_listener.h"
#include "tests/support/fake_panel.h"

namespace {

using namespace std::chrono_literals;
using kit::net::HttpClient;
using kit::net::HttpResponse;
using kit::testing::runTask;
using tavrin::testing::FakePanel;

// Strict means a status outside 2xx ends in HttpStatusError. The other options keep their
// defaults, and empty time-outs mean none apply.
HttpClient strictClient(kit::net::HttpTimeouts timeouts = {}) {
    return HttpClient({.timeouts = timeouts, .requireSuccessStatus = true});
}

QUrl at(const FakePanel& panel, const QString& path) {
    return QUrl(panel.url() + path);
}

// Runs the request and returns the exception it failed with.
template <typename Error>
Error failureOf(QCoro::Task<HttpResponse> task) {
    // A success, or an error of another type, is recorded as a test failure. The throw at the end
    // then ends the test, since there is no Error to return.
    try {
        const HttpResponse response = runTask(std::move(task));
        ADD_FAILURE() << "request succeeded with status " << response.status;
    } catch (const Error& error) {
        return error;
    } catch (const std::exception& other) {
        ADD_FAILURE() << "failed with another error: " << other.what();
    }
    throw std::runtime_error("no failure of the expected type");
}

TEST(HttpClient, StrictClientAcceptsOnlySuccessStatuses) {
    FakePanel panel;
    struct Case {
        int status;
        const char* error;  // nullptr: accepted
    };
    const Case cases[] = {{200, nullptr},    {201, nullptr},    {204, nullptr},
                          {299, nullptr},    {400, "HTTP 400"}, {401, "HTTP 401"},
                          {404, "HTTP 404"}, {418, "HTTP 418"}, {500, "HTTP 500"},
                          {503, "HTTP 503"}};
    for (const Case& c : cases) {
        const std::string path = "/s" + std::to_string(c.status);
        // Each status has its own route, /s plus the number. A 204 gets an empty body, and the
        // plain-client loop below expects it to arrive empty.
        panel.route(path, FakePanel::text(c.status == 204 ? "" : "body", "text/plain", c.status));
        const QUrl url = at(panel, QString::fromStdString(path));
        if (c.error == nullptr) {
            const HttpResponse response = runTask(strictClient().get(url));
            EXPECT_EQ(response.status, c.status);
            EXPECT_EQ(response.body, c.status == 204 ? "" : "body");
        } else {
            // The text is 'HTTP ' plus the status, and status() gives the number: 404 yields 'HTTP
            // 404' and 404.
            const auto error = failureOf<kit::net::HttpStatusError>(strictClient().get(url));
            EXPECT_STREQ(error.what(), c.error);
            EXPECT_EQ(error.status(), c.status);
        }
    }
}

TEST(HttpClient, PlainClientHandsEveryStatusBackWithItsBody) {
    FakePanel panel;
    for (int status : {200, 204, 400, 404, 500}) {
        const std::string path = "/s" + std::to_string(status);
        panel.route(path, FakePanel::json(status == 204 ? "" : R"({"e":1})", status));
        // Unlike the strict client, the default client throws for no status and returns 400, 404
        // and 500 with their bodies.
        const HttpResponse response =
            runTask(HttpClient().get(at(panel, QString::fromStdString(path))));
        EXPECT_EQ(response.status, status);
        EXPECT_EQ(response.body, status == 204 ? "" : R"({"e":1})") << status;
    }
}

TEST(HttpClient, ReportsContentTypeAndWhetherItIsJson) {
    FakePanel panel;
    struct Case {
        std::string contentType;
        bool json;
    };
    // The match ignores case and any parameters after ';', and it accepts text/json and a +json
    // suffix. An empty type means the route sends no Content-Type: it reads back empty and counts
    // as not JSON.
    const Case cases[] = {{"application/json", true},
                          {"application/json; charset=utf-8", true},
                          {"Application/JSON", true},
                          {"text/json", true},
                          {"application/vnd.api+json", true},
                          {"text/html", false},
                          {"text/plain", false},
                          {"", false}};
    for (const Case& c : cases) {
        // Each case routes /t again, and the checks show the new reply replaces the previous
        // case's one.
        panel.route("/t", c.contentType.empty() ? FakePanel::status(200)
                                                : FakePanel::text("[]", c.contentType));
        const HttpResponse response = runTask(HttpClient().get(at(panel, "/t")));
        EXPECT_EQ(response.contentType.toStdString(), c.contentType);
        EXPECT_EQ(response.declaresJson(), c.json) << c.contentType;
    }
}

TEST(HttpClient, QueryValuesArriveEncodedAndDecodeToTheOriginals) {
    FakePanel panel;
    panel.route("/player_api.php", FakePanel::json("[]"));
    // Both values hold characters that mean something in a query, plus a non-ASCII letter, so each
    // must be percent-encoded.
    const QString user = QString::fromUtf8("a&b+c/d e#f=ü");
    const QString password = QString::fromUtf8("p%q?r&s+t");
    runTask(strictClient().get(panel.url() + "/player_api.php",
                               {{"username", user}, {"password", password}, {"action", "x"}}));
    const auto requests = panel.requests();
    ASSERT_EQ(requests.size(), 1u);
    // A space goes as %20, not '+', and ü goes as its two UTF-8 bytes. The params checks below
    // show the server decodes the exact originals.
    EXPECT_EQ(requests[0].query,
              "username=a%26b%2Bc%2Fd%20e%23f%3D%C3%BC&password=p%25q%3Fr%26s%2Bt&action=x");
    ASSERT_EQ(requests[0].params.size(), 3u);
    EXPECT_EQ(requests[0].params[0].second, user.toStdString());
    EXPECT_EQ(requests[0].params[1].second, password.toStdString());
    EXPECT_EQ(requests[0].params[2].second, "x");
}

TEST(HttpClient, SendsHeadersOnGetAndPost) {
    FakePanel panel;
    panel.route("/get", FakePanel::text("ok"));
    panel.route("/post", FakePanel::json(R"({"ok":true})", 201));

    runTask(HttpClient().get(at(panel, "/get"), {{"User-Agent", "TavrinTest/1.0"}}));
    const HttpResponse posted = runTask(HttpClient().postJson(
        at(panel, "/post"), R"({"mac":"00:1A"})", {{"Accept", "application/json"}}));

    EXPECT_EQ(posted.status, 201);
    EXPECT_EQ(posted.body, R"({"ok":true})");
    const auto requests = panel.requests();
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[0].method, "GET");
    // The name is looked up in lower case although the client sent User-Agent, so the header's
    // case does not matter.
    EXPECT_EQ(requests[0].header("user-agent"), "TavrinTest/1.0");
    EXPECT_EQ(requests[1].method, "POST");
    EXPECT_EQ(requests[1].body, R"({"mac":"00:1A"})");
    // postJson sets application/json when the caller gives no content type.
    EXPECT_EQ(requests[1].header("content-type"), "application/json");
    EXPECT_EQ(requests[1].header("accept"), "application/json");
}

TEST(HttpClient, PostKeepsAContentTypeTheCallerGives) {
    FakePanel panel;
    panel.route("/post", FakePanel::text("ok"));
    // A lower-case name from the caller still counts as the content type, and its charset
    // parameter arrives intact.
    runTask(HttpClient().postJson(at(panel, "/post"), "{}",
                                  {{"content-type", "application/json; charset=utf-8"}}));
    EXPECT_EQ(panel.requests().at(0).header("content-type"), "application/json; charset=utf-8");
}

TEST(HttpClient, RefusedConnectionIsANetworkError) {
    int port = 0;
    {
        // The panel is made and destroyed at once, so its port no longer accepts connections when
        // the request is sent.
        FakePanel gone;
        port = gone.port();
    }
    const auto error = failureOf<kit::net::NetworkError>(
        strictClient().get(QUrl(QStringLiteral("http://127.0.0.1:%1/x").arg(port))));
    EXPECT_STREQ(error.what(), "Connection refused");
}

// A body that ends before its end, however it was framed, is not a reply:
// short of its Content-Length, or chunked and cut at a chunk boundary before
// the terminating chunk (Qt 6.4 took the latter as complete).
TEST(HttpClient, BodyCutBeforeItsEndFailsForEveryClient) {
    FakePanel panel;
    const std::string list = R"([{"stream_id":1},{"stream_id":2}])";
    // truncated(10) stops ten bytes into the declared length. cutAtChunkBoundary ends between
    // chunks without the final empty chunk.
    panel.route("/cut", FakePanel::json(list).truncated(10));
    panel.route("/cut-chunked", FakePanel::json(list).cutAtChunkBoundary());
    for (const char* path : {"/cut", "/cut-chunked"}) {
        for (const HttpClient& client : {HttpClient(), strictClient()}) {
            SCOPED_TRACE(path);
            const auto error = failureOf<kit::net::NetworkError>(client.get(at(panel, path)));
            EXPECT_STREQ(error.what(), "Connection closed");
        }
    }
}

// The body does not decompress as its header says: it is not a reply.
TEST(HttpClient, BodyNotDecodableAsDeclaredFailsForEveryClient) {
    FakePanel panel;
    // A plain-text playlist is sent under a gzip header. Any NetworkError with a non-empty message
    // passes, and the exact text is not checked.
    panel.route("/not-gzip", FakePanel::text("#EXTM3U\n#EXTINF:-1,One\nhttp://s/1.ts\n", "audio/x-mpegurl")
                                 .withHeader("Content-Encoding", "gzip"));
    for (const HttpClient& client : {HttpClient(), strictClient()}) {
        try {
            const HttpResponse response = runTask(client.get(at(panel, "/not-gzip")));
            ADD_FAILURE() << "accepted with status " << response.status << " and body "
                          << response.body.toStdString();
        } catch (const kit::net::NetworkError& error) {
            EXPECT_STRNE(error.what(), "");
        }
    }
}

TEST(HttpClient, FollowsRedirects) {
    FakePanel panel;
    // The relative Location is resolved against the first address, so the strict client sees only
    // the final 200.
    panel.route("/old", FakePanel::status(302).withHeader("Location", "/new"));
    panel.route("/new", FakePanel::text("moved here"));
    const HttpResponse response = runTask(strictClient().get(at(panel, "/old")));
    EXPECT_EQ(response.status, 200);
    EXPECT_EQ(response.body, "moved here");
}

TEST(HttpClient, ReceiveTimeOutWhenTheReplyDoesNotCome) {
    FakePanel panel;
    // The 5 s delay is far past the 200 ms receive limit, so Phase::Receive is reported.
    panel.route("/slow", FakePanel::json("[]").delayed(5s));
    const auto error =
        failureOf<kit::net::TimeoutError>(strictClient({.receive = 200ms}).get(at(panel, "/slow")));
    EXPECT_EQ(error.phase(), kit::net::TimeoutError::Phase::Receive);
    EXPECT_STREQ(error.what(), "Receive timed out");
}

TEST(HttpClient, ConnectionTimeOutEndsOnceTheRequestIsOut) {
    // The reply takes longer than the connection time-out but the request
    // left at once: only the receive time-out applies from then on.
    FakePanel panel;
    // 600 ms is past the 200 ms connection limit but well within the 3 s receive limit.
    panel.route("/late", FakePanel::json("[]").delayed(600ms));
    const HttpResponse response =
        runTask(strictClient({.connect = 200ms, .receive = 3s}).get(at(panel, "/late")));
    EXPECT_EQ(response.body, "[]");
}

TEST(HttpClient, ConnectionTimeOutWhenNoConnectionIsMade) {
    RawListener listener(RawListener::Mode::NeverConnect);
    const auto error = failureOf<kit::net::TimeoutError>(
        strictClient({.connect = 300ms, .receive = 300ms})
            .get(QUrl(QStringLiteral("http://127.0.0.1:%1/x").arg(listener.port()))));
    EXPECT_STREQ(error.what(), "Connection timed out");
}

TEST(HttpClient, SendTimeOutWhenThePeerStopsReading) {
    RawListener listener(RawListener::Mode::NeverRead);
    // 64 MiB is more than the socket buffers hold, so writing stalls once the peer stops reading.
    // The 300 ms send limit then ends the request long before the 30 s receive limit could.
    const QByteArray body(64 * 1024 * 1024, 'x');
    const auto error = failureOf<kit::net::TimeoutError>(
        HttpClient({.timeouts = {.connect = 2s, .send = 300ms, .receive = 30s},
                    .requireSuccessStatus = true})
            .postJson(QUrl(QStringLiteral("http://127.0.0.1:%1/x").arg(listener.port())), body));
    EXPECT_STREQ(error.what(), "Send timed out");
}

TEST(HttpClient, SteadyTrickleKeepsTheReceiveTimeOutButNotTheOverallLimit) {
    FakePanel panel;
    const std::string body(20, 'a');
    // Ten pieces arrive 100 ms apart. Every gap is under the 500 ms receive limit, but the total
    // passes the second request's 400 ms overall limit.
    panel.route("/trickle", FakePanel::text(body).trickled(2, 100ms));  // about 1 s in all

    const HttpResponse response =
        runTask(strictClient({.receive = 500ms}).get(at(panel, "/trickle")));
    EXPECT_EQ(response.body.toStdString(), body);

    const auto error = failureOf<kit::net::TimeoutError>(
        strictClient({.receive = 500ms, .overall = 400ms}).get(at(panel, "/trickle")));
    EXPECT_STREQ(error.what(), "Request timed out");
}

// Serves one body in chunks, without a declared length, as panels that
// compress or stream their replies do.
class ChunkedServer {
public:
    explicit ChunkedServer(std::string body) : _body(std::move(body)) {
        // The provider gets the offset of the bytes already sent and writes at most 300,000 bytes
        // per call. A 700,000-byte body goes as 300,000, 300,000 and 100,000, and the call at
        // offset 600,000 also calls done.
        _server.Get("/big", [this](const httplib::Request&, httplib::Response& response) {
            response.set_chunked_content_provider(
                "application/octet-stream", [this](std::size_t offset, httplib::DataSink& sink) {
                    const std::size_t size = std::min<std::size_t>(300'000, _body.size() - offset);
                    if (size > 0) sink.write(_body.data() + offset, size);
                    if (offset + size >= _body.size()) sink.done();
                    return true;
                });
        });
        // One request per connection: an idle kept-alive one would hold stop().
        _server.set_keep_alive_max_count(1);
        // Binding before the thread starts fixes the port, so url() is valid as soon as the
        // constructor returns.
        _port = _server.bind_to_any_port("127.0.0.1");
        _thread = std::thread([this] { _server.listen_after_bind(); });
    }
    ~ChunkedServer() {
        // stop() ends listen_after_bind on the thread; without it, join would wait for ever.
        _server.stop();
        _thread.join();
    }
    QUrl url() const { return QUrl(QStringLiteral("http://127.0.0.1:%1/big").arg(_port)); }

private:
    std::string _body;
    httplib::Server _server;
    std::thread _thread;
    int _port = 0;
};

// Bodies larger than one read of the reply arrive in many pieces; a lost,
// repeated or reordered piece changes the bytes. Every body leaves room
// after it for the JSON reader to parse it in place.
TEST(HttpClient, LargeBodiesArriveWholeAndInOrder) {
    FakePanel panel;
    enum class Sent { AtOnce, InBursts, Chunked };
    struct Case {
        const char* label;
        std::size_t size;
        Sent sent;
    };
    const Case cases[] = {{"one byte", 1, Sent::AtOnce},
                          {"one mebibyte", std::size_t(1) << 20, Sent::AtOnce},
                          {"one byte past a mebibyte", (std::size_t(1) << 20) + 1, Sent::AtOnce},
                          {"several mebibytes", 7'654'321, Sent::AtOnce},
                          {"several mebibytes in bursts", 3'456'789, Sent::InBursts},
                          {"several mebibytes of no declared length", 5'432'109, Sent::Chunked}};
    for (const Case& c : cases) {
        std::string body(c.size, '\0');
        // A linear congruential generator seeded with the size supplies the top byte of each
        // state. Each case thus gets its own fixed pattern, so a lost, repeated or shifted piece
        // shows as a mismatch.
        std::uint32_t state = std::uint32_t(c.size);
        for (char& byte : body) {
            state = state * 1664525u + 1013904223u;
            byte = char(state >> 24);
        }
        // Only the chunked case needs its own server. The optional keeps that server alive for
        // this iteration only.
        std::optional<ChunkedServer> chunked;
        QUrl url = at(panel, "/big");
        if (c.sent == Sent::Chunked) {
            chunked.emplace(body);
            url = chunked->url();
        } else {
            FakePanel::Reply reply = FakePanel::text(body, "application/octet-stream");
            // 300,000-byte bursts 5 ms apart send the 3,456,789 bytes in 12 pieces.
            if (c.sent == Sent::InBursts) reply = reply.trickled(300'000, 5ms);
            panel.route("/big", reply);
        }

        const HttpResponse response = runTask(strictClient({.receive = 10s}).get(url));
        EXPECT_EQ(response.body.size(), qsizetype(c.size)) << c.label;
        // Compared as a bool, so a failure does not print megabytes of both bodies.
        EXPECT_TRUE(response.body.toStdString() == body) << c.label;
        // Capacity, not size, is checked, because the padding lies past the body's end and is not
        // part of the reply.
        EXPECT_GE(response.body.capacity() - response.body.size(), kit::net::json::kPadding)
            << c.label;
    }
}

// Replies that would hold a request for ever or grow without bound: each
// fails on its own limit, whatever time-outs the client has (none here).
TEST(HttpClient, SlowOrEndlessRepliesFailOnTheLowSpeedLimitOrTheBodyCap) {
    constexpr qint64 cap = qint64(1) << 20;
    const std::string atCap(std::size_t(cap), 'x');
    FakePanel panel;
    // Ten bytes a second, for longer than any test runs.
    panel.route("/trickle", FakePanel::text(std::string(1000, 'a')).trickled(1, 100ms));
    panel.route("/endless", FakePanel::json(R"({"stream_id":1},)").endless());
    // One byte over the cap fails, while exactly the cap passes both with a declared length and
    // chunked, so the 1 MiB limit is inclusive.
    panel.route("/declared-past-cap", FakePanel::text(atCap + "x"));
    panel.route("/at-cap", FakePanel::text(atCap));
    ChunkedServer chunkedAtCap(atCap);
    struct Case {
        const char* label;
        QUrl url;
        const char* error;  // nullptr: the whole body arrives
    };
    const Case cases[] = {
        {"trickle below the low-speed limit", at(panel, "/trickle"), "Transfer too slow"},
        {"chunked body that never ends", at(panel, "/endless"), "Reply larger than 1 MiB"},
        {"declared length past the cap", at(panel, "/declared-past-cap"), "Reply larger than 1 MiB"},
        {"declared length at the cap", at(panel, "/at-cap"), nullptr},
        {"chunked body of the cap", chunkedAtCap.url(), nullptr}};
    HttpClient::Options options;
    // The trickle stays far below 1024 bytes per second over every 1 s window. The options set no
    // time-outs.
    options.lowSpeed = {.bytesPerSecond = 1024, .window = 1s};
    options.maxBodyBytes = cap;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        const QUrl& url = c.url;
        if (c.error == nullptr) {
            // Each case gets a new client with the same options.
            EXPECT_EQ(runTask(HttpClient(options).get(url)).body.size(), qsizetype(cap));
        } else {
            const auto error = failureOf<kit::net::HttpError>(HttpClient(options).get(url));
            EXPECT_STREQ(error.what(), c.error);
        }
    }
}

TEST(HttpClient, NoTimeOutUnlessConfigured) {
    FakePanel panel;
    panel.route("/late", FakePanel::text("done").delayed(700ms));
    // No time-out is set, so a 700 ms wait still ends with the body.
    EXPECT_EQ(runTask(HttpClient().get(at(panel, "/late"))).body, "done");
}

TEST(HttpClient, RequestOutlivesTheClientThatStartedIt) {
    FakePanel panel;
    panel.route("/late", FakePanel::text("done").heldBack());
    auto client = std::make_unique<HttpClient>(strictClient({.receive = 2s}));
    auto task = client->get(at(panel, "/late"));
    // The client goes while the request waits for its reply.
    ASSERT_TRUE(kit::testing::waitUntil([&] { return panel.requests("/late").size() == 1; }));
    client.reset();
    // The reply is released only after the client is gone, so the task must finish on state of its
    // own.
    panel.release();
    EXPECT_EQ(runTask(std::move(task)).body, "done");
}

}  // namespace
