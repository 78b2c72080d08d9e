#pragma once

// Asks to confirm the deletion of one saved playlist. Open it with
// kit::ui::showDialog<bool>: true for Delete, false for Cancel, none when it
// is dismissed. It deletes nothing itself.

#include <QString>

#include "kit/ui/dialog_box.h"

namespace playlist_selection {

class DialogButton;

class DeleteConfirmationDialog : public kit::ui::DialogBox {
    Q_OBJECT

public:
    // name: the playlist's name ("Playlist" when it has none).
    DeleteConfirmationDialog(const QString& name, const QString& languageCode,
                             QWidget* parent = nullptr);

    QString name() const { return _name; }
    QString message() const { return _message; }
    DialogButton* cancelButton() const { return _cancel; }
    DialogButton* deleteButton() const { return _delete; }

private:
    QString _name;
    QString _message;
    DialogButton* _cancel;
    DialogButton* _delete;
};

}  // namespace playlist_selection
