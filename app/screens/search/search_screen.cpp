/*
 * Wires up the search page. The text field writes every change to searchQueryProvider, and a
 * ProviderWatcher reruns build whenever the query or searchResultsProvider changes. build switches
 * a three-page stack between the virtual hit list, a spinner and a centred message. It copies the
 * hits into _hits, which the list's bind callback and its activation read by index, and
 * showMessage empties them again. Key handlers on the field, on each card and on the screen itself
 * move the focus between the field, the first hit and the screen. A PopGuard blocks popping while
 * the field has the focus.
 */
#include "app/screens/search/search_screen.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QStackedWidget>
#include <QVBoxLayout>

#include "app/models/catalogue_db.h"
#include "app/models/tv_series.h"
#include "app/providers/language_provider.h"
#include "app/providers/search_provider.h"
#include "app/screens/open_pages.h"
#include "app/screens/search/search_controls.h"
#include "app/services/isar_service.h"
#include "app/utils/error_text.h"
#include "kit/log/log.h"
#include "kit/routing/router.h"
#include "kit/state/container.h"
#include "kit/state/provider_watcher.h"
#include "kit/ui/focus.h"
#include "kit/ui/keys.h"
#include "kit/ui/spinner.h"
#include "kit/ui/text_field.h"
#include "kit/ui/theme.h"
#include "kit/ui/virtual_list.h"

using kit::state::ProviderWatcher;
using namespace kit::ui;

namespace {

const kit::Log searchLog("search");

// Cards are built this far beyond the visible ones.
constexpr int kCacheExtent = 400;

// A live hit's channel: its own, else the stored one its id names.
std::optional<Channel> liveChannel(kit::state::ProviderContainer& container,
                                   const SearchResultItem& hit) {
    // A channel carried in the hit is used directly; the database is consulted only when there is
    // none.
    if (hit.channel) return hit.channel;
    bool ok = false;
    // If the id doesn't parse, ok stays false and the lookup below uses 0.
    const qint64 id = hit.id.toLongLong(&ok);
    // Reading the service or querying may throw; that is logged and treated as no channel, and
    // openHit then opens nothing.
    try {
        const std::shared_ptr<IsarService> isar = container.read(isarServiceProvider);
        return channels(isar->db()).getSync(ok ? id : 0);
    } catch (const std::exception& e) {
        searchLog.warning(QStringLiteral("Channel lookup failed: ") + QString::fromUtf8(e.what()));
        return std::nullopt;
    }
}

}  // namespace

