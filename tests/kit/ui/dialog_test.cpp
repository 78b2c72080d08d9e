/*
 * Tests the modal dialog helpers by opening a two-button ConfirmDialog over a page in a shown
 * window and driving it with keys and mouse events. showDialog returns a coroutine task that
 * yields the chosen button's answer, or nullopt when the dialog is dismissed, and runTask yields
 * that task's value. The fixture's open helper waits for the dialog's first focus, because
 * focusAfterNextFrame sets it only a frame later, so keys pressed right after reach the dialog.
 * The tests check that focus is trapped inside and returns to the page or to a lower dialog on
 * close, and that outside clicks and back keys dismiss as configured.
 */
#include "kit/ui/dialog.h"

#include <gtest/gtest.h>

#include <QHBoxLayout>
#include <QSignalSpy>

#include "tests/support/run_task.h"
#include "kit/ui/focus.h"
#include "ui_test_support.h"

using kit::testing::runTask;
using kit::testing::waitUntil;
using kit::ui::KeyPhase;
using kit::ui::testing::pressKey;
using kit::ui::testing::sendKey;
using kit::ui::testing::ShownWindow;
using kit::ui::testing::SolidControl;

namespace {

// A yes-or-no dialog: Cancel (first focus) gives false, Delete gives true.
class ConfirmDialog : public QWidget {
public:
    // The fixed 300 x 120 size and 100 x 40 buttons keep the geometry predictable. The two buttons
    // sit side by side in one row, so Right moves focus from cancel to confirm.
    ConfirmDialog() {
        setFixedSize(300, 120);
        auto* row = new QHBoxLayout(this);
        cancel = new SolidControl(QStringLiteral("cancel"), Qt::gray);
        confirm = new SolidControl(QStringLiteral("delete"), Qt::red);
        for (SolidControl* b : {cancel, confirm}) {
            b->setActivationSet(kit::ui::ActivationSet::Short);
            b->setFixedSize(100, 40);
            row->addWidget(b);
        }
        // Each button closes the dialog with its own answer, and that value becomes the result of
        // the showDialog task.
        connect(cancel, &kit::ui::FocusableControl::activated, this,
                [this] { kit::ui::closeDialog(this, false); });
        connect(confirm, &kit::ui::FocusableControl::activated, this,
                [this] { kit::ui::closeDialog(this, true); });
        kit::ui::focusAfterNextFrame(cancel);
    }
    SolidControl* cancel;
    SolidControl* confirm;
};

class DialogFixture : public ::testing::Test {
protected:
    // pageButton is the control dialogs are opened from and where focus must return. pageOther
    // sits 490 pixels lower as a second page control for the focus-trap test.
    void SetUp() override {
        pageButton = new SolidControl(QStringLiteral("page_button"), Qt::blue, window.get());
        pageButton->setGeometry(10, 10, 100, 40);
        pageOther = new SolidControl(QStringLiteral("page_other"), Qt::blue, window.get());
        pageOther->setGeometry(10, 500, 100, 40);
        // An ASSERT failure in SetUp skips the test body when the window cannot be shown.
        ASSERT_TRUE(window.show());
        pageButton->setFocus();
    }

    // Opens the dialog and waits for its first focus.
    QCoro::Task<std::optional<bool>> open(ConfirmDialog*& dialog,
                                          kit::ui::DialogOptions options = {}) {
        // The dialog is created without a parent; the tests later treat dialog->parentWidget() as
        // the layer showDialog put around it.
        dialog = new ConfirmDialog;
        auto task = kit::ui::showDialog<bool>(pageButton, dialog, options);
        // This uses EXPECT rather than ASSERT because gtest's ASSERT macros only work in functions
        // returning void. The task is returned even if the wait times out.
        EXPECT_TRUE(waitUntil([&] { return dialog->cancel->hasFocus(); }));
        return task;
    }

    ShownWindow window;
    SolidControl* pageButton = nullptr;
    SolidControl* pageOther = nullptr;
};

}  // namespace

// Return on the first-focused control, cancel, activates it, so the answer is false.
TEST_F(DialogFixture, EnterAtOnceCancels) {
    ConfirmDialog* dialog = nullptr;
    auto answer = open(dialog);
    pressKey(Qt::Key_Return);
    EXPECT_EQ(runTask(std::move(answer)), std::optional<bool>(false));
}

TEST_F(DialogFixture, ArrowThenSelectConfirms) {
    ConfirmDialog* dialog = nullptr;
    auto answer = open(dialog);
    pressKey(Qt::Key_Right);
    EXPECT_TRUE(dialog->confirm->hasFocus());
    // Select activates the focused confirm button just as Return activates cancel in the first
    // test.
    pressKey(Qt::Key_Select);
    EXPECT_EQ(runTask(std::move(answer)), std::optional<bool>(true));
}

