/*
 * Builds the root widget: a dark palette taken from the theme, and a router view that fills it
 * with no margins. A provider watcher reads goRouterProvider from the given container on each
 * rebuild and hands that router to the view. The constructor, every resize and each return to the
 * active application state call enableImmersiveMode, which on this platform finishes at once.
 */
#include "app/main/my_app.h"

#include <QApplication>
#include <QPalette>
#include <QVBoxLayout>

#include "app/main/main.h"
#include "kit/async/async.h"
#include "kit/routing/router_view.h"
#include "kit/state/provider_watcher.h"
#include "kit/ui/theme.h"

namespace {

QPalette darkPalette() {
    using namespace kit::ui::theme;
    QPalette p;
    p.setColor(QPalette::Window, QColor::fromRgba(pageBackground));
    p.setColor(QPalette::WindowText, Qt::white);
    p.setColor(QPalette::Base, QColor::fromRgba(surface));
    p.setColor(QPalette::AlternateBase, QColor::fromRgba(background));
    p.setColor(QPalette::Text, Qt::white);
    p.setColor(QPalette::Button, QColor::fromRgba(surface));
    p.setColor(QPalette::ButtonText, Qt::white);
    p.setColor(QPalette::Highlight, QColor::fromRgba(accentCyan));
    p.setColor(QPalette::HighlightedText, Qt::black);
    // Placeholder text is white with partial alpha, so hints stay dimmer than typed text.
    p.setColor(QPalette::PlaceholderText, QColor(255, 255, 255, 110));
    return p;
}

}  // namespace

MyApp::MyApp(kit::state::ProviderContainer& container, QWidget* parent)
    : QWidget(parent), _view(new kit::routing::RouterView(this)) {
    setObjectName(QStringLiteral("MyApp"));
    setWindowTitle(QString::fromLatin1(title));
    setPalette(darkPalette());
    setAutoFillBackground(true);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(_view);
    _watcher = new kit::state::ProviderWatcher(
        container, this,
        [this](kit::state::ProviderWatcher& w) { _view->setRouter(w.watch(goRouterProvider)); });
    // rebuild runs the watcher's callback now, so the view has its router before the constructor
    // returns.
    _watcher->rebuild();
    kit::fireAndForget(enableImmersiveMode(), "immersive mode");
}

QWidget* MyApp::page() const {
    return _view->currentPage();
}

kit::routing::Router* MyApp::router() const {
    return _view->router();
}

void MyApp::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    kit::fireAndForget(enableImmersiveMode(), "immersive mode");
}

// Only a change to the active state counts; going inactive or hidden passes straight on to
// QWidget::event.
bool MyApp::event(QEvent* event) {
    if (event->type() == QEvent::ApplicationStateChange &&
        QApplication::applicationState() == Qt::ApplicationActive) {
        kit::fireAndForget(enableImmersiveMode(), "immersive mode");
    }
    return QWidget::event(event);
}
