/*
 * Wraps each window-manager request as a coroutine over the runtime's message channel. call opens
 * the channel by its name and invokes the method with an optional argument. Each wrapper awaits
 * the answer, so a caller's next step starts only after the host has replied. isFullScreen is the
 * one wrapper that reads the reply, as a bool.
 */
#include "app/main/window_manager.h"

#include <QVariantMap>

#include "runtime/include/tavrin_channels.h"
#include "runtime/include/tavrin_message_channel.h"

namespace windowManager {

namespace wm = tavrin::channels::windowManager;

namespace {

QCoro::Task<QVariant> call(const char* method, QVariant arguments = {}) {
    return tavrin::runtime::MessageChannel(QString::fromLatin1(wm::name))
        .invokeMethod(QString::fromLatin1(method), std::move(arguments));
}

}  // namespace

QCoro::Task<void> ensureInitialized() {
    auto c = call(wm::ensureInitialized);
    co_await std::move(c);
}

QCoro::Task<void> waitUntilReadyToShow(bool fullScreen) {
    QVariantMap options;
    options.insert(QStringLiteral("fullScreen"), fullScreen);
    auto c = call(wm::waitUntilReadyToShow, options);
    co_await std::move(c);
}

QCoro::Task<bool> isFullScreen() {
    auto c = call(wm::isFullScreen);
    const QVariant answer = co_await std::move(c);
    co_return answer.toBool();
}

QCoro::Task<void> setFullScreen(bool on) {
    auto c = call(wm::setFullScreen, on);
    co_await std::move(c);
}

QCoro::Task<void> show() {
    auto c = call(wm::show);
    co_await std::move(c);
}

QCoro::Task<void> focus() {
    auto c = call(wm::focus);
    co_await std::move(c);
}

QCoro::Task<void> minimize() {
    auto c = call(wm::minimize);
    co_await std::move(c);
}

}  // namespace windowManager
