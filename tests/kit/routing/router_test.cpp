/*
 * Tests route-pattern matching and location parsing, the Router's page stack, and RouterView,
 * which shows the router's top page and turns unhandled back input into router requests. Routes
 * from testRoutes build TestPage widgets that keep the RouteMatch they came from, so a test can
 * read which pattern matched and with what parameters. Navigation is checked in the order callers
 * see it: the stack and location change synchronously, while completions resolve and removed pages
 * are deleted on later turns of the event loop, reached through runTask, waitUntil and
 * deletedSoon. A PopGuard placed anywhere inside a page decides whether back requests may pop it.
 */
#include "kit/routing/router.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCoroTask>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>
#include <memory>
#include <optional>
#include <stdexcept>

#include "tests/support/run_task.h"
#include "kit/routing/route_pattern.h"
#include "kit/routing/router_view.h"
#include "kit/ui/text_field.h"

using kit::routing::PageCompletion;
using kit::routing::PopGuard;
using kit::routing::Route;
using kit::routing::RouteMatch;
using kit::routing::RoutePattern;
using kit::routing::Router;
using kit::routing::RouterView;
using kit::testing::waitUntil;

namespace {

// A page that remembers how it was built.
class TestPage : public QWidget {
public:
    // Keeps the whole match so tests can inspect pattern, parameters, location, path and extra;
    // the object name makes the matched pattern visible on the widget.
    explicit TestPage(RouteMatch m) : match(std::move(m)) { setObjectName(match.pattern); }
    RouteMatch match;
};

QList<Route> testRoutes() {
    // Returns a new widget on each call, so every navigation gets its own page.
    const auto page = [](const RouteMatch& m) -> QWidget* { return new TestPage(m); };
    // Order matters: /items/new sits before /items/:id, and the route-order test expects the
    // earlier entry to win for /items/new.
    return {{"/", page},
            {"/home", page},
            {"/items/new", page},
            {"/items/:id", page},
            {"/channels/:apiId/:type", page}};
}

// Pages are deleted later; processEvents alone never runs those deletions.
bool deletedSoon(const QList<QPointer<QWidget>>& pages) {
    // Polls until every QPointer has gone null, which Qt does once the widget is deleted; a null
    // entry counts as already deleted.
    return waitUntil([&] {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return std::all_of(pages.begin(), pages.end(), [](const auto& p) { return p.isNull(); });
    });
}

// Null when the top page is not a TestPage, such as the router's error page or a widget given to
// pushPage.
TestPage* top(const Router& router) {
    return dynamic_cast<TestPage*>(router.topPage());
}

// The result a completion resolves with.
QCoro::Task<QVariant> awaitClosed(PageCompletion completion) {
    // Resolves with what the page was popped with; pages closed by go, replacement, deletion or
    // router destruction give an invalid QVariant.
    const QVariant result = co_await completion;
    co_return result;
}

}  // namespace

TEST(RoutePattern, MatchesSegmentsAndDecodesParameters) {
    struct Case {
        const char* pattern;
        const char* path;
        std::optional<QHash<QString, QString>> expected;
    };
    using Params = QHash<QString, QString>;
    // Matching is exact per segment: case-sensitive, same segment count, leading slash required.
    // Each segment is percent-decoded after splitting, so %2F becomes a slash inside one parameter
    // while a literal slash adds a segment; a plus stays a plus, decoded bytes read as UTF-8, and
    // an empty segment yields an empty parameter.
    const Case cases[] = {
        {"/", "/", Params{}},
        {"/home", "/home", Params{}},
        {"/home", "/Home", std::nullopt},
        {"/home", "/home/x", std::nullopt},
        {"/items/:id", "/items/42", Params{{"id", "42"}}},
        {"/items/:id", "/items/a%2Fb%3Fc%23d%25e%20f", Params{{"id", "a/b?c#d%e f"}}},
        {"/items/:id", "/items/%C3%A9t%C3%A9", Params{{"id", "été"}}},
        {"/items/:id", "/items/a+b", Params{{"id", "a+b"}}},
        {"/items/:id", "/items/a/b", std::nullopt},
        {"/items/:id", "/items/", Params{{"id", ""}}},
        {"/items/:id", "/items", std::nullopt},
        {"/channels/:apiId/:type", "/channels/7/1", Params{{"apiId", "7"}, {"type", "1"}}},
        {"/channels/:apiId/:type", "/channels//1", Params{{"apiId", ""}, {"type", "1"}}},
        {"/home", "home", std::nullopt},
    };
    for (const Case& c : cases) {
        // nullopt means no match; an empty hash means a match with no parameters.
        const auto got = RoutePattern(c.pattern).match(c.path);
        EXPECT_EQ(got, c.expected) << c.pattern << " on " << c.path;
    }
}

