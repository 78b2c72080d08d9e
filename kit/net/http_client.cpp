#include "kit/net/http_client.h"

#include <QCoreApplication>
#include <QCoroNetworkReply>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QThread>
#include <QTimer>
#include <algorithm>
#include <cstdint>
#include <memory>
#include <optional>

#ifdef __linux__
#include <sys/mman.h>
#endif

#include "kit/net/json_text.h"

namespace kit::net {

namespace {

using Phase = TimeoutError::Phase;

struct DeleteLater {
    void operator()(QObject* object) const { object->deleteLater(); }
};

// Watches one reply and aborts it when a time-out of the client passes. The
// phase moves from connecting (until the request starts to go out) to sending
// (while body bytes remain) to receiving (body written, or reply bytes seen);
// each phase's limit is the longest pause within it.
class Watchdog {
public:
    Watchdog(QNetworkReply* reply, const HttpTimeouts& timeouts, qint64 bodySize)
        : _reply(reply), _timeouts(timeouts), _bodyPending(bodySize > 0) {
        _phaseTimer.setSingleShot(true);
        _overallTimer.setSingleShot(true);
        QObject::connect(&_phaseTimer, &QTimer::timeout, &_phaseTimer, [this] { expire(_phase); });
        QObject::connect(&_overallTimer, &QTimer::timeout, &_overallTimer,
                         [this] { expire(Phase::Overall); });
        // requestSent comes once the headers are out, before a large body is.
        QObject::connect(reply, &QNetworkReply::requestSent, &_phaseTimer,
                         [this] { enter(_bodyPending ? Phase::Send : Phase::Receive); });
        QObject::connect(reply, &QNetworkReply::uploadProgress, &_phaseTimer,
                         [this](qint64 sent, qint64 total) {
                             if (total > 0 && sent >= total) {
                                 _bodyPending = false;
                                 enter(Phase::Receive);
                             } else if (sent > 0) {
                                 enter(Phase::Send);
                             }
                         });
        const auto received = [this] { enter(Phase::Receive); };
        QObject::connect(reply, &QNetworkReply::metaDataChanged, &_phaseTimer, received);
        QObject::connect(reply, &QNetworkReply::readyRead, &_phaseTimer, received);
        QObject::connect(reply, &QNetworkReply::downloadProgress, &_phaseTimer, received);
        arm(Phase::Connect);
        if (timeouts.overall.count() > 0) _overallTimer.start(timeouts.overall);
    }

    std::optional<Phase> expired() const { return _expired; }

private:
    // Phases only move forward; every sign of progress restarts the pause timer.
    void enter(Phase phase) {
        if (_expired) return;
        if (phase < _phase) phase = _phase;
        _phase = phase;
        arm(phase);
    }

    void arm(Phase phase) {
        const std::chrono::milliseconds limit = phase == Phase::Connect ? _timeouts.connect
                                                : phase == Phase::Send  ? _timeouts.send
                                                                        : _timeouts.receive;
        if (limit.count() > 0) {
            _phaseTimer.start(limit);
        } else {
            _phaseTimer.stop();
        }
    }

    void expire(Phase phase) {
        if (_expired) return;
        _expired = phase;
        _phaseTimer.stop();
        _overallTimer.stop();
        // Aborting emits finished, which resumes the awaiting coroutine; let
        // that happen outside this timer's own signal.
        QTimer::singleShot(0, _reply, [reply = QPointer<QNetworkReply>(_reply)] {
            if (reply) reply->abort();
        });
    }

    QNetworkReply* _reply;
    HttpTimeouts _timeouts;
    bool _bodyPending;
    QTimer _phaseTimer;
    QTimer _overallTimer;
    Phase _phase = Phase::Connect;
    std::optional<Phase> _expired;
};

// Takes the reply body in pieces of at most kPieceBytes as they arrive,
// straight into the one array that is handed out. Qt would otherwise gather a
// large body in the reply's buffer and hand it over in one copy on this
// thread; and while the network thread keeps delivering, this thread would
// not get back to its other events. With the reply's buffer capped, the
// network thread waits for each piece to be taken, and each turn of the event
// loop copies one piece at most. The array is reserved for the declared
// length, so a large body is neither held twice nor copied again to grow.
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

class BodyReader {
public:
    static constexpr qint64 kPieceBytes = 1 << 20;
    // A declared length reserves no more than this ahead of the bytes
    // themselves; past it the array grows with what arrives.
    static constexpr qint64 kLargestReservation = qint64(256) << 20;

    explicit BodyReader(QNetworkReply* reply) : _reply(reply) {
        reply->setReadBufferSize(kPieceBytes);
        _connection =
            QObject::connect(reply, &QNetworkReply::readyRead, reply, [this] { drain(); });
    }
    ~BodyReader() { QObject::disconnect(_connection); }
    BodyReader(const BodyReader&) = delete;
    BodyReader& operator=(const BodyReader&) = delete;

    // The whole body, with room after the text for the JSON reader to parse
    // it in place.
    QByteArray take() {
        drain();
        makeRoom(0);
        return std::move(_body);
    }

private:
    void drain() {
        for (;;) {
            const qint64 available = _reply->bytesAvailable();
            if (available <= 0) return;
            makeRoom(available);
            const qsizetype size = _body.size();
            _body.resize(size + qsizetype(available));
            const qint64 read = _reply->read(_body.data() + size, available);
            _body.resize(size + qsizetype(std::max<qint64>(read, 0)));
            if (read <= 0) return;
        }
    }

