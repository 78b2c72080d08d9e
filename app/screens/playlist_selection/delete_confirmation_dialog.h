#pragma once

// Asks to confirm the deletion of one saved playlist (see DeleteDialog).

#include <QString>

#include "app/widgets/delete_dialog.h"

namespace playlist_selection {

class DeleteConfirmationDialog : public DeleteDialog {
    Q_OBJECT

public:
    // name: the playlist's name ("Playlist" when it has none).
    DeleteConfirmationDialog(const QString& name, const QString& languageCode,
                             QWidget* parent = nullptr);

    QString name() const { return _name; }

private:
    QString _name;
};

}  // namespace playlist_selection
