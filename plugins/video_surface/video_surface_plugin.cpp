// Video surface: keeps the screen awake while a video plays. On a desktop
// session the request goes to the session's screen saver service; without
// one the state is only recorded, and the answer says so.

#include "plugins/common/arguments.h"
#include "plugins/include/tavrin_plugins.h"
#include "runtime/include/tavrin_channels.h"
#include "runtime/include/tavrin_plugin_registrar.h"

#include <QVariantMap>

#include <memory>
#include <optional>

#if defined(TAVRIN_HAVE_QT_DBUS)
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#endif

namespace channel = tavrin::channels::videoSurface;
using tavrin::runtime::MethodReply;

namespace {

#if defined(TAVRIN_HAVE_QT_DBUS)
// Builds a call to the freedesktop screen saver service on the session bus; the method name picks
// Inhibit or UnInhibit.
QDBusMessage screenSaverCall(const QString& method) {
    return QDBusMessage::createMethodCall(QStringLiteral("org.freedesktop.ScreenSaver"),
                                          QStringLiteral("/org/freedesktop/ScreenSaver"),
                                          QStringLiteral("org.freedesktop.ScreenSaver"), method);
}
#endif

// Gives a grant back without waiting for an answer; without D-Bus support it does nothing.
void uninhibit([[maybe_unused]] uint cookie) {
#if defined(TAVRIN_HAVE_QT_DBUS)
    QDBusMessage message = screenSaverCall(QStringLiteral("UnInhibit"));
    message << cookie;
    QDBusConnection::sessionBus().asyncCall(message);
#endif
}

// Must be owned by a shared_ptr: set() hands weak_from_this to the pending D-Bus reply, so a grant
// that arrives after destruction can still be returned.
class KeepAwake : public std::enable_shared_from_this<KeepAwake> {
public:
    // Destroying the state releases any grant still held, so the screen saver is not left
    // inhibited.
    ~KeepAwake() { release(); }

    bool wanted() const { return _wanted; }

    void set(bool on, MethodReply reply) {
        // _wanted changes before any call goes out, so a reply that arrives later is judged by
        // adopt() against the newest request.
        _wanted = on;
        if (!on) {
            release();
            answer(reply);
            return;
        }
        // Already inhibited: asking again would bring a second grant, so the current state is
        // answered instead.
        if (_cookie) {
            answer(reply);
            return;
        }
#if defined(TAVRIN_HAVE_QT_DBUS)
        QDBusConnection bus = QDBusConnection::sessionBus();
        // Without a session bus, as without D-Bus support, the request is only recorded and
        // answered with inhibited false.
        if (bus.isConnected()) {
            QDBusMessage message = screenSaverCall(QStringLiteral("Inhibit"));
            message << QStringLiteral("Tavrin Player") << QStringLiteral("Playing video");
            auto* watcher = new QDBusPendingCallWatcher(bus.asyncCall(message));
            std::weak_ptr<KeepAwake> self = weak_from_this();
            QObject::connect(watcher, &QDBusPendingCallWatcher::finished, watcher,
                             [self, reply](QDBusPendingCallWatcher* finished) {
                                 finished->deleteLater();
                                 const QDBusPendingReply<uint> result = *finished;
                                 auto state = self.lock();
                                 if (!result.isError()) {
                                     // The state is gone and no one is left to release this grant,
                                     // so it is returned at once.
                                     if (!state) {
                                         uninhibit(result.value());
                                         return;
                                     }
                                     state->adopt(result.value());
                                 }
                                 // A failed call leaves no cookie, so the answer carries inhibited
                                 // false; when the state is gone no answer is sent.
                                 if (state) state->answer(reply);
                             });
            return;
        }
#endif
        answer(reply);
    }

private:
    // A grant that arrives after the request was taken back, or a second
    // grant of requests that crossed, is given back at once.
    void adopt(uint cookie) {
        if (_cookie || !_wanted) {
            uninhibit(cookie);
            return;
        }
        _cookie = cookie;
    }

    void release() {
        if (!_cookie) return;
        uninhibit(*_cookie);
        _cookie.reset();
    }

    // keepScreenOn is the wish and inhibited is whether a grant is held: with no bus, set(true)
    // answers true and false.
    void answer(const MethodReply& reply) const {
        reply.success(QVariantMap{{QStringLiteral("keepScreenOn"), _wanted},
                                  {QStringLiteral("inhibited"), _cookie.has_value()}});
    }

    bool _wanted = false;
    // Set only while a grant is in force; release() clears it after giving the grant back.
    std::optional<uint> _cookie;
};

void handle(KeepAwake& state, const QString& method, const QVariant& arguments, MethodReply reply) {
    if (method == channel::setKeepScreenOn) {
        const auto on = tavrin::plugins::boolArgument(arguments);
        if (!on) {
            tavrin::plugins::replyInvalidArgument(reply, method, QStringLiteral("a boolean"));
            return;
        }
        state.set(*on, std::move(reply));
    } else if (method == channel::isKeepScreenOn) {
        // Reports the wish, not whether the screen saver actually granted it.
        reply.success(state.wanted());
    } else {
        reply.notImplemented();
    }
}

}  // namespace

void tavrinRegisterVideoSurfacePlugin(TavrinPluginRegistrar* registrar) {
    // The handler's copy shares ownership and keeps the state alive for as long as the handler
    // stays registered.
    auto state = std::make_shared<KeepAwake>();
    tavrin::runtime::PluginRegistrar::fromHandle(registrar)->setMethodHandler(
        channel::name, [state](const QString& method, const QVariant& arguments, MethodReply reply) {
            handle(*state, method, arguments, std::move(reply));
        });
}
