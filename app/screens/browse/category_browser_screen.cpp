/*
 * A two-pane browser screen: a searchable category list on the left and a virtual grid of cards on
 * the right. A kind object supplies the layout table, the category, selection and row-number
 * providers, and the creation, binding and opening of cards. Two provider watchers drive the
 * screen. The category watcher builds the rows, title and placeholders, and the grid watcher lets
 * the kind fill the grid through showCards, showGridSpinner or showGridMessage. Selecting a row
 * writes the selection through the kind. Key handlers and ordered fallback stops move the focus
 * between the back arrow, the category search, the rows, the grid header and the cards, and a
 * single hover mark on one row is cleared once the focus lands elsewhere.
 */
#include "app/screens/browse/category_browser_screen.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPointer>
#include <QVBoxLayout>
#include <algorithm>

#include "app/providers/language_provider.h"
#include "app/screens/browse/browser_kind.h"
#include "app/widgets/background_watermark.h"
#include "app/widgets/branded_background.h"
#include "kit/async/freed_memory.h"
#include "kit/routing/router.h"
#include "kit/state/provider_watcher.h"
#include "kit/ui/elided_label.h"
#include "kit/ui/focus.h"
#include "kit/ui/focusable_control.h"
#include "kit/ui/icons.h"
#include "kit/ui/text_field.h"
#include "kit/ui/theme.h"
#include "kit/ui/virtual_grid.h"
#include "kit/ui/virtual_list.h"

using browse::BrowserCategory;
using browse::BrowserPane;
using browse::CategoryListTile;
using browse::PaneGround;
using browse::SearchBox;
using kit::state::ProviderWatcher;
using namespace kit::ui;

namespace {

// Texts that may be drawn are built at most this far ahead of the view.
constexpr int gridCacheExtent = 600;
// Each category row is this many pixels tall, with 4 more between rows.
constexpr int rowHeight = 56;

}  // namespace

// ---- the screen ----------------------------------------------------------------------

CategoryBrowserScreen::CategoryBrowserScreen(std::unique_ptr<browse::BrowserKind> kind,
                                             kit::state::ProviderContainer& container,
                                             QWidget* parent)
    : QWidget(parent), _kind(std::move(kind)), _container(container) {
    setObjectName(_kind->table.screenName);
    buildLayout();
    DirectionalFocus::install(this);
    // The guard's can-pop flag is turned off while a search field holds focus (see
    // _onFocusChanged), so that Back is handled by _onBackRequested.
    _popGuard = new kit::routing::PopGuard(this, true);
    connect(_popGuard, &kit::routing::PopGuard::backRequested, this,
            &CategoryBrowserScreen::_onBackRequested);
    // Every focus change in the application arrives here, including changes outside this screen;
    // _onFocusChanged compares the widgets against its own.
    connect(qApp, &QApplication::focusChanged, this,
            [this](QWidget* old, QWidget* now) { _onFocusChanged(old, now); });

    // The grid starts unfiltered, like the closed and empty field.
    _kind->setGridQuery(_container, QString());
    connect(_categorySearch, &QLineEdit::textChanged, this, [this](const QString& text) {
        // The filter is kept lower-cased because filterCategories matches it against lower-cased
        // names.
        _categoryFilter = text.toLower();
        _categoryWatcher->rebuild();
    });
    // The grid text is lower-cased too before the kind stores it.
    connect(_gridSearch, &QLineEdit::textChanged, this,
            [this](const QString& text) { _kind->setGridQuery(_container, text.toLower()); });

    // The category build runs first, and on its first run it selects an entry and rebuilds the
    // grid itself, so the grid's first build sees that selection.
    _categoryWatcher =
        new ProviderWatcher(_container, this, [this](ProviderWatcher& w) { buildCategories(w); });
    _gridWatcher = new ProviderWatcher(_container, this,
                                       [this](ProviderWatcher& w) { _kind->buildGrid(*this, w); });
    _categoryWatcher->rebuild();
    _gridWatcher->rebuild();

    // After the first frame: the first row takes the focus.
    QPointer<CategoryBrowserScreen> alive(this);
    // The call is queued, so it runs once control returns to the event loop; the QPointer skips it
    // if the screen was deleted before then.
    QMetaObject::invokeMethod(
        this,
        [this, alive] {
            if (alive) _focusFirstRow();
        },
        Qt::QueuedConnection);
}

