// Media libraries: makes sure libmpv can be loaded and can start here.

#include "plugins/include/tavrin_plugins.h"
#include "runtime/include/tavrin_channels.h"
#include "runtime/include/tavrin_plugin_registrar.h"

#include <QLibrary>
#include <QVariantMap>

#include <clocale>

namespace channel = tavrin::channels::mediaLibraries;
using tavrin::runtime::MethodReply;

namespace {

using ClientApiVersion = unsigned long (*)();

// Only ensureInitialized is handled. It loads libmpv, checks that the client API version symbol
// resolves and answers with that version; a library that fails to load or lacks the symbol is
// answered MEDIA_LIBRARY_MISSING.
void handle(const QString& method, const QVariant&, MethodReply reply) {
    if (method != channel::ensureInitialized) {
        reply.notImplemented();
        return;
    }
    // mpv_create refuses to run under any other numeric locale.
    std::setlocale(LC_NUMERIC, "C");
    // The version number 2 makes Qt look for libmpv.so.2 on Unix. The numeric locale above is
    // switched for the whole process even when this load then fails.
    QLibrary mpv(QStringLiteral("mpv"), 2);
    mpv.setLoadHints(QLibrary::PreventUnloadHint);
    auto version = reinterpret_cast<ClientApiVersion>(mpv.resolve("mpv_client_api_version"));
    if (version == nullptr) {
        reply.error(QStringLiteral("MEDIA_LIBRARY_MISSING"),
                    QStringLiteral("libmpv cannot be loaded: %1").arg(mpv.errorString()));
        return;
    }
    const unsigned long value = version();
    // The version keeps the major number in the high 16 bits and the minor number in the low 16:
    // 0x20003 is reported as "2.3".
    reply.success(QVariantMap{
        {QStringLiteral("clientApiVersion"), QStringLiteral("%1.%2").arg(value >> 16).arg(value & 0xffff)}});
}

}  // namespace

void tavrinRegisterMediaLibrariesPlugin(TavrinPluginRegistrar* registrar) {
    tavrin::runtime::PluginRegistrar::fromHandle(registrar)->setMethodHandler(channel::name, handle);
}
