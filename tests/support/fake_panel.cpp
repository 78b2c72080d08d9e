/*
 * Runs an httplib server on its own thread and sends every GET and POST to handle(), which logs
 * the request, picks a handler by path and decoded action, and shapes the reply. Reply builders
 * return modified copies, and handle() reads their fields in a fixed order: held, delay, declared
 * length, loop, trickle, then a plain body. One mutex guards the routes, the request log and the
 * released and stopping flags. The condition variable wakes held replies and paced waits on
 * release() or on destruction.
 */
#include "tests/support/fake_panel.h"

#include "tests/support/raw_listener.h"
#include "tests/support/test_media.h"

#include <algorithm>
#include <cctype>
#include <fstream>
#include <iterator>
#include <sstream>
#include <stdexcept>

namespace tavrin::testing {

namespace {

// Each byte goes to tolower as unsigned char, so bytes above 127 are valid arguments; header keys
// are stored and looked up in this form, which makes header lookup case-insensitive.
std::string lower(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

// -1 marks a byte that is not a hex digit, so the decoder can keep a malformed escape as literal
// text.
int hexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Query decoding as a PHP panel does it: %XX escapes, and '+' is a space.
std::string decodeQueryPart(const std::string& text) {
    std::string out;
    out.reserve(text.size());
    // A '%' decodes only when two hex digits follow it; "a%2" and "%zz" stay as they are. Example:
    // "a%2Bb+c" becomes "a+b c", because the escaped plus stays a plus and the bare plus becomes a
    // space.
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '+') {
            out += ' ';
        } else if (c == '%' && i + 2 < text.size() && hexValue(text[i + 1]) >= 0 &&
                   hexValue(text[i + 2]) >= 0) {
            out += static_cast<char>(hexValue(text[i + 1]) * 16 + hexValue(text[i + 2]));
            i += 2;
        } else {
            out += c;
        }
    }
    return out;
}

std::vector<std::pair<std::string, std::string>> parseQuery(const std::string& query) {
    std::vector<std::pair<std::string, std::string>> params;
    std::size_t start = 0;
    // Splits on '&' and skips empty pieces, so "a=1&&b" and a trailing '&' add nothing. A piece
    // without '=' gets an empty value, and only the first '=' splits, so "k=a=b" gives "a=b". For
    // "a=1&b", the pieces end at 3 and 5, then start becomes 6 and the loop stops.
    while (!query.empty() && start <= query.size()) {
        std::size_t end = query.find('&', start);
        if (end == std::string::npos) end = query.size();
        const std::string pair = query.substr(start, end - start);
        if (!pair.empty()) {
            const std::size_t eq = pair.find('=');
            if (eq == std::string::npos) {
                params.emplace_back(decodeQueryPart(pair), std::string());
            } else {
                params.emplace_back(decodeQueryPart(pair.substr(0, eq)),
                                    decodeQueryPart(pair.substr(eq + 1)));
            }
        }
        start = end + 1;
    }
    return params;
}

}  // namespace

// The first match wins, so later duplicates are ignored. A key sent without '=' gives an empty
// string, not nullopt.
std::optional<std::string> FakePanel::Request::param(const std::string& key) const {
    for (const auto& [name, value] : params) {
        if (name == key) return value;
    }
    return std::nullopt;
}

// The name is lowercased to match the keys handle() stored. With a repeated header, the multimap
// gives one of its values.
std::optional<std::string> FakePanel::Request::header(const std::string& name) const {
    const auto found = headers.find(lower(name));
    if (found == headers.end()) return std::nullopt;
    return found->second;
}

// Each builder copies *this and sets one field, so builders chain and never change a Reply already
// handed to a route.
FakePanel::Reply FakePanel::Reply::delayed(std::chrono::milliseconds wait) const {
    Reply copy = *this;
    copy.delay = wait;
    return copy;
}

FakePanel::Reply FakePanel::Reply::heldBack() const {
    Reply copy = *this;
    copy.held = true;
    return copy;
}

// The flag is set under the lock and waiters are notified after it is dropped; held replies
// recheck the flag in their wait predicate. It stays set until hold().
void FakePanel::release() {
    {
        std::lock_guard lock(_mutex);
        _released = true;
    }
    _wake.notify_all();
}

// No notify is needed here, because nothing waits for the flag to become false.
void FakePanel::hold() {
    std::lock_guard lock(_mutex);
    _released = false;
}

FakePanel::Reply FakePanel::Reply::trickled(std::size_t bytes,
                                            std::chrono::milliseconds interval) const {
    Reply copy = *this;
    // A size of 0 becomes 1 so the provider always makes progress; a nonzero trickleBytes is what
    // selects the trickle path in handle().
    copy.trickleBytes = std::max<std::size_t>(bytes, 1);
    copy.trickleInterval = interval;
    return copy;
}