CategoryBrowserScreen::~CategoryBrowserScreen() {
    // The grid's search index over a whole catalogue goes with the screen.
    kit::releaseFreedMemorySoon();
}

void CategoryBrowserScreen::buildLayout() {
    const browse::KindTable& table = _kind->table;
    _content = new QWidget;
    // With a branded background, the backdrop takes the content widget. Otherwise the screen
    // paints the page colour itself, a watermark sits behind the content, and the content is made
    // a direct child whose geometry resizeEvent sets.
    if (table.brandedBackground) {
        _backdrop = new BrandedBackground(_content, this);
    } else {
        setAutoFillBackground(true);
        QPalette p = palette();
        p.setColor(QPalette::Window, QColor::fromRgba(theme::pageBackground));
        setPalette(p);
        _backdrop = new BackgroundWatermark(this);
        _content->setParent(this);
    }

    // Left pane: back arrow and category search, a divider, the list.
    auto* left = new PaneGround(_content);
    _back = new AppBarButton(QStringLiteral("browser_back"), Icon::ArrowBack, left);
    _back->setActivationSet(ActivationSet::Short);
    connect(_back, &FocusableControl::activated, this, [this] {
        // Router::of may find no router, in which case the arrow does nothing.
        if (auto* router = kit::routing::Router::of(this)) router->pop();
    });
    _categorySearch = new TextField(QStringLiteral("category_search"));
    _categorySearch->setKeyHandler([this](QKeyEvent* e) { return _handleCategorySearchKey(e); });
    auto* categoryBox = new SearchBox(_categorySearch, left);
    auto* top = new QHBoxLayout;
    top->setContentsMargins(16, 16, 16, 12);
    top->setSpacing(12);
    top->addWidget(_back);
    top->addWidget(categoryBox, 1);
    auto* divider = new QWidget(left);
    divider->setFixedHeight(1);
    divider->setAutoFillBackground(true);
    QPalette dp = divider->palette();
    dp.setColor(QPalette::Window, withOpacity(theme::whiteColour, 0.1));
    divider->setPalette(dp);

    _list = new VirtualList(QStringLiteral("category_list"));
    _list->setRowHeight(rowHeight);
    _list->setSpacing(4);
    _list->setPadding(QMargins(12, 10, 12, 10));
    // Tiles are made by the first function and bound to whichever index the second one gets, so
    // the data of each row lives in _shown and _numbers, not in the tile.
    _list->setItemWidgets<CategoryListTile>(
        [this](QWidget* parent) {
            auto* row = new CategoryListTile(parent);
            // Each tile's keys go to _handleRowKey together with the tile itself, which is used to
            // find its current index.
            row->setKeyHandler([this, row](QKeyEvent* e) { return _handleRowKey(row, e); });
            connect(row, &FocusableControl::hoveredChanged, this,
                    [this, row](bool inside) { _onRowHover(row, inside); });
            return row;
        },
        [this](int index, CategoryListTile* row) { bindRow(index, row); });
    connect(_list, &VirtualView::activated, this, [this](int index) {
        // Indexes outside _shown are ignored.
        if (index >= 0 && index < _shown.size()) _handleCategorySelect(_shown[index]);
    });
    _categoryPane = new BrowserPane(_list, left);

    auto* leftColumn = new QVBoxLayout(left);
    leftColumn->setContentsMargins(0, 0, 0, 0);
    leftColumn->setSpacing(0);
    leftColumn->addLayout(top);
    leftColumn->addWidget(divider);
    leftColumn->addWidget(_categoryPane, 1);

    // Right pane: the header, the grid region.
    auto* right = new QWidget(_content);
    _title = new ElidedLabel(table.title, theme::whiteColour, right);
    _title->setFont(theme::textFont(24, QFont::Bold));
    _gridSearch = new TextField(QStringLiteral("grid_search"));
    _gridSearch->setKeyHandler([this](QKeyEvent* e) { return _handleGridSearchKey(e); });
    auto* gridBox = new SearchBox(_gridSearch, right);
    // The grid search box stays hidden until the toggle opens it, and then it takes the title's
    // place.
    gridBox->hide();
    _toggle = new AppBarButton(QStringLiteral("grid_search_toggle"), Icon::Search, right);
    _toggle->setActivationSet(ActivationSet::Short);
    connect(_toggle, &FocusableControl::activated, this,
            [this] { _setGridSearchOpen(!_isGridSearchOpen); });
    auto* header = new QHBoxLayout;
    header->setContentsMargins(24, 16, 24, 4);
    header->setSpacing(16);
    header->addWidget(_title, 1);
    header->addWidget(gridBox, 1);
    header->addWidget(_toggle);

    _grid = new VirtualGrid(QStringLiteral("item_grid"));
    _grid->setColumnCount(table.columns);
    _grid->setSpacing(table.spacing);
    _grid->setItemAspectRatio(table.cellWidthToHeight);
    _grid->setPadding(table.padding);
    _grid->setCacheExtent(gridCacheExtent);
    // Cards take their own keys; the grid activates nothing itself.
    _grid->setActivationSet(std::nullopt);
    // The kind creates, binds and opens the cards, so the screen never reads a card's contents.
    _grid->setItemWidgets([this](QWidget* parent) { return _kind->createCard(*this, parent); },
                          [this](int position, QWidget* card) { _kind->bindCard(position, card); });
    connect(_grid, &VirtualView::activated, this,
            [this](int position) { _kind->openCard(*this, position); });
    _gridPane = new BrowserPane(_grid, right);

    auto* rightColumn = new QVBoxLayout(right);
    rightColumn->setContentsMargins(0, 0, 0, 0);
    rightColumn->setSpacing(0);
    rightColumn->addLayout(header);
    rightColumn->addWidget(_gridPane, 1);

    auto* panes = new QHBoxLayout(_content);
    panes->setContentsMargins(0, 0, 0, 0);
    panes->setSpacing(0);
    panes->addWidget(left, 1);
    // With stretches 1 and 2, the list pane takes one third of the width and the grid pane two
    // thirds.
    panes->addWidget(right, 2);

    // Traversal order: the back arrow, the category search, the rows, the header, the cards.
    setTabOrder(_back, _categorySearch);
    setTabOrder(_categorySearch, _gridSearch);
    setTabOrder(_gridSearch, _toggle);
}

