#pragma once

// Modal dialogs as overlays inside the window: a dimming layer over the whole
// window with the dialog's content centred on it. While the dialog is open
// the focus stays inside it (Tab, the arrow keys and programmatic focus
// changes cannot leave it), the page beneath gets no pointer input, a Back
// key (Escape, remote or browser Back) or a press of the mouse's back button
// that the content leaves unhandled closes it without a result, and so does a
// click outside the content when the options allow. The result is delivered as an awaited value or
// a signal; nothing runs a nested event loop.
//
//   // Inside a coroutine of the screen:
//   auto answer = co_await kit::ui::showDialog<bool>(this, new DeleteConfirmationDialog(name));
//   if (!alive) co_return;                       // the screen may be gone
//   if (answer.value_or(false)) ...
//
//   // Inside the dialog's content:
//   connect(deleteButton, &FocusableControl::activated, this, [this] { kit::ui::closeDialog(this,
//   true); });
//
// The content is reparented into the layer and destroyed with it when the
// dialog closes. A content that wants a first focus asks for it itself
// (focusAfterNextFrame); otherwise the layer holds the focus, so keys still
// reach the dialog.

#include <QColor>
#include <QCoroTask>
#include <QMargins>
#include <QObject>
#include <QPointer>
#include <QVariant>
#include <coroutine>
#include <memory>
#include <optional>
#include <vector>

class QWidget;

namespace kit::ui {

struct DialogOptions {
    // A click on the dimmed area outside the content closes without a result.
    bool dismissOnOutsideClick = true;
    QColor barrierColor = QColor(0, 0, 0, 138);
    // The least room kept between the content and the window's edges.
    QMargins insets = QMargins(40, 24, 40, 24);
};

namespace detail {
struct DialogOutcome {
    std::optional<std::optional<QVariant>> result;  // set once: closed, with or without a value
    std::vector<std::coroutine_handle<>> waiters;
};
}  // namespace detail

// One open dialog. Owned by its layer; gone shortly after it closes.
class DialogRoute : public QObject {
    Q_OBJECT

public:
    ~DialogRoute() override;

    QWidget* content() const { return _content; }
    bool isOpen() const { return !_outcome->result.has_value(); }

    // Closes with a result, or without one. Only the first call counts.
    void close(const QVariant& result);
    void dismiss();

    // Completes when the dialog has closed: the result, or none when it was
    // dismissed (Back key, outside click, window gone).
    QCoro::Task<std::optional<QVariant>> result();

signals:
    // Emitted once the dialog is hidden and the focus is back on the page.
    void finished(const std::optional<QVariant>& result);

private:
    friend class DialogLayer;
    DialogRoute(QObject* layer, QWidget* content, std::shared_ptr<detail::DialogOutcome> outcome);
    void finish(std::optional<QVariant> result);

    QPointer<QWidget> _content;
    std::shared_ptr<detail::DialogOutcome> _outcome;
};

// Opens `content` as a modal dialog in the window of `anyWidgetInWindow`.
DialogRoute* openDialog(QWidget* anyWidgetInWindow, QWidget* content,
                        const DialogOptions& options = {});

// Opens the dialog and awaits its result as a T.
template <typename T>
QCoro::Task<std::optional<T>> showDialog(QWidget* anyWidgetInWindow, QWidget* content,
                                         DialogOptions options = {}) {
    DialogRoute* route = openDialog(anyWidgetInWindow, content, options);
    auto closed = route->result();
    const std::optional<QVariant> value = co_await std::move(closed);
    if (!value) co_return std::nullopt;
    co_return value->template value<T>();
}

// The open dialog a widget sits in, nullptr outside any dialog.
DialogRoute* dialogRouteOf(const QWidget* widgetInDialog);

// Closes the dialog the widget sits in, with a result or without one.
void closeDialog(const QWidget* widgetInDialog, const QVariant& result);
void dismissDialog(const QWidget* widgetInDialog);

}  // namespace kit::ui
