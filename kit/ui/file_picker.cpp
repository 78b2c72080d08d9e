/*
 * Bridges a window-modal QFileDialog to a QCoro task. A shared PickOutcome is filled by finish,
 * from the dialog's finished signal or from its destruction, whichever comes first. The coroutine
 * suspends on a PickAwaiter until that happens, and finish resumes it through a queued call. The
 * dialog's lambdas and the coroutine each hold the outcome by shared pointer, so it stays alive
 * for whichever side uses it last.
 */
#include "kit/ui/file_picker.h"

#include <QApplication>
#include <QFileDialog>
#include <QPointer>
#include <coroutine>
#include <memory>
#include <vector>

namespace kit::ui {

namespace {

struct PickOutcome {
    bool done = false;
    bool accepted = false;
    QStringList files;
    std::coroutine_handle<> waiter;
};

struct PickAwaiter {
    std::shared_ptr<PickOutcome> outcome;

    // If the dialog closed before the await, the coroutine does not suspend at all.
    bool await_ready() const noexcept { return outcome->done; }
    void await_suspend(std::coroutine_handle<> waiter) { outcome->waiter = waiter; }
    void await_resume() const noexcept {}
};

void finish(const std::shared_ptr<PickOutcome>& outcome, bool accepted, QStringList files) {
    // The first report wins, so the destruction that follows a finished, delete-on-close dialog
    // changes nothing.
    if (outcome->done) return;
    outcome->done = true;
    outcome->accepted = accepted;
    outcome->files = std::move(files);
    // With no coroutine waiting yet, there is nothing to resume; await_ready will then see done
    // and go straight on.
    if (!outcome->waiter) return;
    // Resumed on a later turn, outside the dialog's own signal handling.
    QMetaObject::invokeMethod(
        qApp,
        [outcome] {
            // Exchanging the handle for null makes sure it is resumed at most once.
            auto waiter = std::exchange(outcome->waiter, nullptr);
            if (waiter) waiter.resume();
        },
        Qt::QueuedConnection);
}

}  // namespace

QCoro::Task<std::optional<QString>> pickOpenFile(QWidget* parent, OpenFileOptions options) {
    auto outcome = std::make_shared<PickOutcome>();
    auto* dialog = new QFileDialog(parent, options.title, options.directory);
    dialog->setObjectName(QStringLiteral("openFileDialog"));
    dialog->setOption(QFileDialog::DontUseNativeDialog);
    dialog->setFileMode(QFileDialog::ExistingFile);
    dialog->setAcceptMode(QFileDialog::AcceptOpen);
    if (!options.nameFilters.isEmpty()) dialog->setNameFilters(options.nameFilters);
    // Deleted on close, which emits destroyed; finish ignores that second report.
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    QPointer<QWidget> owner(parent);
    QObject::connect(dialog, &QDialog::finished, dialog, [outcome, dialog, owner](int result) {
        finish(outcome, result == QDialog::Accepted, dialog->selectedFiles());
        // Without a window manager to do it, the keys would reach no window.
        if (owner && !QApplication::activeWindow()) owner->window()->activateWindow();
    });
    // If the dialog is destroyed without finishing, for instance along with its parent, the task
    // completes as cancelled.
    QObject::connect(dialog, &QObject::destroyed, [outcome] { finish(outcome, false, {}); });
    dialog->open();

    PickAwaiter closed{outcome};
    co_await closed;
    if (!outcome->accepted) co_return std::nullopt;
    // In ExistingFile mode one path is expected; any other count is thrown as FilePickError
    // instead of being returned.
    if (outcome->files.size() != 1)
        throw FilePickError("Expected one file, got " + std::to_string(outcome->files.size()));
    const QString path = outcome->files.first();
    co_return path;
}

}  // namespace kit::ui
