/*
 * Builds the history screen: an app bar with a clear button above a stacked body that switches
 * between a virtual list of rows and an empty-state label. A ProviderWatcher reruns build whenever
 * what it watches changes, history included. build swaps the body, then either recounts or resets
 * the list, and moves focus off a list that has been hidden. play records the id of the entry it
 * opens, and the next showEvent queues focusEntry to focus that entry wherever it now sits.
 * Clearing passes through a dialog, and a coroutine starts the notifier's clear only when the
 * answer is Delete.
 */
#include "app/screens/history/history_screen.h"

#include <QApplication>
#include <QDateTime>
#include <QLabel>
#include <QPointer>
#include <QStackedWidget>
#include <QVBoxLayout>
#include <utility>

#include "app/models/catalogue_db.h"
#include "app/providers/history_provider.h"
#include "app/providers/language_provider.h"
#include "app/screens/history/history_controls.h"
#include "app/screens/kept_changes.h"
#include "app/screens/open_pages.h"
#include "app/services/isar_service.h"
#include "app/widgets/app_bar.h"
#include "kit/async/async.h"
#include "kit/log/log.h"
#include "kit/routing/router.h"
#include "kit/state/container.h"
#include "kit/state/provider_watcher.h"
#include "kit/ui/dialog.h"
#include "kit/ui/focus.h"
#include "kit/ui/snack_bar.h"
#include "kit/ui/theme.h"
#include "kit/ui/virtual_list.h"

using kit::state::ProviderWatcher;
using namespace kit::ui;

namespace {

const kit::Log historyScreenLog("history");

// A failure to read the database service is logged and returned as nullptr, which historyChannel
// treats as having no stored channel.
kit::storage::ObjectDb* openDatabase(kit::state::ProviderContainer& container) {
    try {
        return &container.read(isarServiceProvider)->db();
    } catch (const std::exception& e) {
        historyScreenLog.warning(QStringLiteral("No database: ") + QString::fromUtf8(e.what()));
        return nullptr;
    }
}

// Clears once the dialog answers Delete, without waiting for the clear.
QCoro::Task<void> clearWhenConfirmed(QPointer<QWidget> alive,
                                     QCoro::Task<std::optional<bool>> closed,
                                     std::shared_ptr<HistoryNotifier> notifier, QString language) {
    const std::optional<bool> answer = co_await std::move(closed);
    // A nullopt answer (dialog dismissed) and false both stop here, as does a screen that has
    // already been destroyed.
    if (!alive || answer != true) co_return;
    // The clear is handed to startKeptChange together with a failure text key and a log label;
    // this coroutine does not await it.
    startKeptChange(alive, language, notifier->clear(), "history_not_cleared",
                    "clearing the watch history");
}

}  // namespace

std::optional<Channel> historyChannel(kit::storage::ObjectDb* db, const HistoryItem& item) {
    std::optional<Channel> channel;
    if (db) {
        bool isNumber = false;
        // An id such as "1234" is looked up with getSync(1234). An address does not parse as a
        // number, so it is matched by url instead.
        const qint64 id = item.id.toLongLong(&isNumber);
        try {
            channel = isNumber ? channels(*db).getSync(id)
                               : channels(*db).findFirstSync(urlEqualTo(item.id));
        } catch (const std::exception& e) {
            // A failed lookup is only logged; channel stays empty, and the address fallback below
            // can still apply.
            historyScreenLog.warning(QStringLiteral("Channel lookup failed: ") +
                                     QString::fromUtf8(e.what()));
        }
    }
    // Only ids that start with "http" get an unstored channel. A numeric id with no stored match
    // yields none.
    if (!channel && item.id.startsWith(QLatin1String("http"))) {
        Channel unstored;
        unstored.url = item.id;
        unstored.name = item.name;
        unstored.logo = item.coverUrl;
        channel = unstored;
    }
    return channel;
}

HistoryScreen::HistoryScreen(kit::state::ProviderContainer& container, QWidget* parent)
    : QWidget(parent), _container(container) {
    setObjectName(QStringLiteral("HistoryScreen"));
    setAutoFillBackground(true);
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, QColor::fromRgba(theme::pageBackground));
    setPalette(palette);

    _bar = new AppBar(QString(), this);
    _clear = new AppBarButton(QStringLiteral("clear_history_button"), Icon::Delete, _bar);
    _bar->addAction(_clear);
    connect(_clear, &FocusableControl::activated, this, &HistoryScreen::confirmClear);

    _body = new QStackedWidget(this);
    _list = new VirtualList(QStringLiteral("history_list"), _body);
    _list->setRowHeight(history::HistoryRow::kHeight);
    _list->setSpacing(12);
    _list->setPadding(QMargins(20, 8, 20, 0));
    // The bounds check skips indices outside the current items. The time is read at each bind, so
    // the time ago is refreshed whenever a row is rebound.
    _list->setItemWidgets<history::HistoryRow>(
        [](QWidget* parent) { return new history::HistoryRow(parent); },
        [this](int index, history::HistoryRow* row) {
            if (index >= 0 && index < _items.size())
                row->bind(_items.at(index), QDateTime::currentDateTime());
        });
    connect(_list, &VirtualView::activated, this, [this](int index) {
        if (index >= 0 && index < _items.size()) play(_items.at(index));
    });
    _empty = new QLabel(_body);
    _empty->setAlignment(Qt::AlignCenter);
    _empty->setWordWrap(true);
    _empty->setFont(theme::textFont(18));
    _empty->setStyleSheet(
        QStringLiteral("color: %1;").arg(withOpacity(Qt::white, 0.7).name(QColor::HexArgb)));
    // The list is added first, so the body starts on the list until build switches it.
    _body->addWidget(_list);
    _body->addWidget(_empty);

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(_bar);
    column->addWidget(_body, 1);

    DirectionalFocus::install(this);
    _watcher = new ProviderWatcher(_container, this, [this](ProviderWatcher& w) { build(w); });
    // Calling rebuild at once means the first build runs inside the constructor, before the screen
    // is shown.
    _watcher->rebuild();

    // The first row takes the focus, else the back control until rows arrive.
    afterFirstShow(this, [this] {
        if (_body->currentWidget() == _list && _list->count() > 0) {
            _list->focusIndex(0);
        } else {
            // The flag lets the first non-empty build hand the focus to row 0, but only if the
            // back control still holds it.
            _firstRowWantsFocus = true;
            _bar->backButton()->setFocus(Qt::OtherFocusReason);
        }
    });
}

