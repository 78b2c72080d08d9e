#include "kit/routing/router_view.h"

#include <QApplication>

#include "kit/ui/focus.h"
#include "kit/ui/keys.h"

namespace kit::routing {

RouterView::RouterView(QWidget* parent) : QWidget(parent) {
    // On the application, not on the window: the view may be moved into
    // another window (the runtime's view adopts the root widget).
    qApp->installEventFilter(this);
}

RouterView::~RouterView() {
    // The pages belong to the router, which may outlive this view.
    setRouter(nullptr);
}

bool RouterView::eventFilter(QObject* watched, QEvent* event) {
    // Key and mouse events travel from the focused widget (or the one under
    // the pointer) up to the window while unhandled: what reaches the window
    // nobody took.
    if (!_router || !kit::ui::isBackRequest(event) || watched != window()) return false;
    event->accept();
    _router->back();
    return true;
}

void RouterView::setRouter(std::shared_ptr<Router> router) {
    if (router == _router) return;
    disconnect(_stackWatch);
    if (_router) {
        for (QWidget* page : _router->pages()) {
            if (page->parentWidget() != this) continue;
            page->hide();
            page->setParent(nullptr);
        }
    }
    _current = nullptr;
    _savedFocus.clear();
    _router = std::move(router);
    if (_router)
        _stackWatch = connect(_router.get(), &Router::stackChanged, this, &RouterView::sync);
    sync();
}

void RouterView::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    if (!_router) return;
    for (QWidget* page : _router->pages()) page->setGeometry(rect());
}

void RouterView::sync() {
    const QList<QWidget*> pages = _router ? _router->pages() : QList<QWidget*>();
    QWidget* top = _router ? _router->topPage() : nullptr;

    if (_current && _current != top && pages.contains(_current.data())) {
        QWidget* focused = QApplication::focusWidget();
        if (focused && _current->isAncestorOf(focused)) _savedFocus.insert(_current, focused);
    }
    for (auto it = _savedFocus.begin(); it != _savedFocus.end();) {
        it = pages.contains(it.key()) ? std::next(it) : _savedFocus.erase(it);
    }

    for (QWidget* page : pages) {
        if (page->parentWidget() != this) page->setParent(this);
        page->setGeometry(rect());
        if (page != top) page->hide();
    }
    if (_current == top) return;
    _current = top;
    if (!top) return;
    top->show();
    top->raise();
    if (QPointer<QWidget> focus = _savedFocus.take(top); focus && kit::ui::canTakeFocus(focus)) {
        focus->setFocus(Qt::OtherFocusReason);
    }
}

}  // namespace kit::routing