    // Room for more bytes and the padding after them.
    void makeRoom(qint64 more) {
        const qsizetype needed = _body.size() + qsizetype(more) + json::kPadding;
        if (_body.capacity() >= needed) return;
        qsizetype room = std::max(needed, _body.capacity() * 2);
        if (_body.isEmpty()) {
            bool known = false;
            const qint64 declared =
                _reply->header(QNetworkRequest::ContentLengthHeader).toLongLong(&known);
            if (known && declared > 0)
                room = std::max(
                    room, qsizetype(std::min(declared, kLargestReservation)) + json::kPadding);
        }
        _body.reserve(room);
        preferHugePages(_body.data(), std::size_t(_body.capacity()));
    }

    QNetworkReply* _reply;
    QMetaObject::Connection _connection;
    QByteArray _body;
};

// Qt's own texts name the address in some cases ("Error transferring <url> ...").
std::string transportMessage(const QNetworkReply& reply, const QUrl& url) {
    QString text = reply.errorString();
    const QString masked = redactUrl(url);
    for (const QString& form :
         {url.toString(QUrl::FullyEncoded), url.toString(), url.toDisplayString()}) {
        if (!form.isEmpty()) text.replace(form, masked);
    }
    return text.toStdString();
}

// The errors Qt derives from an error status (400 and above) of a reply that
// arrived whole; the status rule judges those. Any other error, or any error
// with a lower status, means the transfer itself failed, possibly after the
// headers: a body cut short or broken must never count as a reply.
bool isStatusError(QNetworkReply::NetworkError error, int status) {
    if (status < 400) return false;
    switch (error) {
        case QNetworkReply::ProtocolInvalidOperationError:
        case QNetworkReply::AuthenticationRequiredError:
        case QNetworkReply::ContentAccessDenied:
        case QNetworkReply::ContentOperationNotPermittedError:
        case QNetworkReply::ContentNotFoundError:
        case QNetworkReply::ProxyAuthenticationRequiredError:
        case QNetworkReply::ContentConflictError:
        case QNetworkReply::ContentGoneError:
        case QNetworkReply::InternalServerError:
        case QNetworkReply::OperationNotImplementedError:
        case QNetworkReply::ServiceUnavailableError:
        case QNetworkReply::UnknownServerError:
        case QNetworkReply::UnknownContentError:
            return true;
        default:
            return false;
    }
}

QCoro::Task<HttpResponse> perform(HttpClient::Options options, QByteArray verb, QUrl url,
                                  Headers headers, QByteArray body) {
    QNetworkRequest request(url);
    for (const auto& [name, value] : headers) request.setRawHeader(name, value);
    // Qt thins upload progress out to one signal per 100 ms; the send
    // time-out needs every sign of life.
    if (!body.isEmpty())
        request.setAttribute(QNetworkRequest::EmitAllUploadProgressSignalsAttribute, true);

    QNetworkAccessManager* manager = HttpClient::threadManager();
    std::unique_ptr<QNetworkReply, DeleteLater> reply(verb == "POST" ? manager->post(request, body)
                                                                     : manager->get(request));
    Watchdog watchdog(reply.get(), options.timeouts, body.size());
    BodyReader reader(reply.get());

    co_await reply.get();

    if (const auto phase = watchdog.expired()) throw TimeoutError(*phase);

    const QNetworkReply::NetworkError error = reply->error();
    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    if (error != QNetworkReply::NoError && !(status.isValid() && isStatusError(error, status.toInt()))) {
        throw NetworkError(transportMessage(*reply, url));
    }

    HttpResponse response;
    response.status = status.toInt();
    response.contentType = reply->rawHeader("Content-Type");
    if (options.requireSuccessStatus && (response.status < 200 || response.status > 299)) {
        throw HttpStatusError(response.status);
    }
    response.body = reader.take();
    co_return response;
}

}  // namespace

bool HttpResponse::declaresJson() const {
    QByteArray mime = contentType;
    if (const qsizetype semicolon = mime.indexOf(';'); semicolon >= 0) mime.truncate(semicolon);
    mime = mime.trimmed().toLower();
    return mime == "application/json" || mime == "text/json" || mime.endsWith("+json");
}

QCoro::Task<HttpResponse> HttpClient::get(QUrl url, Headers headers) const {
    return perform(_options, "GET", std::move(url), std::move(headers), {});
}

QCoro::Task<HttpResponse> HttpClient::get(QString baseUrl, QueryParams query,
                                          Headers headers) const {
    return perform(_options, "GET", urlWithQuery(baseUrl, query), std::move(headers), {});
}

QCoro::Task<HttpResponse> HttpClient::postJson(QUrl url, QByteArray body, Headers headers) const {
    bool hasContentType = false;
    for (const auto& header : headers) {
        if (header.first.compare("content-type", Qt::CaseInsensitive) == 0) hasContentType = true;
    }
    if (!hasContentType) headers.prepend({"Content-Type", "application/json"});
    return perform(_options, "POST", std::move(url), std::move(headers), std::move(body));
}

QNetworkAccessManager* HttpClient::threadManager() {
    thread_local QPointer<QNetworkAccessManager> manager;
    if (!manager) {
        manager = new QNetworkAccessManager;
        QCoreApplication* app = QCoreApplication::instance();
        if (app && app->thread() == QThread::currentThread()) {
            manager->setParent(app);
        } else {
            QObject::connect(QThread::currentThread(), &QThread::finished, manager,
                             &QObject::deleteLater);
        }
    }
    return manager;
}

}  // namespace kit::net
