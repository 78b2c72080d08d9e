#pragma once

#include <QString>
#include <utility>

#include "runtime/include/tavrin_message_channel.h"

namespace tavrin::runtime::testing {

// Installs a stand-in handler for a channel for as long as it lives, and puts
// back whatever was installed before. Lets application code be tested
// without a host or plugin modules.
class FakeMethodHandler {
public:
    FakeMethodHandler(QString channel, MethodHandler handler)
        : _channel(std::move(channel)), _previous(setMethodHandler(_channel, std::move(handler))) {}
    ~FakeMethodHandler() { setMethodHandler(_channel, std::move(_previous)); }

    FakeMethodHandler(const FakeMethodHandler&) = delete;
    FakeMethodHandler& operator=(const FakeMethodHandler&) = delete;

private:
    QString _channel;
    MethodHandler _previous;
};

}  // namespace tavrin::runtime::testing