void CategoryBrowserScreen::resizeEvent(QResizeEvent*) {
    // The backdrop always covers the whole screen. Only in the unbranded layout, where the
    // backdrop and the content are both direct children, is the watermark lowered and the content
    // sized here.
    _backdrop->setGeometry(rect());
    if (!_kind->table.brandedBackground) {
        _backdrop->lower();
        _content->setGeometry(rect());
    }
}

void CategoryBrowserScreen::retranslate(ProviderWatcher& watcher) {
    // Both fields get the same hint, the translated "search" plus an ellipsis, read through the
    // watcher that rebuilds the categories.
    const QString hint = Translate::tr(QStringLiteral("search"), watcher) + QStringLiteral("...");
    _categorySearch->setPlaceholderText(hint);
    _gridSearch->setPlaceholderText(hint);
}

void CategoryBrowserScreen::buildCategories(ProviderWatcher& w) {
    retranslate(w);
    const browse::KindTable& table = _kind->table;
    const kit::state::AsyncValue<QList<BrowserCategory>> real = _kind->watchCategories(w);
    std::optional<BrowserCategory> selected = _kind->watchSelected(w);
    // _firstBuild is read and cleared in one step, so only the first run counts as opening the
    // screen.
    const bool firstBuild = std::exchange(_firstBuild, false);

    // The spinner appears only for a first load; a refresh keeps the current rows on screen.
    if (real.isLoading() && !real.isRefreshing()) {
        _categoryPane->showPage(BrowserPane::Page::Spinner);
        return;
    }
    if (real.hasError()) {
        // The kind turns the error into a text and a line count for the message.
        const auto [text, lines] = _kind->categoryFailure(real.error());
        _categoryPane->showMessage(text, true, lines);
        return;
    }

    const browse::VirtualEntries entries{
        table.favoritesId, Translate::tr(QStringLiteral("favorites"), w),
        table.recentsId,   Translate::tr(QStringLiteral("recents"), w),
        table.allId,       Translate::tr(QString::fromLatin1(table.allKey), w)};
    // _full always holds at least the three virtual entries, so its first() is the favourites
    // entry and always exists.
    _full = browse::withVirtualEntries(real.value(), entries);

    // Opening: a list already in memory selects favourites, replacing a
    // selection kept from an earlier visit; a list that arrives while none
    // is selected selects it too.
    if (firstBuild || !selected) {
        selected = _full.first();
        // The local copy carries the new selection through the rest of this run.
        _kind->select(_container, *selected);
        // The grid shows the new selection in the same frame as the rows.
        if (_gridWatcher) _gridWatcher->rebuild();
    }

    const QList<BrowserCategory> shown = browse::filterCategories(_full, _categoryFilter);
    // _selectedId follows the selection even when the filter hides its row.
    _selectedId = selected ? selected->id : _full.first().id;
    _selectedName.reset();
    // The name is looked up again in the fresh list, so after a language change the title shows
    // the new translation of a virtual entry rather than the stored one; a selection missing from
    // the list keeps its stored name.
    for (const BrowserCategory& entry : std::as_const(_full)) {
        if (entry.id == _selectedId) _selectedName = entry.name;
    }
    _title->setText(selected ? _selectedName.value_or(selected->name) : table.title);

    QList<std::optional<int>> numbers;
    numbers.reserve(shown.size());
    // Numbers are read through the watcher only for the rows the filter keeps.
    for (const BrowserCategory& entry : shown) numbers.append(_kind->watchRowNumber(w, entry));

    if (shown.isEmpty()) {
        // An empty result here comes from the filter alone, since _full is never empty.
        _categoryPane->showMessage(QStringLiteral("No categories found"), false);
    } else {
        _categoryPane->showPage(BrowserPane::Page::Content);
    }
    // Equal rows are rebound in place, keeping every tile; for example, a new selection or new
    // numbers leave the rows equal. A different set of rows goes through setCount.
    const bool sameRows = shown == _shown;
    _shown = shown;
    _numbers = numbers;
    if (sameRows) {
        rebindRows();
    } else {
        // Keeps the scroll offset, so the list stays where it was during the visit.
        _list->setCount(int(_shown.size()));
    }
    // A first-row focus that _focusFirstRow deferred is taken here. It is taken only if the focus
    // is nowhere, on the window or on the screen itself, or outside the screen, so a stop the user
    // has already reached inside keeps the focus.
    if (_firstRowWantsFocus && !_shown.isEmpty()) {
        QWidget* focused = QApplication::focusWidget();
        if (!focused || focused == window() || focused == this || !isAncestorOf(focused)) {
            _firstRowWantsFocus = false;
            _list->focusIndex(0);
        }
    }
}

