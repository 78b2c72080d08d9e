/*
 * Implements the local M3U import dialog: a title row with a close cross, a name field, a file row
 * that opens the picker, a hidden error line, and Cancel and Save buttons. A pick stores the full
 * path and shows only its file name. Save parses the file, adds the playlist through the
 * saved-playlists notifier, closes the dialog and runs the callback. setBusy is called only around
 * that import; while _isBusy is true the cross, the file row and both buttons do nothing. setError
 * is the one place where the error line and errorText change.
 */
#include "app/screens/playlist_selection/local_file_import_dialog.h"

#include <QDateTime>
#include <QHBoxLayout>
#include <QPainter>
#include <QPointer>
#include <QRegularExpression>
#include <QVBoxLayout>
#include <exception>

#include "app/providers/language_provider.h"
#include "app/providers/playlist_provider.h"
#include "app/services/m3u_parser_service.h"
#include "app/utils/error_text.h"
#include "app/widgets/dialog_button.h"
#include "kit/async/async.h"
#include "kit/state/container.h"
#include "kit/ui/dialog.h"
#include "kit/ui/elided_label.h"
#include "kit/ui/file_picker.h"
#include "kit/ui/focus.h"
#include "kit/ui/icons.h"
#include "kit/ui/text_field.h"
#include "kit/ui/theme.h"

namespace playlist_selection {

using kit::ui::withOpacity;

namespace {

kit::ui::DialogBoxStyle boxStyle() {
    kit::ui::DialogBoxStyle style;
    style.background = QColor::fromRgba(0xFF161B24);
    style.cornerRadius = 18;
    style.border = withOpacity(kit::ui::theme::focusCyanColour, 0.35);
    style.borderWidth = 1;
    style.padding = 22;
    style.maxWidth = 440;
    return style;
}

// Splits on both forward and back slashes, so both path styles give their last part:
// "C:\data\list.m3u" gives "list.m3u". A path that ends in a separator gives an empty name.
QString fileNameOf(const QString& path) {
    static const QRegularExpression separators(QStringLiteral("[/\\\\]"));
    return path.split(separators).constLast();
}

}  // namespace

// The dim cross of the title row; pointer only, like the dialog's outside.
class CloseCross : public kit::ui::FocusableControl {
public:
    // NoFocus keeps the cross out of key traversal, so keys never reach it.
    CloseCross() : FocusableControl(QStringLiteral("close_button")) {
        setFocusPolicy(Qt::NoFocus);
        setFixedSize(28, 28);
    }
    bool held = false;

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        // held dims the whole cross to 35% while an import runs. The icon's white goes from 45% to
        // 85% opacity as the highlight progress t goes from 0 to 1.
        const qreal t = highlightProgress();
        p.setOpacity(held ? 0.35 : 1.0);
        kit::ui::paintIcon(p, QRectF(rect()), kit::ui::Icon::Close, 20,
                           withOpacity(Qt::white, 0.45 + 0.4 * t));
    }
};

// ---- file row ---------------------------------------------------------------

