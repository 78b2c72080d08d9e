#pragma once

#include <exception>
#include <string>

namespace kit::net {

// Every failure of a request. what() is a short English text that never holds
// the request address, so callers may write "Error fetching X: " + what().
//
//   HttpStatusError   "HTTP 404"              status outside the client's accepted range
//   TimeoutError      "Connection timed out"  no connection within the connection time-out
//                     "Send timed out"        the request body stalled past the send time-out
//                     "Receive timed out"     no reply bytes within the receive time-out
//                     "Request timed out"     the whole exchange exceeded the overall limit
//                     "Transfer too slow"     slower than the low-speed limit for its window
//   BodyTooLargeError "Reply larger than 256 MiB"  the body passed the client's cap
//   NetworkError      the transport failure, e.g. "Connection refused", "Host not found",
//                     "Connection closed" (also a body cut before its end, chunked or not)
//   BodyError         "Invalid JSON in reply: <reason>" for a body that declares JSON and
//                     does not decode; also raised by readers for a reply of the wrong shape
class HttpError : public std::exception {
public:
    explicit HttpError(std::string message) : _message(std::move(message)) {}
    const char* what() const noexcept override { return _message.c_str(); }

private:
    std::string _message;
};

class HttpStatusError : public HttpError {
public:
    explicit HttpStatusError(int status)
        : HttpError("HTTP " + std::to_string(status)), _status(status) {}
    int status() const { return _status; }

private:
    int _status;
};

class TimeoutError : public HttpError {
public:
    enum class Phase { Connect, Send, Receive, Overall, LowSpeed };

    explicit TimeoutError(Phase phase) : HttpError(messageFor(phase)), _phase(phase) {}
    Phase phase() const { return _phase; }

private:
    static std::string messageFor(Phase phase) {
        switch (phase) {
            case Phase::Connect:
                return "Connection timed out";
            case Phase::Send:
                return "Send timed out";
            case Phase::Receive:
                return "Receive timed out";
            case Phase::LowSpeed:
                return "Transfer too slow";
            case Phase::Overall:
                break;
        }
        return "Request timed out";
    }

    Phase _phase;
};

class BodyTooLargeError : public HttpError {
public:
    explicit BodyTooLargeError(long long cap) : HttpError("Reply larger than " + sizeText(cap)) {}

private:
    static std::string sizeText(long long bytes) {
        if (bytes >= (1LL << 20) && bytes % (1LL << 20) == 0)
            return std::to_string(bytes >> 20) + " MiB";
        if (bytes >= 1024 && bytes % 1024 == 0) return std::to_string(bytes >> 10) + " KiB";
        return std::to_string(bytes) + " bytes";
    }
};

class NetworkError : public HttpError {
public:
    using HttpError::HttpError;
};

class BodyError : public HttpError {
public:
    using HttpError::HttpError;
};

}  // namespace kit::net