TEST_F(DialogFixture, AClickOnAButtonAnswers) {
    ConfirmDialog* dialog = nullptr;
    auto answer = open(dialog);
    // A click answers without focus being moved to the button first.
    QTest::mouseClick(dialog->confirm, Qt::LeftButton);
    EXPECT_EQ(runTask(std::move(answer)), std::optional<bool>(true));
}

TEST_F(DialogFixture, BackKeysCloseWithoutAnAnswer) {
    // Each pass opens a fresh dialog, since the previous one has closed by the end of the pass.
    for (int key : {Qt::Key_Escape, Qt::Key_Back}) {
        ConfirmDialog* dialog = nullptr;
        auto answer = open(dialog);
        pressKey(key);
        // The result is nullopt, not false: a dismissal is kept distinct from choosing cancel.
        EXPECT_EQ(runTask(std::move(answer)), std::nullopt) << key;
        EXPECT_TRUE(pageButton->hasFocus()) << "the focus goes back to the page";
    }
}

TEST_F(DialogFixture, TheMouseBackButtonClosesWithoutAnAnswer) {
    for (bool onContent : {true, false}) {
        ConfirmDialog* dialog = nullptr;
        auto answer = open(dialog);
        // Pressing the back button must dismiss both over a button inside the dialog and over the
        // surrounding layer.
        QWidget* target =
            onContent ? static_cast<QWidget*>(dialog->confirm) : dialog->parentWidget();
        QTest::mousePress(target, Qt::BackButton, Qt::NoModifier, QPoint(5, 5));
        EXPECT_EQ(runTask(std::move(answer)), std::nullopt) << onContent;
        // The press alone closed it; the button comes up over the page. Left
        // held, QTest would send every later pointer move in the process as a
        // drag, without the enter and leave events hovering depends on.
        QTest::mouseRelease(pageButton, Qt::BackButton, Qt::NoModifier, QPoint(5, 5));
        // The release lands on pageButton, but without a matching press there it must not count as
        // a click that activates it.
        EXPECT_EQ(pageButton->activations, 0);
    }
}

TEST_F(DialogFixture, ABackKeyRepeatOrReleaseDoesNotClose) {
    ConfirmDialog* dialog = nullptr;
    auto answer = open(dialog);
    // The route is still present while the dialog is open. The test uses it to check the open
    // state directly and to end the dialog afterwards.
    kit::ui::DialogRoute* route = kit::ui::dialogRouteOf(dialog);
    ASSERT_NE(route, nullptr);
    // Only a key down dismisses; a repeat or a lone release must leave the dialog open.
    sendKey(dialog->cancel, Qt::Key_Escape, KeyPhase::Repeat);
    sendKey(dialog->cancel, Qt::Key_Escape, KeyPhase::Up);
    EXPECT_TRUE(route->isOpen());
    // dismiss() ends the dialog without an answer so the task can finish.
    route->dismiss();
    EXPECT_EQ(runTask(std::move(answer)), std::nullopt);
}

TEST_F(DialogFixture, AClickOutsideDismissesWhenAllowed) {
    ConfirmDialog* dialog = nullptr;
    auto answer = open(dialog);
    QWidget* layer = dialog->parentWidget();
    // A click on the dialog's own background is no click outside.
    QTest::mouseClick(dialog, Qt::LeftButton, Qt::NoModifier, QPoint(150, 110));
    // Running posted events first means a deferred close would already have happened before the
    // route is checked.
    kit::testing::handlePostedEvents();
    EXPECT_NE(kit::ui::dialogRouteOf(dialog), nullptr);
    // A click on the layer itself counts as outside. It dismisses the dialog and is consumed
    // there.
    QTest::mouseClick(layer, Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
    EXPECT_EQ(runTask(std::move(answer)), std::nullopt);
    EXPECT_EQ(pageButton->activations, 0) << "the click does not reach the page beneath";
}

TEST_F(DialogFixture, AClickOutsideIsIgnoredWhenNotAllowed) {
    ConfirmDialog* dialog = nullptr;
    kit::ui::DialogOptions options;
    options.dismissOnOutsideClick = false;
    auto answer = open(dialog, options);
    // With dismissOnOutsideClick off, the click is still swallowed: it neither closes the dialog
    // nor reaches the page.
    QTest::mouseClick(dialog->parentWidget(), Qt::LeftButton, Qt::NoModifier, QPoint(20, 20));
    kit::testing::handlePostedEvents();
    EXPECT_EQ(pageButton->activations, 0);
    ASSERT_NE(kit::ui::dialogRouteOf(dialog), nullptr);
    // The dialog still answers normally after the ignored click.
    pressKey(Qt::Key_Return);
    EXPECT_EQ(runTask(std::move(answer)), std::optional<bool>(false));
}

TEST_F(DialogFixture, TheFocusStaysInside) {
    ConfirmDialog* dialog = nullptr;
    auto answer = open(dialog);
    // Tab and Backtab cycle through the dialog's two stops.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    EXPECT_TRUE(dialog->confirm->hasFocus());
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    EXPECT_TRUE(dialog->cancel->hasFocus());
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab);
    EXPECT_TRUE(dialog->confirm->hasFocus());
    // Arrows towards the page beneath find nothing.
    pressKey(Qt::Key_Down);
    EXPECT_TRUE(dialog->confirm->hasFocus());
    // The arrow finds no stop inside the dialog and is left unhandled, so it reaches the window's
    // key record instead of moving into the page.
    EXPECT_FALSE(window->keys.isEmpty()) << "the unused arrow goes to the window, not the page";
    // A page widget taking the focus on its own gives it straight back.
    pageOther->setFocus();
    EXPECT_TRUE(dialog->confirm->hasFocus());
    EXPECT_EQ(pageButton->activations + pageOther->activations, 0);
    // dismissDialog ends the dialog from outside with no answer.
    kit::ui::dismissDialog(dialog);
    EXPECT_EQ(runTask(std::move(answer)), std::nullopt);
}