CategoryListTile* CategoryBrowserScreen::row(int index) const {
    return qobject_cast<CategoryListTile*>(_list->itemWidget(index));
}

void CategoryBrowserScreen::bindRow(int index, CategoryListTile* row) {
    // Indexes outside _shown leave the tile as it is.
    if (index < 0 || index >= _shown.size()) return;
    const BrowserCategory& category = _shown[index];
    // A missing number gives none; a row is marked selected by its id and hovered by the hover
    // mark.
    row->bind(category, _numbers.value(index), category.id == _selectedId,
              _hoveredCategoryId == category.id);
}

void CategoryBrowserScreen::rebindRows() {
    for (int i = 0; i < _shown.size(); ++i) _list->rebind(i);
}

QString CategoryBrowserScreen::titleText() const {
    return _title->text();
}

QString CategoryBrowserScreen::categoryMessage() const {
    return _categoryPane->messageText();
}

QString CategoryBrowserScreen::gridMessage() const {
    return _gridPane->messageText();
}

bool CategoryBrowserScreen::isGridLoading() const {
    return _gridPane->page() == BrowserPane::Page::Spinner;
}

int CategoryBrowserScreen::shownItemCount() const {
    // Only the content page reports cards; a spinner or a message page counts as 0.
    return _gridPane->page() == BrowserPane::Page::Content ? _grid->count() : 0;
}

