/*
 * Tests the focus helpers: focus stops found by their debug label, deferred focusing, and
 * directional arrow traversal installed on a root widget. GridFixture places a 3 x 3 grid of stops
 * inside a KeyRecorder, so any arrow the traversal leaves unhandled is recorded by that parent.
 * Its focusAfter helper focuses a named stop, sends one key and reports the new focus. A table
 * test calls findInDirection directly on real layouts to pin down how distance outranks overlap,
 * and further tests cover sequential steps and scrolling a focused stop into view.
 */
#include "kit/ui/focus.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QScrollBar>
#include <QVBoxLayout>
#include <map>
#include <vector>

#include "kit/ui/scroll_area.h"
#include "tests/support/run_task.h"
#include "ui_test_support.h"

using kit::ui::Direction;
using kit::ui::KeyPhase;
using kit::ui::testing::KeyRecorder;
using kit::ui::testing::sendKey;
using kit::ui::testing::ShownWindow;

namespace {

// makeFocusStop gives the widget the label that findFocusStop matches and that the tests read back
// as objectName, and makes it a strong-focus stop.
QWidget* stopAt(QWidget* parent, const QString& label, QRect geometry) {
    auto* w = new QWidget(parent);
    kit::ui::makeFocusStop(w, label);
    w->setGeometry(geometry);
    return w;
}

}  // namespace

TEST(FocusStops, AreFoundByTheirDebugLabel) {
    QWidget root;
    QWidget* stop = stopAt(&root, QStringLiteral("open"), QRect(0, 0, 10, 10));
    EXPECT_EQ(stop->focusPolicy(), Qt::StrongFocus);
    auto* label = new QLabel(&root);
    label->setObjectName(QStringLiteral("title"));
    EXPECT_EQ(kit::ui::findFocusStop(&root, QStringLiteral("open")), stop);
    // A widget whose object name matches but that was never made a stop is not found.
    EXPECT_EQ(kit::ui::findFocusStop(&root, QStringLiteral("title")), nullptr)
        << "a label is no focus stop";
    EXPECT_EQ(kit::ui::findFocusStop(&root, QStringLiteral("missing")), nullptr);
}

TEST(FocusAfterNextFrame, FocusesOnlyWhatIsStillShownAndFocusable) {
    ShownWindow window;
    QWidget* a = stopAt(window.get(), QStringLiteral("a"), QRect(0, 0, 50, 50));
    QWidget* hidden = stopAt(window.get(), QStringLiteral("hidden"), QRect(60, 0, 50, 50));
    QWidget* disabled = stopAt(window.get(), QStringLiteral("disabled"), QRect(120, 0, 50, 50));
    QWidget* deleted = stopAt(window.get(), QStringLiteral("deleted"), QRect(180, 0, 50, 50));
    ASSERT_TRUE(window.show());
    window->setFocus();

    kit::ui::focusAfterNextFrame(a);
    // The focus is deferred until posted events run.
    EXPECT_FALSE(a->hasFocus()) << "not before the next frame";
    kit::testing::handlePostedEvents();
    EXPECT_TRUE(a->hasFocus());

    // Three requests are queued, then each target is made unfocusable before they run. None may
    // take the focus, and the deleted one must not be reached.
    for (QWidget* w : {hidden, disabled, deleted}) kit::ui::focusAfterNextFrame(w);
    hidden->hide();
    disabled->setEnabled(false);
    delete deleted;
    kit::testing::handlePostedEvents();
    EXPECT_TRUE(a->hasFocus());
}

namespace {

// Stops on a 3 x 3 grid of 100 x 50 cells 20 apart, named by row and column
// ("r0c0" .. "r2c2"), plus a wide stop below spanning the two right columns.
class GridFixture : public ::testing::Test {
protected:
    void SetUp() override {
        // outside is root's parent, so it records any key the traversal leaves unhandled.
        outside = new KeyRecorder(window.get());
        outside->setGeometry(0, 0, 800, 600);
        root = new QWidget(outside);
        root->setGeometry(0, 0, 800, 600);
        for (int r = 0; r < 3; ++r) {
            for (int c = 0; c < 3; ++c) {
                // Cell (r, c) sits at x = 20 + 120c, y = 20 + 70r, for example r1c2 at (260, 90).
                // The wide stop spans x 140 to 360, under columns 1 and 2.
                stops[QStringLiteral("r%1c%2").arg(r).arg(c)] =
                    stopAt(root, QStringLiteral("r%1c%2").arg(r).arg(c),
                           QRect(20 + c * 120, 20 + r * 70, 100, 50));
            }
        }
        stops[QStringLiteral("wide")] =
            stopAt(root, QStringLiteral("wide"), QRect(140, 230, 220, 50));
        // Installed after the stops exist; only stops under root are candidates, as the
        // foreign-stop test checks.
        kit::ui::DirectionalFocus::install(root);
        ASSERT_TRUE(window.show());
    }

