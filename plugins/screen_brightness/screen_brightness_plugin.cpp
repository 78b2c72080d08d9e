// Screen brightness: the application's own brightness, applied to its window
// as a black veil over everything it shows. The desktop's backlight is left
// alone. The veil never goes fully opaque: at level 0 the window, and the
// settings with which the user raises the level again, must stay readable.

#include "plugins/common/arguments.h"
#include "plugins/include/tavrin_plugins.h"
#include "runtime/include/tavrin_channels.h"
#include "runtime/include/tavrin_plugin_registrar.h"

#include <QEvent>
#include <QPainter>
#include <QPointer>
#include <QWidget>

#include <memory>

namespace channel = tavrin::channels::screenBrightness;
using tavrin::runtime::MethodReply;
using tavrin::runtime::PluginRegistrar;

namespace {

// The veil's opacity at level 0; levels in between scale linearly.
constexpr double kDarkestVeil = 0.85;

class Veil : public QWidget {
public:
    explicit Veil(QWidget* window) : QWidget(window) {
        setObjectName(QStringLiteral("TavrinBrightnessVeil"));
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setAttribute(Qt::WA_NoSystemBackground);
        setFocusPolicy(Qt::NoFocus);
        window->installEventFilter(this);
        setGeometry(window->rect());
    }

    void setBrightness(double brightness) {
        _alpha = qRound((1.0 - brightness) * kDarkestVeil * 255.0);
        setVisible(_alpha > 0);
        raise();
        update();
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == parentWidget()) {
            if (event->type() == QEvent::Resize) setGeometry(parentWidget()->rect());
            // Widgets added to the window later must not cover the veil.
            if (event->type() == QEvent::ChildAdded && !isHidden()) raise();
        }
        return false;
    }

    void paintEvent(QPaintEvent*) override { QPainter(this).fillRect(rect(), QColor(0, 0, 0, _alpha)); }

private:
    int _alpha = 0;
};

struct Brightness {
    explicit Brightness(PluginRegistrar* owner) : registrar(owner) {}
    ~Brightness() { delete veil.data(); }

    // False, with nothing changed, while there is no window to apply it to.
    bool apply(double brightness) {
        QWidget* view = registrar->view();
        if (view == nullptr) return false;
        QWidget* window = view->window();
        if (veil && veil->parentWidget() != window) delete veil.data();
        if (!veil) veil = new Veil(window);
        veil->setBrightness(brightness);
        value = brightness;
        return true;
    }

    PluginRegistrar* registrar;
    double value = 1.0;
    QPointer<Veil> veil;
};

void handle(Brightness& state, const QString& method, const QVariant& arguments, MethodReply reply) {
    if (method == channel::getApplicationBrightness) {
        reply.success(state.value);
    } else if (method == channel::setApplicationBrightness) {
        const auto value = tavrin::plugins::numberArgument(arguments);
        if (!value || !(*value >= 0.0 && *value <= 1.0)) {
            tavrin::plugins::replyInvalidArgument(reply, method, QStringLiteral("a number from 0.0 to 1.0"));
            return;
        }
        if (!state.apply(*value)) {
            reply.error(QStringLiteral("NO_WINDOW"), QStringLiteral("The runtime has no window yet"));
            return;
        }
        reply.success();
    } else {
        reply.notImplemented();
    }
}

}  // namespace

void tavrinRegisterScreenBrightnessPlugin(TavrinPluginRegistrar* handleOfRegistrar) {
    PluginRegistrar* registrar = PluginRegistrar::fromHandle(handleOfRegistrar);
    auto state = std::make_shared<Brightness>(registrar);
    registrar->setMethodHandler(channel::name, [state](const QString& method, const QVariant& arguments,
                                                       MethodReply reply) {
        handle(*state, method, arguments, std::move(reply));
    });
}