// ---- the grid region ------------------------------------------------------------------

void CategoryBrowserScreen::showGridMessage(const QString& text, bool failure) {
    // Message and spinner pages empty the grid first, so no stale cards remain behind them.
    showGridPage(BrowserPane::Page::Message, 0, false);
    _gridPane->showMessage(text, failure);
}

void CategoryBrowserScreen::showGridSpinner() {
    showGridPage(BrowserPane::Page::Spinner, 0, false);
}

void CategoryBrowserScreen::showCards(int count, bool sameCards) {
    showGridPage(BrowserPane::Page::Content, count, sameCards);
}

void CategoryBrowserScreen::showGridPage(BrowserPane::Page page, int count, bool sameCards) {
    // The focus is read before the grid changes, since a reset may remove the focused card.
    const bool hadFocus =
        _grid->isAncestorOf(QApplication::focusWidget()) || QApplication::focusWidget() == _grid;
    // Staying on the content page with the same cards only changes the count and keeps the cards
    // shown; any other change resets the grid to the new count.
    if (sameCards && _gridPane->page() == BrowserPane::Page::Content) {
        _grid->setCount(count);
    } else {
        _grid->reset(count);
    }
    _gridPane->showPage(page);
    // A grid that loses its last card hands the focus to the selected row,
    // rather than to whatever the window would pick.
    if (hadFocus && (page != BrowserPane::Page::Content || count == 0))
        _focusFirstShown({Stop::SelectedRow});
}

void CategoryBrowserScreen::updateCards() {
    // Every card within the count is bound again in place, without a reset.
    for (int i = 0; i < _grid->count(); ++i) _grid->rebind(i);
}

// ---- selection, hover and focus ----------------------------------------------------

void CategoryBrowserScreen::_handleCategorySelect(const BrowserCategory& category) {
    // The comparison is made before select changes the stored selection.
    const bool sameCategory = category.id == _selectedId;
    // Selecting clears the hover mark, so the chosen row no longer shows as hovered.
    _hoveredCategoryId.reset();
    _kind->select(_container, category);
    // A new selection builds the rows again, with the grid, in one frame.
    if (sameCategory) rebindRows();
}

void CategoryBrowserScreen::_onRowHover(CategoryListTile* row, bool inside) {
    // Tiles that the list currently maps to no index are ignored.
    if (_list->indexOf(row) < 0) return;
    const QString id = row->category().id;
    if (inside) {
        _hoveredCategoryId = id;
    } else if (_hoveredCategoryId == id) {
        _hoveredCategoryId.reset();
    } else {
        // Leaving a row other than the marked one changes nothing and skips the rebind.
        return;
    }
    rebindRows();
}

