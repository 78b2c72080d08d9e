/*
 * Shows modal dialogs inside a window. openDialog finds the window and the widget that should get
 * the focus back, then builds a DialogLayer. The layer attaches as a dialog-level overlay, centres
 * the content and creates the DialogRoute that callers close, dismiss or await. The route and any
 * awaiting coroutines share one DialogOutcome, whose result is set once, by finish() or by the
 * route's destructor; the waiters are then resumed through a queued call. While it is the topmost
 * open layer, the layer pulls stray focus back inside and swallows pointer input. It turns the
 * Back key, the mouse's back button and, when the options allow, outside clicks into a dismissal.
 */
#include "kit/ui/dialog.h"

#include <QApplication>
#include <QGridLayout>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QWidget>

#include "kit/ui/focus.h"
#include "kit/ui/keys.h"
#include "kit/ui/overlay.h"

namespace kit::ui {

namespace {

// A dynamic property on each layer, so dialogRouteOf can find the route by walking up from any
// widget inside.
const char* const routeProperty = "kitUiDialogRoute";

struct OutcomeAwaiter {
    std::shared_ptr<detail::DialogOutcome> outcome;

    // An outcome that already holds a result completes without suspending; otherwise the handle
    // waits on the outcome until resumeWaiters runs it.
    bool await_ready() const noexcept { return outcome->result.has_value(); }
    void await_suspend(std::coroutine_handle<> waiter) { outcome->waiters.push_back(waiter); }
    std::optional<QVariant> await_resume() const { return *outcome->result; }
};

// The task holds its own shared pointer, so the outcome outlives the route and layer, which are
// deleted soon after closing.
QCoro::Task<std::optional<QVariant>> awaitOutcome(std::shared_ptr<detail::DialogOutcome> outcome) {
    OutcomeAwaiter closed{std::move(outcome)};
    co_return co_await closed;
}

// Waiters continue on a later turn of the event loop, never inside the key or
// click handler that closed the dialog.
void resumeWaiters(const std::shared_ptr<detail::DialogOutcome>& outcome) {
    if (!qApp || outcome->waiters.empty()) return;
    QMetaObject::invokeMethod(
        qApp,
        [outcome] {
            // Moving the list out first lets a resumed coroutine queue a new waiter without
            // disturbing this loop; clear() leaves the moved-from vector empty.
            auto waiters = std::move(outcome->waiters);
            outcome->waiters.clear();
            for (auto waiter : waiters) waiter.resume();
        },
        Qt::QueuedConnection);
}

}  // namespace

// The dimming layer of one dialog, a child of the window above the page.
class DialogLayer : public QWidget {
public:
    DialogLayer(QWidget* window, QWidget* content, const DialogOptions& options,
                QWidget* previousFocus);
    ~DialogLayer() override;

    DialogRoute* route() const { return _route; }
    // Hides the layer, gives the focus back to the page and deletes the layer.
    void tearDown();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    bool focusNextPrevChild(bool next) override;

private:
    bool isTopDialog() const;
    bool isOutsideContent(const QPointF& position) const;
    void keepFocusInside(QWidget* now);