SearchScreen::SearchScreen(kit::state::ProviderContainer& container, QWidget* parent)
    : QWidget(parent), _container(container) {
    setObjectName(QStringLiteral("SearchScreen"));
    setAutoFillBackground(true);
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, QColor::fromRgba(theme::pageBackground));
    setPalette(palette);

    _back = new search::BackButton(this);
    // The stored query is cleared before popping, so the next visit starts empty.
    connect(_back, &FocusableControl::activated, this, [this] {
        setQuery(QString());
        if (auto* router = kit::routing::Router::of(this)) router->pop();
    });
    // Created without a parent; SearchBox reparents it into its row.
    _field = new TextField(QStringLiteral("search_field"));
    _field->setKeyHandler([this](QKeyEvent* e) { return _handleFieldKey(e); });
    _box = new search::SearchBox(_field, this);
    connect(_box, &search::SearchBox::clearRequested, this, [this] {
        _field->clear();
        setQuery(QString());
    });
    // Every keystroke goes straight into the provider, and build reacts through the watcher rather
    // than here.
    connect(_field, &QLineEdit::textChanged, this, &SearchScreen::setQuery);
    connect(_field, &TextField::focusChanged, this, &SearchScreen::_onSearchFocusChanged);

    _results = new QStackedWidget(this);
    _list = new VirtualList(QStringLiteral("search_results"), _results);
    _list->setRowHeight(search::HitCard::kHeight);
    _list->setSpacing(12);
    // Room for the focused card's glow.
    _list->setPadding(QMargins(16, 8, 16, 20));
    _list->setCacheExtent(kCacheExtent);
    // Cards are made on demand and rebound by index as the list recycles them.
    _list->setItemWidgets<search::HitCard>(
        [this](QWidget* parent) {
            auto* card = new search::HitCard(parent);
            // Only Arrow Up on the card at index 0 is taken here; any other key, or Up further
            // down the list, returns false.
            card->setKeyHandler([this, card](QKeyEvent* e) {
                if (keyPhase(e) != KeyPhase::Down || e->key() != Qt::Key_Up) return false;
                if (_list->indexOf(card) != 0) return false;
                _field->setFocus(Qt::OtherFocusReason);
                return true;
            });
            return card;
        },
        [this](int index, search::HitCard* card) {
            // The range check skips a bind for an index that _hits no longer holds.
            if (index >= 0 && index < _hits.size()) card->bind(_hits.at(index));
        });
    connect(_list, &VirtualView::activated, this, [this](int index) {
        if (index >= 0 && index < _hits.size()) openHit(_hits.at(index));
    });
    auto* spinnerPage = new QWidget(_results);
    auto* spinnerLayout = new QVBoxLayout(spinnerPage);
    _spinner = new Spinner(spinnerPage);
    _spinner->setDiameter(36);
    _spinner->setStrokeWidth(3);
    spinnerLayout->addWidget(_spinner, 0, Qt::AlignCenter);
    _message = new QLabel(_results);
    _message->setAlignment(Qt::AlignCenter);
    _message->setWordWrap(true);
    _message->setFont(theme::textFont(16));
    _message->setContentsMargins(24, 24, 24, 24);
    // The page order matters: build and isLoading address the spinner as index 1 and the list as
    // index 0, while the message is reached by widget.
    _results->addWidget(_list);
    _results->addWidget(spinnerPage);
    _results->addWidget(_message);

    auto* top = new QHBoxLayout;
    top->setContentsMargins(16, 16, 16, 8);
    top->setSpacing(8);
    top->addWidget(_back);
    top->addWidget(_box, 1);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addLayout(top);
    column->addWidget(_results, 1);
    setTabOrder(_back, _field);

    DirectionalFocus::install(this);
    // _onSearchFocusChanged toggles whether this guard allows popping; while popping is blocked, a
    // back request arrives as backRequested and only moves the focus out of the field.
    _popGuard = new kit::routing::PopGuard(this, true);
    connect(_popGuard, &kit::routing::PopGuard::backRequested, this,
            &SearchScreen::_releaseFieldFocus);

    // rebuild runs build once now, and the watcher reruns it whenever something it watched
    // changes.
    _watcher = new ProviderWatcher(_container, this, [this](ProviderWatcher& w) { build(w); });
    _watcher->rebuild();
    // The index is made while the first characters are typed, and kept
    // current while the screen is open.
    _watcher->listen(searchIndexProvider, [](const auto&) {});

    // Once shown: the text kept from the last visit, and the focus.
    afterFirstShow(this, [this] {
        // The restored text emits textChanged when it is non-empty, which writes the same query
        // back and shows the clear cross.
        _field->setText(_container.read(searchQueryProvider));
        // Gaining focus goes through _onSearchFocusChanged, which also asks for the keyboard.
        _field->setFocus(Qt::OtherFocusReason);
    });
}

search::HitCard* SearchScreen::card(int index) const {
    return qobject_cast<search::HitCard*>(_list->itemWidget(index));
}

QString SearchScreen::message() const {
    return _results->currentWidget() == _message ? _message->text() : QString();
}

bool SearchScreen::isLoading() const {
    // Index 1 is the spinner page, in the order the constructor added it.
    return _results->currentIndex() == 1;
}

void SearchScreen::setQuery(const QString& text) {
    _container.read(searchQueryProvider.notifier())->setState(text);
}

void SearchScreen::build(ProviderWatcher& w) {
    _field->setPlaceholderText(Translate::tr(QStringLiteral("search"), w) + QStringLiteral("..."));
    const QString query = w.watch(searchQueryProvider);
    const kit::state::AsyncValue<QList<SearchResultItem>> results = w.watch(searchResultsProvider);
    // Recorded before any early return, so shownQuery holds the query even while a message or the
    // spinner shows.
    _shownQuery = query;
    // The spinner shows only on a first load; during a refresh the current list or message stays
    // until new results arrive.
    if (results.isLoading() && !results.isRefreshing()) {
        _results->setCurrentIndex(1);
        return;
    }
    if (results.hasError()) {
        showMessage(QStringLiteral("Error: ") + errorText(results.error()), true);
        return;
    }
    // The raw text counts here, the trimmed one in the search: "ab " finds
    // nothing rather than asking for more characters.
    if (query.size() < kMinQueryLength) {
        showMessage(QStringLiteral("Type at least 3 characters to search..."), false);
        return;
    }
    const QList<SearchResultItem>& hits = results.value();
    if (hits.isEmpty()) {
        showMessage(Translate::tr(QStringLiteral("no_results"), w), false);
        return;
    }
    // When the list already shows equal hits, only the count is updated rather than a full reset;
    // the cards' bind skips hits that haven't changed.
    const bool same = _results->currentWidget() == _list && hits == _hits;
    // Assigned before setCount or reset, because the list's bind callback reads _hits.
    _hits = hits;
    _results->setCurrentIndex(0);
    if (same) {
        _list->setCount(int(_hits.size()));
    } else {
        _list->reset(int(_hits.size()));
    }
}

