// URL launcher: hands an address to the desktop's handler (mail program,
// browser) and reports whether one took it.

#include "plugins/common/arguments.h"
#include "plugins/include/tavrin_plugins.h"
#include "runtime/include/tavrin_channels.h"
#include "runtime/include/tavrin_plugin_registrar.h"

#include <QDesktopServices>
#include <QUrl>

namespace channel = tavrin::channels::urlLauncher;
using tavrin::runtime::MethodReply;

namespace {

void handle(const QString& method, const QVariant& arguments, MethodReply reply) {
    if (method != channel::launchUrl) {
        reply.notImplemented();
        return;
    }
    // A non-string argument becomes an empty address and is rejected below; StrictMode refuses
    // malformed input instead of repairing it.
    const QUrl url(arguments.typeId() == QMetaType::QString ? arguments.toString() : QString(), QUrl::StrictMode);
    // An address without a scheme, such as example.com/page, counts as relative and is refused.
    if (!url.isValid() || url.scheme().isEmpty()) {
        tavrin::plugins::replyInvalidArgument(reply, method, QStringLiteral("an absolute address"));
        return;
    }
    // The answer is openUrl's result: false when no desktop handler accepted the address, which is
    // a success reply, not an error.
    reply.success(QDesktopServices::openUrl(url));
}

}  // namespace

void tavrinRegisterUrlLauncherPlugin(TavrinPluginRegistrar* registrar) {
    tavrin::runtime::PluginRegistrar::fromHandle(registrar)->setMethodHandler(channel::name, handle);
}
