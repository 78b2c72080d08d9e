#pragma once

#include <QByteArray>
#include <QElapsedTimer>
#include <QObject>
#include <QPointer>
#include <QTimer>
#include <QUrl>
#include <exception>
#include <optional>

#include "kit/net/http_client.h"

namespace kit::net {

class TransferDriver;

// One HTTP exchange over libcurl, the transfer layer under HttpClient and the
// image views. It starts when constructed and runs on the calling thread's
// event loop: every thread's transfers share one libcurl multi handle (its
// connections and DNS cache), whose sockets and timers are watched by Qt.
// finished() comes once, always from the event loop, never from inside the
// constructor. Destroying a transfer that has not finished abandons it.
//
// The body is gathered in one array with room for the JSON reader after it,
// reserved from the declared length and never beyond the body cap. A body
// cut before its end, chunked or not, fails the transfer.
class Transfer : public QObject {
    Q_OBJECT

public:
    struct Request {
        QByteArray verb = "GET";
        QUrl url{};
        Headers headers{};
        QByteArray body{};
        HttpClient::Options options{};
    };

    explicit Transfer(Request request, QObject* parent = nullptr);
    ~Transfer() override;
    Transfer(const Transfer&) = delete;
    Transfer& operator=(const Transfer&) = delete;

    bool isFinished() const { return _finished; }
    const QUrl& url() const { return _request.url; }

    // After finished(): the reply whatever its status, or the failure thrown.
    HttpResponse takeResponse();

    // Closes the calling thread's idle kept-alive connections, unless
    // transfers are running on it.
    static void closeIdleConnections();

signals:
    void finished();

private:
    friend class TransferDriver;

    void configure();
    // libcurl's callbacks.
    static std::size_t onBody(char* data, std::size_t size, std::size_t count, void* self);
    std::size_t append(const char* data, std::size_t size);
    void makeRoom(qint64 more);

    // Called by the driver when libcurl is done with the exchange.
    void complete(int code);
    // Checks the time-outs against the progress libcurl reports.
    void watch();
    void fail(std::exception_ptr error);
    void detach();
    void finish();

    Request _request;
    void* _easy = nullptr;
    void* _headerList = nullptr;
    QPointer<TransferDriver> _driver;
    QByteArray _body;
    bool _tooLarge = false;
    bool _finished = false;
    std::exception_ptr _error;
    HttpResponse _response;

    // Time-outs: a tick looks at the progress made since the last one.
    QTimer _tick;
    QElapsedTimer _clock;
    qint64 _lastProgressMs = 0;
    qint64 _seenUp = 0;
    qint64 _seenDown = 0;
    TimeoutError::Phase _phase = TimeoutError::Phase::Connect;
};

}  // namespace kit::net