FileRow::FileRow(QWidget* parent) : FocusableControl(QStringLiteral("file_row"), parent) {
    setActivationSet(kit::ui::ActivationSet::Short);
    setHighlightSource(kit::ui::HighlightSource::FocusOnly);
    kit::ui::FocusLook look;
    look.durationMs = 150;
    setFocusLook(look);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void FileRow::setTexts(const QString& shown, bool chosen, const QString& browse) {
    _shown = shown;
    _chosen = chosen;
    _browse = browse;
    update();
}

QSize FileRow::sizeHint() const {
    return {300, 52};
}

// The row is laid out from the right. The Browse chip is its text width plus 20 px, placed 10 px
// from the right edge. The file text fills the room between the 42 px left inset, which follows
// the 20 px icon at x 12, and a point 10 px before the chip, and is elided at its right end. In a
// 300 px row with a 60 px chip, the chip starts at 230 and the text gets 230 − 10 − 42 = 178 px.
void FileRow::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const qreal t = highlightProgress();
    const QRectF box(rect());
    kit::ui::paintBox(
        p, box, 12, withOpacity(Qt::white, 0.05),
        kit::ui::lerpColor(withOpacity(Qt::white, 0.24), kit::ui::theme::focusCyanColour, t),
        kit::ui::lerp(1, 2, t));
    kit::ui::paintIcon(p, QRectF(12, (box.height() - 20) / 2, 20, 20), kit::ui::Icon::AttachFile,
                       20, withOpacity(Qt::white, 0.7));

    const QFont chipFont = kit::ui::theme::textFont(12, QFont::Bold);
    const qreal chipWidth = QFontMetricsF(chipFont).horizontalAdvance(_browse) + 20;
    const QRectF chip(box.width() - 10 - chipWidth, (box.height() - 26) / 2, chipWidth, 26);
    kit::ui::paintBox(p, chip, 8, withOpacity(kit::ui::theme::focusCyanColour, 0.14),
                      withOpacity(kit::ui::theme::focusCyanColour, 0.6), 1);
    p.setFont(chipFont);
    p.setPen(kit::ui::theme::focusCyanColour);
    p.drawText(chip, Qt::AlignCenter, _browse);

    // Before a pick the row shows its placeholder in dim normal weight. A chosen file name is
    // drawn in white at medium weight.
    const QFont font = kit::ui::theme::textFont(14, _chosen ? QFont::Medium : QFont::Normal);
    const qreal left = 42;
    const qreal textWidth = chip.left() - 10 - left;
    p.setFont(font);
    p.setPen(_chosen ? QColor(Qt::white) : withOpacity(Qt::white, 0.45));
    p.drawText(QRectF(left, 0, textWidth, box.height()), Qt::AlignVCenter | Qt::AlignLeft,
               QFontMetricsF(font).elidedText(_shown, Qt::ElideRight, textWidth));
}

// ---- dialog -----------------------------------------------------------------

