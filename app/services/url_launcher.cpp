/*
 * Forwards an address to the platform's URL launcher over a named message channel and returns its
 * answer as a boolean.
 */
#include "app/services/url_launcher.h"

#include "runtime/include/tavrin_channels.h"
#include "runtime/include/tavrin_message_channel.h"

namespace urlLauncher {

QCoro::Task<bool> launchUrl(QString address) {
    namespace channel = tavrin::channels::urlLauncher;
    auto call = tavrin::runtime::MessageChannel(QString::fromLatin1(channel::name))
                    .invokeMethod(QString::fromLatin1(channel::launchUrl), address);
    const QVariant answer = co_await std::move(call);
    // An answer QVariant cannot read as true, including an empty one, gives false.
    co_return answer.toBool();
}

}  // namespace urlLauncher
