#pragma once

// The plugin modules' side of the runtime. A module's registration function
// receives the C handle and turns it into this registrar.

#include "runtime/include/tavrin_message_channel.h"
#include "runtime/include/tavrin_runtime.h"

#include <QString>
#include <QStringList>

class QWidget;

namespace tavrin::runtime {

class TAVRIN_RUNTIME_CXX_EXPORT PluginRegistrar {
public:
    static PluginRegistrar* fromHandle(TavrinPluginRegistrar* handle);

    virtual ~PluginRegistrar() = default;

    virtual QString name() const = 0;

    // Installs the handler of a channel (replacing any earlier one). The
    // engine removes it again when it shuts down.
    virtual void setMethodHandler(const QString& channel, MethodHandler handler) = 0;

    // The runtime's view, nullptr before a view controller exists. Its
    // window() is the host's top-level window once the host has attached it,
    // so modules look it up when a call arrives, not at registration.
    virtual QWidget* view() const = 0;
};

}  // namespace tavrin::runtime
