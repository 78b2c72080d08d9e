#include "kit/net/transfer.h"

#include <QCoreApplication>
#include <QSocketNotifier>
#include <QThread>
#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <map>
#include <memory>
#include <set>

#ifdef __linux__
#include <sys/mman.h>
#endif

#include "kit/net/curl_library.h"
#include "kit/net/json_text.h"

namespace kit::net {

using Phase = TimeoutError::Phase;

namespace {

// Only reached once a transfer has found libcurl loaded.
const CurlLibrary& curl() {
    return *loadCurlLibrary();
}

}  // namespace

// The calling thread's libcurl multi handle, driven by its event loop: one
// socket notifier per direction libcurl wants to wait on, and one timer for
// the time-outs libcurl keeps itself (its low-speed check among them).
class TransferDriver : public QObject {
public:
    static TransferDriver& current() {
        QPointer<TransferDriver>& driver = slot();
        if (!driver) {
            driver = new TransferDriver;
            QCoreApplication* app = QCoreApplication::instance();
            if (app && app->thread() == QThread::currentThread()) {
                driver->setParent(app);
            } else {
                QObject::connect(QThread::currentThread(), &QThread::finished, driver,
                                 &QObject::deleteLater);
            }
        }
        return *driver;
    }

    // A new multi handle has no connections: the idle ones go with the old.
    static void closeIdleConnections() {
        QPointer<TransferDriver>& driver = slot();
        if (driver && driver->_transfers.empty()) delete driver.data();
    }

    TransferDriver() {
        _multi = curl().multi_init();
        curl().multi_setopt(_multi, CURLMOPT_SOCKETFUNCTION, &TransferDriver::onSocket);
        curl().multi_setopt(_multi, CURLMOPT_SOCKETDATA, this);
        curl().multi_setopt(_multi, CURLMOPT_TIMERFUNCTION, &TransferDriver::onTimer);
        curl().multi_setopt(_multi, CURLMOPT_TIMERDATA, this);
        _timer.setSingleShot(true);
        QObject::connect(&_timer, &QTimer::timeout, this, [this] { act(CURL_SOCKET_TIMEOUT, 0); });
    }

    ~TransferDriver() override {
        // Transfers outliving their thread's loop end as failed.
        while (!_transfers.empty())
            (*_transfers.begin())
                ->fail(std::make_exception_ptr(NetworkError("Operation canceled")));
        curl().multi_cleanup(_multi);
        for (auto& [socket, watch] : _watches) delete watch;
    }

    bool add(Transfer* transfer) {
        if (curl().multi_add_handle(_multi, transfer->_easy) != CURLM_OK) return false;
        _transfers.insert(transfer);
        return true;
    }

    void remove(Transfer* transfer) {
        if (_transfers.erase(transfer) == 0) return;
        curl().multi_remove_handle(_multi, transfer->_easy);
    }

private:
    static QPointer<TransferDriver>& slot() {
        thread_local QPointer<TransferDriver> driver;
        return driver;
    }

    struct Watch {
        std::unique_ptr<QSocketNotifier> read;
        std::unique_ptr<QSocketNotifier> write;
    };

    static int onSocket(CURL*, curl_socket_t socket, int what, void* self, void*) {
        static_cast<TransferDriver*>(self)->watchSocket(socket, what);
        return 0;
    }

    static int onTimer(CURLM*, long timeoutMs, void* self) {
        auto* driver = static_cast<TransferDriver*>(self);
        // libcurl may not be called back from inside its own callback: even a
        // zero time-out goes through the loop.
        if (timeoutMs < 0) {
            driver->_timer.stop();
        } else {
            driver->_timer.start(int(std::min<long>(timeoutMs, 24L * 3600 * 1000)));
        }
        return 0;
    }

    void watchSocket(curl_socket_t socket, int what) {
        Watch*& watch = _watches[socket];
        if (what == CURL_POLL_REMOVE) {
            retire(watch);
            _watches.erase(socket);
            return;
        }
        if (!watch) watch = new Watch;
        enable(watch->read, socket, QSocketNotifier::Read,
               what == CURL_POLL_IN || what == CURL_POLL_INOUT, CURL_CSELECT_IN);
        enable(watch->write, socket, QSocketNotifier::Write,
               what == CURL_POLL_OUT || what == CURL_POLL_INOUT, CURL_CSELECT_OUT);
    }

