/*
 * Runs end-to-end tests of importing an M3U playlist from a local file on the playlist selection
 * screen, driven by key presses through SelectionFixture. Each test writes a playlist file, opens
 * the screen and reaches the import dialog. It then picks the file with chooseInFileDialog and
 * saves. Afterwards it checks the router location, the stored accounts, the channels read through
 * isar, and the preference file with its JSON mirror of saved playlists. A failed import must
 * leave the dialog open with an error and store nothing.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QFileDialog>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLineEdit>
#include <QPointer>
#include <QTest>

#include "app/providers/playlist_provider.h"
#include "app/screens/playlist_selection/delete_confirmation_dialog.h"
#include "app/widgets/dialog_button.h"
#include "app/screens/playlist_selection/local_file_import_dialog.h"
#include "tests/support/run_task.h"
#include "kit/ui/focus.h"
#include "kit/ui/text_field.h"
#include "tests/support/app/selection_fixture.h"
#include "tests/support/focus_keys.h"

using kit::testing::runTask;
using kit::testing::waitUntil;
using playlist_selection::DeleteConfirmationDialog;
using playlist_selection::LocalFileImportDialog;

namespace {

// Two channels in two groups, where only the first carries a logo attribute; kThreeChannels
// appends a third so a refresh shows up as the count going from 2 to 3.
const QByteArray kTwoChannels =
    "#EXTM3U\n"
    "#EXTINF:-1 tvg-logo=\"http://logo/a.png\" group-title=\"News\",Alpha News\n"
    "http://stream.example/a.ts\n"
    "#EXTINF:-1 group-title=\"Sport\",Beta Sport\n"
    "http://stream.example/b.ts\n";

const QByteArray kThreeChannels = kTwoChannels +
                                  "#EXTINF:-1 group-title=\"Sport\",Gamma Sport\n"
                                  "http://stream.example/c.ts\n";

class LocalFileFlow : public SelectionFixture {
protected:
    // saved_playlists_v1 holds the saved playlists as a JSON array inside a string; text that does
    // not parse yields an empty array.
    QJsonArray mirror() const {
        return QJsonDocument::fromJson(
                   preferenceFile().value("saved_playlists_v1").toString().toUtf8())
            .array();
    }
};

}  // namespace

// The whole way a remote user takes: add a local file, see it, refresh it,
// delete it; the database and the preference file follow every step.
TEST_F(LocalFileFlow, AddRefreshAndDeleteWithKeysOnly) {
    // The space in the file name checks that the tile and the file row show the base name
    // unchanged.
    const QString path = writeFile("my list.m3u", kTwoChannels);
    open();
    ASSERT_FALSE(screen()->showsSavedView()) << "no playlist yet: the add view";

    // The Xtream card has the first focus; the local-file card is two to the right.
    QWidget* xtream = kit::ui::findFocusStop(screen(), "xtream_card");
    QWidget* local = kit::ui::findFocusStop(screen(), "local_file_card");
    ASSERT_TRUE(focusIs(xtream));
    ASSERT_TRUE(arrowTo(local, Qt::Key_Right));
    press(Qt::Key_Return);

    LocalFileImportDialog* dialog = nullptr;
    // The assignment inside the condition keeps the dialog pointer once the dialog appears.
    ASSERT_TRUE(waitUntil([&] { return (dialog = openDialog<LocalFileImportDialog>()); }));
    EXPECT_EQ(dialog->defaultName(), "Playlist 1");
    ASSERT_TRUE(focusIs(dialog->nameField())) << "the name field takes the first focus";
    // The leading and trailing spaces are typed on purpose; the stored name below is expected
    // without them.
    QTest::keyClicks(focused(), "  Films at home ");
    press(Qt::Key_Return);  // the field's action moves on, never imports
    ASSERT_TRUE(focusIs(dialog->fileRow()));
    EXPECT_FALSE(dialog->isBusy());

    // Return on the file row opens the file dialog, and chooseInFileDialog then picks the path in
    // it.
    press(Qt::Key_Return);
    chooseInFileDialog(path);
    ASSERT_TRUE(waitUntil([&] { return dialog->pickedPath().has_value(); }));
    EXPECT_EQ(*dialog->pickedPath(), path);
    EXPECT_EQ(dialog->fileRowText(), "my list.m3u");
    // The message names the focused widget and the active window, to show where the focus went
    // after the file dialog closed.
    ASSERT_TRUE(focusIs(dialog->fileRow()))
        << "the focus is back in the dialog, not on "
        << (focused() ? focused()->metaObject()->className() : "nothing") << " "
        << (focused() ? focused()->objectName().toStdString() : "") << " active window "
        << (QApplication::activeWindow() ? QApplication::activeWindow()->objectName().toStdString()
                                         : "none");

    // The save button may lie below or to the right of the file row, so either arrow is accepted.
    ASSERT_TRUE(arrowTo(dialog->saveButton(), Qt::Key_Down) ||
                arrowTo(dialog->saveButton(), Qt::Key_Right));
    press(Qt::Key_Return);

    // Imported: the home screen is next, the playlist is stored and active.
    ASSERT_TRUE(waitUntil([&] { return router().location() == "/dashboard"; }, 10000));
    QList<Account> stored = storedPlaylists();
    ASSERT_EQ(stored.size(), 1);
    const Account added = stored.first();
    const QString id = added.playlistId();
    EXPECT_EQ(added.name, "Films at home");
    EXPECT_EQ(added.loginType, PlaylistKind::LocalFile);
    EXPECT_EQ(added.filePath, path);
    // For a local file, the server address holds the same path as filePath.
    EXPECT_EQ(added.serverUrl, path);
    EXPECT_TRUE(added.lastUpdated.has_value());
    EXPECT_EQ(runTask(isar->getAllChannels(id)).size(), 2);
    EXPECT_EQ(preferenceFile().value("active_playlist_id").toString(), id);
    EXPECT_EQ(preferenceFile().value("playlist_name").toString(), "Films at home");
    ASSERT_EQ(mirror().size(), 1);
    EXPECT_EQ(mirror().at(0).toObject().value("name").toString(), "Films at home");

    // Back to the list: its tile is there, active, with the file's name.
    router().go("/playlists");
    ASSERT_TRUE(waitUntil([&] { return screen() && screen()->showsSavedView(); }));
    // The tile is looked up by the playlist id taken from the stored account.
    auto* tile = tileOf(id);
    ASSERT_NE(tile, nullptr);
    EXPECT_TRUE(tile->data().isActive);
    EXPECT_EQ(tile->nameText(), "Films at home");
    EXPECT_EQ(tile->badgeText(), "Local");
    EXPECT_TRUE(tile->secondLine().startsWith("my list.m3u  •  Updated"))
        << tile->secondLine().toStdString();
    // Returning to the list puts the focus on the Refresh button of the active tile, which is
    // listed first.
    ASSERT_TRUE(focusIs(tile->refreshButton())) << "the active first tile focuses Refresh";

    // Refresh: the file now has a third channel.
    writeFile("my list.m3u", kThreeChannels);
    // Looked at as the key is handled: a small file can be read again before
    // the next turn of the event loop ends.
    ASSERT_NO_FATAL_FAILURE(
        tavrin::testing::pressOnFocus(QApplication::activeWindow(), Qt::Key_Return, {}));
    // The id stays marked as refreshing until the success snack appears, and is cleared after it.
    EXPECT_EQ(screen()->refreshingPlaylistId(), id);
    ASSERT_TRUE(waitForSnack("Playlist \"Films at home\" refreshed successfully!", 10000));
    EXPECT_FALSE(screen()->refreshingPlaylistId().has_value());
    EXPECT_EQ(runTask(isar->getAllChannels(id)).size(), 3);
    EXPECT_EQ(storedPlaylists().size(), 1);
    EXPECT_EQ(preferenceFile().value("active_playlist_id").toString(), id);

    // Delete, confirmed with keys.
    ASSERT_TRUE(arrowTo(tile->deleteButton(), Qt::Key_Right));
    press(Qt::Key_Return);
    DeleteConfirmationDialog* confirm = nullptr;
    ASSERT_TRUE(waitUntil([&] { return (confirm = openDialog<DeleteConfirmationDialog>()); }));
    EXPECT_EQ(confirm->message(),
              "Are you sure you want to delete \"Films at home\"? Its saved favorites and watch "
              "history will also be removed.");
    // The confirmation opens with Cancel focused; Delete is one step to the right.
    ASSERT_TRUE(focusIs(confirm->cancelButton()));
    ASSERT_TRUE(arrowTo(confirm->deleteButton(), Qt::Key_Right));
    press(Qt::Key_Return);

    ASSERT_TRUE(waitForSnack("Deleted \"Films at home\""));
    ASSERT_TRUE(waitUntil([&] { return !screen()->showsSavedView(); }));
    EXPECT_FALSE(screen()->isBusy());
    // Deleting removes the account, its channels, the active id and name keys, and leaves the
    // mirror as "[]". The screen then goes back to the add view with the focus on the first card.
    EXPECT_TRUE(storedPlaylists().isEmpty());
    EXPECT_TRUE(runTask(isar->getAllChannels(id)).isEmpty());
    EXPECT_FALSE(preferenceFile().contains("active_playlist_id"));
    EXPECT_FALSE(preferenceFile().contains("playlist_name"));
    EXPECT_EQ(preferenceFile().value("saved_playlists_v1").toString(), "[]");
    EXPECT_EQ(screen()->addViewSubtitle(), "Choose how you want to add your playlist");
    EXPECT_EQ(screen()->topLeftButton()->objectName(), "refresh_playlists_button");
    EXPECT_TRUE(focusIs(kit::ui::findFocusStop(screen(), "xtream_card")));
}

// Each case reuses the same open screen. A file that is not M3U gives an exact message, while a
// file removed after picking only has to give a message starting with "Exception: ".
TEST_F(LocalFileFlow, AFileThatCannotBeImportedShowsWhyAndStoresNothing) {
    struct Case {
        const char* what;
        QByteArray content;
        bool removeAfterChoosing;
        const char* error;
    };
    const Case cases[] = {
        {"not an M3U file", "just some notes\n", false,
         "Exception: Invalid M3U file format. Must start with #EXTM3U."},
        {"gone before Save & Load", kTwoChannels, true, nullptr},
    };
    open();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const QString path = writeFile("list.m3u", c.content);
        LocalFileImportDialog* dialog = openLocalFileDialog();
        ASSERT_NE(dialog, nullptr);
        // The focus is set directly rather than walked with arrows, since the focus path is not
        // what this test checks.
        dialog->fileRow()->setFocus();
        ASSERT_TRUE(focusIs(dialog->fileRow()));
        press(Qt::Key_Return);
        chooseInFileDialog(path);
        ASSERT_TRUE(waitUntil([&] { return dialog->pickedPath() == path; }));
        if (c.removeAfterChoosing) {
            // Removing the file after picking makes the read fail at save time rather than when
            // choosing.
            ASSERT_TRUE(QFile::remove(path));
        }

        dialog->saveButton()->setFocus();
        ASSERT_TRUE(focusIs(dialog->saveButton()));
        press(Qt::Key_Return);
        // Waits both for the import to stop being busy and for an error text to appear.
        ASSERT_TRUE(waitUntil([&] { return !dialog->isBusy() && dialog->errorText(); }));
        const QString error = *dialog->errorText();
        if (c.error) {
            EXPECT_EQ(error, c.error);
        } else {
            EXPECT_TRUE(error.startsWith("Exception: ")) << error.toStdString();
        }
        EXPECT_TRUE(storedPlaylists().isEmpty());
        EXPECT_FALSE(preferenceFile().contains("active_playlist_id"));
        // The failed dialog stays open and the route stays at "/"; Escape then closes it so the
        // next case starts fresh.
        EXPECT_EQ(openDialog<LocalFileImportDialog>(), dialog) << "open for another try";
        EXPECT_EQ(router().location(), "/");
        press(Qt::Key_Escape);
        ASSERT_TRUE(waitUntil([&] { return !openDialog<LocalFileImportDialog>(); }));
    }
}

TEST_F(LocalFileFlow, SaveWithoutAFileAsksForOneAndABlankNameTakesTheDefault) {
    const QString path = writeFile("tv.m3u8", kTwoChannels);
    // An existing account named "Playlist 1" makes the new dialog's default name "Playlist 2".
    saveXtreamAccount("Playlist 1");
    open();
    screen()->findChild<QWidget*>("add_new_playlist_button")->setFocus();
    press(Qt::Key_Return);
    LocalFileImportDialog* dialog = openLocalFileDialog();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->defaultName(), "Playlist 2");
    EXPECT_EQ(dialog->fileRowText(), "No file selected");

    dialog->saveButton()->setFocus();
    press(Qt::Key_Return);
    // Saving before any file is picked is refused with a message, and the dialog does not go busy.
    ASSERT_EQ(dialog->errorText(), "Please select a local .m3u / .m3u8 file first.");
    EXPECT_FALSE(dialog->isBusy());

    // A new choice clears the error line; spaces only in the name field.
    dialog->nameField()->setFocus();
    QTest::keyClicks(focused(), "   ");
    dialog->fileRow()->setFocus();
    press(Qt::Key_Space);  // not a key of the file row
    // Space on the file row opens no file dialog; only Return does.
    EXPECT_EQ(shownTopLevel("QFileDialog"), nullptr);
    press(Qt::Key_Return);
    chooseInFileDialog(path);
    ASSERT_TRUE(waitUntil([&] { return !dialog->errorText().has_value(); }));
    dialog->saveButton()->setFocus();
    press(Qt::Key_Return);
    // The dialog goes busy right after Return, and a second Return while it runs is ignored.
    EXPECT_TRUE(dialog->isBusy());
    press(Qt::Key_Return);  // ignored while the import runs
    ASSERT_TRUE(waitUntil([&] { return router().location() == "/dashboard"; }));
    QList<Account> stored = storedPlaylists();
    ASSERT_EQ(stored.size(), 2);
    // The spaces-only name was replaced by the default, and the new playlist is stored last and
    // made active.
    EXPECT_EQ(stored.last().name, "Playlist 2");
    EXPECT_EQ(preferenceFile().value("active_playlist_id").toString(), stored.last().playlistId());
}