    QWidget* _window;
    QPointer<QWidget> _content;
    DialogOptions _options;
    DialogRoute* _route;
    QPointer<QWidget> _previousFocus;
    QPointer<QWidget> _lastFocusInside;
    bool _pressedOutside = false;
    bool _closing = false;
    bool _refocusing = false;
    QMetaObject::Connection _focusWatch;
};

DialogRoute::DialogRoute(QObject* layer, QWidget* content,
                         std::shared_ptr<detail::DialogOutcome> outcome)
    : QObject(layer), _content(content), _outcome(std::move(outcome)) {}

DialogRoute::~DialogRoute() {
    // Destroyed while open (its window went away): the waiters get no result.
    if (!isOpen()) return;
    // A present but empty result, the same as a dismissal; no finished signal is emitted on this
    // path.
    _outcome->result.emplace(std::nullopt);
    resumeWaiters(_outcome);
}

void DialogRoute::close(const QVariant& result) {
    finish(result);
}

void DialogRoute::dismiss() {
    finish(std::nullopt);
}

QCoro::Task<std::optional<QVariant>> DialogRoute::result() {
    return awaitOutcome(_outcome);
}

void DialogRoute::finish(std::optional<QVariant> result) {
    // The result is recorded first, so isOpen() turns false and any later close or dismiss returns
    // at once. The layer is torn down before finished is emitted, so receivers see the page with
    // its focus restored. Waiters run last, on a later turn.
    if (!isOpen()) return;
    _outcome->result.emplace(result);
    static_cast<DialogLayer*>(parent())->tearDown();
    emit finished(result);
    resumeWaiters(_outcome);
}

DialogLayer::DialogLayer(QWidget* window, QWidget* content, const DialogOptions& options,
                         QWidget* previousFocus)
    : _window(window),
      _content(content),
      _options(options),
      _route(new DialogRoute(this, content, std::make_shared<detail::DialogOutcome>())),
      _previousFocus(previousFocus) {
    setObjectName(QStringLiteral("dialogLayer"));
    // Stored as QObject* so dialogRouteOf can read it back with value<QObject*>().
    setProperty(routeProperty, QVariant::fromValue<QObject*>(_route));
    markFocusScope(this);
    overlay::attach(window, this, overlay::Level::Dialog);
    setGeometry(window->rect());

    auto* layout = new QGridLayout(this);
    layout->setContentsMargins(options.insets);
    layout->addWidget(content, 0, 0, Qt::AlignCenter);
    content->show();

    DirectionalFocus::install(this);
    window->installEventFilter(this);
    // Sees every focus change in the application; the destructor cuts this connection.
    _focusWatch = connect(qApp, &QApplication::focusChanged, this,
                          [this](QWidget*, QWidget* now) { keepFocusInside(now); });

    show();
    // The layer holds the focus until the content focuses one of its own.
    setFocus(Qt::OtherFocusReason);
}

DialogLayer::~DialogLayer() {
    // The children's destruction moves the focus after this part is gone.
    disconnect(_focusWatch);
}

void DialogLayer::tearDown() {
    // Computed before _closing is set, because isTopDialog skips closing layers and would no
    // longer find this one.
    const bool wasTop = isTopDialog();
    _closing = true;
    hide();
    // Only the top dialog restores the focus, so closing a lower one does not pull the focus out
    // of the dialog above it.
    if (wasTop && _previousFocus && canTakeFocus(_previousFocus))
        _previousFocus->setFocus(Qt::OtherFocusReason);
    // Deferred, because tearDown is reached from this layer's own key and mouse handlers, which
    // are still running.
    deleteLater();
}

bool DialogLayer::isTopDialog() const {
    // Children are kept in stacking order; the last open layer is on top.
    const QObjectList& siblings = _window->children();
    for (auto it = siblings.crbegin(); it != siblings.crend(); ++it) {
        auto* layer = dynamic_cast<const DialogLayer*>(*it);
        if (layer && !layer->_closing) return layer == this;
    }
    return false;
}

bool DialogLayer::isOutsideContent(const QPointF& position) const {
    return !_content || !_content->geometry().contains(position.toPoint());
}

void DialogLayer::keepFocusInside(QWidget* now) {
    // _refocusing stops the setFocus calls below, which raise focusChanged again, from
    // re-entering. Focus in another window, or while a later dialog is on top, is left alone.
    if (_closing || _refocusing || !now || now->window() != _window || !isTopDialog()) return;
    if (now == this || isAncestorOf(now)) {
        // The last focused widget inside is remembered, so focus pulled back lands on it rather
        // than on the layer.
        if (now != this) _lastFocusInside = now;
        return;
    }
    _refocusing = true;
    if (_lastFocusInside && canTakeFocus(_lastFocusInside)) {
        _lastFocusInside->setFocus(Qt::OtherFocusReason);
    } else {
        setFocus(Qt::OtherFocusReason);
    }
    _refocusing = false;
}

bool DialogLayer::eventFilter(QObject* watched, QEvent* event) {
    if (watched == _window && event->type() == QEvent::Resize) setGeometry(_window->rect());
    return false;
}

void DialogLayer::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), _options.barrierColor);
}

void DialogLayer::mousePressEvent(QMouseEvent* event) {
    // The layer takes every click, so nothing beneath it reacts. The mouse's
    // back button closes like the Back key.
    if (isBackRequest(event)) {
        event->accept();
        _route->dismiss();
        return;
    }
    // A click counts as outside only when both the left press and the release fall outside the
    // content, so a drag that starts inside and ends outside does not dismiss.
    _pressedOutside = event->button() == Qt::LeftButton && isOutsideContent(event->position());
    event->accept();
}

void DialogLayer::mouseReleaseEvent(QMouseEvent* event) {
    event->accept();
    const bool outsideClick =
        _pressedOutside && event->button() == Qt::LeftButton && isOutsideContent(event->position());
    _pressedOutside = false;
    if (outsideClick && _options.dismissOnOutsideClick) _route->dismiss();
}

void DialogLayer::wheelEvent(QWheelEvent* event) {
    event->accept();
}

void DialogLayer::keyPressEvent(QKeyEvent* event) {
    if (keyPhase(event) == KeyPhase::Down && isBackKey(event)) {
        event->accept();
        _route->dismiss();
        return;
    }
    // Other keys are ignored rather than swallowed.
    event->ignore();
}

bool DialogLayer::focusNextPrevChild(bool next) {
    // Tab and Backtab cycle inside the dialog.
    QWidget* focused = QApplication::focusWidget();
    // Focus outside the layer, or no focus, starts the search from the layer; from the layer
    // itself, Backtab moves forward too.
    QWidget* from = focused && isAncestorOf(focused) ? focused : this;
    if (next || from == this) {
        focusNextStop(from);
    } else {
        focusPreviousStop(from);
    }
    return true;
}

DialogRoute* openDialog(QWidget* anyWidgetInWindow, QWidget* content,
                        const DialogOptions& options) {
    QWidget* window = anyWidgetInWindow->window();
    QWidget* previous = QApplication::focusWidget();
    // When the application focus is missing or in another window, that window's own focus widget
    // is used instead.
    if (!previous || previous->window() != window) previous = window->focusWidget();
    auto* layer = new DialogLayer(window, content, options, previous);
    return layer->route();
}

DialogRoute* dialogRouteOf(const QWidget* widgetInDialog) {
    for (const QWidget* w = widgetInDialog; w; w = w->parentWidget()) {
        const QVariant route = w->property(routeProperty);
        if (route.isValid()) {
            auto* r = static_cast<DialogRoute*>(route.value<QObject*>());
            // The first widget carrying the property decides; a closed route gives nullptr.
            return r && r->isOpen() ? r : nullptr;
        }
    }
    return nullptr;
}

void closeDialog(const QWidget* widgetInDialog, const QVariant& result) {
    if (DialogRoute* route = dialogRouteOf(widgetInDialog)) route->close(result);
}

void dismissDialog(const QWidget* widgetInDialog) {
    if (DialogRoute* route = dialogRouteOf(widgetInDialog)) route->dismiss();
}

}  // namespace kit::ui
