#pragma once

// Adds a playlist from an M3U file on the local disk: the user names it (or
// keeps the default name), picks the file with Qt's open-file dialog and
// presses Save & Load; the file is parsed, the playlist stored with its
// channels and categories and made active, the dialog closes and onImported
// runs. Open it with kit::ui::openDialog (a click outside closes it).

#include <QCoroTask>
#include <QString>
#include <functional>
#include <optional>

#include "kit/ui/dialog_box.h"
#include "kit/ui/focusable_control.h"

namespace kit::state {
class ProviderContainer;
}
namespace kit::ui {
class ElidedLabel;
class TextField;
}  // namespace kit::ui
class DialogButton;

namespace playlist_selection {

class FileRow;
class CloseCross;

class LocalFileImportDialog : public kit::ui::DialogBox {
    Q_OBJECT

public:
    LocalFileImportDialog(kit::state::ProviderContainer& container, const QString& languageCode,
                          const QString& defaultName, std::function<void()> onImported,
                          QWidget* parent = nullptr);

    QString defaultName() const { return _defaultName; }
    std::optional<QString> pickedPath() const { return _pickedPath; }
    bool isBusy() const { return _isBusy; }
    std::optional<QString> errorText() const { return _errorText; }

    kit::ui::TextField* nameField() const { return _nameField; }
    FileRow* fileRow() const { return _fileRow; }
    DialogButton* saveButton() const { return _save; }
    DialogButton* cancelButton() const { return _cancel; }
    // The text the file row shows.
    QString fileRowText() const;

private:
    QCoro::Task<void> _pickFile();
    QCoro::Task<void> _saveAndImport();
    void setBusy(bool busy);
    void setError(std::optional<QString> text);
    QString t(const char* key) const;

    kit::state::ProviderContainer& _container;
    QString _languageCode;
    QString _defaultName;
    std::function<void()> _onImported;

    kit::ui::TextField* _nameField;
    FileRow* _fileRow;
    kit::ui::ElidedLabel* _errorLine;
    DialogButton* _cancel;
    DialogButton* _save;
    CloseCross* _close;

    std::optional<QString> _pickedPath;
    bool _isBusy = false;
    std::optional<QString> _errorText;
};

// The focusable row that shows the chosen file and opens the picker.
class FileRow : public kit::ui::FocusableControl {
    Q_OBJECT

public:
    FileRow(QWidget* parent = nullptr);

    void setTexts(const QString& shown, bool chosen, const QString& browse);
    QString shownText() const { return _shown; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString _shown;
    QString _browse;
    bool _chosen = false;
};

}  // namespace playlist_selection