TEST_F(DialogFixture, TheAnswerArrivesAfterTheDialogHasGone) {
    ConfirmDialog* dialog = nullptr;
    auto answer = open(dialog);
    kit::ui::DialogRoute* route = kit::ui::dialogRouteOf(dialog);
    QSignalSpy finished(route, &kit::ui::DialogRoute::finished);
    QPointer<QWidget> layer = dialog->parentWidget();

    // Starts true so the final check fails if the coroutine never resumes.
    bool resumedWhileShown = true;
    auto observe = [&]() -> QCoro::Task<void> {
        // The task is moved into the coroutine's own frame before awaiting, so the await does not
        // depend on the captured reference.
        auto a = std::move(answer);
        const auto value = co_await std::move(a);
        // Checked on resumption: by the time the answer is delivered, the layer must already be
        // hidden or deleted.
        resumedWhileShown = layer && layer->isVisible();
        EXPECT_EQ(value, std::optional<bool>(true));
    };
    auto observing = observe();
    pressKey(Qt::Key_Right);
    pressKey(Qt::Key_Return);
    // finished has fired once while Return is handled, before the observing coroutine has been
    // run.
    EXPECT_EQ(finished.count(), 1);
    route->close(false);  // a second close changes nothing
    runTask(std::move(observing));
    EXPECT_FALSE(resumedWhileShown);
    EXPECT_EQ(finished.count(), 1);
    EXPECT_TRUE(pageButton->hasFocus());
    // The QPointer goes null once the layer is deleted, which may happen after the close, hence
    // the wait.
    EXPECT_TRUE(waitUntil([&] { return layer.isNull(); }));
}

TEST_F(DialogFixture, StackedDialogsCloseFromTheTop) {
    ConfirmDialog* lower = nullptr;
    auto lowerAnswer = open(lower);
    lower->confirm->setFocus();
    auto* upper = new ConfirmDialog;
    // The upper dialog opens from a control inside the lower one, so that control is where focus
    // returns when the upper one closes.
    auto upperAnswer = kit::ui::showDialog<bool>(lower->confirm, upper);
    ASSERT_TRUE(waitUntil([&] { return upper->cancel->hasFocus(); }));
    // Escape reaches only the top dialog; the lower one stays open.
    pressKey(Qt::Key_Escape);
    EXPECT_EQ(runTask(std::move(upperAnswer)), std::nullopt);
    EXPECT_TRUE(lower->confirm->hasFocus()) << "the focus returns into the lower dialog";
    // Return activates the lower dialog's confirm, which has focus again, so the answer is true.
    pressKey(Qt::Key_Return);
    EXPECT_EQ(runTask(std::move(lowerAnswer)), std::optional<bool>(true));
}

TEST_F(DialogFixture, AContentWithoutFirstFocusStillHearsTheBackKey) {
    auto* content = new QWidget;
    content->setFixedSize(200, 100);
    // Unlike showDialog, openDialog returns the route, and its result() supplies the task. The
    // plain content has no focus stop to take the first focus.
    kit::ui::DialogRoute* route = kit::ui::openDialog(pageButton, content);
    auto answer = route->result();
    EXPECT_FALSE(pageButton->hasFocus()) << "the page beneath loses the focus";
    pressKey(Qt::Key_Escape);
    EXPECT_EQ(runTask(std::move(answer)), std::nullopt);
}

TEST_F(DialogFixture, AWindowClosedUnderAnOpenDialogEndsTheWait) {
    ConfirmDialog* dialog = nullptr;
    auto answer = open(dialog);
    // Destroying the window beneath an open dialog must still end the wait, with nullopt.
    window.destroy();
    EXPECT_EQ(runTask(std::move(answer), 2000), std::nullopt);
}
