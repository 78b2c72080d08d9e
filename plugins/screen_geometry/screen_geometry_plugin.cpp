// Screen geometry: the monitors and their sizes.

#include "plugins/include/tavrin_plugins.h"
#include "runtime/include/tavrin_channels.h"
#include "runtime/include/tavrin_plugin_registrar.h"

#include <QGuiApplication>
#include <QScreen>
#include <QVariantList>
#include <QVariantMap>

namespace channel = tavrin::channels::screenGeometry;
using tavrin::runtime::MethodReply;

namespace {

// Answers getScreens with one map per screen Qt knows of, in the order QGuiApplication lists them,
// and with an empty list when there are none.
void handle(const QString& method, const QVariant&, MethodReply reply) {
    if (method != channel::getScreens) {
        reply.notImplemented();
        return;
    }
    QVariantList screens;
    for (QScreen* screen : QGuiApplication::screens()) {
        // geometry() is in device-independent pixels on the virtual desktop, so x and y place each
        // monitor relative to the others.
        const QRect geometry = screen->geometry();
        // dpi is the logical DPI scaled by the pixel ratio: 96 at a ratio of 2 reports 192.
        // primary compares the screen pointer with Qt's primary screen.
        screens.append(QVariantMap{
            {QStringLiteral("name"), screen->name()},
            {QStringLiteral("x"), geometry.x()},
            {QStringLiteral("y"), geometry.y()},
            {QStringLiteral("width"), geometry.width()},
            {QStringLiteral("height"), geometry.height()},
            {QStringLiteral("devicePixelRatio"), screen->devicePixelRatio()},
            {QStringLiteral("dpi"), qRound(screen->logicalDotsPerInch() * screen->devicePixelRatio())},
            {QStringLiteral("primary"), screen == QGuiApplication::primaryScreen()}});
    }
    reply.success(screens);
}

}  // namespace

void tavrinRegisterScreenGeometryPlugin(TavrinPluginRegistrar* registrar) {
    tavrin::runtime::PluginRegistrar::fromHandle(registrar)->setMethodHandler(channel::name, handle);
}
