#pragma once

// Choosing one existing file with Qt's own open-file dialog, awaited without
// a nested event loop: the dialog opens window-modal over the caller's window
// (open(), not exec()) and the task completes when it closes.
//
//   auto pick = kit::ui::pickOpenFile(this, {.title = "Open playlist",
//                                            .nameFilters = {"Playlists (*.m3u *.m3u8)"}});
//   const std::optional<QString> path = co_await std::move(pick);
//   if (!alive) co_return;
//   if (path) ...                                  // none: the user cancelled
//
// Qt's own dialog (not the platform's) is used everywhere, so it looks the
// same on every desktop and a test can drive it with keys: its file name
// field has the focus when it opens.

#include <QCoroTask>
#include <QString>
#include <QStringList>
#include <optional>
#include <stdexcept>

class QWidget;

namespace kit::ui {

struct OpenFileOptions {
    QString title;
    // Qt name filters, e.g. "Playlists (*.m3u *.m3u8 *.txt)".
    QStringList nameFilters;
    // Where the dialog starts; empty: the current folder.
    QString directory;
};

// The dialog closed with a choice that is not exactly one file.
class FilePickError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The chosen file's full path, or none when the dialog was cancelled or its
// parent went away. Throws FilePickError (see above).
QCoro::Task<std::optional<QString>> pickOpenFile(QWidget* parent, OpenFileOptions options);

}  // namespace kit::ui
