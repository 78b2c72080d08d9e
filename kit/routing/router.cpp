/*
 * Keeps a stack of entries, each a guarded page pointer, its location and a shared outcome that
 * PageCompletion copies read. build and adopt create entries, tag each page with a property
 * linking back to the router, and watch for the page's destruction. Every removal goes through
 * close, which unlinks, hides and defers deletion of each page before resolve records the result.
 * Router::of and isClosed walk a widget's parents to read that property, where a null link marks a
 * closed page.
 */
#include "kit/routing/router.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <algorithm>

#include "kit/log/log.h"
#include "kit/routing/error_page.h"
#include "kit/routing/router_view.h"

namespace kit::routing {

namespace {

const kit::Log routerLog("router");

// The page's link back to its router, for Router::of.
constexpr const char* routerProperty = "kit.routing.router";

// The first result wins: a later call for an outcome that is already resolved returns at once.
void resolve(const std::shared_ptr<detail::PageOutcome>& outcome, const QVariant& result) {
    if (outcome->result) return;
    outcome->result = result;
    auto deliver = [outcome] {
        // Both lists are taken out before any call, so a callback that calls then again runs at
        // once instead of growing the vector being iterated.
        auto waiters = std::exchange(outcome->waiters, {});
        auto callbacks = std::exchange(outcome->callbacks, {});
        // Callbacks run before coroutines resume, each group in registration order.
        for (const auto& callback : callbacks) callback(*outcome->result);
        for (auto waiter : waiters) waiter.resume();
    };
    // Later, so that nobody resumes inside the navigation that closed the page.
    if (auto* app = QCoreApplication::instance()) {
        QMetaObject::invokeMethod(app, deliver, Qt::QueuedConnection);
    } else {
        // Without an application there is no event loop, so delivery happens synchronously inside
        // the navigation.
        deliver();
    }
}

}  // namespace

void PageCompletion::then(std::function<void(const QVariant&)> callback) const {
    // A done outcome whose queued delivery has not run yet still holds waiters or callbacks;
    // joining them keeps registration order.
    if (isDone() && _outcome->waiters.empty() && _outcome->callbacks.empty()) {
        callback(*_outcome->result);
        return;
    }
    _outcome->callbacks.push_back(std::move(callback));
}

// Parented to the owner, so Router::back finds it with findChildren on the top page.
PopGuard::PopGuard(QWidget* owner, bool canPop) : QObject(owner), _canPop(canPop) {}

Router::Router(const QList<Route>& routes, const QString& initialLocation,
               PageBuilder errorPageBuilder, QObject* parent)
    : QObject(parent),
      _errorPageBuilder(errorPageBuilder ? std::move(errorPageBuilder)
                                         : PageBuilder(builtInErrorPage)) {
    for (const Route& route : routes)
        _routes.emplace_back(RoutePattern(route.pattern), route.build);
    // An unmatched initial location still gets an entry from the error page builder.
    _stack.push_back(build(initialLocation, {}));
}

Router::~Router() {
    // The stack is emptied first; every remaining page's completion then resolves with an invalid
    // QVariant.
    auto entries = std::exchange(_stack, {});
    close(std::move(entries), {});
}

void Router::go(const QString& location, const QVariant& extra) {
    routerLog.info(QStringLiteral("go %1").arg(location));
    // Built before the old stack is taken, so a builder that throws leaves the stack as it was.
    Entry entry = build(location, extra);
    auto previous = std::exchange(_stack, {});
    _stack.push_back(std::move(entry));
    emit stackChanged();
    // Old pages close after stackChanged, so listeners already see only the new page; their
    // completions get an invalid result.
    close(std::move(previous), {});
}

PageCompletion Router::push(const QString& location, const QVariant& extra) {
    routerLog.info(QStringLiteral("push %1").arg(location));
    _stack.push_back(build(location, extra));
    // The completion shares the entry's outcome, so it stays valid after the entry leaves the
    // stack.
    PageCompletion completion(_stack.back().outcome);
    emit stackChanged();
    return completion;
}

PageCompletion Router::pushPage(QWidget* page) {
    _stack.push_back(adopt(page, {}));
    PageCompletion completion(_stack.back().outcome);
    emit stackChanged();
    return completion;
}

PageCompletion Router::replacePage(QWidget* page) {
    Entry entry = adopt(page, {});
    PageCompletion completion(entry.outcome);
    std::vector<Entry> replaced;
    // On an empty stack, for example after every page was deleted elsewhere, this simply pushes.
    if (!_stack.empty()) {
        replaced.push_back(std::move(_stack.back()));
        _stack.pop_back();
    }
    _stack.push_back(std::move(entry));
    emit stackChanged();
    close(std::move(replaced), {});
    return completion;
}

bool Router::pop(const QVariant& result) {
    if (!canPop()) {
        routerLog.warning(QStringLiteral("Nothing to pop: %1 is the only page").arg(location()));
        return false;
    }
    std::vector<Entry> popped;
    popped.push_back(std::move(_stack.back()));
    _stack.pop_back();
    emit stackChanged();
    // Only the popped entry gets the result; pop(42) makes its completion's co_await yield 42 on
    // the next event-loop turn.
    close(std::move(popped), result);
    return true;
}

void Router::back() {
    QWidget* top = topPage();
    if (!top) return;
    QList<PopGuard*> refusing;
    // Searches the whole page subtree, so a guard owned by any nested widget counts, and one
    // refusing guard is enough.
    for (PopGuard* guard : top->findChildren<PopGuard*>()) {
        if (!guard->canPop()) refusing.append(guard);
    }
    if (!refusing.isEmpty()) {
        // QPointer, since a backRequested handler may delete another guard before the loop reaches
        // it.
        for (const QPointer<PopGuard> guard : refusing) {
            if (guard) emit guard->backRequested();
        }
        return;
    }
    // On a single-page stack nothing happens, and unlike a direct pop no warning is logged.
    if (canPop()) pop();
}

QList<QWidget*> Router::pages() const {
    QList<QWidget*> pages;
    for (const Entry& entry : _stack) {
        if (entry.page) pages.append(entry.page);
    }
    return pages;
}

QWidget* Router::topPage() const {
    return _stack.empty() ? nullptr : _stack.back().page.data();
}

QString Router::location() const {
    // Walks from the top down: with /a below a page from pushPage, this returns /a.
    for (auto it = _stack.rbegin(); it != _stack.rend(); ++it) {
        if (!it->location.isEmpty()) return it->location;
    }
    return {};
}

Router* Router::of(const QWidget* widgetInPage) {
    if (!widgetInPage) return nullptr;
    for (const QWidget* w = widgetInPage; w; w = w->parentWidget()) {
        const QVariant link = w->property(routerProperty);
        // A closed page keeps an empty link: it navigates no more.
        if (link.isValid()) return qobject_cast<Router*>(link.value<QObject*>());
    }
    // Overlays such as dialogs sit in the window beside the pages.
    QWidget* window = widgetInPage->window();
    auto* view = qobject_cast<RouterView*>(window);
    if (!view) view = window->findChild<RouterView*>();
    return view ? view->router() : nullptr;
}

bool Router::isClosed(const QWidget* widgetInPage) {
    // A null widget counts as closed, while of only returns nullptr for it.
    if (!widgetInPage) return true;
    for (const QWidget* w = widgetInPage; w; w = w->parentWidget()) {
        const QVariant link = w->property(routerProperty);
        // A null link means close ran for this page; no property on any ancestor means the widget
        // sits in no page.
        if (link.isValid()) return link.value<QObject*>() == nullptr;
    }
    return false;
}

Router::Entry Router::build(const QString& location, const QVariant& extra) {
    RouteMatch match;
    match.location = location;
    match.path = locationPath(location);
    match.extra = extra;
    for (const auto& [pattern, builder] : _routes) {
        auto parameters = pattern.match(match.path);
        if (!parameters) continue;
        match.pattern = pattern.text();
        match.pathParameters = std::move(*parameters);
        // The first match wins, so a general pattern listed before a specific one hides it.
        return adopt(builder(match), location);
    }
    match.error = QStringLiteral("no routes for location: %1").arg(location);
    routerLog.warning(QStringLiteral("No route for location %1").arg(location));
    // The error page is adopted with the location, so location() reports the unmatched one.
    return adopt(_errorPageBuilder(match), location);
}

Router::Entry Router::adopt(QWidget* page, const QString& location) {
    Entry entry{QPointer<QWidget>(page), location, std::make_shared<detail::PageOutcome>()};
    if (page) {
        page->setProperty(routerProperty, QVariant::fromValue(static_cast<QObject*>(this)));
        // pageDestroyed keeps the stack in step when the page is deleted elsewhere.
        connect(page, &QObject::destroyed, this, &Router::pageDestroyed);
    }
    return entry;
}

void Router::close(std::vector<Entry> entries, const QVariant& result) {
    for (Entry& entry : entries) {
        if (QWidget* page = entry.page) {
            // Disconnected first, so the deferred delete does not come back through pageDestroyed.
            disconnect(page, &QObject::destroyed, this, &Router::pageDestroyed);
            // A null link rather than a removed property, so of and isClosed see this page as
            // closed.
            page->setProperty(routerProperty, QVariant::fromValue<QObject*>(nullptr));
            page->hide();
            // Later: the page may be the one whose event handler navigated.
            page->deleteLater();
        }
        resolve(entry.outcome, result);
    }
}

void Router::pageDestroyed(QObject* page) {
    // A page deleted by someone else leaves the stack as if it were closed.
    // (A widget announces its end while its guards still point to it.)
    const auto gone = std::stable_partition(_stack.begin(), _stack.end(), [page](const Entry& e) {
        // Entries with a live page other than this one stay in front in order; those whose page is
        // null or this one move to the tail.
        return e.page && e.page.data() != page;
    });
    if (gone == _stack.end()) return;
    std::vector<Entry> removed(std::make_move_iterator(gone),
                               std::make_move_iterator(_stack.end()));
    _stack.erase(gone, _stack.end());
    emit stackChanged();
    // These pages are already going, so only their completions resolve, with an invalid QVariant.
    for (Entry& entry : removed) resolve(entry.outcome, {});
}

}  // namespace kit::routing
