#pragma once

// The watch-history screen's row card and its clear confirmation.

#include <QDateTime>
#include <QString>

#include "app/models/history_item.h"
#include "app/widgets/delete_dialog.h"
#include "kit/ui/focusable_control.h"

namespace kit::ui {
class ElidedLabel;
class NetworkImage;
}  // namespace kit::ui

namespace history {

// How long ago, in the history's capitals: minutes below an hour (at least
// one, also for a time ahead of now), hours below a day, days below a week,
// then "LAST WEEK". Whole units, cut towards zero, no singular.
QString formatTimeAgo(const QDateTime& time, const QDateTime& now);

// One entry: thumbnail with the kind badge, the name, and below it the
// kind's line ("Playing Now" and the time ago for live entries, a fixed
// text and bar for the others), the play symbol at the right end.
class HistoryRow : public kit::ui::FocusableControl {
    Q_OBJECT

public:
    static constexpr int kHeight = 104;

    explicit HistoryRow(QWidget* parent = nullptr);

    void bind(const HistoryItem& item, const QDateTime& now);

    QString nameText() const;
    QString badgeText() const { return _badge; }
    // "Playing Now", "Episode • VOD" or "VOD • 2h 15m".
    QString detailText() const { return _detail; }
    // The time ago of a live entry; empty for the others.
    QString timeText() const { return _time; }
    kit::ui::NetworkImage* image() const { return _image; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    QRect thumbnailRect() const;

    bool _live = false;
    bool _series = false;
    QString _badge;
    QString _detail;
    QString _time;
    kit::ui::NetworkImage* _image;
    QWidget* _pill;
    kit::ui::ElidedLabel* _name;
};

// "Cancel" or "Delete" (red) under the clear-history question (see DeleteDialog).
class ClearHistoryDialog : public DeleteDialog {
    Q_OBJECT

public:
    ClearHistoryDialog(const QString& title, const QString& message, QWidget* parent = nullptr);
};

}  // namespace history