TEST(RoutePattern, LocationPathDropsQueryFragmentAndTrailingSlash) {
    // Empty becomes the root, one trailing slash is dropped, and everything from the first ? or #
    // goes; an encoded %3F stays in the path because it is not a separator.
    const std::pair<const char*, const char*> cases[] = {
        {"", "/"},
        {"/", "/"},
        {"/home/", "/home"},
        {"/home?x=1", "/home"},
        {"/home#top", "/home"},
        {"/a%3Fb?c", "/a%3Fb"},
    };
    for (const auto& [location, path] : cases) {
        EXPECT_EQ(kit::routing::locationPath(location), path) << location;
    }
}

TEST(RoutePattern, RejectsMalformedPatterns) {
    // Rejected: no leading slash, an empty segment, a parameter with no name, a repeated parameter
    // name, and an empty string.
    for (const char* bad : {"home", "/a//b", "/a/:", "/:x/:x", ""}) {
        EXPECT_THROW(RoutePattern{bad}, std::invalid_argument) << bad;
    }
    // The router checks every route's pattern when built, so one bad entry after a good one still
    // throws.
    EXPECT_THROW(Router({{"/ok", {}}, {"bad", {}}}), std::invalid_argument);
}

TEST(Router, BuildsTheInitialLocationAndMatchesRoutesInOrder) {
    // The initial location builds one page, and a single page cannot be popped.
    Router router(testRoutes(), "/home");
    ASSERT_NE(top(router), nullptr);
    EXPECT_EQ(top(router)->match.pattern, "/home");
    EXPECT_EQ(router.location(), "/home");
    EXPECT_FALSE(router.canPop());

    router.go("/items/new");
    EXPECT_EQ(top(router)->match.pattern, "/items/new") << "an earlier route wins";
    // The query stays in location but not in path, the id is decoded from %20, and the extra value
    // rides along on the match.
    router.go("/items/x%20y?tab=2", QVariant(5));
    const RouteMatch& m = top(router)->match;
    EXPECT_EQ(m.pattern, "/items/:id");
    EXPECT_EQ(m.pathParameter("id"), "x y");
    // A missing parameter gives the supplied fallback.
    EXPECT_EQ(m.pathParameter("missing", "fallback"), "fallback");
    EXPECT_EQ(m.location, "/items/x%20y?tab=2");
    EXPECT_EQ(m.path, "/items/x%20y");
    EXPECT_EQ(m.extra, QVariant(5));
}

