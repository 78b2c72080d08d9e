#pragma once

// A question answered by Cancel or Delete: a title, a message of up to six
// lines and the two buttons at the right, Cancel focused once it shows. Open
// it with kit::ui::showDialog<bool>: true for Delete, false for Cancel, none
// when it is dismissed. It deletes nothing itself.

#include <QString>

#include "app/widgets/dialog_button.h"
#include "kit/ui/dialog_box.h"

class DeleteDialog : public kit::ui::DialogBox {
    Q_OBJECT

public:
    struct Texts {
        QString title;
        QString message;
        QString cancel;
        QString confirm;
    };
    // The buttons at rest and focused, and the box's widest width.
    struct Looks {
        DialogButtonLook cancel;
        DialogButtonLook cancelFocused;
        DialogButtonLook confirm;
        DialogButtonLook confirmFocused;
        int maxWidth;
    };

    DeleteDialog(const Texts& texts, const Looks& looks, QWidget* parent = nullptr);

    QString message() const { return _message; }
    DialogButton* cancelButton() const { return _cancel; }
    DialogButton* deleteButton() const { return _delete; }

private:
    QString _message;
    DialogButton* _cancel;
    DialogButton* _delete;
};
