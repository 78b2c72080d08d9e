#pragma once

// "/history": the watch history of the active playlist, newest first. A row
// plays its entry again; the bar's delete button clears the history after a
// confirmation. The screen follows historyProvider; it only remembers the
// entry it played last, whose row takes the focus on return wherever the
// entry has moved to.

#include <QList>
#include <QString>
#include <QWidget>
#include <optional>

#include "app/models/channel.h"
#include "app/models/history_item.h"

class QLabel;
class QStackedWidget;
class AppBar;
class AppBarButton;
namespace kit::state {
class ProviderContainer;
class ProviderWatcher;
}  // namespace kit::state
namespace kit::storage {
class ObjectDb;
}
namespace kit::ui {
class VirtualList;
}
namespace history {
class HistoryRow;
}

// The channel a live entry plays: the stored one its id names (a whole
// number is a database id, anything else an address, looked up across every
// playlist), else, for an address, an unstored channel with the entry's name
// and image. None when neither applies or no database is open.
std::optional<Channel> historyChannel(kit::storage::ObjectDb* db, const HistoryItem& item);

class HistoryScreen : public QWidget {
    Q_OBJECT

public:
    explicit HistoryScreen(kit::state::ProviderContainer& container, QWidget* parent = nullptr);

    AppBar* appBar() const { return _bar; }
    AppBarButton* clearButton() const { return _clear; }
    kit::ui::VirtualList* list() const { return _list; }
    history::HistoryRow* row(int index) const;
    const QList<HistoryItem>& shownItems() const { return _items; }
    // The text in place of the list; empty while the list shows.
    QString message() const;

    void play(const HistoryItem& item);

protected:
    void showEvent(QShowEvent* event) override;

private:
    void build(kit::state::ProviderWatcher& watcher);
    void confirmClear();
    void focusEntry(const QString& id);

    kit::state::ProviderContainer& _container;
    kit::state::ProviderWatcher* _watcher = nullptr;
    AppBar* _bar = nullptr;
    AppBarButton* _clear = nullptr;
    QStackedWidget* _body = nullptr;
    kit::ui::VirtualList* _list = nullptr;
    QLabel* _empty = nullptr;
    QList<HistoryItem> _items;
    // Set while the back control holds the first focus in place of a row.
    bool _firstRowWantsFocus = false;
    // The id of the entry a player was opened for, until the screen shows again.
    std::optional<QString> _replayedId;
};
