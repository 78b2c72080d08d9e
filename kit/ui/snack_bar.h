#pragma once

// Snack bars: short messages at the bottom of the window, one at a time, in
// the order they were asked for. They sit above the page and below dialogs,
// take no focus and stay 4 s unless told otherwise.
//
//   kit::ui::showSnackBar(this, tr("playlist_refreshed_success"));
//   kit::ui::showSnackBar(this, message, {.accent = kit::ui::SnackBarAccent::RedAccent});
//   kit::ui::showSnackBar(this, "Error: " + text, {.durationMs = 5000, .accent =
//   kit::ui::SnackBarAccent::Red});

#include <QColor>
#include <QList>
#include <QString>
#include <QVariantAnimation>
#include <QWidget>
#include <optional>

#include "kit/async/clock.h"

namespace kit::ui {

enum class SnackBarAccent {
    Standard,   // the inverse of the surface
    RedAccent,  // failed refreshes
    Red,        // the home screen's failures
};

struct SnackBarOptions {
    int durationMs = 4000;
    SnackBarAccent accent = SnackBarAccent::Standard;
    // At most this many lines, the last cut with an ellipsis; 0: no limit.
    int maxLines = 0;
};

// Queues a snack bar in the window of `anyWidgetInWindow`.
void showSnackBar(QWidget* anyWidgetInWindow, const QString& text,
                  const SnackBarOptions& options = {});

// The queue and the bar of one window; created with the first snack bar.
class SnackBarHost : public QWidget {
    Q_OBJECT

public:
    // The host of the widget's window, created when there is none yet.
    static SnackBarHost* of(QWidget* anyWidgetInWindow);
    // The host of the widget's window if one exists.
    static SnackBarHost* find(const QWidget* anyWidgetInWindow);

    void enqueue(const QString& text, const SnackBarOptions& options);

    // What shows now (empty while none shows) and what waits, in order.
    bool isShowing() const { return _current.has_value(); }
    QString currentText() const;
    SnackBarOptions currentOptions() const;
    QStringList queuedTexts() const;
    // The current text as laid out in the bar's width.
    QStringList currentLines() const { return _lines; }

    // Time of the slide in and out.
    static constexpr int transitionMs = 250;

signals:
    void shown(const QString& text);
    void hidden(const QString& text);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    struct Entry {
        QString text;
        SnackBarOptions options;
    };

    explicit SnackBarHost(QWidget* window);
    void showNext();
    void beginHide();
    void place();
    QColor backgroundColor() const;
    QColor textColor() const;

    QList<Entry> _queue;
    std::optional<Entry> _current;
    QStringList _lines;
    kit::Timer _stayTimer;
    QVariantAnimation _slide;  // 0 hidden below the window, 1 fully shown
    bool _hiding = false;
};

}  // namespace kit::ui