TEST(Router, GoReplacesTheWholeStackAndClosesEveryPage) {
    Router router(testRoutes(), "/");
    QPointer<QWidget> first = router.topPage();
    auto pushed = router.push("/items/1", QStringLiteral("payload"));
    QPointer<QWidget> second = router.topPage();
    EXPECT_EQ(top(router)->match.extra.toString(), "payload");
    ASSERT_TRUE(router.canPop());

    // go removes two pages and adds one, yet signals once.
    QSignalSpy changed(&router, &Router::stackChanged);
    router.go("/home");
    EXPECT_EQ(changed.count(), 1);
    EXPECT_EQ(router.pages().size(), 1);
    EXPECT_FALSE(router.canPop());
    EXPECT_EQ(router.location(), "/home");
    // The pushed page's completion is finished before any event is processed.
    EXPECT_TRUE(pushed.isDone()) << "closed as soon as go returns";
    EXPECT_TRUE(deletedSoon({first, second})) << "old pages deleted";
    // Closed by go, so it resolves with an invalid QVariant.
    EXPECT_FALSE(kit::testing::runTask(awaitClosed(pushed)).isValid()) << "closed without a result";
}

TEST(Router, PushKeepsThePageBelowAndPopDeliversTheResult) {
    Router router(testRoutes(), "/home");
    QPointer<QWidget> home = router.topPage();
    // Text typed into the home page shows whether the very same widget comes back after pop.
    auto* field = new QLineEdit(home);
    field->setText("typed");

    auto completion = router.push("/items/9");
    std::optional<QVariant> byCallback;
    // A then-callback and a coroutine both wait on the same completion.
    completion.then([&](const QVariant& v) { byCallback = v; });
    auto awaited = awaitClosed(completion);
    EXPECT_EQ(router.location(), "/items/9");

    EXPECT_TRUE(router.pop(QVariant(QStringLiteral("picked"))));
    EXPECT_EQ(router.topPage(), home.data()) << "the same page, not a new one";
    EXPECT_EQ(field->text(), "typed");
    // pop has returned, but the callback has not run yet; it needs a turn of the event loop.
    EXPECT_FALSE(byCallback.has_value()) << "delivered after the navigation returns";
    // runTask lets the event loop run, which delivers the result to the coroutine and to the
    // callback.
    EXPECT_EQ(kit::testing::runTask(std::move(awaited)).toString(), "picked");
    ASSERT_TRUE(byCallback.has_value());
    EXPECT_EQ(byCallback->toString(), "picked");

    bool lateCallback = false;
    completion.then([&](const QVariant&) { lateCallback = true; });
    EXPECT_TRUE(lateCallback) << "a callback added after closing runs at once";

    // pop returns false when one page is left, and that page stays.
    EXPECT_FALSE(router.pop()) << "the only page is never popped";
    EXPECT_EQ(router.topPage(), home.data());
}

TEST(Router, ContinuationOfAClosedPageSeesTheStackAlreadyChanged) {
    Router router(testRoutes(), "/");
    auto completion = router.push("/home");
    QString seenLocation;
    int seenPages = 0;
    // Resumes only after pop has finished, then reads the stack and pushes from inside the
    // continuation.
    auto waiter = [&]() -> QCoro::Task<void> {
        co_await completion;
        seenLocation = router.location();
        seenPages = int(router.pages().size());
        router.push("/items/after");
    };
    auto running = waiter();
    router.pop();
    // Resumption comes on a later turn, so it is polled; seenPages becomes nonzero only once the
    // continuation ran.
    EXPECT_TRUE(waitUntil([&] { return seenPages != 0; }));
    EXPECT_EQ(seenLocation, "/");
    EXPECT_EQ(seenPages, 1);
    // A push made from within the continuation takes effect.
    EXPECT_EQ(router.location(), "/items/after");
}

