/*
 * Builds the confirmation for deleting one playlist on top of DeleteDialog. Its four texts come
 * from the translations for the given language, and its button looks come from the theme's cyan
 * and red.
 */
#include "app/screens/playlist_selection/delete_confirmation_dialog.h"

#include "app/providers/language_provider.h"
#include "app/screens/playlist_selection/playlist_texts.h"
#include "kit/ui/focus_look.h"
#include "kit/ui/theme.h"

namespace playlist_selection {

namespace {

DeleteDialog::Texts texts(const QString& name, const QString& languageCode) {
    // The lambda captures languageCode by reference, which holds because it is only called inside
    // this function.
    const auto tr = [&](const char* key) {
        return Translate::text(languageCode, QString::fromLatin1(key));
    };
    // Only the confirmation line has {name} replaced by the playlist name. The title and both
    // button labels are plain translated keys.
    return {tr("delete_playlist_title"),
            fillPlaceholder(tr("delete_playlist_confirm"), QStringLiteral("{name}"), name),
            tr("cancel"), tr("delete")};
}

// An outlined Cancel and a filled red Delete.
DeleteDialog::Looks looks() {
    // The theme values are read and turned into colours on every call, so each dialog takes the
    // current theme entries.
    const QColor cyan = QColor::fromRgba(kit::ui::theme::focusCyan);
    const QColor red = QColor::fromRgba(kit::ui::theme::redAccent);
    return {{Qt::transparent, kit::ui::withOpacity(Qt::white, 0.24), 1, Qt::white},
            {Qt::transparent, cyan, 2, Qt::white},
            {kit::ui::withOpacity(red, 0.8), Qt::transparent, 2, Qt::white},
            {red, Qt::white, 2, Qt::white},
            420};
}

}  // namespace

DeleteConfirmationDialog::DeleteConfirmationDialog(const QString& name, const QString& languageCode,
                                                   QWidget* parent)
    : DeleteDialog(texts(name, languageCode), looks(), parent), _name(name) {
    setObjectName(QStringLiteral("deleteConfirmationDialog"));
}

}  // namespace playlist_selection
