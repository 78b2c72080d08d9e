/*
 * Tests three screen helpers: BusyLayer, EntryAnimation and the coroutine-based pickOpenFile.
 * BusyLayer is checked to cover its page, swallow keys and clicks while busy and hand the focus
 * back after. EntryAnimation is checked to give each wrapped widget a graphics effect until its
 * interval has passed. pickOpenFile is checked to end with a file, or with none on cancel or when
 * the parent is destroyed. waitUntil keeps the event loop running until each awaited condition
 * holds.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QLineEdit>
#include <QPointer>
#include <QTemporaryDir>
#include <QTest>
#include <QVBoxLayout>

#include "tests/support/run_task.h"
#include "kit/ui/busy_layer.h"
#include "kit/ui/entry_animation.h"
#include "kit/ui/file_picker.h"
#include "kit/ui/focus.h"
#include "kit/ui/focusable_control.h"

using kit::testing::waitUntil;

namespace {

// Matches by class name with inherits. It returns nullptr while no dialog is visible, which keeps
// the waitUntil caller looping.
QWidget* shownFileDialog() {
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (w->isVisible() && w->inherits("QFileDialog")) return w;
    }
    return nullptr;
}

}  // namespace

TEST(BusyLayer, CoversTakesKeysAndClicksAndGivesTheFocusBack) {
    QWidget page;
    page.resize(400, 300);
    auto* layout = new QVBoxLayout(&page);
    // The control starts without a parent; addWidget later reparents it into the page.
    auto* button = new kit::ui::FocusableControl("button");
    int activations = 0;
    QObject::connect(button, &kit::ui::FocusableControl::activated, [&] { ++activations; });
    layout->addWidget(button);
    kit::ui::BusyLayer busy(&page);
    page.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&page));
    button->setFocus();
    ASSERT_TRUE(waitUntil([&] { return button->hasFocus(); }));

    busy.setBusy(true);
    // The layer must span the page's full rect while busy.
    EXPECT_EQ(busy.geometry(), page.rect());
    EXPECT_TRUE(busy.isVisible());
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    // Aimed at the button's centre, but sent to the layer, which lies on top of it.
    QTest::mouseClick(&busy, Qt::LeftButton, {}, button->geometry().center());
    EXPECT_EQ(activations, 0) << "nothing beneath reacts";
    page.resize(500, 320);
    // The layer follows the page's resize, not just its size at setBusy time.
    EXPECT_EQ(busy.geometry(), page.rect());

    busy.setBusy(false);
    EXPECT_FALSE(busy.isVisible());
    // After the busy state ends, the focus is back on the button and Return activates it once.
    EXPECT_TRUE(button->hasFocus());
    QTest::keyClick(button, Qt::Key_Return);
    EXPECT_EQ(activations, 1);
}

TEST(EntryAnimation, EachElementArrivesOverItsIntervalThenDrawsPlainly) {
    QWidget page;
    auto* layout = new QVBoxLayout(&page);
    kit::ui::EntryAnimation entry(300);
    // The two intervals split the run: the early widget arrives over its first half, the late one
    // over its second.
    QWidget* early = entry.wrap(new QWidget, 0.0, 0.5);
    QWidget* late = entry.wrap(new QWidget, 0.5, 1.0);
    layout->addWidget(early);
    layout->addWidget(late);
    page.show();
    EXPECT_EQ(entry.progressOf(0.0, 0.5), 0.0);
    ASSERT_NE(early->graphicsEffect(), nullptr) << "hidden until the run starts";
    entry.start();
    // Waits until 0.55, just past the early widget's end at 0.5 but inside the late widget's
    // interval.
    ASSERT_TRUE(waitUntil([&] { return entry.value() >= 0.55; }));
    EXPECT_EQ(early->graphicsEffect(), nullptr) << "arrived: no effect any more";
    ASSERT_NE(late->graphicsEffect(), nullptr);
    ASSERT_TRUE(waitUntil([&] { return entry.hasEnded(); }));
    EXPECT_EQ(late->graphicsEffect(), nullptr);
    // A widget wrapped after the run has ended gets no effect at all.
    EXPECT_EQ(entry.wrap(new QWidget(&page), 0.2, 0.4)->graphicsEffect(), nullptr)
        << "wrapped after the run: shown at once";
}

TEST(PickOpenFile, GivesTheChosenFileOrNoneWhenCancelledOrGone) {
    QTemporaryDir dir;
    const QString file = dir.filePath("list.m3u");
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.close();

    enum class End { Choose, Cancel, ParentGone };
    for (End end : {End::Choose, End::Cancel, End::ParentGone}) {
        SCOPED_TRACE(int(end));
        auto parent = std::make_unique<QWidget>();
        parent->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(parent.get()));
        // The outer optional stays empty until the task finishes; an inner nullopt means no file
        // was picked.
        std::optional<std::optional<QString>> result;
        auto run = [&]() -> QCoro::Task<void> {
            auto pick = kit::ui::pickOpenFile(
                parent.get(),
                {.title = "Pick", .nameFilters = {"M3U (*.m3u)"}, .directory = dir.path()});
            result = co_await std::move(pick);
        };
        auto task = run();
        QPointer<QWidget> dialog;
        // dialog is a QPointer because in the ParentGone case, destroying the parent may take the
        // dialog with it.
        ASSERT_TRUE(waitUntil([&] { return (dialog = shownFileDialog()); }));
        EXPECT_EQ(dialog->parentWidget(), parent.get());
        EXPECT_TRUE(dialog->isModal()) << "window-modal, not a nested loop";
        switch (end) {
            case End::Choose: {
                auto* name = dialog->findChild<QLineEdit*>("fileNameEdit");
                ASSERT_NE(name, nullptr);
                // Typing starts only once the name field holds the focus, or the keystrokes would
                // go elsewhere.
                ASSERT_TRUE(waitUntil([&] { return QApplication::focusWidget() == name; }))
                    << "the file name field has the focus";
                QTest::keyClicks(name, file);
                QTest::keyClick(name, Qt::Key_Return);
                break;
            }
            case End::Cancel:
                QTest::keyClick(dialog, Qt::Key_Escape);
                break;
            case End::ParentGone:
                // Destroying the parent must still finish the pending pick, with no file.
                parent.reset();
                break;
        }
        ASSERT_TRUE(waitUntil([&] { return result.has_value(); }));
        if (end == End::Choose) {
            EXPECT_EQ(*result, file);
        } else {
            EXPECT_EQ(*result, std::nullopt);
        }
    }
}