bool CategoryBrowserScreen::isRow(const QWidget* widget) const {
    // A tile counts as a row only while the list maps it to an index.
    return widget && qobject_cast<const CategoryListTile*>(widget) && _list->indexOf(widget) >= 0;
}

bool CategoryBrowserScreen::isFirstCard(const QWidget* widget) const {
    return widget && _grid->isAncestorOf(widget) && _grid->indexOf(widget) == 0;
}

void CategoryBrowserScreen::_onFocusChanged(QWidget* old, QWidget* now) {
    const bool fieldFocused = now == _categorySearch || now == _gridSearch;
    // While either search field holds focus the guard may not pop, so Back is handled on the
    // screen instead of leaving it.
    _popGuard->setCanPop(!fieldFocused);
    if (!_hoveredCategoryId) return;
    // The mark is cleared when the focus arrives on a row, a search field or the first card, or
    // when it leaves the marked row itself.
    const bool gained = isRow(now) || fieldFocused || isFirstCard(now);
    const bool markLeft =
        isRow(old) && static_cast<CategoryListTile*>(old)->category().id == _hoveredCategoryId;
    if (gained || markLeft) {
        _hoveredCategoryId.reset();
        rebindRows();
    }
}

void CategoryBrowserScreen::_focusFirstRow() {
    // showsItems tells whether row 0 exists yet.
    if (_categoryPane->showsItems()) {
        _firstRowWantsFocus = false;
        _list->focusIndex(0);
    } else {
        // The screen holds the focus until the first row is shown, so the
        // window does not hand it to its first stop (the back arrow) meanwhile.
        _firstRowWantsFocus = true;
        setFocus(Qt::OtherFocusReason);
    }
}

bool CategoryBrowserScreen::_focusFirstCard() {
    if (!_gridPane->showsItems()) return false;
    _grid->focusIndex(0);
    return true;
}

// Tries the stops in order and focuses the first that exists; if none does, the back arrow takes
// the focus. For example, {FirstCard, SelectedRow} with no cards and the selected row filtered out
// falls through to row 0, and with no rows at all to the back arrow.
void CategoryBrowserScreen::_focusFirstShown(std::initializer_list<Stop> stops) {
    const bool rowsShown = _categoryPane->showsItems();
    for (const Stop stop : stops) {
        switch (stop) {
            case Stop::FirstCard:
                if (_focusFirstCard()) return;
                break;
            case Stop::SelectedRow: {
                const auto selected =
                    std::find_if(_shown.cbegin(), _shown.cend(),
                                 [this](const BrowserCategory& c) { return c.id == _selectedId; });
                if (rowsShown && selected != _shown.cend()) {
                    _list->focusIndex(int(selected - _shown.cbegin()));
                    return;
                }
            }
                // A selected row that is hidden, or rows that are not shown at all, fall on to the
                // first-row stop.
                [[fallthrough]];
            case Stop::FirstRow:
                if (rowsShown) {
                    _list->focusIndex(0);
                    return;
                }
                break;
        }
    }
    _back->setFocus(Qt::OtherFocusReason);
}

void CategoryBrowserScreen::_setGridSearchOpen(bool open) {
    // Asking for the state it already has does nothing.
    if (open == _isGridSearchOpen) return;
    _isGridSearchOpen = open;
    _title->setVisible(!open);
    // The field's parent is the search box from buildLayout, so the whole box is shown or hidden.
    _gridSearch->parentWidget()->setVisible(open);
    _toggle->setIcon(open ? Icon::Close : Icon::Search);
    if (open) {
        focusAfterNextFrame(_gridSearch);
    } else {
        // Clearing the text fires textChanged, which writes an empty grid query and so removes the
        // grid filter.
        _gridSearch->clear();
    }
}

// ---- keys ----------------------------------------------------------------------------

