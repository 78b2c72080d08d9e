/*
 * Runs a change to kept data in the background. If awaiting the change throws a std::exception, it
 * logs the reason and shows a translated snack bar in the top-level window. The text is translated
 * when the change starts, not when it fails. The window is held through a QPointer, so a window
 * closed in the meantime gets no notice.
 */
#include "app/screens/kept_changes.h"

#include <QPointer>
#include <QWidget>
#include <exception>
#include <utility>

#include "app/providers/language_provider.h"
#include "kit/async/async.h"
#include "kit/log/log.h"
#include "kit/ui/snack_bar.h"

namespace {

const kit::Log keptLog("kept");

// Long enough to read two lines.
constexpr int kNoticeMs = 5000;

QCoro::Task<void> tellWhenNotSaved(QPointer<QWidget> window, QString text, QCoro::Task<void> change,
                                   const char* what) {
    try {
        co_await std::move(change);
    } catch (const std::exception& e) {
        keptLog.warning(QStringLiteral("%1 not saved: %2")
                            .arg(QLatin1String(what), QString::fromUtf8(e.what())));
        if (window) kit::ui::showSnackBar(window, text, {.durationMs = kNoticeMs});
    }
}

}  // namespace

void startKeptChange(QWidget* inWindow, const QString& language, QCoro::Task<void> change,
                     const char* messageKey, const char* what) {
    // Holds the top-level window rather than the widget, so the notice can still appear after the
    // widget is gone, as long as its window remains.
    QPointer<QWidget> window(inWindow ? inWindow->window() : nullptr);
    kit::fireAndForget(
        tellWhenNotSaved(window, Translate::text(language, QLatin1String(messageKey)),
                         std::move(change), what),
        what);
}
