#pragma once

// Named message channels: asynchronous method calls from the application to
// the plugin modules, with QVariant arguments and results. One handler per
// channel name, process-wide; calls and replies run on the UI thread.

#include <QCoroTask>
#include <QString>
#include <QVariant>

#include <functional>
#include <memory>
#include <stdexcept>
#include <string>

#if defined(_WIN32)
#define TAVRIN_RUNTIME_CXX_EXPORT
#else
#define TAVRIN_RUNTIME_CXX_EXPORT __attribute__((visibility("default")))
#endif

namespace tavrin::runtime {

// A failed call: the handler answered with an error, does not know the
// method, or there is no handler (or no answer) at all. what() is the message.
class TAVRIN_RUNTIME_CXX_EXPORT ChannelError : public std::runtime_error {
public:
    ChannelError(QString code, const QString& message, QVariant details = {});

    const QString& code() const { return _code; }
    const QVariant& details() const { return _details; }

private:
    QString _code;
    QVariant _details;
};

// Error codes the runtime itself uses.
inline constexpr const char* missingHandlerCode = "MISSING_HANDLER";
inline constexpr const char* notImplementedCode = "NOT_IMPLEMENTED";
inline constexpr const char* noReplyCode = "NO_REPLY";

// The answer to one call. Copies share the call; the first answer wins and
// later ones are ignored. When the last copy goes away unanswered, the call
// fails with noReplyCode, so a caller never waits forever.
class TAVRIN_RUNTIME_CXX_EXPORT MethodReply {
public:
    struct Call;
    explicit MethodReply(std::shared_ptr<Call> call);

    void success(const QVariant& result = {}) const;
    void error(const QString& code, const QString& message, const QVariant& details = {}) const;
    void notImplemented() const;

private:
    std::shared_ptr<Call> _call;
};

using MethodHandler =
    std::function<void(const QString& method, const QVariant& arguments, MethodReply reply)>;

// Installs the handler of a channel, replacing any earlier one; an empty
// handler removes it. Returns the handler that was installed before.
TAVRIN_RUNTIME_CXX_EXPORT MethodHandler setMethodHandler(const QString& channel,
                                                         MethodHandler handler);

// The caller's side of a channel.
class TAVRIN_RUNTIME_CXX_EXPORT MessageChannel {
public:
    explicit MessageChannel(QString name) : _name(std::move(name)) {}

    const QString& name() const { return _name; }

    // Calls the method. The handler always runs after the caller has started
    // waiting (never inside this call), and the result arrives through the
    // event loop. Throws ChannelError on failure.
    //
    // g++ 12 cannot compile temporaries such as string literals or braced
    // lists inside a co_await expression; name the call first:
    //   auto call = channel.invokeMethod("setFullScreen", true);
    //   co_await std::move(call);
    QCoro::Task<QVariant> invokeMethod(QString method, QVariant arguments = {}) const;

private:
    QString _name;
};

}  // namespace tavrin::runtime
