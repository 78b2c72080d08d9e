// The C embedding interface over the Qt implementation.

#include "runtime/include/tavrin_app_api.h"
#include "runtime/include/tavrin_runtime.h"
#include "runtime/src/application.h"
#include "runtime/src/engine.h"
#include "runtime/src/view.h"

#include <QApplication>
#include <QGuiApplication>
#include <QPointer>
#include <QScreen>
#include <QTimer>
#include <QtDebug>

#include <cmath>
#include <cstdio>
#include <iostream>
#include <memory>

using tavrin::runtime::Engine;
using tavrin::runtime::View;

// The object behind a TavrinViewController handle. It owns the engine, so deleting the controller
// destroys it. It holds the view through a QPointer, which reads null once the view widget has
// been deleted.
struct TavrinViewController {
    std::unique_ptr<Engine> engine;
    QPointer<View> view;
};

namespace {

// Handles are the implementation objects themselves, cast in both directions with no lookup table,
// so a handle is valid only while its object lives.
Engine* engineOf(TavrinEngine* handle) { return reinterpret_cast<Engine*>(handle); }
TavrinEngine* handleOf(Engine* engine) { return reinterpret_cast<TavrinEngine*>(engine); }
View* viewOf(TavrinView* handle) { return reinterpret_cast<View*>(handle); }

}  // namespace

extern "C" {

TavrinEngine* tavrinEngineCreate(const TavrinProject* project) {
    // The widgets application must exist before any engine. A missing display, or an application
    // of another kind, gives null instead of an engine. release() hands ownership to the caller's
    // handle.
    if (project == nullptr || tavrin::runtime::ensureApplication() == nullptr) return nullptr;
    return handleOf(Engine::create(*project).release());
}

void tavrinEngineDestroy(TavrinEngine* engine) { delete engineOf(engine); }

TavrinPluginRegistrar* tavrinEngineGetPluginRegistrar(TavrinEngine* engine, const char* pluginName) {
    if (engine == nullptr || pluginName == nullptr) return nullptr;
    auto* registrar = engineOf(engine)->registrar(QString::fromUtf8(pluginName));
    return reinterpret_cast<TavrinPluginRegistrar*>(registrar);
}

void tavrinEngineSetNextFrameCallback(TavrinEngine* engine, TavrinNextFrameCallback callback, void* userData) {
    if (engine != nullptr) engineOf(engine)->setNextFrameCallback(callback, userData);
}

void tavrinEngineReloadSystemFonts(TavrinEngine* engine) {
    if (engine != nullptr) engineOf(engine)->reloadSystemFonts();
}

TavrinViewController* tavrinViewControllerCreate(int width, int height, TavrinEngine* engine) {
    // The engine is taken over before any check, so every early return below destroys it, as the C
    // interface promises. A null handle simply gives null.
    std::unique_ptr<Engine> owned(engineOf(engine));
    if (!owned) return nullptr;
    if (width <= 0 || height <= 0) {
        qWarning().noquote() << QStringLiteral("[runtime] A view of %1 x %2 pixels cannot be created").arg(width).arg(height);
        return nullptr;
    }
    // Sizes arrive in device pixels, while the View is sized in device-independent ones. With 1920
    // x 1080 and a ratio of 1.5 the view is 1280 x 720. qMax keeps each side at least 1 after
    // rounding.
    const qreal ratio = QGuiApplication::primaryScreen() ? QGuiApplication::primaryScreen()->devicePixelRatio() : 1.0;
    auto* view = new View(QSize(qMax(1, qRound(width / ratio)), qMax(1, qRound(height / ratio))));
    owned->attachView(view);
    return new TavrinViewController{std::move(owned), view};
}

void tavrinViewControllerDestroy(TavrinViewController* controller) {
    if (controller == nullptr) return;
    // The application's widgets go first, while the engine still runs.
    delete controller->view.data();
    // The engine goes with the controller's unique_ptr, after the view.
    delete controller;
}

TavrinEngine* tavrinViewControllerGetEngine(TavrinViewController* controller) {
    return controller ? handleOf(controller->engine.get()) : nullptr;
}

TavrinView* tavrinViewControllerGetView(TavrinViewController* controller) {
    // Null once the view widget is gone, because the QPointer has cleared itself.
    return controller ? reinterpret_cast<TavrinView*>(controller->view.data()) : nullptr;
}

void tavrinViewControllerForceRedraw(TavrinViewController* controller) {
    // Skipped when the view has already been deleted.
    if (controller != nullptr && controller->view) controller->view->requestFrame();
}

bool tavrinViewControllerHandleTopLevelWindowProc(TavrinViewController*, TavrinNativeWindow, uint32_t, uintptr_t,
                                                  intptr_t, intptr_t*) {
    // Window messages are a Win32 notion; Qt delivers everything as events.
    return false;
}

TavrinNativeWindow tavrinViewGetNativeWindow(TavrinView* view) {
    // winId() gives the widget a native window if it has none yet.
    return view ? static_cast<TavrinNativeWindow>(viewOf(view)->winId()) : 0;
}

unsigned int tavrinGetDpiForMonitor(TavrinMonitor monitor) {
    // The monitor value is read as a QScreen pointer. It is used only if it is still in the live
    // screen list, so any other value gets 96. A logical DPI of 96 at a ratio of 2 gives 192.
    auto* screen = reinterpret_cast<QScreen*>(monitor);
    if (screen == nullptr || !QGuiApplication::screens().contains(screen)) return 96;
    return static_cast<unsigned int>(std::lround(screen->logicalDotsPerInch() * screen->devicePixelRatio()));
}

void tavrinResyncOutputStreams(void) {
    // One C library serves host and runtime here: pending output is written
    // out, and a stream that failed on a closed descriptor may write again.
    std::cout.flush();
    std::cerr.flush();
    std::cout.clear();
    std::cerr.clear();
    std::fflush(stdout);
    std::fflush(stderr);
    std::clearerr(stdout);
    std::clearerr(stderr);
}

}  // extern "C"

namespace tavrin::runtime {

QWidget* rootView() {
    Engine* engine = Engine::current();
    return engine ? engine->view() : nullptr;
}

void runApp(QWidget* root) {
    QWidget* view = rootView();
    // The root is deleted here, so the function owns it whatever happens.
    if (view == nullptr) {
        qWarning().noquote() << "[runtime] runApp without a view: the root widget is dropped";
        delete root;
        return;
    }
    static_cast<View*>(view)->setRoot(root);
}

void afterFirstFrame(std::function<void()> action) {
    auto* view = static_cast<View*>(rootView());
    if (view == nullptr) {
        // A zero timeout queues the action for the next event-loop turn. With qApp as the context
        // object, the action is dropped if the application object has gone.
        QTimer::singleShot(0, qApp, std::move(action));
        return;
    }
    view->afterFirstFrame(std::move(action));
}

QString assetPath(const QString& relativePath) {
    Engine* engine = Engine::current();
    // Empty without a current engine.
    return engine ? engine->assetPath(relativePath) : QString();
}

}  // namespace tavrin::runtime
