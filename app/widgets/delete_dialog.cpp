/*
 * Builds the dialog's content as one column of title, message and a right-aligned row of Cancel
 * and Delete, each button closing the dialog with its answer.
 */
#include "app/widgets/delete_dialog.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

#include "kit/ui/dialog.h"
#include "kit/ui/elided_label.h"
#include "kit/ui/focus.h"
#include "kit/ui/focus_look.h"
#include "kit/ui/theme.h"

namespace {

// The box style for every delete dialog: dark fill, rounded corners, a thin translucent white
// border, padding 24 and the caller's width limit.
kit::ui::DialogBoxStyle boxStyle(int maxWidth) {
    kit::ui::DialogBoxStyle style;
    style.background = QColor::fromRgba(kit::ui::theme::dialogBackground);
    style.cornerRadius = 16;
    style.border = kit::ui::withOpacity(Qt::white, 0.24);
    style.borderWidth = 1;
    style.padding = 24;
    style.maxWidth = maxWidth;
    return style;
}

}  // namespace

DeleteDialog::DeleteDialog(const Texts& texts, const Looks& looks, QWidget* parent)
    : DialogBox(boxStyle(looks.maxWidth), parent), _message(texts.message) {
    auto* form = new QWidget;
    auto* column = new QVBoxLayout(form);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(14);

    auto* title = new kit::ui::ElidedLabel(texts.title, Qt::white);
    title->setObjectName(QStringLiteral("dialogTitle"));
    title->setFont(kit::ui::theme::textFont(20, QFont::Bold));
    column->addWidget(title);

    auto* message = new kit::ui::ElidedLabel(texts.message, kit::ui::withOpacity(Qt::white, 0.7));
    message->setObjectName(QStringLiteral("dialogMessage"));
    message->setFont(kit::ui::theme::textFont(14));
    message->setMaxLines(6);
    column->addWidget(message);

    _cancel = new DialogButton(QStringLiteral("cancel_button"), texts.cancel, false);
    _cancel->setLooks(looks.cancel, looks.cancelFocused);
    // Delete is the bold button (true), Cancel the plain one.
    _delete = new DialogButton(QStringLiteral("delete_button"), texts.confirm, true);
    _delete->setLooks(looks.confirm, looks.confirmFocused);
    connect(_cancel, &kit::ui::FocusableControl::activated, this,
            [this] { kit::ui::closeDialog(this, false); });
    connect(_delete, &kit::ui::FocusableControl::activated, this,
            [this] { kit::ui::closeDialog(this, true); });

    auto* actions = new QHBoxLayout;
    actions->setSpacing(12);
    // The stretch before the buttons pushes them to the row's right end.
    actions->addStretch(1);
    actions->addWidget(_cancel);
    actions->addWidget(_delete);
    // Adds to the column's spacing, so 20 pixels separate the message from the buttons, against 14
    // between the other rows.
    column->addSpacing(6);
    column->addLayout(actions);
    setContent(form);

    // The focus is set after the next frame, so it lands once the dialog shows, making Cancel the
    // answer to an immediate Select.
    kit::ui::focusAfterNextFrame(_cancel);
}