FakePanel::Reply FakePanel::Reply::truncated(std::size_t sent) const {
    Reply copy = *this;
    // The full size is kept as the promised length. With a 1000-byte body, truncated(100) declares
    // 1000 and sends 100; a `sent` past the end keeps the whole body.
    copy.declaredLength = body.size();
    copy.body = body.substr(0, std::min(sent, body.size()));
    return copy;
}

FakePanel::Reply FakePanel::Reply::withHeader(std::string name, std::string value) const {
    Reply copy = *this;
    copy.headers.emplace_back(std::move(name), std::move(value));
    return copy;
}

FakePanel::Reply FakePanel::Reply::looped(std::size_t bytesPerSecond) const {
    Reply copy = *this;
    // A pace of 0 is raised to 1, because handle() treats 0 as "not looped".
    copy.loopBytesPerSecond = std::max<std::size_t>(bytesPerSecond, 1);
    return copy;
}

FakePanel::Reply FakePanel::Reply::cutAfterBytes(std::size_t bytes) const {
    Reply copy = *this;
    // This only takes effect on the looped path of handle().
    copy.cutAfter = bytes;
    return copy;
}

namespace {

// A terabyte a second: the pace never holds a loop back.
constexpr std::size_t kUnpaced = std::size_t(1) << 40;

}  // namespace

// A body below 64 KiB is repeated in place: a 10-byte body grows to 65,540 bytes, or 6,554 copies.
// An empty body stays empty, and handle() then skips the loop.
FakePanel::Reply FakePanel::Reply::endless() const {
    // One chunk holds one copy at most: copies of a short body go out
    // together, or the server would spend its time on chunk framing.
    Reply copy = looped(kUnpaced);
    while (!body.empty() && copy.body.size() < 64 * 1024) copy.body += body;
    return copy;
}

FakePanel::Reply FakePanel::Reply::cutAtChunkBoundary() const {
    // The cut equals one copy, and the first copy is allowed at once. The body goes out whole, in
    // chunks of up to 64 KiB, and the provider stops when the offset reaches it.
    return looped(kUnpaced).cutAfterBytes(body.size());
}

FakePanel::Reply FakePanel::json(std::string body, int status) {
    Reply reply;
    reply.status = status;
    reply.body = std::move(body);
    return reply;
}

FakePanel::Reply FakePanel::text(std::string body, std::string contentType, int status) {
    Reply reply;
    reply.status = status;
    reply.body = std::move(body);
    reply.contentType = std::move(contentType);
    return reply;
}

FakePanel::Reply FakePanel::status(int code) {
    Reply reply;
    reply.status = code;
    // With no content type, handle() assigns the body directly and sends no Content-Type header.
    reply.contentType.clear();
    return reply;
}