// Closed from the moment it leaves the stack, not from its deletion a turn later.
TEST(Router, APageIsClosedOnceItLeavesTheStack) {
    Router router(testRoutes(), "/");
    QPointer<QWidget> first = router.topPage();
    router.push("/home");
    QPointer<QWidget> popped = router.topPage();
    auto* inner = new QLabel(popped);
    // isClosed looks through a child to the page holding it.
    EXPECT_FALSE(Router::isClosed(inner));
    router.push("/items/3");
    EXPECT_FALSE(Router::isClosed(inner)) << "covered is not closed";
    router.pop();
    router.pop();
    // Both pops have returned; the page is marked closed while the widget still exists.
    EXPECT_TRUE(Router::isClosed(popped));
    EXPECT_TRUE(Router::isClosed(inner));
    EXPECT_FALSE(popped.isNull()) << "deleted only later";
    // The bottom page was never popped, so it stays open.
    EXPECT_FALSE(Router::isClosed(first));

    router.go("/home");
    EXPECT_TRUE(Router::isClosed(first)) << "replaced by go";
    EXPECT_TRUE(deletedSoon({popped, first}));
    EXPECT_TRUE(Router::isClosed(popped)) << "a deleted page";
    // Null counts as closed; a widget outside every page does not.
    EXPECT_TRUE(Router::isClosed(nullptr));
    QLabel stranger;
    EXPECT_FALSE(Router::isClosed(&stranger)) << "in no page at all";
}

TEST(Router, PagesWithoutLocationFindTheirRouterAndCanBeReplaced) {
    Router router(testRoutes(), "/home");
    // pushPage takes a widget with no route; the label inside lets Router::of be checked from a
    // descendant.
    auto* details = new QWidget;
    auto* inner = new QLabel(details);
    auto detailsClosed = router.pushPage(details);
    EXPECT_EQ(router.topPage(), details);
    EXPECT_EQ(router.location(), "/home") << "a page without a location keeps the last one";
    // Router::of walks from a widget up to its page and router; null and stray widgets give null.
    EXPECT_EQ(Router::of(inner), &router);
    EXPECT_EQ(Router::of(nullptr), nullptr);
    QLabel stranger;
    EXPECT_EQ(Router::of(&stranger), nullptr);

    QPointer<QWidget> replaced = details;
    auto* next = new QWidget;
    // replacePage swaps only the top page, so the stack stays at two pages.
    auto nextClosed = router.replacePage(next);
    EXPECT_EQ(router.pages().size(), 2) << "replaced, not pushed";
    EXPECT_EQ(router.topPage(), next);
    // The replaced page closes without a result and is deleted later; the new one stays open.
    EXPECT_FALSE(kit::testing::runTask(awaitClosed(detailsClosed)).isValid());
    EXPECT_TRUE(deletedSoon({replaced}));
    EXPECT_FALSE(nextClosed.isDone());

    // The int becomes the result of the replacing page, and the page built from /home is on top
    // again.
    router.pop(7);
    EXPECT_EQ(kit::testing::runTask(awaitClosed(nextClosed)).toInt(), 7);
    EXPECT_EQ(top(router)->match.pattern, "/home");
}

TEST(Router, BackRequestRespectsPopGuards) {
    Router router(testRoutes(), "/");
    // Only one page: back does nothing.
    router.back();
    EXPECT_EQ(router.pages().size(), 1) << "nothing below: the request does nothing";

    router.push("/home");
    auto* inner = new QWidget(router.topPage());
    // A guard on a child inside the page still governs the page, and by default it refuses.
    auto* guard = new PopGuard(inner);
    QSignalSpy requests(guard, &PopGuard::backRequested);
    router.back();
    router.back();
    // Each refused back emits backRequested once and leaves the stack alone.
    EXPECT_EQ(requests.count(), 2) << "every refused request reaches the page";
    EXPECT_EQ(router.location(), "/home");

    guard->setCanPop(true);
    router.back();
    // An allowing guard lets back pop without emitting backRequested, so the count stays at 2.
    EXPECT_EQ(requests.count(), 2);
    EXPECT_EQ(router.location(), "/") << "an allowing guard lets the page go";

    router.push("/items/1");
    // This guard refuses, but pop bypasses guards; only back consults them.
    new PopGuard(router.topPage());
    EXPECT_TRUE(router.pop()) << "an explicit pop is not refused";
    EXPECT_EQ(router.location(), "/");
}

