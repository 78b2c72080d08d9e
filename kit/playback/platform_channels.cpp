/*
 * Wraps host plugin channels in coroutines. Each call opens a MessageChannel by name and invokes
 * one method with a single QVariant argument. Full-screen requests await the reply and let any
 * error reach the caller. Keep-screen-on requests follow a count shared by every KeepAwakeRequest:
 * they are sent only when it rises to one or falls to zero, and a failure is logged just once.
 */
#include "kit/playback/platform_channels.h"

#include <exception>
#include <utility>

#include "kit/async/async.h"
#include "kit/log/log.h"
#include "runtime/include/tavrin_channels.h"
#include "runtime/include/tavrin_message_channel.h"

namespace kit::playback::platform {

namespace {

namespace wm = tavrin::channels::windowManager;
namespace surface = tavrin::channels::videoSurface;

const kit::Log platformChannelsLog("video");
// Number of KeepAwakeRequest objects now on; a plain int with no locking.
int requests = 0;

QCoro::Task<QVariant> call(const char* channel, const char* method, QVariant arguments = {}) {
    return tavrin::runtime::MessageChannel(QString::fromLatin1(channel))
        .invokeMethod(QString::fromLatin1(method), std::move(arguments));
}

QCoro::Task<void> sendKeepScreenOn(bool on) {
    try {
        auto request = call(surface::name, surface::setKeepScreenOn, on);
        // The request's error is raised here, at the await, which is why both lines sit inside the
        // try.
        co_await std::move(request);
    } catch (const std::exception& error) {
        // Without a video-surface module the screen may sleep; playback goes on.
        static bool told = false;
        // Only the first failure in the process is logged; later ones pass silently.
        if (!std::exchange(told, true)) {
            platformChannelsLog.info(QStringLiteral("keep-awake request not taken: %1")
                                         .arg(QString::fromUtf8(error.what())));
        }
    }
}

}  // namespace

QCoro::Task<void> setFullScreen(bool on) {
    auto request = call(wm::name, wm::setFullScreen, on);
    co_await std::move(request);
}

QCoro::Task<bool> isFullScreen() {
    auto request = call(wm::name, wm::isFullScreen);
    const QVariant answer = co_await std::move(request);
    // A missing or non-boolean answer converts by QVariant rules, so an empty reply reads as
    // false.
    co_return answer.toBool();
}

void KeepAwakeRequest::set(bool on) {
    // Repeating the same value returns here, so each object counts at most once: two views on give
    // 2, and turning one off gives 1 and sends nothing.
    if (on == _on) return;
    _on = on;
    requests += on ? 1 : -1;
    if ((on && requests == 1) || (!on && requests == 0)) {
        kit::fireAndForget(sendKeepScreenOn(on), "keep-awake request");
    }
}

int keepAwakeRequests() {
    return requests;
}

}  // namespace kit::playback::platform
