#pragma once

// A real HTTP server on 127.0.0.1 (ephemeral port, own thread) standing in for
// an Xtream panel, an M3U host or the playlist portal in tests.
//
//   FakePanel panel;
//   panel.route("/player_api.php", "get_live_streams",
//               FakePanel::json(R"([{"stream_id":1,"name":"One"}])"));
//   panel.route("/player_api.php", FakePanel::kNoAction, FakePanel::json(R"({"user_info":{}})"));
//   panel.route("/slow.m3u", FakePanel::text("#EXTM3U\n").delayed(std::chrono::seconds(2)));
//   panel.serveFile("/list.m3u", "/tmp/x/list.m3u", "audio/x-mpegurl");
//   ... run the code under test against panel.url() ...
//   EXPECT_EQ(panel.requests().back().query, "username=a%26b&password=p&action=get_live_streams");
//
// Live channels with real media (tests/support/test_media.h):
//   panel.serveLiveChannels("viewer", "pw", 120);
//   player.open(panel.liveUrl("viewer", "pw", 7), Network);            // endless MPEG-TS, look 7
//   player.open(panel.liveUrl("viewer", "pw", 7, "m3u8"), Network);    // HLS
//   player.open(panel.liveUrl("viewer", "pw", FakePanel::kMissingStreamId), Network);   // 404
//   player.open(panel.liveUrl("viewer", "pw", FakePanel::kCutStreamId), Network);       // closes mid-stream
//   player.open(panel.neverAnsweringUrl("viewer", "pw"), Network);     // accepted, never answered
//
// Routes are keyed by path and the request's decoded "action" query value:
// an exact (path, action) route wins over a path route registered with
// kAnyAction. Unrouted requests get 404. Requests are recorded in arrival order.

#include <httplib.h>

#include <QString>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

class RawListener;

namespace tavrin::testing {

class FakePanel {
public:
    // Action key of requests without an "action" parameter.
    static inline const std::string kNoAction = "";
    // Action key matching any request to the path.
    static inline const std::string kAnyAction = "*";

    struct Request {
        std::string method;
        // Decoded path, e.g. "/live/a b/p/1.ts".
        std::string path;
        // The query exactly as it arrived (still percent-encoded), without '?'.
        std::string query;
        // The raw request target: encoded path and query.
        std::string target;
        // Decoded query values in order (note: '+' decodes to a space here).
        std::vector<std::pair<std::string, std::string>> params;
        std::multimap<std::string, std::string> headers;
        std::string body;

        // First decoded value of a query parameter; nothing when absent.
        std::optional<std::string> param(const std::string& key) const;
        std::optional<std::string> header(const std::string& name) const;
    };

    // A canned reply. Builders below give the common shapes.
    struct Reply {
        int status = 200;
        std::string body;
        // Empty: no Content-Type header at all.
        std::string contentType = "application/json";
        std::vector<std::pair<std::string, std::string>> headers;
        // Wait this long before sending anything.
        std::chrono::milliseconds delay{0};
        // Send the body in pieces of this size with this pause between them.
        std::size_t trickleBytes = 0;
        std::chrono::milliseconds trickleInterval{0};
        // Declare this Content-Length, send only the body, then close.
        std::optional<std::size_t> declaredLength;
        // Wait for release() before sending anything.
        bool held = false;

        Reply delayed(std::chrono::milliseconds wait) const;
        // Held until the test calls release(): for work that must land while
        // the code under test waits for this reply.
        Reply heldBack() const;
        Reply trickled(std::size_t bytes, std::chrono::milliseconds interval) const;
        // Content-Length of the whole body, only the first `sent` bytes go out.
        Reply truncated(std::size_t sent) const;
        Reply withHeader(std::string name, std::string value) const;

        // A stream: the body over and over without end, the first copy at once
        // and then at this pace, as a live source sends it.
        std::size_t loopBytesPerSecond = 0;
        // With a loop: the connection closes after this many bytes, mid-stream.
        std::optional<std::size_t> cutAfter;
        Reply looped(std::size_t bytesPerSecond) const;
        Reply cutAfterBytes(std::size_t bytes) const;
        // Chunked, the body over and over as fast as the client takes it.
        Reply endless() const;
        // Chunked, the body once in whole chunks, then the connection closes
        // without the terminating chunk.
        Reply cutAtChunkBoundary() const;
    };

    using Handler = std::function<Reply(const Request&)>;

    static Reply json(std::string body, int status = 200);
    static Reply text(std::string body, std::string contentType = "text/plain", int status = 200);
    // A status with an empty body and no content type (204, 404, 500 ...).
    static Reply status(int code);

    FakePanel();
    ~FakePanel();
    FakePanel(const FakePanel&) = delete;
    FakePanel& operator=(const FakePanel&) = delete;

    int port() const { return _port; }
    // "http://127.0.0.1:<port>": the server address to hand to the code under test.
    QString url() const;

    void route(const std::string& path, Reply reply);
    void route(const std::string& path, const std::string& action, Reply reply);
    void route(const std::string& path, const std::string& action, Handler handler);
    // Serves the file's bytes as they are on disk at the time of each request,
    // or the byte range a request asks for (206, Content-Range).
    void serveFile(const std::string& path, std::filesystem::path file,
                   std::string contentType = "application/octet-stream");

    // Lets every held reply go out, now and from now on.
    void release();
    // Holds the held replies asked for from now on again, until the next release().
    void hold();

    // Stream ids of the special live channels.
    static constexpr int kMissingStreamId = 90404;
    static constexpr int kCutStreamId = 90500;
    // Live stream addresses of the account for stream ids 1..count, each
    // channel in channelLook(id): "<id>.ts" endless MPEG-TS, "<id>.m3u8" HLS.
    // kMissingStreamId answers 404, kCutStreamId closes after about a second.
    void serveLiveChannels(const std::string& user, const std::string& password, int count);
    QString liveUrl(const std::string& user, const std::string& password, int streamId,
                    const std::string& extension = "ts") const;
    // An address on another port whose server accepts and never answers.
    QString neverAnsweringUrl(const std::string& user, const std::string& password);
    // Connections that address has accepted so far.
    int silentConnections() const;

    std::vector<Request> requests() const;
    // Requests to one path (and action, unless kAnyAction).
    std::vector<Request> requests(const std::string& path,
                                  const std::string& action = kAnyAction) const;
    void clearRequests();

private:
    void handle(const httplib::Request& raw, httplib::Response& out);
    // Waits for the duration or until the panel shuts down; false on shutdown.
    bool pause(std::chrono::milliseconds duration);
    static std::string actionOf(const Request& request);

    std::unique_ptr<RawListener> _silent;
    httplib::Server _server;
    std::thread _thread;
    int _port = 0;

    mutable std::mutex _mutex;
    std::condition_variable _wake;
    bool _stopping = false;
    bool _released = false;
    std::map<std::pair<std::string, std::string>, Handler> _routes;
    std::vector<Request> _requests;
};

}  // namespace tavrin::testing
