#pragma once

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <stdexcept>
#include <thread>
#include <vector>

// Plain TCP listeners on 127.0.0.1 for the failures an HTTP server cannot show.
class RawListener {
public:
    enum class Mode {
        // The accept queue is kept full: new connections never complete.
        NeverConnect,
        // Connections are accepted and then never read from.
        NeverRead,
    };

    explicit RawListener(Mode mode) {
        _fd = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        if (::bind(_fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
            ::listen(_fd, 0) != 0) {
            throw std::runtime_error("RawListener: cannot listen");
        }
        socklen_t length = sizeof address;
        ::getsockname(_fd, reinterpret_cast<sockaddr*>(&address), &length);
        _port = ntohs(address.sin_port);
        if (mode == Mode::NeverConnect) {
            fillAcceptQueue(address);
        } else {
            _acceptor = std::thread([this] { acceptForever(); });
        }
    }

    ~RawListener() {
        _stopping = true;
        if (_acceptor.joinable()) _acceptor.join();
        for (int fd : _held) ::close(fd);
        ::close(_fd);
    }

    int port() const { return _port; }
    // Connections taken so far (NeverRead).
    int accepted() const { return _accepted; }
    // Taken connections the client has closed since (NeverRead).
    int hungUp() const { return _hungUp; }

private:
    // A listen backlog of 0 holds one completed connection; once it is taken
    // the kernel drops further handshakes, so a connect just waits.
    void fillAcceptQueue(const sockaddr_in& address) {
        for (int i = 0; i < 8; ++i) {
            const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0);
            ::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address);
            _held.push_back(fd);
            pollfd wait{fd, POLLOUT, 0};
            if (::poll(&wait, 1, 200) == 0) return;
        }
        throw std::runtime_error("RawListener: accept queue never filled");
    }

    void acceptForever() {
        while (!_stopping) {
            pollfd wait{_fd, POLLIN, 0};
            if (::poll(&wait, 1, 20) > 0) {
                const int fd = ::accept(_fd, nullptr, nullptr);
                if (fd >= 0) {
                    _held.push_back(fd);
                    ++_accepted;
                }
            }
            dropHungUp();
        }
    }

    // The request stays unread, so only the peer's shutdown tells.
    void dropHungUp() {
        for (auto it = _held.begin(); it != _held.end();) {
            pollfd peer{*it, POLLRDHUP, 0};
            if (::poll(&peer, 1, 0) > 0 && (peer.revents & (POLLRDHUP | POLLHUP))) {
                ::close(*it);
                it = _held.erase(it);
                ++_hungUp;
            } else {
                ++it;
            }
        }
    }

    int _fd = -1;
    int _port = 0;
    std::atomic<bool> _stopping{false};
    std::atomic<int> _accepted{0};
    std::atomic<int> _hungUp{0};
    std::thread _acceptor;
    std::vector<int> _held;
};