void SearchScreen::showMessage(const QString& text, bool failure) {
    // A list that goes away hands the focus back to the field.
    const bool listHadFocus =
        _list->isAncestorOf(QApplication::focusWidget()) || QApplication::focusWidget() == _list;
    // The hits are dropped before the list is emptied, so no bind or activation reaches stale
    // items.
    _hits.clear();
    _list->reset(0);
    _message->setText(text);
    _message->setStyleSheet(
        QStringLiteral("color: %1;")
            .arg((failure ? QColor::fromRgba(theme::redAccent) : withOpacity(Qt::white, 0.6))
                     .name(QColor::HexArgb)));
    _results->setCurrentWidget(_message);
    if (listHadFocus) _field->setFocus(Qt::OtherFocusReason);
}

void SearchScreen::openHit(const SearchResultItem& hit) {
    auto* router = kit::routing::Router::of(this);
    // Without a router above this page, nothing opens.
    if (!router) return;
    // These are the same strings hitKind uses; any type other than live or series goes to the VOD
    // player with the type as its stream type.
    if (hit.type == QLatin1String("live")) {
        const std::optional<Channel> channel = liveChannel(_container, hit);
        // The live player gets a one-channel list starting at index 0; if no channel is found,
        // nothing opens.
        if (channel) openLivePlayer(*router, {*channel}, 0);
        return;
    }
    if (hit.type == QLatin1String("series")) {
        // A series id names no episode: its details page is where one is chosen.
        TvSeries series;
        series.seriesId = hit.id;
        series.name = hit.title;
        series.cover = hit.imageUrl.value_or(QString());
        openSeriesDetails(*router, _container, series);
        return;
    }
    VodVideoPlayerArguments item;
    item.id = hit.id;
    item.title = hit.title;
    item.containerExtension = extensionOrMp4(hit.containerExtension);
    item.streamType = hit.type;
    openVodPlayer(*router, _container, std::move(item));
}

void SearchScreen::_onSearchFocusChanged(bool focused) {
    // While the field has focus the guard refuses to pop, so Back only unfocuses the field; once
    // the screen or a card holds the focus, Back closes the page.
    _popGuard->setCanPop(!focused);
    if (focused) _field->requestKeyboard();
}

void SearchScreen::_releaseFieldFocus() {
    // The focus moves to the screen itself, whose keyPressEvent leads the arrows back to the
    // field.
    if (_field->hasFocus()) setFocus(Qt::OtherFocusReason);
}

bool SearchScreen::_focusFirstResult() {
    // This acts only when the list page is showing and holds hits; false lets the caller decide
    // what Down does instead.
    if (_results->currentWidget() != _list || _list->count() == 0) return false;
    _list->focusIndex(0);
    return true;
}

bool SearchScreen::_handleFieldKey(QKeyEvent* event) {
    // Only presses in the Down phase are handled; everything else is left to the field.
    if (event->type() != QEvent::KeyPress || keyPhase(event) != KeyPhase::Down) return false;
    if (isBackKey(event)) {
        _releaseFieldFocus();
        return true;
    }
    if (event->key() == Qt::Key_Down) return _focusFirstResult();
    return false;
}

void SearchScreen::keyPressEvent(QKeyEvent* event) {
    // The screen holds the focus once the field gave it up; the arrows lead
    // back into it.
    if (keyPhase(event) == KeyPhase::Down && hasFocus()) {
        // Up always returns to the field; Down tries the first hit and falls back to the field
        // when there is none.
        if (event->key() == Qt::Key_Up || (event->key() == Qt::Key_Down && !_focusFirstResult())) {
            _field->setFocus(Qt::OtherFocusReason);
            event->accept();
            return;
        }
        // A Down that has already moved to the first hit is consumed here.
        if (event->key() == Qt::Key_Down) {
            event->accept();
            return;
        }
    }
    QWidget::keyPressEvent(event);
}