TEST(Router, UnknownLocationShowsTheErrorPageThatLeadsHome) {
    // No route matches, so the router builds its own error page while still reporting the
    // requested location.
    Router router(testRoutes(), "/nowhere");
    QWidget* page = router.topPage();
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->objectName(), "RouterErrorPage");
    EXPECT_EQ(router.location(), "/nowhere");
    const auto labels = page->findChildren<QLabel*>();
    const bool namesLocation = std::any_of(
        labels.begin(), labels.end(), [](QLabel* l) { return l->text().contains("/nowhere"); });
    EXPECT_TRUE(namesLocation);

    RouterView view;
    view.resize(640, 360);
    // The router lives on the stack, so the shared_ptr gets a deleter that does nothing.
    view.setRouter(std::shared_ptr<Router>(&router, [](Router*) {}));
    view.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
    QWidget* home = page->findChild<QWidget*>("error_page_home");
    ASSERT_NE(home, nullptr);
    // Once shown, the error page's home button holds focus, and Return on it navigates to the root
    // route.
    ASSERT_TRUE(waitUntil([&] { return home->hasFocus(); })) << "the button takes the focus";
    QTest::keyClick(home, Qt::Key_Return);
    EXPECT_EQ(top(router)->match.pattern, "/");
    // Detaching hands the pages back to the router before the view is destroyed.
    view.setRouter(nullptr);
}

TEST(Router, CustomErrorPageGetsTheReason) {
    QString reason;
    // The third argument builds the error page; it receives a RouteMatch whose error names the
    // location.
    Router router(testRoutes(), "/", [&](const RouteMatch& m) -> QWidget* {
        reason = m.error;
        return new QWidget;
    });
    // One extra segment means /items/:id does not match.
    router.push("/items/1/extra");
    EXPECT_EQ(reason, "no routes for location: /items/1/extra");
    EXPECT_TRUE(router.canPop()) << "an unknown pushed location still pushes a page";
}

TEST(Router, PageDeletedElsewhereLeavesTheStack) {
    Router router(testRoutes(), "/");
    auto closed = router.push("/home");
    // Deleting the widget directly drops it from the stack at once; location falls back to the
    // page below and the completion closes with no result.
    delete router.topPage();
    EXPECT_EQ(router.pages().size(), 1);
    EXPECT_EQ(router.location(), "/");
    EXPECT_FALSE(kit::testing::runTask(awaitClosed(closed)).isValid());
}

TEST(Router, DestroyedRouterClosesItsPages) {
    auto router = std::make_unique<Router>(testRoutes(), "/");
    QPointer<QWidget> bottom = router->topPage();
    auto closed = router->push("/home");
    QPointer<QWidget> pushed = router->topPage();
    // Destroying the router closes pending completions and leaves its pages for deferred deletion.
    router.reset();
    EXPECT_FALSE(kit::testing::runTask(awaitClosed(closed)).isValid());
    EXPECT_TRUE(deletedSoon({bottom, pushed}));
}