history::HistoryRow* HistoryScreen::row(int index) const {
    return qobject_cast<history::HistoryRow*>(_list->itemWidget(index));
}

QString HistoryScreen::message() const {
    return _body->currentWidget() == _empty ? _empty->text() : QString();
}

void HistoryScreen::build(ProviderWatcher& w) {
    _bar->setTitle(Translate::tr(QStringLiteral("recently_watched"), w));
    _empty->setText(Translate::tr(QStringLiteral("no_history"), w));
    const QList<HistoryItem> items = w.watch(historyProvider);
    // Whether the list had focus is captured before the body is switched.
    const bool listHadFocus = _list->isAncestorOf(focusWidget()) || focusWidget() == _list;
    // same holds only when the list is already showing equal items. In that case the list is
    // recounted with setCount rather than reset.
    const bool same = _body->currentWidget() == _list && items == _items;
    _items = items;
    if (_items.isEmpty()) {
        _list->reset(0);
        _body->setCurrentWidget(_empty);
        // This moves the focus to the back control so it does not stay inside the hidden list.
        if (listHadFocus) _bar->backButton()->setFocus(Qt::OtherFocusReason);
        return;
    }
    _body->setCurrentWidget(_list);
    if (same) {
        _list->setCount(int(_items.size()));
    } else {
        _list->reset(int(_items.size()));
    }
    // exchange clears the flag on the first non-empty build whether or not it moves the focus. A
    // user who has moved elsewhere keeps their focus.
    if (std::exchange(_firstRowWantsFocus, false) && _bar->backButton()->hasFocus())
        _list->focusIndex(0);
}

void HistoryScreen::play(const HistoryItem& item) {
    auto* router = kit::routing::Router::of(this);
    if (!router) return;
    if (item.streamType == QLatin1String("live")) {
        // A live entry plays as a list of one channel at position 0. When no channel is found, the
        // snack bar shows and _replayedId stays unchanged.
        const std::optional<Channel> channel = historyChannel(openDatabase(_container), item);
        if (!channel) {
            showSnackBar(this, QStringLiteral("Live stream no longer available or invalid."));
            return;
        }
        _replayedId = item.id;
        openLivePlayer(*router, {*channel}, 0);
        return;
    }
    VodVideoPlayerArguments vod;
    vod.id = item.id;
    vod.title = item.name;
    vod.containerExtension = extensionOrMp4(item.containerExtension);
    vod.streamType = item.streamType;
    vod.coverUrl = item.coverUrl;
    _replayedId = item.id;
    openVodPlayer(*router, _container, std::move(vod));
}

void HistoryScreen::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // exchange clears the id, so a later show that did not follow a play leaves the focus alone.
    const std::optional<QString> replayed = std::exchange(_replayedId, std::nullopt);
    if (!replayed) return;
    // Back from the player, which has moved the entry to the top: after the
    // router has given the focus back to the row that was activated, the
    // focus goes on to wherever the entry now is.
    QPointer<HistoryScreen> alive(this);
    // The alive pointer makes the queued call do nothing if the screen has been destroyed before
    // it runs.
    QMetaObject::invokeMethod(
        this,
        [this, alive, id = *replayed] {
            if (alive) focusEntry(id);
        },
        Qt::QueuedConnection);
}

void HistoryScreen::focusEntry(const QString& id) {
    QWidget* focused = QApplication::focusWidget();
    // A control of the bar keeps a focus the user gave it.
    if (focused && isAncestorOf(focused) && !_list->isAncestorOf(focused) && focused != _list)
        return;
    // Nothing happens while the empty label shows. If the id is no longer listed, the focus stays
    // where it is.
    if (_body->currentWidget() != _list) return;
    for (int i = 0; i < _items.size(); ++i) {
        if (_items.at(i).id == id) {
            _list->focusIndex(i);
            return;
        }
    }
}

void HistoryScreen::confirmClear() {
    // The language is read once and used both for the dialog texts and for the clear's failure
    // message.
    const QString language = _container.read(languageProvider);
    auto* dialog = new history::ClearHistoryDialog(
        Translate::text(language, QStringLiteral("clear_history")),
        Translate::text(language, QStringLiteral("confirm_delete_history")));
    // The notifier of the history shown now, even if the playlist changes
    // while the dialog is open.
    std::shared_ptr<HistoryNotifier> notifier = _container.read(historyProvider.notifier());
    // The dialog's task is given to a fire-and-forget coroutine, so confirmClear returns at once.
    auto closed = showDialog<bool>(this, dialog);
    kit::fireAndForget(
        clearWhenConfirmed(QPointer<QWidget>(this), std::move(closed), notifier, language),
        "clear history dialog");
}