    void enable(std::unique_ptr<QSocketNotifier>& notifier, curl_socket_t socket,
                QSocketNotifier::Type type, bool wanted, int flag) {
        if (!wanted) {
            if (notifier) notifier->setEnabled(false);
            return;
        }
        if (!notifier) {
            notifier = std::make_unique<QSocketNotifier>(socket, type);
            QObject::connect(notifier.get(), &QSocketNotifier::activated, this,
                             [this, socket, flag] { act(socket, flag); });
        }
        notifier->setEnabled(true);
    }

    // The notifier that signalled may be the one libcurl lets go of: it is
    // deleted once its signal has returned.
    static void retire(Watch* watch) {
        if (!watch) return;
        for (auto* notifier : {watch->read.release(), watch->write.release()}) {
            if (!notifier) continue;
            notifier->setEnabled(false);
            notifier->deleteLater();
        }
        delete watch;
    }

    void act(curl_socket_t socket, int flags) {
        int running = 0;
        curl().multi_socket_action(_multi, socket, flags, &running);
        int left = 0;
        while (CURLMsg* message = curl().multi_info_read(_multi, &left)) {
            if (message->msg != CURLMSG_DONE) continue;
            Transfer* transfer = nullptr;
            curl().easy_getinfo(message->easy_handle, CURLINFO_PRIVATE, &transfer);
            const CURLcode code = message->data.result;
            // Read before the handle leaves the multi: the message is its.
            if (transfer) transfer->complete(code);
        }
    }