TEST(RouterView, ShowsTheTopPageAndRestoresFocusOfACoveredPage) {
    // Held in a shared_ptr because setRouter takes one.
    auto router = std::make_shared<Router>(testRoutes(), "/");
    RouterView view;
    view.resize(800, 450);
    view.setRouter(router);
    view.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));

    QWidget* bottom = router->topPage();
    auto* layout = new QVBoxLayout(bottom);
    auto* first = new QLineEdit(bottom);
    auto* second = new QLineEdit(bottom);
    layout->addWidget(first);
    layout->addWidget(second);
    // Focus on the second field is what must come back once the covering page is popped.
    second->setFocus();
    ASSERT_TRUE(waitUntil([&] { return second->hasFocus(); }));
    EXPECT_EQ(view.currentPage(), bottom);
    // The current page fills the view.
    EXPECT_EQ(bottom->geometry(), view.rect());

    router->push("/home");
    QWidget* pushed = router->topPage();
    EXPECT_EQ(view.currentPage(), pushed);
    EXPECT_TRUE(pushed->isVisible());
    EXPECT_FALSE(bottom->isVisible()) << "covered pages are hidden, not deleted";
    EXPECT_EQ(pushed->geometry(), view.rect());
    // The covered page must also end up at the new size once it shows again.
    view.resize(400, 300);
    EXPECT_EQ(pushed->geometry(), QRect(0, 0, 400, 300));

    router->pop();
    EXPECT_TRUE(bottom->isVisible());
    EXPECT_EQ(bottom->geometry(), QRect(0, 0, 400, 300)) << "resized while covered";
    EXPECT_TRUE(waitUntil([&] { return second->hasFocus(); }))
        << "focus comes back to where it was";

    // Overlays of the window reach the router too; closed pages do not.
    QWidget overlayWindow;
    // A child of the view itself, not of any page, still finds the router.
    auto* overlay = new QLabel(&view);
    EXPECT_EQ(Router::of(overlay), router.get());
    EXPECT_EQ(Router::of(&overlayWindow), nullptr) << "another window";
    router->push("/home");
    QPointer<QWidget> closing = router->topPage();
    auto* insideClosing = new QLabel(closing);
    // Popped but not yet deleted: descendants of a closed page find no router.
    router->pop();
    ASSERT_FALSE(closing.isNull()) << "deleted later";
    EXPECT_EQ(Router::of(insideClosing), nullptr);

    // Without a router the view is empty and the pages go back to the router.
    view.setRouter(nullptr);
    EXPECT_EQ(view.currentPage(), nullptr);
    // The pages are unparented from the view and the router keeps its stack.
    EXPECT_EQ(bottom->parentWidget(), nullptr);
    EXPECT_EQ(router->topPage(), bottom);
}

namespace {

// A widget that takes every key and mouse press that reaches it.
class Taker : public QWidget {
public:
    // StrongFocus lets the table aim key presses at it by giving it focus.
    Taker() { setFocusPolicy(Qt::StrongFocus); }

protected:
    // Accepting stops the event here, so the view never treats it as unhandled.
    void keyPressEvent(QKeyEvent* event) override { event->accept(); }
    void mousePressEvent(QMouseEvent* event) override { event->accept(); }
};

}  // namespace

