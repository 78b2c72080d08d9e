#include "app/screens/playlist_selection/delete_confirmation_dialog.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

#include "app/providers/language_provider.h"
#include "app/screens/playlist_selection/dialog_buttons.h"
#include "app/screens/playlist_selection/playlist_texts.h"
#include "kit/ui/dialog.h"
#include "kit/ui/elided_label.h"
#include "kit/ui/focus.h"
#include "kit/ui/theme.h"

namespace playlist_selection {

namespace {

kit::ui::DialogBoxStyle boxStyle() {
    kit::ui::DialogBoxStyle style;
    style.background = QColor::fromRgba(0xFF181D27);
    style.cornerRadius = 16;
    style.border = kit::ui::withOpacity(Qt::white, 0.24);
    style.borderWidth = 1;
    style.padding = 24;
    style.maxWidth = 420;
    return style;
}

}  // namespace

DeleteConfirmationDialog::DeleteConfirmationDialog(const QString& name, const QString& languageCode,
                                                   QWidget* parent)
    : DialogBox(boxStyle(), parent), _name(name) {
    setObjectName(QStringLiteral("deleteConfirmationDialog"));
    const auto tr = [&](const char* key) {
        return Translate::text(languageCode, QString::fromLatin1(key));
    };
    _message = fillPlaceholder(tr("delete_playlist_confirm"), QStringLiteral("{name}"), name);

    auto* form = new QWidget;
    auto* column = new QVBoxLayout(form);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(14);

    auto* title = new kit::ui::ElidedLabel(tr("delete_playlist_title"), Qt::white);
    title->setObjectName(QStringLiteral("dialogTitle"));
    title->setFont(kit::ui::theme::textFont(20, QFont::Bold));
    column->addWidget(title);

    auto* message = new kit::ui::ElidedLabel(_message, kit::ui::withOpacity(Qt::white, 0.7));
    message->setObjectName(QStringLiteral("dialogMessage"));
    message->setFont(kit::ui::theme::textFont(14));
    message->setMaxLines(6);
    column->addWidget(message);

    const QColor cyan = QColor::fromRgba(kit::ui::theme::focusCyan);
    const QColor red = QColor::fromRgba(kit::ui::theme::redAccent);
    _cancel = new DialogButton(QStringLiteral("cancel_button"), tr("cancel"), false);
    _cancel->setLooks({Qt::transparent, kit::ui::withOpacity(Qt::white, 0.24), 1, Qt::white},
                      {Qt::transparent, cyan, 2, Qt::white});
    _delete = new DialogButton(QStringLiteral("delete_button"), tr("delete"), true);
    _delete->setLooks({kit::ui::withOpacity(red, 0.8), Qt::transparent, 2, Qt::white},
                      {red, Qt::white, 2, Qt::white});
    connect(_cancel, &kit::ui::FocusableControl::activated, this,
            [this] { kit::ui::closeDialog(this, false); });
    connect(_delete, &kit::ui::FocusableControl::activated, this,
            [this] { kit::ui::closeDialog(this, true); });

    auto* actions = new QHBoxLayout;
    actions->setSpacing(12);
    actions->addStretch(1);
    actions->addWidget(_cancel);
    actions->addWidget(_delete);
    column->addSpacing(6);
    column->addLayout(actions);
    setContent(form);

    kit::ui::focusAfterNextFrame(_cancel);
}

}  // namespace playlist_selection
