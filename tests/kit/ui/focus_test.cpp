#include "kit/ui/focus.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QScrollBar>
#include <QVBoxLayout>
#include <map>

#include "kit/ui/scroll_area.h"
#include "ui_test_support.h"

using kit::ui::Direction;
using kit::ui::KeyPhase;
using kit::ui::testing::KeyRecorder;
using kit::ui::testing::sendKey;
using kit::ui::testing::ShownWindow;

namespace {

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
    EXPECT_FALSE(a->hasFocus()) << "not before the next frame";
    kit::ui::testing::spin();
    EXPECT_TRUE(a->hasFocus());

    for (QWidget* w : {hidden, disabled, deleted}) kit::ui::focusAfterNextFrame(w);
    hidden->hide();
    disabled->setEnabled(false);
    delete deleted;
    kit::ui::testing::spin();
    EXPECT_TRUE(a->hasFocus());
}

namespace {

// Stops on a 3 x 3 grid of 100 x 50 cells 20 apart, named by row and column
// ("r0c0" .. "r2c2"), plus a wide stop below spanning the two right columns.
class GridFixture : public ::testing::Test {
protected:
    void SetUp() override {
        outside = new KeyRecorder(window.get());
        outside->setGeometry(0, 0, 800, 600);
        root = new QWidget(outside);
        root->setGeometry(0, 0, 800, 600);
        for (int r = 0; r < 3; ++r) {
            for (int c = 0; c < 3; ++c) {
                stops[QStringLiteral("r%1c%2").arg(r).arg(c)] =
                    stopAt(root, QStringLiteral("r%1c%2").arg(r).arg(c),
                           QRect(20 + c * 120, 20 + r * 70, 100, 50));
            }
        }
        stops[QStringLiteral("wide")] =
            stopAt(root, QStringLiteral("wide"), QRect(140, 230, 220, 50));
        kit::ui::DirectionalFocus::install(root);
        ASSERT_TRUE(window.show());
    }

    QWidget* focusAfter(const QString& from, int key, KeyPhase phase = KeyPhase::Down,
                        Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        stops[from]->setFocus();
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
        EXPECT_TRUE(outside->keys.isEmpty()) << "a traversal consumes the key";
    }
}

TEST(DirectionalFocus, OverlapBeatsDistanceAndOutsideTheBandTheNearestAcrossWins) {
    ShownWindow window;
    QWidget* from = stopAt(window.get(), QStringLiteral("from"), QRect(100, 0, 100, 50));
    QWidget* inBandFar =
        stopAt(window.get(), QStringLiteral("inBandFar"), QRect(150, 300, 100, 50));
    QWidget* offBandNear =
        stopAt(window.get(), QStringLiteral("offBandNear"), QRect(300, 60, 100, 50));
    QWidget* acrossFar = stopAt(window.get(), QStringLiteral("acrossFar"), QRect(420, 20, 100, 50));
    ASSERT_TRUE(window.show());
    // Down: the far stop overlapping horizontally wins over the nearer one off to the side.
    EXPECT_EQ(kit::ui::findInDirection(window.get(), from, Direction::Down), inBandFar);
    // Right: "acrossFar" overlaps vertically, the others do not.
    EXPECT_EQ(kit::ui::findInDirection(window.get(), from, Direction::Right), acrossFar);
    acrossFar->hide();
    // Outside the band, the one nearest across the axis (offBandNear, 60 below)
    // beats the one nearer along it (inBandFar, centred at the edge, 300 below).
    EXPECT_EQ(kit::ui::findInDirection(window.get(), from, Direction::Right), offBandNear);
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
    EXPECT_EQ(focusAfter(QStringLiteral("r1c1"), Qt::Key_Right, KeyPhase::Repeat)->objectName(),
              "r1c2");
    EXPECT_EQ(focusAfter(QStringLiteral("r1c1"), Qt::Key_Right, KeyPhase::Down, Qt::ShiftModifier)
                  ->objectName(),
              "r1c1");
    EXPECT_TRUE(outside->keys.contains(Qt::Key_Right));
}

TEST_F(GridFixture, NoStopInThatDirectionLeavesTheKeyUnhandled) {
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
    QWidget* foreign = stopAt(outside, QStringLiteral("foreign"), QRect(400, 90, 100, 50));
    foreign->show();
    foreign->raise();
    EXPECT_EQ(focusAfter(QStringLiteral("r1c1"), Qt::Key_Right)->objectName(), "r1c1");
    EXPECT_EQ(outside->keys, QList<int>{Qt::Key_Right});
}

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
    EXPECT_EQ(kit::ui::focusNextStop(last)->objectName(), "r0c0");
    EXPECT_EQ(kit::ui::focusPreviousStop(QApplication::focusWidget())->objectName(), "wide");
    stops[QStringLiteral("r0c1")]->setEnabled(false);
    stops[QStringLiteral("r0c0")]->setFocus();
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
    for (int i = 0; i < 10; ++i) sendKey(QApplication::focusWidget(), Qt::Key_Down, KeyPhase::Down);
    EXPECT_EQ(QApplication::focusWidget(), stops[10]) << "the scroll area must not take the arrows";
    EXPECT_GT(scroll->verticalScrollBar()->value(), 0);
    const QRect shown = QRect(stops[10]->mapTo(scroll->viewport(), QPoint()), stops[10]->size());
    EXPECT_TRUE(scroll->viewport()->rect().contains(shown));
}
