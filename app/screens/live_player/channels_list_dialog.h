#pragma once

// The channel chooser the live player lays over the video: every channel of
// its list, numbered from 1, the playing one marked and focused, the focus
// wrapping from the first row to the last and back. Only the rows near the
// visible part exist, so a list of 100 000 channels opens at once. Its
// result is the chosen row's index (a list may hold equal channels).

#include <QCoroTask>
#include <QList>
#include <QWidget>
#include <optional>

#include "app/models/channel.h"
#include "kit/ui/focusable_control.h"

namespace kit::ui {
class VirtualList;
}

class ChannelsListDialog : public QWidget {
    Q_OBJECT

public:
    static constexpr int kRowHeight = 56;

    // The list is read, never changed; it must outlive the dialog.
    ChannelsListDialog(const QList<Channel>& channels, int currentIndex, QWidget* parent = nullptr);

    // Opens the dialog over the window of `host` and completes with the
    // chosen index, or none when it was closed without a choice.
    static QCoro::Task<std::optional<int>> choose(QWidget* host, const QList<Channel>& channels,
                                                  int currentIndex);

    kit::ui::VirtualList* list() const { return _list; }
    int currentIndex() const { return _currentIndex; }
    // The offset the list opens at: the playing row third from the top.
    static int initialScrollOffset(int currentIndex);

    QSize sizeHint() const override;

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void start();

    const QList<Channel>& _channels;
    int _currentIndex;
    kit::ui::VirtualList* _list;
    QWidget* _watchedWindow = nullptr;
    bool _started = false;
};

// One row: its 1-based number and the channel's name.
class ChannelsListRow : public kit::ui::FocusableControl {
    Q_OBJECT

public:
    explicit ChannelsListRow(QWidget* parent = nullptr);

    void bind(int index, const Channel& channel, bool playing);
    QString title() const { return _title; }
    int number() const { return _number; }
    bool isPlaying() const { return _playing; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    int _number = 0;
    QString _title;
    bool _playing = false;
};
