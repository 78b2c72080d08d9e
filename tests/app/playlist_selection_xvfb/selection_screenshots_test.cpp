/*
 * Takes screenshots of the playlist selection screen on an X display at two window sizes, 1280x720
 * and 1920x1080. Each test waits for the entry animation to end and for every focus highlight to
 * settle before it grabs the painted window. Each image is saved under TAVRIN_SCREENSHOT_DIR for
 * inspection, and a few pixels are checked against expected colours. The tests cover the saved
 * view, the add view, the focus in the header and on a second tile, add mode, and both dialogs.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QGuiApplication>
#include <QImage>

#include "app/screens/playlist_selection/delete_confirmation_dialog.h"
#include "app/screens/playlist_selection/local_file_import_dialog.h"
#include "tests/support/run_task.h"
#include "kit/ui/focus.h"
#include "kit/ui/focusable_control.h"
#include "tests/support/app/selection_fixture.h"
#include "tests/support/journey/staged_program.h"
#include "tests/support/wrapped_run.h"

using kit::testing::runTask;
using kit::testing::waitUntil;

namespace {

// The opaque colour the focused card's top edge is compared against in AddView. A pixel within 20
// of it per channel fails that test.
const QColor page = QColor::fromRgba(0xFF0B0E14);

// Creates the folder if needed and saves the image as a PNG under the given name. A failed save
// fails the test, and the ASSERT only returns from this helper.
void keep(const QImage& image, const QString& name) {
    QDir().mkpath(TAVRIN_SCREENSHOT_DIR);
    ASSERT_TRUE(image.save(QDir(TAVRIN_SCREENSHOT_DIR).filePath(name)));
}

// Whether every control's focus look has come to rest, arrived or gone.
bool looksAtRest(const QWidget* window) {
    // A visible control is at rest when its highlight progress has reached 1 while highlighted or
    // 0 while not. Hidden controls are skipped.
    for (const auto* control : window->findChildren<kit::ui::FocusableControl*>()) {
        const qreal rest = control->isHighlighted() ? 1.0 : 0.0;
        if (control->isVisible() && control->highlightProgress() != rest) return false;
    }
    return true;
}

// The window as it stands on the X screen once the focus looks rest and the
// window has painted them.
QImage shot(QWidget* window) {
    // EXPECT rather than ASSERT: a highlight that never settles is recorded as a failure, but the
    // shot is still taken and returned.
    EXPECT_TRUE(waitUntil([&] { return looksAtRest(window); }));
    return tavrin::testing::paintedWindow(window);
}

// Compares red, green and blue each within the tolerance; alpha is ignored. With a tolerance of
// 90, for example, (20, 240, 250) counts as near (0, 255, 255).
bool nearColour(const QColor& a, const QColor& b, int tolerance) {
    return std::abs(a.red() - b.red()) <= tolerance &&
           std::abs(a.green() - b.green()) <= tolerance &&
           std::abs(a.blue() - b.blue()) <= tolerance;
}

// The parameter is the window size. Every test opens the screen at GetParam().
class SelectionScreenshots : public SelectionFixture, public ::testing::WithParamInterface<QSize> {
protected:
    void SetUp() override {
        TAVRIN_REQUIRE_X_DISPLAY();
        SelectionFixture::SetUp();
    }

    // Gives the size part of file names, e.g. "1280x720" for QSize(1280, 720).
    QString sizeName() const {
        return QStringLiteral("%1x%2").arg(GetParam().width()).arg(GetParam().height());
    }

    // Saves one playlist of each kind, with only "World News" made active, so it is the tile the
    // focus and border checks expect first.
    void savePlaylists() {
        Account xtream;
        xtream.name = QStringLiteral("Living Room");
        xtream.serverUrl = QStringLiteral("http://line.example.tv:8080");
        xtream.username = QStringLiteral("family");
        xtream.password = QStringLiteral("secret");
        runTask(isar->saveAccount(xtream, false));
        Account m3u;
        m3u.name = QStringLiteral("World News");
        m3u.loginType = PlaylistKind::M3uUrl;
        m3u.m3uUrl = QStringLiteral("https://lists.example.org/news/world.m3u8");
        runTask(isar->saveAccount(m3u, true));
        Account local;
        local.name = QStringLiteral("Films at home");
        local.loginType = PlaylistKind::LocalFile;
        local.filePath = QStringLiteral("/home/ana/Videos/films.m3u");
        runTask(isar->saveAccount(local, false));
    }

    void waitForEntry() {
        // entryValue reaching 1.0 marks the end of the entry animation. The test waits up to 5
        // seconds.
        ASSERT_TRUE(waitUntil([&] { return screen()->entryValue() >= 1.0; }, 5000));
    }
};

}  // namespace

TEST_P(SelectionScreenshots, SavedView) {
    savePlaylists();
    open(QStringLiteral("/"), GetParam());
    ASSERT_TRUE(screen()->showsSavedView());
    waitForEntry();
    const QImage image = shot(window.get());
    keep(image, "saved_" + sizeName() + ".png");

    // The active playlist comes first and its Refresh button has the focus.
    auto* first = screen()->tiles().first();
    EXPECT_EQ(first->nameText(), "World News");
    EXPECT_TRUE(focusIs(first->refreshButton()));
    // Its border is the cyan focus mark.
    const QPoint edge = first->mapTo(window.get(), QPoint(first->width() / 2, 0));
    // Samples one pixel below the middle of the first tile's top edge, where the focus border is
    // drawn. It must be within 90 of cyan on every channel.
    EXPECT_TRUE(nearColour(image.pixelColor(edge.x(), edge.y() + 1), QColor(0, 255, 255), 90))
        << image.pixelColor(edge).name().toStdString();
}

TEST_P(SelectionScreenshots, AddView) {
    open(QStringLiteral("/"), GetParam());
    ASSERT_FALSE(screen()->showsSavedView());
    waitForEntry();
    const QImage image = shot(window.get());
    keep(image, "add_" + sizeName() + ".png");
    // The focused Xtream card sits in the middle band and is lit.
    QWidget* card = kit::ui::findFocusStop(screen(), "xtream_card");
    ASSERT_TRUE(focusIs(card));
    const QPoint top = card->mapTo(window.get(), QPoint(card->width() / 2, 1));
    // The focused Xtream card's top edge must stand out from that colour by more than 20 on some
    // channel.
    EXPECT_FALSE(nearColour(image.pixelColor(top), page, 20));
}

TEST_P(SelectionScreenshots, AddModeAndDialogs) {
    savePlaylists();
    open(QStringLiteral("/"), GetParam());
    waitForEntry();
    // Up from the first tile, then Right until the "Add New Playlist" button has the focus.
    press(Qt::Key_Up);
    QWidget* add = kit::ui::findFocusStop(screen(), "add_new_playlist_button");
    ASSERT_TRUE(arrowTo(add, Qt::Key_Right));
    keep(shot(window.get()), "saved_header_focus_" + sizeName() + ".png");
    press(Qt::Key_Return);
    ASSERT_TRUE(screen()->isAddMode());
    ASSERT_TRUE(focusIs(kit::ui::findFocusStop(screen(), "xtream_card")));
    keep(shot(window.get()), "add_mode_" + sizeName() + ".png");

    QWidget* local = kit::ui::findFocusStop(screen(), "local_file_card");
    ASSERT_TRUE(arrowTo(local, Qt::Key_Right));
    press(Qt::Key_Return);
    playlist_selection::LocalFileImportDialog* dialog = nullptr;
    ASSERT_TRUE(waitUntil(
        [&] { return (dialog = openDialog<playlist_selection::LocalFileImportDialog>()); }));
    ASSERT_TRUE(waitUntil([&] { return dialog->isAncestorOf(focused()); }));
    keep(shot(window.get()), "import_dialog_" + sizeName() + ".png");
    press(Qt::Key_Escape);
    ASSERT_TRUE(
        waitUntil([&] { return !openDialog<playlist_selection::LocalFileImportDialog>(); }));

    // In add mode a back request returns to the saved view, and the focus lands on the first
    // tile's Refresh button.
    router().back();  // back to the saved view
    ASSERT_TRUE(waitUntil([&] { return screen()->showsSavedView(); }));
    auto* tile = screen()->tiles().at(1);
    ASSERT_TRUE(focusIs(screen()->tiles().first()->refreshButton()));
    ASSERT_TRUE(arrowTo(tile->refreshButton(), Qt::Key_Down));
    ASSERT_TRUE(arrowTo(tile->openButton(), Qt::Key_Left));
    keep(shot(window.get()), "saved_second_focus_" + sizeName() + ".png");
    ASSERT_TRUE(arrowTo(tile->deleteButton(), Qt::Key_Right));
    press(Qt::Key_Return);
    playlist_selection::DeleteConfirmationDialog* confirmation = nullptr;
    ASSERT_TRUE(waitUntil([&] {
        return (confirmation = openDialog<playlist_selection::DeleteConfirmationDialog>());
    }));
    ASSERT_TRUE(waitUntil([&] { return confirmation->isAncestorOf(focused()); }));
    keep(shot(window.get()), "delete_dialog_" + sizeName() + ".png");
    // The delete dialog's focus starts on Cancel, so Return closes it without deleting.
    press(Qt::Key_Return);  // Cancel
}

// Names each instance after its size, e.g. "WindowSizes/SelectionScreenshots.SavedView/1920x1080".
INSTANTIATE_TEST_SUITE_P(WindowSizes, SelectionScreenshots,
                         ::testing::Values(QSize(1280, 720), QSize(1920, 1080)),
                         [](const auto& info) {
                             return std::to_string(info.param.width()) + "x" +
                                    std::to_string(info.param.height());
                         });