    QWidget* focusAfter(const QString& from, int key, KeyPhase phase = KeyPhase::Down,
                        Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        stops[from]->setFocus();
        // The key is sent to the focused stop, so it goes on to outside only if the traversal
        // leaves it unhandled.
        sendKey(stops[from], key, phase, modifiers);
        return QApplication::focusWidget();
    }

    ShownWindow window;
    KeyRecorder* outside = nullptr;
    QWidget* root = nullptr;
    std::map<QString, QWidget*> stops;
};

}  // namespace

TEST_F(GridFixture, ArrowsMoveToTheNearestStopInTheirDirection) {
    struct Case {
        const char* from;
        int key;
        const char* to;
    };
    const Case cases[] = {
        {"r1c1", Qt::Key_Right, "r1c2"},
        {"r1c1", Qt::Key_Left, "r1c0"},
        {"r1c1", Qt::Key_Up, "r0c1"},
        {"r1c1", Qt::Key_Down, "r2c1"},
        {"r0c0", Qt::Key_Right, "r0c1"},
        {"r0c0", Qt::Key_Down, "r1c0"},
        {"r2c1", Qt::Key_Down, "wide"},
        {"r2c2", Qt::Key_Down, "wide"},
        {"wide", Qt::Key_Up, "r2c1"},
        // The only stop below, although outside the band.
        {"r2c0", Qt::Key_Down, "wide"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(focusAfter(QString::fromLatin1(c.from), c.key)->objectName(),
                  QString::fromLatin1(c.to))
            << c.from << " key " << c.key;
        // This checks that each arrow which moves the focus is consumed and never reaches outside.
        EXPECT_TRUE(outside->keys.isEmpty()) << "a traversal consumes the key";
    }
}

TEST(DirectionalFocus, TheNearestStopWinsAndOverlapOnlyBreaksTies) {
    struct Stop {
        const char* name;
        QRect geometry;
    };
    struct Case {
        const char* layout;
        std::vector<Stop> stops;  // the first is the focused one
        Direction direction;
        const char* expected;     // nullptr: nothing that way
    };
    // The selection screen with two saved playlists, at 1280 x 720: the header's
    // "Refresh Playlists" and "Add New Playlist" pills, then the active tile
    // (Refresh, Delete) and the second tile (Open, Refresh, Delete).
    const Stop headerRefresh{"headerRefresh", {880, 70, 170, 36}};
    const Stop addNew{"addNew", {1062, 70, 180, 36}};
    const Stop refresh1{"refresh1", {1158, 135, 38, 38}};
    const Stop delete1{"delete1", {1204, 135, 38, 38}};
    const Stop open2{"open2", {1058, 215, 92, 38}};
    const Stop refresh2{"refresh2", {1158, 215, 38, 38}};
    const Stop delete2{"delete2", {1204, 215, 38, 38}};
    // Some cases show that raw edge distance is not the whole rule. diagonal starts one pixel
    // nearer (69 against 70) yet loses to the stop straight below, and beside extends below the
    // focused stop's bottom edge yet does not count as below.
    const Case cases[] = {
        {"selection screen: Down from Refresh Playlists",
         {headerRefresh, addNew, refresh1, delete1, open2, refresh2, delete2},
         Direction::Down,
         "refresh1"},
        {"selection screen: Up from the second tile's Open",
         {open2, headerRefresh, addNew, refresh1, delete1, refresh2, delete2},
         Direction::Up,
         "refresh1"},
        {"selection screen: Up from the second tile's Refresh",
         {refresh2, headerRefresh, addNew, refresh1, delete1, open2, delete2},
         Direction::Up,
         "refresh1"},
        {"selection screen: Up from the active tile",
         {refresh1, headerRefresh, addNew, delete1, open2, refresh2, delete2},
         Direction::Up,
         "addNew"},
        {"a near stop off to the side beats a far one straight below",
         {{"from", {100, 0, 100, 50}},
          {"farBelow", {150, 300, 100, 50}},
          {"nearAside", {300, 60, 100, 50}}},
         Direction::Down,
         "nearAside"},
        {"equally near, the overlapping stop wins",
         {{"from", {100, 0, 100, 50}},
          {"aside", {200, 70, 10, 50}},
          {"overlapping", {40, 70, 110, 50}}},
         Direction::Down,
         "overlapping"},
        {"a row one pixel higher off to the side loses to the stop straight below",
         {{"from", {0, 0, 100, 50}},
          {"below", {0, 70, 100, 50}},
          {"diagonal", {120, 69, 100, 50}}},
         Direction::Down,
         "below"},
        {"a stop beside, reaching lower, is not below",
         {{"from", {0, 0, 100, 50}}, {"beside", {120, 30, 100, 50}}},
         Direction::Down,
         nullptr},
        {"to the right: the next column before a far stop in the same row",
         {{"from", {0, 0, 100, 50}},
          {"nextColumn", {120, 40, 100, 50}},
          {"farInRow", {500, 0, 100, 50}}},
         Direction::Right,
         "nextColumn"},
        {"a stop mostly below does not count as to the right",
         {{"from", {100, 0, 100, 50}},
          {"below", {150, 300, 100, 50}},
          {"right", {420, 20, 100, 50}}},
         Direction::Right,
         "right"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.layout);
        // Each case gets a fresh 1280 x 720 window, so stops from one layout do not compete in the
        // next.
        ShownWindow window(QSize(1280, 720));
        std::vector<QWidget*> widgets;
        for (const Stop& stop : c.stops)
            widgets.push_back(stopAt(window.get(), QString::fromLatin1(stop.name), stop.geometry));
        ASSERT_TRUE(window.show());
        // Called directly with no DirectionalFocus installed, searching the window's stops from
        // the first one listed.
        QWidget* found = kit::ui::findInDirection(window.get(), widgets.front(), c.direction);
        EXPECT_EQ(found ? found->objectName() : QString(),
                  c.expected ? QString::fromLatin1(c.expected) : QString());
    }
}

TEST_F(GridFixture, TiesGoToTheEarlierStopInTheFocusChain) {
    // Two stops at the same place to the right of r1c2.
    QWidget* first = stopAt(root, QStringLiteral("first"), QRect(400, 90, 100, 50));
    QWidget* second = stopAt(root, QStringLiteral("second"), QRect(400, 90, 100, 50));
    first->show();
    second->show();
    EXPECT_EQ(focusAfter(QStringLiteral("r1c2"), Qt::Key_Right), first);
    QWidget::setTabOrder(stops[QStringLiteral("r1c2")], second);
    QWidget::setTabOrder(second, first);
    EXPECT_EQ(focusAfter(QStringLiteral("r1c2"), Qt::Key_Right), second);
}

TEST_F(GridFixture, RepeatsMoveToo_ModifiedArrowsDoNot) {
    // An auto-repeat moves the focus as a fresh press does.
    EXPECT_EQ(focusAfter(QStringLiteral("r1c1"), Qt::Key_Right, KeyPhase::Repeat)->objectName(),
              "r1c2");
    // Shift+Right is left to the parent, which records it.
    EXPECT_EQ(focusAfter(QStringLiteral("r1c1"), Qt::Key_Right, KeyPhase::Down, Qt::ShiftModifier)
                  ->objectName(),
              "r1c1");
    EXPECT_TRUE(outside->keys.contains(Qt::Key_Right));
}

TEST_F(GridFixture, NoStopInThatDirectionLeavesTheKeyUnhandled) {
    // Nothing lies left of or above r0c0, so it keeps the focus and both keys reach outside in
    // order.
    EXPECT_EQ(focusAfter(QStringLiteral("r0c0"), Qt::Key_Left)->objectName(), "r0c0");
    EXPECT_EQ(focusAfter(QStringLiteral("r0c0"), Qt::Key_Up)->objectName(), "r0c0");
    EXPECT_EQ(outside->keys, (QList<int>{Qt::Key_Left, Qt::Key_Up}));
}

TEST_F(GridFixture, HiddenDisabledAndOutsideStopsAreSkipped) {
    // r1c2 disabled: the nearest across the axis beyond it, the earlier of two.
    stops[QStringLiteral("r1c2")]->setEnabled(false);
    EXPECT_EQ(focusAfter(QStringLiteral("r1c1"), Qt::Key_Right)->objectName(), "r0c2");
    // With the rest hidden, a stop outside the root is no candidate.
    for (const char* name : {"r0c2", "r2c2", "wide"}) stops[QString::fromLatin1(name)]->hide();
    // foreign sits at the same place right of r1c1 and is raised above the grid, but it is a child
    // of outside, not root.
    QWidget* foreign = stopAt(outside, QStringLiteral("foreign"), QRect(400, 90, 100, 50));
    foreign->show();
    foreign->raise();
    EXPECT_EQ(focusAfter(QStringLiteral("r1c1"), Qt::Key_Right)->objectName(), "r1c1");
    // With no candidate under root, the key is left unhandled and recorded.
    EXPECT_EQ(outside->keys, QList<int>{Qt::Key_Right});
}

// With the focus on root itself, Down and Right choose the top-left r0c0, Up the bottom stop wide,
// and Left r0c2, the rightmost stop in the top row.
TEST_F(GridFixture, WithNothingFocusedTheFirstStopFromThatSideTakesIt) {
    const std::pair<int, const char*> cases[] = {{Qt::Key_Down, "r0c0"},
                                                 {Qt::Key_Right, "r0c0"},
                                                 {Qt::Key_Up, "wide"},
                                                 {Qt::Key_Left, "r0c2"}};
    for (const auto& [key, expected] : cases) {
        root->setFocus();
        sendKey(root, key, KeyPhase::Down);
        EXPECT_EQ(QApplication::focusWidget()->objectName(), expected) << key;
    }
}

TEST_F(GridFixture, AControlThatHandlesTheArrowKeepsIt) {
    // A stop that handles the arrow itself keeps the focus; the traversal does not override it.
    auto* eater = new KeyRecorder(root);
    kit::ui::makeFocusStop(eater, QStringLiteral("eater"));
    eater->setGeometry(20, 300, 100, 50);
    eater->show();
    eater->setFocus();
    sendKey(eater, Qt::Key_Up, KeyPhase::Down);
    EXPECT_EQ(QApplication::focusWidget(), eater);
    EXPECT_EQ(eater->keys, QList<int>{Qt::Key_Up});
}

TEST_F(GridFixture, SequentialStepsFollowTheFocusChainAndWrap) {
    QWidget* last = stops[QStringLiteral("wide")];
    last->setFocus();
    // From the last stop in the chain, the next step wraps to the first, and the previous step
    // wraps back.
    EXPECT_EQ(kit::ui::focusNextStop(last)->objectName(), "r0c0");
    EXPECT_EQ(kit::ui::focusPreviousStop(QApplication::focusWidget())->objectName(), "wide");
    stops[QStringLiteral("r0c1")]->setEnabled(false);
    stops[QStringLiteral("r0c0")]->setFocus();
    // The disabled r0c1 is skipped, and focusNextStop also moves the focus to the stop it returns.
    EXPECT_EQ(kit::ui::focusNextStop(stops[QStringLiteral("r0c0")])->objectName(), "r0c2");
    EXPECT_TRUE(stops[QStringLiteral("r0c2")]->hasFocus());
}

TEST(ScrollArea, ArrowsTraverseAndTheFocusedStopScrollsIntoView) {
    ShownWindow window(QSize(300, 200));
    auto* root = new QWidget(window.get());
    root->setGeometry(0, 0, 300, 200);
    auto* layout = new QVBoxLayout(root);
    auto* scroll = new kit::ui::ScrollArea;
    layout->addWidget(scroll);
    auto* content = new QWidget;
    auto* rows = new QVBoxLayout(content);
    QList<QWidget*> stops;
    for (int i = 0; i < 20; ++i) {
        auto* row = new QWidget;
        kit::ui::makeFocusStop(row, QStringLiteral("row%1").arg(i));
        row->setFixedHeight(40);
        rows->addWidget(row);
        stops.append(row);
    }
    scroll->setWidget(content);
    kit::ui::DirectionalFocus::install(root);
    ASSERT_TRUE(window.show());

    stops[0]->setFocus();
    // Each Down moves one row, so ten presses from row0 land on row10.
    for (int i = 0; i < 10; ++i) sendKey(QApplication::focusWidget(), Qt::Key_Down, KeyPhase::Down);
    EXPECT_EQ(QApplication::focusWidget(), stops[10]) << "the scroll area must not take the arrows";
    // Twenty 40-pixel rows overflow the 200-pixel window, so reaching row10 must scroll.
    EXPECT_GT(scroll->verticalScrollBar()->value(), 0);
    // row10's rectangle in viewport coordinates must lie wholly inside the viewport.
    const QRect shown = QRect(stops[10]->mapTo(scroll->viewport(), QPoint()), stops[10]->size());
    EXPECT_TRUE(scroll->viewport()->rect().contains(shown));
}