bool CategoryBrowserScreen::_handleRowKey(CategoryListTile* row, QKeyEvent* event) {
    // Only the down phase of a key press is handled; other events and phases return false.
    if (event->type() != QEvent::KeyPress || keyPhase(event) != KeyPhase::Down) return false;
    const int index = _list->indexOf(row);
    // Up from the first row leaves the list for the category search; any other Up returns false.
    if (event->key() == Qt::Key_Up && index == 0) {
        _categorySearch->setFocus(Qt::OtherFocusReason);
        return true;
    }
    if (event->key() == Qt::Key_Right) {
        // Without a card, the header of the grid.
        if (!_focusFirstCard())
            (_isGridSearchOpen ? static_cast<QWidget*>(_gridSearch) : _toggle)
                ->setFocus(Qt::OtherFocusReason);
        // Right is always consumed, so it never moves focus within the list.
        return true;
    }
    return false;
}

bool CategoryBrowserScreen::_handleCategorySearchKey(QKeyEvent* event) {
    if (event->type() != QEvent::KeyPress || keyPhase(event) != KeyPhase::Down) return false;
    if (event->key() == Qt::Key_Down) {
        // Down tries the first row, then the first card.
        _focusFirstShown({Stop::FirstRow, Stop::FirstCard});
        return true;
    }
    // The back arrow sits above-left of the field's text.
    const bool atStart =
        _categorySearch->cursorPosition() == 0 && !_categorySearch->hasSelectedText();
    if (event->key() == Qt::Key_Up || (event->key() == Qt::Key_Left && atStart)) {
        _back->setFocus(Qt::OtherFocusReason);
        return true;
    }
    if (isBackKey(event)) {
        // Back leaves the field for the grid first, then the rows.
        _focusFirstShown({Stop::FirstCard, Stop::FirstRow});
        return true;
    }
    return false;
}

bool CategoryBrowserScreen::_handleGridSearchKey(QKeyEvent* event) {
    if (event->type() != QEvent::KeyPress || keyPhase(event) != KeyPhase::Down) return false;
    if (isBackKey(event)) {
        _focusFirstShown({Stop::FirstCard, Stop::SelectedRow});
        return true;
    }
    if (event->key() == Qt::Key_Down) {
        // With cards the movie and series fields keep Arrow Down to themselves.
        if (_kind->table.downFromGridSearch || !_gridPane->showsItems())
            _focusFirstShown({Stop::FirstCard, Stop::SelectedRow});
        // Down is consumed even when it moves nothing, so the field never passes it on.
        return true;
    }
    return false;
}

void CategoryBrowserScreen::_onBackRequested() {
    // Gives a Back that arrives through the pop guard the same stops as the field key handlers;
    // with any other widget focused it does nothing.
    QWidget* focused = QApplication::focusWidget();
    if (focused == _categorySearch) {
        _focusFirstShown({Stop::FirstRow, Stop::FirstCard});
    } else if (focused == _gridSearch) {
        _focusFirstShown({Stop::FirstCard, Stop::SelectedRow});
    }
}

// ---- the three browsers -----------------------------------------------------------------

LiveTvDashboardScreen::LiveTvDashboardScreen(kit::state::ProviderContainer& container,
                                             QWidget* parent)
    : CategoryBrowserScreen(browse::makeLiveKind(), container, parent) {}

// The movies and series screens, like the live one, differ only by the kind they pass to the
// shared screen.
MoviesDashboardScreen::MoviesDashboardScreen(kit::state::ProviderContainer& container,
                                             QWidget* parent)
    : CategoryBrowserScreen(browse::makeMoviesKind(), container, parent) {}

SeriesDashboardScreen::SeriesDashboardScreen(kit::state::ProviderContainer& container,
                                             QWidget* parent)
    : CategoryBrowserScreen(browse::makeSeriesKind(), container, parent) {}