FakePanel::FakePanel() {
    // One request per connection: a client never reuses a socket of a server
    // that is gone, and shutting down never waits out an idle keep-alive.
    _server.set_keep_alive_max_count(1);
    const auto dispatch = [this](const httplib::Request& raw, httplib::Response& out) {
        handle(raw, out);
    };
    // The ".*" patterns send every path to handle(), which does its own routing.
    _server.Get(".*", dispatch);
    _server.Post(".*", dispatch);
    _port = _server.bind_to_any_port("127.0.0.1");
    // The port is only known once bound, so url() is valid as soon as the constructor returns.
    if (_port <= 0) throw std::runtime_error("FakePanel: cannot bind a port on 127.0.0.1");
    // The flag tells the waiting loop below that listen_after_bind returned, whether it served or
    // failed.
    const auto ended = std::make_shared<std::atomic<bool>>(false);
    _thread = std::thread([this, ended] {
        _server.listen_after_bind();
        *ended = true;
    });
    // stop() only ends a loop that is already running. A loop that ends at
    // once or does not start in time fails the test here instead of hanging it.
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!_server.is_running()) {
        if (*ended || std::chrono::steady_clock::now() > giveUp) {
            // stop() is repeated until the thread reports it has ended, since a stop issued before
            // the loop starts has no effect.
            while (!*ended) {
                _server.stop();
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            }
            _thread.join();
            throw std::runtime_error("FakePanel: the server on 127.0.0.1 did not start");
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

namespace {

std::string readFile(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

}  // namespace

void FakePanel::serveLiveChannels(const std::string& user, const std::string& password, int count) {
    const std::string base = "/live/" + user + "/" + password + "/";
    // Channels share the few looks: each look's media is read once.
    std::map<const ChannelLook*, std::string> clips;
    // The pace is the clip's size divided by kClipSeconds, so after the first copy the stream runs
    // at about the clip's own byte rate.
    const auto clipReply = [&clips](int id) {
        const ChannelLook* look = &channelLook(id);
        auto [at, added] = clips.try_emplace(look);
        if (added) at->second = readFile(channelClip(*look));
        return text(at->second, "video/mp2t").looped(at->second.size() / kClipSeconds);
    };
    for (int id = 1; id <= count; ++id) {
        const std::string name = std::to_string(id);
        route(base + name + ".ts", clipReply(id));
        // The HLS cut of the clip, its segments renamed per channel.
        const std::filesystem::path hls = channelHls(channelLook(id));
        std::istringstream lines(readFile(hls / "index.m3u8"));
        std::string playlist;
        for (std::string line; std::getline(lines, line);) {
            // Lines not starting with '#' name segments. For channel 7, "seg0.ts" is served at
            // "<base>7_seg0.ts" and rewritten to that name in the playlist, so channels never
            // share segment routes. Tag lines pass through unchanged.
            if (!line.empty() && line[0] != '#') {
                route(base + name + "_" + line, text(readFile(hls / line), "video/mp2t"));
                line = name + "_" + line;
            }
            playlist += line + "\n";
        }
        route(base + name + ".m3u8", text(playlist, "application/vnd.apple.mpegurl"));
    }
    route(base + std::to_string(kMissingStreamId) + ".ts", status(404));
    const Reply cut = clipReply(kCutStreamId);
    // The cut falls after one second's worth of bytes at this clip's pace.
    route(base + std::to_string(kCutStreamId) + ".ts", cut.cutAfterBytes(cut.loopBytesPerSecond));
}

QString FakePanel::liveUrl(const std::string& user, const std::string& password, int streamId,
                           const std::string& extension) const {
    return url() + QString::fromStdString("/live/" + user + "/" + password + "/" +
                                          std::to_string(streamId) + "." + extension);
}

int FakePanel::silentConnections() const {
    // Stays 0 until neverAnsweringUrl() has created the listener.
    return _silent ? _silent->accepted() : 0;
}

QString FakePanel::neverAnsweringUrl(const std::string& user, const std::string& password) {
    // Created on first use; later calls reuse the same listener and port.
    if (!_silent) _silent = std::make_unique<RawListener>(RawListener::Mode::NeverRead);
    return QStringLiteral("http://127.0.0.1:%1").arg(_silent->port()) +
           QString::fromStdString("/live/" + user + "/" + password + "/1.ts");
}

FakePanel::~FakePanel() {
    {
        std::lock_guard lock(_mutex);
        // Setting the flag and waking waiters first lets held, delayed and paced replies stop
        // waiting, so the server thread can finish before the join.
        _stopping = true;
    }
    _wake.notify_all();
    _server.stop();
    _thread.join();
}

QString FakePanel::url() const {
    return QStringLiteral("http://127.0.0.1:%1").arg(_port);
}

void FakePanel::route(const std::string& path, Reply reply) {
    route(path, kAnyAction, std::move(reply));
}

void FakePanel::route(const std::string& path, const std::string& action, Reply reply) {
    // Each request gets its own copy of the canned reply.
    route(path, action, [reply = std::move(reply)](const Request&) { return reply; });
}

void FakePanel::route(const std::string& path, const std::string& action, Handler handler) {
    std::lock_guard lock(_mutex);
    // A later route for the same path and action replaces the earlier one.
    _routes[{path, action}] = std::move(handler);
}

void FakePanel::serveFile(const std::string& path, std::filesystem::path file,
                          std::string contentType) {
    // The file is opened at every request, so a test can rewrite it between requests; a missing
    // file answers 404.
    route(path, kAnyAction, [file = std::move(file), contentType](const Request&) {
        std::ifstream in(file, std::ios::binary);
        if (!in) return status(404);
        std::ostringstream bytes;
        bytes << in.rdbuf();
        // Players seek over HTTP with byte ranges.
        return text(bytes.str(), contentType).withHeader("Accept-Ranges", "bytes");
    });
}

std::vector<FakePanel::Request> FakePanel::requests() const {
    std::lock_guard lock(_mutex);
    return _requests;
}

std::vector<FakePanel::Request> FakePanel::requests(const std::string& path,
                                                    const std::string& action) const {
    std::vector<Request> matching;
    // Filters a snapshot from requests(), so the lock is not held while filtering. kNoAction also
    // matches "action=" with an empty value.
    for (const Request& request : requests()) {
        if (request.path != path) continue;
        if (action != kAnyAction && actionOf(request) != action) continue;
        matching.push_back(request);
    }
    return matching;
}

void FakePanel::clearRequests() {
    std::lock_guard lock(_mutex);
    _requests.clear();
}

std::string FakePanel::actionOf(const Request& request) {
    return request.param("action").value_or(kNoAction);
}

bool FakePanel::pause(std::chrono::milliseconds duration) {
    std::unique_lock lock(_mutex);
    // The predicate turns true on shutdown, so this returns false then; the stream providers
    // return that value, which ends their response.
    return !_wake.wait_for(lock, duration, [this] { return _stopping; });
}

void FakePanel::handle(const httplib::Request& raw, httplib::Response& out) {
    Request request;
    request.method = raw.method;
    request.path = raw.path;
    request.target = raw.target;
    // Everything after the first '?' is kept still encoded; the decoded values are in params.
    if (const std::size_t question = raw.target.find('?'); question != std::string::npos) {
        request.query = raw.target.substr(question + 1);
    }
    request.params = parseQuery(request.query);
    for (const auto& [name, value] : raw.headers) request.headers.emplace(lower(name), value);
    request.body = raw.body;

    Handler handler;
    {
        std::lock_guard lock(_mutex);
        // Every request is logged before any wait, including unrouted ones that get 404.
        _requests.push_back(request);
        auto found = _routes.find({request.path, actionOf(request)});
        // An exact action route wins; if there is none, the path's kAnyAction route answers.
        if (found == _routes.end()) found = _routes.find({request.path, kAnyAction});
        if (found != _routes.end()) handler = found->second;
    }
    // The handler is copied under the lock but called outside it, so a handler may call route() or
    // requests() without deadlocking.
    const Reply reply = handler ? handler(request) : status(404);

    if (reply.held) {
        std::unique_lock lock(_mutex);
        _wake.wait(lock, [this] { return _released || _stopping; });
        // Woken by shutdown rather than release(), the reply gives up with 503.
        if (!_released) {
            out.status = 503;
            return;
        }
    }
    // A delay cut short by shutdown also answers 503.
    if (reply.delay.count() > 0 && !pause(reply.delay)) {
        out.status = 503;
        return;
    }
    out.status = reply.status;
    for (const auto& [name, value] : reply.headers) out.set_header(name, value);
    const std::string contentType =
        reply.contentType.empty() ? std::string("application/octet-stream") : reply.contentType;

    if (reply.declaredLength) {
        // Headers promise the whole body; the connection closes after a part.
        out.set_content_provider(
            *reply.declaredLength, contentType,
            [body = reply.body](std::size_t offset, std::size_t, httplib::DataSink& sink) {
                // Everything from the offset is written, then false ends the response short of the
                // declared length.
                if (offset < body.size()) sink.write(body.data() + offset, body.size() - offset);
                return false;
            });
        return;
    }
    if (reply.loopBytesPerSecond > 0 && !reply.body.empty()) {
        const auto started = std::chrono::steady_clock::now();
        out.set_chunked_content_provider(
            contentType, [this, reply, started](std::size_t offset, httplib::DataSink& sink) {
                if (reply.cutAfter && offset >= *reply.cutAfter) return false;
                // The first copy at once, then no faster than the pace.
                const auto elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(
                    std::chrono::steady_clock::now() - started);
                // Example: with a 1000-byte body at 500 bytes a second, 2000 ms in, the allowance
                // is 2000 bytes, and offset 2000 waits 20 ms before trying again.
                const std::size_t allowed =
                    reply.body.size() + reply.loopBytesPerSecond * static_cast<std::size_t>(elapsed.count()) / 1000;
                if (offset >= allowed) return pause(std::chrono::milliseconds(20));
                // Offsets wrap around the body: offset 1500 starts at byte 500 and sends at most
                // the 500 bytes left in that copy.
                const std::size_t start = offset % reply.body.size();
                std::size_t size = std::min<std::size_t>({64 * 1024, reply.body.size() - start, allowed - offset});
                // The last chunk is clamped, so exactly cutAfter bytes go out before the close.
                if (reply.cutAfter) size = std::min(size, *reply.cutAfter - offset);
                return sink.write(reply.body.data() + start, size);
            });
        return;
    }
    if (reply.trickleBytes > 0) {
        out.set_content_provider(
            reply.body.size(), contentType,
            [this, reply](std::size_t offset, std::size_t, httplib::DataSink& sink) {
                // A 10-byte body in pieces of 4 goes out as 4, 4 and 2 bytes, with a pause after
                // each piece except the last.
                const std::size_t size = std::min(reply.trickleBytes, reply.body.size() - offset);
                sink.write(reply.body.data() + offset, size);
                return offset + size >= reply.body.size() || pause(reply.trickleInterval);
            });
        return;
    }
    // httplib cuts a body to the requested range only with this status; a
    // part sent as 200 reads as the file's start to a player that seeks.
    if (!raw.ranges.empty() && reply.status == 200) out.status = 206;
    // An empty content type means the body is assigned directly, with no Content-Type header;
    // otherwise set_content adds one.
    if (reply.contentType.empty()) {
        out.body = reply.body;
    } else {
        out.set_content(reply.body, reply.contentType);
    }
}

}  // namespace tavrin::testing