TEST(RouterView, UnhandledBackRequestsGoToTheRouter) {
    enum class Input { BackKey, BackKeyRepeat, Escape, MouseBack, MouseLeft };
    enum class Target { Plain, Field, Taker, Nothing };
    struct Case {
        const char* name;
        Input input;
        Target target;
        bool pops;
    };
    // The Back key and mouse back button pop unless the focused or clicked widget accepts them; a
    // text field does not take them. An auto-repeated Back press, Escape and the left button never
    // pop.
    const Case cases[] = {
        {"Back key on a plain widget", Input::BackKey, Target::Plain, true},
        {"Back key in a text field", Input::BackKey, Target::Field, true},
        {"Back key with nothing focused", Input::BackKey, Target::Nothing, true},
        {"Back key taken by the focused widget", Input::BackKey, Target::Taker, false},
        {"Back key held down", Input::BackKeyRepeat, Target::Plain, false},
        {"Escape", Input::Escape, Target::Plain, false},
        {"Escape in a text field", Input::Escape, Target::Field, false},
        {"mouse back button on a plain widget", Input::MouseBack, Target::Plain, true},
        {"mouse back button on a text field", Input::MouseBack, Target::Field, true},
        {"mouse back button on the window", Input::MouseBack, Target::Nothing, true},
        {"mouse back button taken", Input::MouseBack, Target::Taker, false},
        {"left button", Input::MouseLeft, Target::Plain, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh router, window and page for each case, so nothing carries over between cases.
        auto router = std::make_shared<Router>(testRoutes(), "/");
        QWidget window;
        auto* layout = new QVBoxLayout(&window);
        auto* view = new RouterView;
        layout->addWidget(view);
        view->setRouter(router);
        window.resize(400, 300);
        window.show();
        window.activateWindow();
        // Key events go to the focused widget of the active window, so the window must be active
        // first.
        ASSERT_TRUE(QTest::qWaitForWindowActive(&window));

        router->push("/home");
        QWidget* page = router->topPage();
        auto* pageLayout = new QVBoxLayout(page);
        auto* plain = new QWidget;
        plain->setFocusPolicy(Qt::StrongFocus);
        plain->setMinimumSize(50, 30);
        auto* field = new kit::ui::TextField(QStringLiteral("field"));
        auto* taker = new Taker;
        // The layout reparents the three widgets into the page.
        for (QWidget* w : {plain, static_cast<QWidget*>(field), static_cast<QWidget*>(taker)})
            pageLayout->addWidget(w);
        // Lets layout and showing settle before focus is set.
        QApplication::processEvents();

        // The window itself is the target when nothing is focused.
        QWidget* target = &window;
        switch (c.target) {
            case Target::Plain:
                target = plain;
                break;
            case Target::Field:
                target = field;
                break;
            case Target::Taker:
                target = taker;
                break;
            case Target::Nothing:
                break;
        }
        if (c.target == Target::Nothing) {
            // Clears whatever focus showing left behind, so the key finds no focused widget.
            if (QWidget* focused = QApplication::focusWidget()) focused->clearFocus();
        } else {
            target->setFocus();
            ASSERT_TRUE(waitUntil([&] { return target->hasFocus(); }));
        }
        switch (c.input) {
            case Input::BackKey:
                QTest::keyPress(target, Qt::Key_Back);
                break;
            case Input::BackKeyRepeat: {
                // Built by hand to set the auto-repeat flag, the last constructor argument.
                QKeyEvent repeat(QEvent::KeyPress, Qt::Key_Back, Qt::NoModifier, QString(), true);
                QApplication::sendEvent(target, &repeat);
                break;
            }
            case Input::Escape:
                QTest::keyPress(target, Qt::Key_Escape);
                break;
            case Input::MouseBack:
                QTest::mousePress(target, Qt::BackButton, Qt::NoModifier, QPoint(5, 5));
                break;
            case Input::MouseLeft:
                QTest::mousePress(target, Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
                break;
        }
        // A button QTest still holds would turn every later mouse move in
        // the process into a drag.
        if (c.input == Input::MouseBack)
            QTest::mouseRelease(target, Qt::BackButton, Qt::NoModifier, QPoint(5, 5));
        if (c.input == Input::MouseLeft)
            QTest::mouseRelease(target, Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
        // A pop returns to /; an ignored or taken input leaves /home.
        EXPECT_EQ(router->location(), c.pops ? "/" : "/home");
    }
}

TEST(RouterView, ARefusingPageHearsTheBackKeyAndStays) {
    auto router = std::make_shared<Router>(testRoutes(), "/");
    RouterView view;
    view.setRouter(router);
    view.resize(400, 300);
    view.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
    router->push("/home");
    auto* guard = new PopGuard(router->topPage());
    QSignalSpy requests(guard, &PopGuard::backRequested);
    // Both the key and the mouse back button go to the view directly, and each refusal reaches the
    // guard.
    QTest::keyPress(&view, Qt::Key_Back);
    QTest::mousePress(&view, Qt::BackButton, Qt::NoModifier, QPoint(5, 5));
    QTest::mouseRelease(&view, Qt::BackButton, Qt::NoModifier, QPoint(5, 5));
    EXPECT_EQ(requests.count(), 2);
    EXPECT_EQ(router->location(), "/home");
    // Once the guard allows it, the same key pops.
    guard->setCanPop(true);
    QTest::keyPress(&view, Qt::Key_Back);
    EXPECT_EQ(router->location(), "/");
}