LocalFileImportDialog::LocalFileImportDialog(kit::state::ProviderContainer& container,
                                             const QString& languageCode,
                                             const QString& defaultName,
                                             std::function<void()> onImported, QWidget* parent)
    : DialogBox(boxStyle(), parent),
      _container(container),
      _languageCode(languageCode),
      _defaultName(defaultName),
      _onImported(std::move(onImported)),
      _nameField(new kit::ui::TextField(QStringLiteral("name_field"))),
      _fileRow(new FileRow),
      _errorLine(new kit::ui::ElidedLabel(QString(), QColor::fromRgba(kit::ui::theme::redAccent))),
      _cancel(new DialogButton(QStringLiteral("cancel_button"), t("cancel"), false)),
      _save(new DialogButton(QStringLiteral("save_button"), t("save_and_load"), true)),
      _close(new CloseCross) {
    // The widgets are created in the initializer list and only placed into layouts here. The
    // initializer list's calls to t() for the button labels rely on _languageCode being declared,
    // and so set, before _cancel and _save.
    setObjectName(QStringLiteral("localFileImportDialog"));
    auto* form = new QWidget;
    auto* column = new QVBoxLayout(form);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(16);

    // Title row.
    auto* titleRow = new QHBoxLayout;
    titleRow->setSpacing(10);
    titleRow->addWidget(
        new kit::ui::IconLabel(kit::ui::Icon::FolderOpen, 24, kit::ui::theme::focusCyanColour));
    auto* title = new kit::ui::ElidedLabel(t("import_local_m3u_title"), Qt::white);
    title->setObjectName(QStringLiteral("dialogTitle"));
    title->setFont(kit::ui::theme::textFont(18, QFont::Bold));
    titleRow->addWidget(title, 1);
    titleRow->addWidget(_close);
    column->addLayout(titleRow);
    // Like Cancel, the cross dismisses only when no import is running.
    connect(_close, &kit::ui::FocusableControl::activated, this, [this] {
        if (!_isBusy) kit::ui::dismissDialog(this);
    });

    // Name field with its label and a label icon in front.
    auto* nameBlock = new QVBoxLayout;
    nameBlock->setSpacing(6);
    auto* nameLabel =
        new kit::ui::ElidedLabel(t("playlist_name_label"), withOpacity(Qt::white, 0.6));
    nameLabel->setFont(kit::ui::theme::textFont(12, QFont::Medium));
    nameBlock->addWidget(nameLabel);
    // The default name shows only as a placeholder. A field that is empty at save time falls back
    // to it in _saveAndImport.
    _nameField->setPlaceholderText(defaultName);
    _nameField->setKeyboardOnActivation(true);
    _nameField->setFont(kit::ui::theme::textFont(15));
    _nameField->setMinimumHeight(46);
    // The 30 px left text margin leaves room for the label icon, which is placed at 13,13 inside
    // the field.
    _nameField->setTextMargins(30, 0, 0, 0);
    _nameField->setStyleSheet(QStringLiteral(
        "QLineEdit { background: rgba(255,255,255,14); color: white;"
        " border: 1px solid rgba(255,255,255,61); border-radius: 12px; padding: 0 12px; }"
        "QLineEdit:focus { border: 2px solid #00FFFF; }"));
    auto* fieldIcon =
        new kit::ui::IconLabel(kit::ui::Icon::Label, 20, withOpacity(Qt::white, 0.6), _nameField);
    // The icon lets pointer events through, so clicking on it still reaches the field underneath.
    fieldIcon->setAttribute(Qt::WA_TransparentForMouseEvents);
    fieldIcon->move(13, 13);
    nameBlock->addWidget(_nameField);
    column->addLayout(nameBlock);
    // Its input action moves on to the next control.
    connect(_nameField, &QLineEdit::returnPressed, this,
            [this] { kit::ui::focusNextStop(_nameField); });

    // File row.
    _fileRow->setTexts(t("no_file_selected"), false, t("browse"));
    // Keys come through this handler and clicks through activated; both start the same picker. The
    // handler answers false for any key outside the short activation set, so that key goes on to
    // the control's other handling.
    _fileRow->setKeyHandler([this](QKeyEvent* e) {
        if (!kit::ui::isActivation(e, kit::ui::ActivationSet::Short)) return false;
        // The picker task runs detached. _pickFile guards itself because the dialog may be
        // destroyed while the open-file dialog is awaited.
        if (!_isBusy) kit::fireAndForget(_pickFile(), "local file pick");
        return true;  // taken even while busy
    });
    connect(_fileRow, &kit::ui::FocusableControl::activated, this, [this] {
        if (!_isBusy) kit::fireAndForget(_pickFile(), "local file pick");
    });
    column->addWidget(_fileRow);

    // Error line.
    _errorLine->setObjectName(QStringLiteral("errorLine"));
    _errorLine->setFont(kit::ui::theme::textFont(12));
    _errorLine->setMaxLines(3);
    // The line stays hidden until setError receives text, and it shows at most three lines.
    _errorLine->hide();
    column->addWidget(_errorLine);

    // Buttons.
    _cancel->setLooks(
        {Qt::transparent, Qt::transparent, 2, withOpacity(Qt::white, 0.6)},
        {withOpacity(Qt::white, 0.06), kit::ui::theme::focusCyanColour, 2, Qt::white});
    _save->setLooks({kit::ui::theme::focusCyanColour, withOpacity(Qt::white, 0.0), 2, Qt::black},
                    {kit::ui::theme::focusCyanColour, Qt::white, 2, Qt::black});
    // While an import runs both are held: their keys are taken and do nothing.
    connect(_cancel, &kit::ui::FocusableControl::activated, this, [this] {
        if (!_isBusy) kit::ui::dismissDialog(this);
    });
    connect(_save, &kit::ui::FocusableControl::activated, this, [this] {
        // _saveAndImport also returns at once when busy, so a second activation cannot start a
        // second import.
        if (!_isBusy) kit::fireAndForget(_saveAndImport(), "local file import");
    });
    auto* actions = new QHBoxLayout;
    actions->setSpacing(10);
    actions->addStretch(1);
    actions->addWidget(_cancel);
    actions->addWidget(_save);
    column->addSpacing(4);
    column->addLayout(actions);

    setContent(form);
    // Focus goes to the name field only after the next frame, once the form has been set as the
    // box's content.
    kit::ui::focusAfterNextFrame(_nameField);
}

QString LocalFileImportDialog::t(const char* key) const {
    return Translate::text(_languageCode, QString::fromLatin1(key));
}

QString LocalFileImportDialog::fileRowText() const {
    return _fileRow->shownText();
}

// The cross has no held setter, so its public flag is set and it is repainted by hand. Save
// additionally shows a black spinner while busy.
void LocalFileImportDialog::setBusy(bool busy) {
    _isBusy = busy;
    _close->held = busy;
    _close->update();
    _cancel->setHeld(busy);
    _save->setHeld(busy);
    _save->setSpinner(busy, Qt::black);
}

