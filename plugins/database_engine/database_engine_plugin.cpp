// Database engine: the native side of the object database, SQLite.

#include "plugins/include/tavrin_plugins.h"
#include "runtime/include/tavrin_channels.h"
#include "runtime/include/tavrin_plugin_registrar.h"

#include <QStandardPaths>
#include <QVariantMap>

#include <sqlite3.h>

namespace channel = tavrin::channels::databaseEngine;
using tavrin::runtime::MethodReply;

namespace {

// Answers only getInfo; the arguments are ignored and every other method is reported as not
// implemented.
void handle(const QString& method, const QVariant&, MethodReply reply) {
    if (method == channel::getInfo) {
        // engineVersion is the version string of the SQLite library linked at run time, and
        // directory is the user's documents location as Qt resolves it; nothing is opened or
        // created here.
        reply.success(QVariantMap{
            {QStringLiteral("engineVersion"), QString::fromLatin1(sqlite3_libversion())},
            {QStringLiteral("directory"), QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation)}});
        return;
    }
    reply.notImplemented();
}

}  // namespace

void tavrinRegisterDatabaseEnginePlugin(TavrinPluginRegistrar* registrar) {
    tavrin::runtime::PluginRegistrar::fromHandle(registrar)->setMethodHandler(channel::name, handle);
}
