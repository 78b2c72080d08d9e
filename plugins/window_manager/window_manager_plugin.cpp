// Window manager: full screen, show, focus and minimise for the host's
// top-level window, which holds the runtime's view.

#include "plugins/common/arguments.h"
#include "plugins/include/tavrin_plugins.h"
#include "runtime/include/tavrin_channels.h"
#include "runtime/include/tavrin_plugin_registrar.h"

#include <QVariantMap>
#include <QWidget>

namespace channel = tavrin::channels::windowManager;
using tavrin::runtime::MethodReply;
using tavrin::runtime::PluginRegistrar;

namespace {

void setFullScreen(QWidget* window, bool on) {
    // The state, not show(): a hidden window stays hidden until the host
    // shows it on its first frame, and then comes up full screen.
    const Qt::WindowStates state = window->windowState();
    window->setWindowState(on ? (state | Qt::WindowFullScreen) & ~Qt::WindowMinimized
                              : state & ~Qt::WindowFullScreen);
}

void handle(PluginRegistrar* registrar, const QString& method, const QVariant& arguments, MethodReply reply) {
    QWidget* view = registrar->view();
    if (view == nullptr) {
        reply.error(QStringLiteral("NO_WINDOW"), QStringLiteral("The runtime has no window yet"));
        return;
    }
    // Looked up per call: the host puts the view into its window after the
    // modules have been registered.
    QWidget* window = view->window();
    if (method == channel::ensureInitialized) {
        reply.success();
    } else if (method == channel::waitUntilReadyToShow) {
        const QVariantMap options = arguments.toMap();
        if (options.contains(QStringLiteral("fullScreen"))) {
            const auto fullScreen = tavrin::plugins::boolArgument(options.value(QStringLiteral("fullScreen")));
            if (!fullScreen) {
                tavrin::plugins::replyInvalidArgument(reply, method, QStringLiteral("a boolean \"fullScreen\""));
                return;
            }
            setFullScreen(window, *fullScreen);
        }
        reply.success();
    } else if (method == channel::isFullScreen) {
        reply.success(window->isFullScreen());
    } else if (method == channel::setFullScreen) {
        const auto on = tavrin::plugins::boolArgument(arguments);
        if (!on) {
            tavrin::plugins::replyInvalidArgument(reply, method, QStringLiteral("a boolean"));
            return;
        }
        setFullScreen(window, *on);
        reply.success();
    } else if (method == channel::show) {
        window->setWindowState(window->windowState() & ~Qt::WindowMinimized);
        window->show();
        window->raise();
        reply.success();
    } else if (method == channel::focus) {
        window->raise();
        window->activateWindow();
        reply.success();
    } else if (method == channel::minimize) {
        window->showMinimized();
        reply.success();
    } else {
        reply.notImplemented();
    }
}

}  // namespace

void tavrinRegisterWindowManagerPlugin(TavrinPluginRegistrar* handleOfRegistrar) {
    PluginRegistrar* registrar = PluginRegistrar::fromHandle(handleOfRegistrar);
    registrar->setMethodHandler(channel::name, [registrar](const QString& method, const QVariant& arguments,
                                                           MethodReply reply) {
        handle(registrar, method, arguments, std::move(reply));
    });
}
