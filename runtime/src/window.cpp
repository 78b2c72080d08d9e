// The Linux host's top-level window and event loop.

#include "runtime/include/tavrin_runtime.h"
#include "runtime/src/application.h"
#include "runtime/src/engine.h"
#include "runtime/src/view.h"

#include <QApplication>
#include <QCloseEvent>
#include <QIcon>
#include <QImageReader>
#include <QOpenGLWidget>
#include <QPixmap>
#include <QScreen>
#include <QVBoxLayout>
#include <QWidget>

#include <limits>

namespace {

// Screens keep their origin in device pixels; only the extent is scaled.
QRect nativeGeometry(const QScreen* screen) {
    const QRect geometry = screen->geometry();
    return QRect(geometry.topLeft(), geometry.size() * screen->devicePixelRatio());
}

QScreen* screenNearest(QPoint point) {
    QScreen* nearest = nullptr;
    qint64 best = std::numeric_limits<qint64>::max();
    for (QScreen* screen : QGuiApplication::screens()) {
        const QRect area = nativeGeometry(screen);
        const qint64 dx = point.x() < area.left() ? area.left() - point.x()
                          : point.x() > area.right() ? point.x() - area.right() : 0;
        const qint64 dy = point.y() < area.top() ? area.top() - point.y()
                          : point.y() > area.bottom() ? point.y() - area.bottom() : 0;
        const qint64 distance = dx * dx + dy * dy;
        if (distance < best) {
            best = distance;
            nearest = screen;
        }
    }
    return nearest;
}

// Whether the platform draws windows through OpenGL (not offscreen or minimal).
bool hasOpenGl() {
    const QString platform = QGuiApplication::platformName();
    return platform != QLatin1String("offscreen") && platform != QLatin1String("minimal");
}

class TopLevelWindow : public QWidget {
public:
    TopLevelWindow() {
        setObjectName(QStringLiteral("TavrinTopLevelWindow"));
        // A window that later gets its first OpenGL child (a video view) is
        // destroyed and made again by Qt: it blinks and loses the keyboard
        // focus. A hidden OpenGL child, there before the native window is
        // made, has Qt make it OpenGL-ready from the start.
        if (hasOpenGl()) (new QOpenGLWidget(this))->hide();
        auto* layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(0);
    }

    qreal ratio() const { return screen() ? screen()->devicePixelRatio() : 1.0; }

protected:
    void closeEvent(QCloseEvent* event) override {
        QWidget::closeEvent(event);
        // Closing ends the program at once: Qt's own quit on the last window
        // is dropped when start-up shows the window again before it runs.
        if (event->isAccepted() && QGuiApplication::quitOnLastWindowClosed()) QCoreApplication::exit(0);
    }
};

TopLevelWindow* windowOf(TavrinWindow* handle) { return reinterpret_cast<TopLevelWindow*>(handle); }

}  // namespace

extern "C" {

TavrinMonitor tavrinMonitorFromPoint(int x, int y) {
    if (tavrin::runtime::ensureApplication() == nullptr) return 0;
    return reinterpret_cast<TavrinMonitor>(screenNearest(QPoint(x, y)));
}

TavrinWindow* tavrinWindowCreate(const char* title, int x, int y, int width, int height) {
    if (tavrin::runtime::ensureApplication() == nullptr || width <= 0 || height <= 0) return nullptr;
    QScreen* screen = screenNearest(QPoint(x, y));
    if (screen == nullptr) return nullptr;
    auto* window = new TopLevelWindow;
    window->setWindowTitle(QString::fromUtf8(title ? title : ""));
    window->setScreen(screen);
    const qreal ratio = screen->devicePixelRatio();
    const QPoint origin = screen->geometry().topLeft();
    window->move(origin + (QPoint(x, y) - origin) / ratio);
    window->resize(qRound(width / ratio), qRound(height / ratio));
    return reinterpret_cast<TavrinWindow*>(window);
}

void tavrinWindowDestroy(TavrinWindow* window) { delete windowOf(window); }

void tavrinWindowGetClientSize(TavrinWindow* handle, int* width, int* height) {
    TopLevelWindow* window = windowOf(handle);
    const QSize size = window ? window->size() * window->ratio() : QSize();
    if (width) *width = size.width();
    if (height) *height = size.height();
}

void tavrinWindowSetContent(TavrinWindow* handle, TavrinView* viewHandle) {
    TopLevelWindow* window = windowOf(handle);
    auto* view = reinterpret_cast<tavrin::runtime::View*>(viewHandle);
    if (window == nullptr || view == nullptr) return;
    window->layout()->addWidget(view);
    view->setFocus();
    if (auto* engine = tavrin::runtime::Engine::current()) {
        const QString icon = engine->assetPath(QStringLiteral("icons/app_icon.png"));
        // Read as the PNG it is: left to guess, Qt would load every image
        // format plugin to ask each whether it knows the file.
        QImageReader reader(icon, "png");
        reader.setAutoDetectImageFormat(false);
        const QImage image = reader.read();
        if (!image.isNull()) window->setWindowIcon(QIcon(QPixmap::fromImage(image)));
    }
}

bool tavrinWindowShow(TavrinWindow* handle) {
    TopLevelWindow* window = windowOf(handle);
    if (window == nullptr) return false;
    const bool wasVisible = window->isVisible();
    window->show();
    return wasVisible;
}

int tavrinRunEventLoop(void) {
    if (tavrin::runtime::ensureApplication() == nullptr) return 1;
    return QApplication::exec();
}

}  // extern "C"
