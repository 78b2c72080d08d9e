#pragma once

// The selection screen in a shown window over the application's state in a
// temporary folder (WindowFixture over ShellFixture: real database and
// preference file, device identity stored, portal unreachable unless offered). The router knows the
// selection screen at "/" and "/playlists" and plain named pages for the
// places it leads to.

#include <QFile>
#include <QSize>
#include <QString>
#include <memory>

#include "app/screens/playlist_selection/local_file_import_dialog.h"
#include "app/screens/playlist_selection/playlist_selection_screen.h"
#include "app/screens/playlist_selection/selection_controls.h"
#include "tests/support/app/window_fixture.h"

class SelectionFixture : public WindowFixture {
protected:
    // What open() waits for once the screen shows its playlists.
    enum class Settled {
        StartUpEnded,  // the start-up work (device identity, portal import) has ended
        ListShown,     // only the list: for a test that holds the start-up import
    };
    // Shows the router at the location in a window of that size and waits
    // until the screen has loaded its playlists and is settled as asked.
    void open(const QString& location = QStringLiteral("/"), QSize size = QSize(1280, 720),
              Settled settled = Settled::StartUpEnded);
    PlaylistSelectionScreen* screen() const;

    // Key clicks go to whatever has the focus, as from a remote.
    void press(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier);
    QWidget* focused() const;
    bool focusIs(const QWidget* widget, int timeoutMs = 3000) const;
    // Moves the focus with arrows until `target` has it (at most `steps` presses).
    bool arrowTo(const QWidget* target, Qt::Key arrow, int steps = 8);

    // Drives the open-file dialog with keys: the path into its file name
    // field, then Enter.
    void chooseInFileDialog(const QString& path);
    // Opens the local file dialog from the add view's card.
    playlist_selection::LocalFileImportDialog* openLocalFileDialog();

    // A file in the temporary folder.
    QString writeFile(const QString& name, const QByteArray& content);

    playlist_selection::SavedPlaylistTile* tileOf(const QString& playlistId) const;

    // Everything the store holds now, read from the file on disk.
    QJsonObject preferenceFile() const;
    QList<Account> storedPlaylists() const;
};

// The one top-level window of that class that is shown, or null.
QWidget* shownTopLevel(const char* className);