// nullopt hides the line and clears errorText. Any text, even an empty string, shows it.
// updateGeometry lets the box grow or shrink as the line appears or goes.
void LocalFileImportDialog::setError(std::optional<QString> text) {
    _errorText = std::move(text);
    _errorLine->setText(_errorText.value_or(QString()));
    _errorLine->setVisible(_errorText.has_value());
    updateGeometry();
}

QCoro::Task<void> LocalFileImportDialog::_pickFile() {
    // alive becomes null if the dialog is deleted while the picker is awaited. Every use of this
    // after the await checks it first.
    QPointer<LocalFileImportDialog> alive(this);
    kit::ui::OpenFileOptions options;
    options.title = t("import_local_m3u_title");
    options.nameFilters = {QStringLiteral("M3U (*.m3u *.m3u8 *.txt)")};
    std::optional<QString> path;
    try {
        auto pick = kit::ui::pickOpenFile(this, std::move(options));
        path = co_await std::move(pick);
    } catch (...) {
        // A failing picker leaves the earlier path and row text unchanged and only reports the
        // failure, prefixed by the translated message.
        const QString message = ::errorText(std::current_exception());
        if (alive) setError(t("failed_pick_file") + QStringLiteral(": ") + message);
        co_return;
    }
    // An empty pick result leaves the earlier choice and any earlier error as they were.
    if (!alive || !path) co_return;
    _pickedPath = *path;
    // Only the file name is shown; the full path stays in _pickedPath for the import. A successful
    // pick also clears an earlier error such as the "select a file" message.
    _fileRow->setTexts(fileNameOf(*path), true, t("browse"));
    setError(std::nullopt);
}

QCoro::Task<void> LocalFileImportDialog::_saveAndImport() {
    if (_isBusy) co_return;
    // A missing or whitespace-only path only shows the select error. The dialog never goes busy in
    // that case.
    if (!_pickedPath || _pickedPath->trimmed().isEmpty()) {
        setError(t("select_local_m3u_error"));
        co_return;
    }
    QPointer<LocalFileImportDialog> alive(this);
    setBusy(true);
    setError(std::nullopt);
    // The path and name are copied before the first await, so editing the field while parsing runs
    // does not change what is saved.
    const QString path = *_pickedPath;
    const QString trimmed = _nameField->text().trimmed();
    // A name of only spaces counts as empty and becomes the default name.
    const QString name = trimmed.isEmpty() ? _defaultName : trimmed;
    // The work may outlive the dialog; it keeps its own references.
    kit::state::ProviderContainer& container = _container;
    std::function<void()> onImported = _onImported;
    try {
        // The parse and the store share one try. A failure at either step lands in the same error
        // line, and the dialog stays open for another attempt.
        const std::shared_ptr<M3uParserService> parser = container.read(m3uParserProvider);
        auto parse = parser->parseLocalM3U(path);
        M3uPlaylist playlist = co_await std::move(parse);

        Account account;
        account.loginType = PlaylistKind::LocalFile;
        account.name = name;
        account.filePath = path;
        // The account carries the file's path both as filePath and as serverUrl.
        account.serverUrl = path;
        account.lastUpdated = QDateTime::currentDateTime();
        AddPlaylistOptions lists;
        // The parser's pair is moved into the options, first as the channels and second as the
        // categories.
        lists.initialChannels = std::move(playlist.first);
        lists.initialCategories = std::move(playlist.second);
        const std::shared_ptr<SavedPlaylistsNotifier> playlists =
            container.read(savedPlaylistsProvider.notifier());
        auto add = playlists->addPlaylist(std::move(account), std::move(lists));
        co_await std::move(add);
    } catch (...) {
        const QString message = ::errorText(std::current_exception());
        // On failure, busy is lifted so the user can change the name or file and save again. If
        // the dialog is gone, nothing of it is touched.
        if (!alive) co_return;
        setError(message);
        setBusy(false);
        co_return;
    }
    if (!alive) co_return;
    // The dialog closes with true as its result. The callback runs afterwards from the local copy
    // taken before the awaits, not from the member.
    kit::ui::closeDialog(this, true);
    if (onImported) onImported();
}

}  // namespace playlist_selection
