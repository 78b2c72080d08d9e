// Device identifier: the machine's systemd/D-Bus machine id, stable across
// reboots and reinstalls of the player.

#include "plugins/include/tavrin_plugins.h"
#include "runtime/include/tavrin_channels.h"
#include "runtime/include/tavrin_plugin_registrar.h"

#include <QFile>
#include <QSysInfo>
#include <QVariantMap>

namespace channel = tavrin::channels::deviceIdentifier;
using tavrin::runtime::MethodReply;

namespace {

// Tries the two machine-id files in order. A file that cannot be opened, or that holds only
// whitespace, falls through to the next, and when both fail the result is an empty string.
QString readMachineId() {
    for (const char* path : {"/etc/machine-id", "/var/lib/dbus/machine-id"}) {
        QFile file(QString::fromLatin1(path));
        if (!file.open(QIODevice::ReadOnly)) continue;
        // Trimming drops the trailing newline, and lowercasing makes the id come back in one form
        // whichever file held it.
        const QString id = QString::fromLatin1(file.readAll()).trimmed().toLower();
        if (!id.isEmpty()) return id;
    }
    return {};
}

void handle(const QString& method, const QVariant&, MethodReply reply) {
    if (method == channel::getDeviceId || method == channel::getDeviceInfo) {
        const QString id = readMachineId();
        // With no readable id both methods fail, so getDeviceInfo gives no host or product details
        // either.
        if (id.isEmpty()) {
            reply.error(QStringLiteral("UNAVAILABLE"), QStringLiteral("The machine id cannot be read"));
            return;
        }
        if (method == channel::getDeviceId) {
            reply.success(id);
            return;
        }
        // The host name, product name and kernel version come from QSysInfo afresh on each call.
        reply.success(QVariantMap{{QStringLiteral("deviceId"), id},
                                  {QStringLiteral("computerName"), QSysInfo::machineHostName()},
                                  {QStringLiteral("productName"), QSysInfo::prettyProductName()},
                                  {QStringLiteral("kernelVersion"), QSysInfo::kernelVersion()}});
        return;
    }
    reply.notImplemented();
}

}  // namespace

void tavrinRegisterDeviceIdentifierPlugin(TavrinPluginRegistrar* registrar) {
    tavrin::runtime::PluginRegistrar::fromHandle(registrar)->setMethodHandler(channel::name, handle);
}
