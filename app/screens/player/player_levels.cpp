/*
 * Holds the level arithmetic for key steps and drags. It also reads and sets the application
 * brightness through the runtime's screen-brightness message channel. applyApplicationBrightness
 * wraps the setter so callers can start it and forget it, because it swallows every failure.
 */
#include "app/screens/player/player_levels.h"

#include <QVariant>
#include <algorithm>
#include <cmath>
#include <stdexcept>

#include "kit/log/log.h"
#include "runtime/include/tavrin_channels.h"
#include "runtime/include/tavrin_message_channel.h"

namespace player {

namespace channel = tavrin::channels::screenBrightness;

double brightnessStep(double brightness, int direction) {
    // Works in twentieths. For 0.37: 0.37*20 = 7.4 rounds to 7, then +1 gives 8/20 = 0.40 and -1
    // gives 6/20 = 0.30. The clamp to 0..20 keeps the result in 0.0..1.0.
    const double level = std::clamp(std::round(brightness * 20) + direction, 0.0, 20.0);
    return level / 20;
}

double volumeStep(double volume, int direction) {
    // Snaps to the nearest five first: 37/5 = 7.4 rounds to 7, giving 35. Then +5 gives 40 and -5
    // gives 30.
    const double base = 5 * std::round(volume / 5);
    return std::clamp(base + 5 * direction, 0.0, 100.0);
}

double draggedBrightness(double brightness, double dy, double height) {
    // Dragging up gives a negative dy, which raises the level: dy = -height adds the full 1.0. A
    // height of zero or less is treated as 1 to avoid dividing by zero.
    return std::clamp(brightness - dy / (height > 0 ? height : 1), 0.0, 1.0);
}

double draggedVolume(double volume, double dy, double height) {
    // The same rule scaled to 100. A drag of -150 over a 600 px layer raises the volume by 25.
    return std::clamp(volume - dy / (height > 0 ? height : 1) * 100, 0.0, 100.0);
}

namespace {
// Not a coroutine: the call is built here, out of the callers' co_await.
QCoro::Task<QVariant> call(const char* method, QVariant arguments = {}) {
    return tavrin::runtime::MessageChannel(QString::fromLatin1(channel::name))
        .invokeMethod(QString::fromLatin1(method), std::move(arguments));
}
}  // namespace

QCoro::Task<double> applicationBrightness() {
    auto c = call(channel::getApplicationBrightness);
    const QVariant answer = co_await std::move(c);
    bool ok = false;
    const double value = answer.toDouble(&ok);
    // The range test is negated, so a NaN answer fails it as well and throws.
    if (!ok || !(value >= 0.0 && value <= 1.0))
        throw std::runtime_error("The brightness service gave no level from 0.0 to 1.0");
    co_return value;
}

QCoro::Task<void> setApplicationBrightness(double brightness) {
    auto c = call(channel::setApplicationBrightness, brightness);
    co_await std::move(c);
}

QCoro::Task<void> applyApplicationBrightness(double brightness, bool fromSlider) {
    try {
        auto set = setApplicationBrightness(brightness);
        co_await std::move(set);
    } catch (const std::exception& e) {
        // Only slider requests are logged; failures from key steps and drags stay silent.
        if (fromSlider) {
            static const kit::Log log("player");
            log.info(QStringLiteral("Brightness Error: ") + QString::fromUtf8(e.what()));
        }
    } catch (...) {
        // Nothing to tell: the level simply stays.
    }
}

}  // namespace player
