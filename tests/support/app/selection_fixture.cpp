/*
 * SelectionFixture's helpers show the playlist selection screen in a real window, drive it with
 * key presses as a remote would, and read back what it and the stores hold. open() builds the
 * routes and opens the window. It then waits in stages: the saved list arrives, the screen's tiles
 * match it, start-up tasks end if asked, and posted events are flushed. Every key goes to the
 * focused widget through press(), which flushes posted events after each key so focus checks see
 * its effect. The dialog helpers wait for a visible top-level or child dialog before typing into
 * it.
 */
#include "tests/support/app/selection_fixture.h"

#include <QApplication>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLineEdit>
#include <QPointer>
#include <QTest>

#include "app/providers/playlist_provider.h"
#include "tests/support/run_task.h"
#include "kit/ui/focus.h"
#include "kit/ui/text_field.h"
#include "tests/support/focus_keys.h"

using kit::routing::Route;
using kit::routing::RouteMatch;
using kit::testing::runTask;
using kit::testing::waitUntil;

void SelectionFixture::open(const QString& location, QSize size, Settled settled) {
    // Each time the router builds the page, it creates a new screen over the fixture's container,
    // so the container must outlive the window.
    const auto selection = [this](const RouteMatch&) -> QWidget* {
        return new PlaylistSelectionScreen(*container);
    };
    // openWindow asserts inside a void function, which only returns from that function; this
    // wrapper stops open() as well when that happens.
    ASSERT_NO_FATAL_FAILURE(openWindow({{"/", selection},
                                        {"/playlists", selection},
                                        {"/dashboard", namedPage},
                                        {"/login", namedPage},
                                        {"/m3u_login", namedPage}},
                                       location, size));
    // Loaded: the list has arrived and the start-up import has ended.
    ASSERT_TRUE(
        waitUntil([&] { return container->read(savedPlaylistsProvider).hasValue(); }, 10000));
    // The screen rebuilds on the next turns of the loop; under load that can
    // take a while.
    ASSERT_TRUE(waitUntil([&] {
        // A missing screen counts as settled, so a location such as "/login" that shows a named
        // page does not hang here.
        return !screen() ||
               screen()->tiles().size() == container->read(savedPlaylistsProvider).value().size();
    }));
    // ListShown skips this wait, so a test that holds the start-up import can still open the
    // screen.
    if (settled == Settled::StartUpEnded) {
        ASSERT_TRUE(kit::testing::waitForTasks());
    }
    // The first focus has been given.
    kit::testing::handlePostedEvents();
}

// Null when no window is open, or when the top page is not a PlaylistSelectionScreen (qobject_cast
// fails).
PlaylistSelectionScreen* SelectionFixture::screen() const {
    return shownRouter() ? qobject_cast<PlaylistSelectionScreen*>(shownRouter()->topPage())
                         : nullptr;
}

QWidget* SelectionFixture::focused() const {
    return QApplication::focusWidget();
}

void SelectionFixture::press(Qt::Key key, Qt::KeyboardModifiers modifiers) {
    // Keys go to the active window rather than to a fixed widget, so a dialog that has taken
    // activation receives them.
    ASSERT_NO_FATAL_FAILURE(tavrin::testing::pressOnFocus(QApplication::activeWindow(), key, modifiers));
    kit::testing::handlePostedEvents();
}

bool SelectionFixture::focusIs(const QWidget* widget, int timeoutMs) const {
    return tavrin::testing::focusReaches(widget, timeoutMs);
}

bool SelectionFixture::arrowTo(const QWidget* target, Qt::Key arrow, int steps) {
    // Stops as soon as the target has focus; with the default 8 steps and an arrow that never
    // reaches it, it presses 8 times and returns false.
    for (int i = 0; i < steps && focused() != target; ++i) press(arrow);
    return focused() == target;
}

void SelectionFixture::chooseInFileDialog(const QString& path) {
    // A QPointer clears itself if the dialog is deleted on closing, so the close wait below also
    // ends on deletion, not only on hiding.
    QPointer<QWidget> dialog;
    ASSERT_TRUE(waitUntil([&] { return (dialog = shownTopLevel("QFileDialog")) != nullptr; }))
        << "the open-file dialog did not open";
    // The name field is found by its object name; if it is missing, the test fails here instead of
    // typing into the wrong widget.
    auto* nameEdit = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
    ASSERT_NE(nameEdit, nullptr);
    ASSERT_TRUE(focusIs(nameEdit)) << "the file name field has the focus";
    // Types the path one character at a time into whatever has the focus, which the check above
    // has just made the name field.
    QTest::keyClicks(focused(), path);
    press(Qt::Key_Return);
    ASSERT_TRUE(waitUntil([&] { return !dialog || !dialog->isVisible(); }))
        << "the open-file dialog closed";
}

playlist_selection::LocalFileImportDialog* SelectionFixture::openLocalFileDialog() {
    QWidget* local = kit::ui::findFocusStop(screen(), "local_file_card");
    if (!local) return nullptr;
    local->setFocus();
    press(Qt::Key_Return);
    playlist_selection::LocalFileImportDialog* dialog = nullptr;
    // The wait's result is ignored: on timeout, dialog stays null and is returned as such.
    waitUntil([&] { return (dialog = openDialog<playlist_selection::LocalFileImportDialog>()); });
    // Waits for the name field to take focus, but does not fail if it never does.
    if (dialog) focusIs(dialog->nameField());
    return dialog;
}

QString SelectionFixture::writeFile(const QString& name, const QByteArray& content) {
    const QString path = dir.filePath(name);
    QFile file(path);
    // Returns an empty path when the file cannot be opened; the write's result is not checked.
    if (!file.open(QIODevice::WriteOnly)) return {};
    file.write(content);
    return path;
}

playlist_selection::SavedPlaylistTile* SelectionFixture::tileOf(const QString& playlistId) const {
    if (!screen()) return nullptr;
    for (auto* tile : screen()->tiles()) {
        // Linear search by playlist id; the first tile with that id wins.
        if (tile->data().account.playlistId() == playlistId) return tile;
    }
    return nullptr;
}

QJsonObject SelectionFixture::preferenceFile() const {
    QFile file(prefsPath());
    if (!file.open(QIODevice::ReadOnly)) return {};
    // A missing file gives an empty object, and so does text that does not parse, because a null
    // QJsonDocument yields an empty object.
    return QJsonDocument::fromJson(file.readAll()).object();
}

QList<Account> SelectionFixture::storedPlaylists() const {
    // Blocks until the service's asynchronous read completes.
    return runTask(isar->getAllPlaylists());
}

QWidget* shownTopLevel(const char* className) {
    for (QWidget* w : QApplication::topLevelWidgets()) {
        // Returns the first visible match; inherits() also matches subclasses of that class name.
        if (w->isVisible() && w->inherits(className)) return w;
    }
    return nullptr;
}
