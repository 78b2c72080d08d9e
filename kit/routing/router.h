#pragma once

// A path router over a page stack.
//
//   auto router = std::make_shared<kit::routing::Router>(QList<kit::routing::Route>{
//       {"/", [](const RouteMatch&) { return new HomeScreen; }},
//       {"/channels/:apiId", [](const RouteMatch& m) {
//            return new ChannelList(m.pathParameter("apiId"), m.extra.toString()); }},
//   }, "/");
//   view->setRouter(router);                         // a RouterView shows the top page
//
//   // In a screen (any widget inside a page finds its router):
//   auto* router = kit::routing::Router::of(this);
//   router->go("/dashboard");                        // the stack is now that one page
//   router->push("/channels/" + QUrl::toPercentEncoding(id), name);  // on top, with a payload
//   auto closed = router->pushPage(new DetailsScreen(movie));        // a page without a location
//   const QVariant result = co_await closed;         // when that page is popped
//   closed.then([](const QVariant& result) { ... }); // or without a coroutine
//   router->pop(result);                             // closes the top page
//   new kit::routing::PopGuard(this);                // this page refuses Router::back()
//
// Pages are owned by the router: they are built when navigated to, stay
// alive (hidden) while covered, and are deleted once removed from the stack.
// A removed page's completion resolves on the next event-loop turn, with the
// result given to pop() or an invalid QVariant when it was removed otherwise
// (go, replacePage, the router's end). go and push write the location (never
// the payload) to the log.

#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariant>
#include <QWidget>
#include <coroutine>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "kit/routing/route_pattern.h"

namespace kit::routing {

// What a page builder gets for one navigation.
struct RouteMatch {
    QString location;  // as navigated
    QString path;      // locationPath(location)
    QString pattern;   // the matched route's pattern; empty for the error page
    QHash<QString, QString> pathParameters;  // percent-decoded
    QVariant extra;                          // the navigation's payload
    QString error;                           // for the error page: why no route was found

    // The decoded parameter, or fallback when the route has none of that name.
    QString pathParameter(const QString& name, const QString& fallback = {}) const {
        return pathParameters.value(name, fallback);
    }
};

// Builds a route's page; the router takes ownership of it.
using PageBuilder = std::function<QWidget*(const RouteMatch&)>;

struct Route {
    QString pattern;
    PageBuilder build;
};

namespace detail {
struct PageOutcome {
    std::optional<QVariant> result;  // set once, when the page leaves the stack
    std::vector<std::coroutine_handle<>> waiters;
    std::vector<std::function<void(const QVariant&)>> callbacks;
};
}  // namespace detail

// The completion of one pushed page: co_await it, or hand it a callback.
// Copies share the one completion; dropping every copy is fine.
class PageCompletion {
public:
    explicit PageCompletion(std::shared_ptr<detail::PageOutcome> outcome)
        : _outcome(std::move(outcome)) {}

    bool isDone() const { return _outcome->result.has_value(); }

    // Called once with the result when the page closes (at once when it
    // already has).
    void then(std::function<void(const QVariant&)> callback) const;

    bool await_ready() const noexcept { return isDone(); }
    void await_suspend(std::coroutine_handle<> waiter) const {
        _outcome->waiters.push_back(waiter);
    }
    QVariant await_resume() const { return *_outcome->result; }

private:
    std::shared_ptr<detail::PageOutcome> _outcome;
};

// Makes the page it sits in refuse the platform's back request (Router::back)
// while canPop() is false; the request then reaches backRequested() instead.
// A child of any widget inside the page; explicit pop() calls are not refused.
class PopGuard : public QObject {
    Q_OBJECT

public:
    explicit PopGuard(QWidget* owner, bool canPop = false);

    bool canPop() const { return _canPop; }
    void setCanPop(bool canPop) { _canPop = canPop; }

signals:
    // A back request arrived while this guard refused it; the page stays.
    void backRequested();

private:
    bool _canPop;
};

class Router : public QObject {
    Q_OBJECT

public:
    // Routes are matched in the order given. Without an error page builder
    // the built-in error page is used. The first page is built at once from
    // initialLocation. Throws std::invalid_argument for a malformed pattern.
    Router(const QList<Route>& routes, const QString& initialLocation = QStringLiteral("/"),
           PageBuilder errorPageBuilder = {}, QObject* parent = nullptr);
    ~Router() override;

    Router(const Router&) = delete;
    Router& operator=(const Router&) = delete;

    // Replaces the whole stack with the location's page.
    void go(const QString& location, const QVariant& extra = {});
    // Puts the location's page on top of the stack.
    PageCompletion push(const QString& location, const QVariant& extra = {});
    // Puts a page that has no location on top of the stack.
    PageCompletion pushPage(QWidget* page);
    // Replaces the top page with a page that has no location; the replaced
    // page closes without a result.
    PageCompletion replacePage(QWidget* page);

    // Whether a page lies below the top one.
    bool canPop() const { return _stack.size() > 1; }
    // Closes the top page with the result; refused (false, nothing changes)
    // when it is the only page. Pop guards do not stop it.
    bool pop(const QVariant& result = {});
    // The platform's back request: a top page with a refusing pop guard
    // stays and its guards get backRequested(); otherwise the top page is
    // popped when a page lies below it.
    void back();

    // Bottom to top.
    QList<QWidget*> pages() const;
    QWidget* topPage() const;
    // The location of the topmost page that has one.
    QString location() const;

    // The router whose page holds the widget; for a widget outside the
    // pages (a dialog overlay) the router of the window's RouterView;
    // nullptr for a widget of a closed page or with no router around.
    static Router* of(const QWidget* widgetInPage);
    // Whether the widget's page has left the stack (popped, replaced, its
    // router ended) or the widget is gone: work the page started must then
    // neither store nor navigate, even though the page is deleted only later.
    // A widget outside every page is not closed.
    static bool isClosed(const QWidget* widgetInPage);

signals:
    // The stack changed: a page was added, removed or replaced.
    void stackChanged();

private:
    struct Entry {
        QPointer<QWidget> page;
        QString location;  // empty for a page without one
        std::shared_ptr<detail::PageOutcome> outcome;
    };

    Entry build(const QString& location, const QVariant& extra);
    Entry adopt(QWidget* page, const QString& location);
    // Deletes the removed entries' pages and resolves their completions.
    void close(std::vector<Entry> entries, const QVariant& result);
    void pageDestroyed(QObject* page);

    std::vector<std::pair<RoutePattern, PageBuilder>> _routes;
    PageBuilder _errorPageBuilder;
    std::vector<Entry> _stack;
};

}  // namespace kit::routing
