#include "runtime/include/tavrin_message_channel.h"

#include "runtime/src/channel_registry.h"

#include <QCoreApplication>
#include <QCoroFuture>
#include <QFuture>
#include <QHash>
#include <QPromise>
#include <QtDebug>

#include <exception>
#include <utility>

namespace tavrin::runtime {

namespace {

struct Outcome {
    QVariant value;
    std::exception_ptr error;
};

struct Entry {
    MethodHandler handler;
    const void* owner = nullptr;
};

QHash<QString, Entry>& handlers() {
    static QHash<QString, Entry> table;
    return table;
}

}  // namespace

ChannelError::ChannelError(QString code, const QString& message, QVariant details)
    : std::runtime_error(message.toStdString()), _code(std::move(code)), _details(std::move(details)) {}

struct MethodReply::Call {
    Call(QString channelName, QString methodName)
        : channel(std::move(channelName)), method(std::move(methodName)) {
        promise.start();
    }

    ~Call() {
        // A call still queued when the application object goes is dropped with
        // the posted events, under Qt's event-list lock: finishing or even
        // destroying the promise then posts again and deadlocks the exit.
        // Nobody is left to wait, so the promise is left behind on purpose.
        if (QCoreApplication::instance() == nullptr || QCoreApplication::closingDown()) {
            new QPromise<Outcome>(std::move(promise));
            return;
        }
        if (!answered) {
            fail(ChannelError(noReplyCode, QStringLiteral("Method \"%1\" on channel \"%2\" ended without a reply")
                                               .arg(method, channel)));
        }
    }

    void finish(Outcome outcome) {
        if (answered) return;
        answered = true;
        promise.addResult(std::move(outcome));
        promise.finish();
    }

    void fail(const ChannelError& error) { finish({QVariant(), std::make_exception_ptr(error)}); }

    QString channel;
    QString method;
    QPromise<Outcome> promise;
    bool answered = false;
};

MethodReply::MethodReply(std::shared_ptr<Call> call) : _call(std::move(call)) {}

void MethodReply::success(const QVariant& result) const { _call->finish({result, nullptr}); }

void MethodReply::error(const QString& code, const QString& message, const QVariant& details) const {
    _call->fail(ChannelError(code, message, details));
}

void MethodReply::notImplemented() const {
    _call->fail(ChannelError(notImplementedCode,
                             QStringLiteral("Method \"%1\" is not implemented on channel \"%2\"")
                                 .arg(_call->method, _call->channel)));
}

MethodHandler setMethodHandler(const QString& channel, MethodHandler handler) {
    return detail::setMethodHandlerOf(nullptr, channel, std::move(handler));
}

namespace detail {

MethodHandler setMethodHandlerOf(const void* owner, const QString& channel, MethodHandler handler) {
    auto& table = handlers();
    MethodHandler previous = table.value(channel).handler;
    if (handler) {
        table.insert(channel, Entry{std::move(handler), owner});
    } else {
        table.remove(channel);
    }
    return previous;
}

void removeMethodHandlersOf(const void* owner) {
    auto& table = handlers();
    for (auto it = table.begin(); it != table.end();) {
        it = it.value().owner == owner ? table.erase(it) : std::next(it);
    }
}

}  // namespace detail

namespace {

void deliver(const std::shared_ptr<MethodReply::Call>& call, const QVariant& arguments) {
    // Looked up at delivery, so a handler installed after the call was made
    // but before it ran still answers it.
    const MethodHandler handler = handlers().value(call->channel).handler;
    if (!handler) {
        call->fail(ChannelError(missingHandlerCode,
                                QStringLiteral("No handler is registered for channel \"%1\"").arg(call->channel)));
        return;
    }
    try {
        handler(call->method, arguments, MethodReply(call));
    } catch (const std::exception& e) {
        call->fail(ChannelError(QStringLiteral("HANDLER_FAILED"), QString::fromUtf8(e.what())));
    } catch (...) {
        call->fail(ChannelError(QStringLiteral("HANDLER_FAILED"),
                                QStringLiteral("The handler of channel \"%1\" failed").arg(call->channel)));
    }
}

}  // namespace

QCoro::Task<QVariant> MessageChannel::invokeMethod(QString method, QVariant arguments) const {
    auto call = std::make_shared<MethodReply::Call>(_name, std::move(method));
    QFuture<Outcome> future = call->promise.future();
    // Queued: the handler never runs inside the caller's own stack, so a
    // handler that answers at once behaves like one that answers later.
    QMetaObject::invokeMethod(
        QCoreApplication::instance(),
        [call = std::move(call), arguments = std::move(arguments)]() mutable {
            auto delivered = std::move(call);
            deliver(delivered, arguments);
        },
        Qt::QueuedConnection);
    Outcome outcome = co_await future;
    if (outcome.error) std::rethrow_exception(outcome.error);
    co_return outcome.value;
}

}  // namespace tavrin::runtime