    CURLM* _multi = nullptr;
    QTimer _timer;
    std::map<curl_socket_t, Watch*> _watches;
    std::set<Transfer*> _transfers;
};

namespace {

// libcurl reads on while the socket holds data, up to a hundred buffers in
// one turn of the event loop, and the first write to fresh memory is a page
// fault that can cost more than the copy: a larger buffer held the loop for
// a tenth of a second and more on a fast transfer of a large body.
constexpr long kBuffer = 16L << 10;

// Asks for the whole 2 MiB pages inside a large array to be backed by huge
// pages where the system leaves that to the program: a large body then takes
// one page fault per 2 MiB instead of one per 4 KiB, a good share of its
// download where page faults are dear.
void preferHugePages(void* data, std::size_t size) {
#ifdef __linux__
    constexpr std::uintptr_t kHugePage = std::uintptr_t(2) << 20;
    const auto start = reinterpret_cast<std::uintptr_t>(data);
    const std::uintptr_t begin = (start + kHugePage - 1) & ~(kHugePage - 1);
    const std::uintptr_t end = (start + size) & ~(kHugePage - 1);
    // Only a hint: without it the pages are the usual ones.
    if (end > begin) madvise(reinterpret_cast<void*>(begin), end - begin, MADV_HUGEPAGE);
#else
    Q_UNUSED(data);
    Q_UNUSED(size);
#endif
}

// libcurl's own texts name the host or the address; these never do.
std::string transportMessage(CURL* easy, CURLcode code) {
    switch (code) {
        case CURLE_COULDNT_CONNECT: {
            long osError = 0;
            curl().easy_getinfo(easy, CURLINFO_OS_ERRNO, &osError);
            if (osError == ECONNREFUSED) return "Connection refused";
            if (osError == ENETUNREACH) return "Network unreachable";
            if (osError == EHOSTUNREACH) return "Host unreachable";
            return "Could not connect";
        }
        case CURLE_COULDNT_RESOLVE_HOST:
            return "Host not found";
        case CURLE_COULDNT_RESOLVE_PROXY:
            return "Proxy not found";
        case CURLE_PARTIAL_FILE:
        case CURLE_GOT_NOTHING:
        case CURLE_RECV_ERROR:
        case CURLE_SEND_ERROR:
            return "Connection closed";
        case CURLE_PEER_FAILED_VERIFICATION:
            return "Certificate not trusted";
        case CURLE_SSL_CONNECT_ERROR:
            return "Secure connection failed";
        case CURLE_BAD_CONTENT_ENCODING:
            return "Reply not decodable as declared";
        case CURLE_TOO_MANY_REDIRECTS:
            return "Too many redirects";
        case CURLE_UNSUPPORTED_PROTOCOL:
            return "Protocol not supported";
        case CURLE_URL_MALFORMAT:
            return "Invalid address";
        default:
            return curl().easy_strerror(code);
    }
}

curl_off_t infoSize(CURL* easy, CURLINFO info) {
    curl_off_t value = 0;
    curl().easy_getinfo(easy, info, &value);
    return value;
}

long infoLong(CURL* easy, CURLINFO info) {
    long value = 0;
    curl().easy_getinfo(easy, info, &value);
    return value;
}

}  // namespace

Transfer::Transfer(Request request, QObject* parent)
    : QObject(parent), _request(std::move(request)) {
    _clock.start();
    if (loadCurlLibrary() == nullptr) {
        fail(std::make_exception_ptr(NetworkError("The network library cannot be loaded")));
        return;
    }
    _easy = curl().easy_init();
    TransferDriver& driver = TransferDriver::current();
    configure();
    if (!driver.add(this)) {
        fail(std::make_exception_ptr(NetworkError("Could not start the request")));
        return;
    }
    _driver = &driver;

    const HttpTimeouts& limits = _request.options.timeouts;
    std::chrono::milliseconds shortest{0};
    for (const auto limit : {limits.connect, limits.send, limits.receive, limits.overall}) {
        if (limit.count() > 0 && (shortest.count() == 0 || limit < shortest)) shortest = limit;
    }
    if (shortest.count() > 0) {
        // Late by at most a quarter of the shortest limit, and not busy.
        _tick.setInterval(int(std::clamp<qint64>(shortest.count() / 4, 5, 1000)));
        QObject::connect(&_tick, &QTimer::timeout, this, [this] { watch(); });
        _tick.start();
    }
}

Transfer::~Transfer() {
    detach();
    if (_easy == nullptr) return;
    curl().easy_cleanup(_easy);
    curl().slist_free_all(static_cast<curl_slist*>(_headerList));
}

void Transfer::configure() {
    CURL* easy = _easy;
    const HttpClient::Options& options = _request.options;
    curl().easy_setopt(easy, CURLOPT_PRIVATE, this);
    curl().easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
    // As Qt sent it: redundant separators in the path folded, which panels
    // behind a "//" address expect.
    curl().easy_setopt(easy, CURLOPT_URL,
                       _request.url.toEncoded(QUrl::NormalizePathSegments).constData());
    curl().easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http,https");
    // Redirects as a browser takes them, never from https down to http.
    curl().easy_setopt(easy, CURLOPT_FOLLOWLOCATION, 1L);
    curl().easy_setopt(easy, CURLOPT_MAXREDIRS, 50L);
    curl().easy_setopt(
        easy, CURLOPT_REDIR_PROTOCOLS_STR,
        _request.url.scheme().compare(QLatin1String("https"), Qt::CaseInsensitive) == 0
            ? "https"
            : "http,https");
    // The encodings every panel offers; the body cap counts decoded bytes.
    curl().easy_setopt(easy, CURLOPT_ACCEPT_ENCODING, "gzip, deflate");
    // Some panels turn away a request without a browser's agent; a caller's
    // User-Agent header replaces this one.
    curl().easy_setopt(easy, CURLOPT_USERAGENT, "Mozilla/5.0");

    curl_slist* list = nullptr;
    for (const auto& [name, value] : _request.headers) {
        list = curl().slist_append(list, (name + ": " + value).constData());
    }
    // No wait for "100 Continue" before a large body.
    list = curl().slist_append(list, "Expect:");
    _headerList = list;
    curl().easy_setopt(easy, CURLOPT_HTTPHEADER, list);

    if (_request.verb == "POST") {
        curl().easy_setopt(easy, CURLOPT_POST, 1L);
        curl().easy_setopt(easy, CURLOPT_POSTFIELDSIZE_LARGE, curl_off_t(_request.body.size()));
        curl().easy_setopt(easy, CURLOPT_POSTFIELDS, _request.body.constData());
    }

    curl().easy_setopt(easy, CURLOPT_WRITEFUNCTION, &Transfer::onBody);
    curl().easy_setopt(easy, CURLOPT_WRITEDATA, this);
    curl().easy_setopt(easy, CURLOPT_BUFFERSIZE, kBuffer);
    // A declared length past the cap fails before any of the body comes.
    curl().easy_setopt(easy, CURLOPT_MAXFILESIZE_LARGE, curl_off_t(options.maxBodyBytes));
    if (options.lowSpeed.bytesPerSecond > 0 && options.lowSpeed.window.count() > 0) {
        curl().easy_setopt(easy, CURLOPT_LOW_SPEED_LIMIT, options.lowSpeed.bytesPerSecond);
        curl().easy_setopt(easy, CURLOPT_LOW_SPEED_TIME, long(options.lowSpeed.window.count()));
    }
}

std::size_t Transfer::onBody(char* data, std::size_t size, std::size_t count, void* self) {
    return static_cast<Transfer*>(self)->append(data, size * count);
}

std::size_t Transfer::append(const char* data, std::size_t size) {
    if (qint64(_body.size()) + qint64(size) > _request.options.maxBodyBytes) {
        _tooLarge = true;
        return 0;  // fails the transfer
    }
    makeRoom(qint64(size));
    const qsizetype at = _body.size();
    _body.resize(at + qsizetype(size));
    std::memcpy(_body.data() + at, data, size);
    return size;
}

// Room for more bytes and the padding after them. The declared length is
// reserved at once, so a large body is neither held twice nor copied again to
// grow; no reservation goes past the cap.
void Transfer::makeRoom(qint64 more) {
    const qint64 cap = _request.options.maxBodyBytes + json::kPadding;
    const qint64 needed = qint64(_body.size()) + more + json::kPadding;
    if (_body.capacity() >= needed) return;
    qint64 room = std::max(needed, qint64(_body.capacity()) * 2);
    if (_body.isEmpty()) {
        const curl_off_t declared = infoSize(_easy, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T);
        if (declared > 0) room = std::max(room, qint64(declared) + json::kPadding);
    }
    room = std::max(needed, std::min(room, cap));
    _body.reserve(qsizetype(room));
    preferHugePages(_body.data(), std::size_t(_body.capacity()));
}

void Transfer::complete(int result) {
    const auto code = CURLcode(result);
    detach();
    if (code == CURLE_OK) {
        const long status = infoLong(_easy, CURLINFO_RESPONSE_CODE);
        const char* contentType = nullptr;
        curl().easy_getinfo(_easy, CURLINFO_CONTENT_TYPE, &contentType);
        _response.status = int(status);
        _response.contentType = QByteArray(contentType);
        makeRoom(0);
        _response.body = std::move(_body);
        finish();
        return;
    }
    if (_tooLarge || code == CURLE_FILESIZE_EXCEEDED) {
        fail(std::make_exception_ptr(BodyTooLargeError(_request.options.maxBodyBytes)));
    } else if (code == CURLE_OPERATION_TIMEDOUT) {
        // Only libcurl's own connection limit and its low-speed check end a
        // transfer this way; the other time-outs are watched here.
        const bool connected = infoSize(_easy, CURLINFO_PRETRANSFER_TIME_T) > 0;
        fail(std::make_exception_ptr(TimeoutError(connected ? Phase::LowSpeed : Phase::Connect)));
    } else {
        fail(std::make_exception_ptr(NetworkError(transportMessage(_easy, code))));
    }
}

// Phases only move forward: connecting until the request starts to go out,
// sending while body bytes remain, then receiving. Each phase's limit is the
// longest pause within it; the overall limit runs from the start.
void Transfer::watch() {
    if (_finished) return;
    const qint64 now = _clock.elapsed();
    const HttpTimeouts& limits = _request.options.timeouts;
    if (limits.overall.count() > 0 && now >= limits.overall.count()) {
        fail(std::make_exception_ptr(TimeoutError(Phase::Overall)));
        return;
    }
    const bool out = infoSize(_easy, CURLINFO_PRETRANSFER_TIME_T) > 0;
    const qint64 up = infoSize(_easy, CURLINFO_SIZE_UPLOAD_T);
    const qint64 down =
        infoSize(_easy, CURLINFO_SIZE_DOWNLOAD_T) + infoLong(_easy, CURLINFO_HEADER_SIZE);
    if (out && _phase == Phase::Connect) {
        _phase = _request.body.isEmpty() ? Phase::Receive : Phase::Send;
        _lastProgressMs = now;
    }
    if (up != _seenUp || down != _seenDown) _lastProgressMs = now;
    if (_phase == Phase::Send && (up >= _request.body.size() || down > 0)) {
        _phase = Phase::Receive;
        _lastProgressMs = now;
    }
    _seenUp = up;
    _seenDown = down;
    const std::chrono::milliseconds limit = _phase == Phase::Connect ? limits.connect
                                            : _phase == Phase::Send  ? limits.send
                                                                     : limits.receive;
    if (limit.count() > 0 && now - _lastProgressMs >= limit.count())
        fail(std::make_exception_ptr(TimeoutError(_phase)));
}

void Transfer::fail(std::exception_ptr error) {
    detach();
    _error = std::move(error);
    _body = QByteArray();
    finish();
}

void Transfer::detach() {
    _tick.stop();
    if (_driver) _driver->remove(this);
    _driver = nullptr;
}

void Transfer::finish() {
    if (_finished) return;
    _finished = true;
    QMetaObject::invokeMethod(
        this, [this] { emit finished(); }, Qt::QueuedConnection);
}

HttpResponse Transfer::takeResponse() {
    if (_error) std::rethrow_exception(_error);
    return std::move(_response);
}

void Transfer::closeIdleConnections() {
    TransferDriver::closeIdleConnections();
}

}  // namespace kit::net
