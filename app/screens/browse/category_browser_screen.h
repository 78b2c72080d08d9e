#pragma once

// The three category browsers ("/live_tv_dashboard", "/movies_dashboard",
// "/series_dashboard"): the category list on the left, the grid of the
// selected category on the right. One screen; a BrowserKind gives what
// differs between live channels, movies and series.
//
// Focus edges: Arrow Up on the first row leads to the category search field
// and Arrow Down back; Arrow Up (or Left before its text) leads on from the
// field to the back arrow; Arrow Right on a row leads to the first card, or
// to the grid's header while it shows none; a Back key in a search field
// hands the focus to the first card. Whatever the filters leave, a field's
// keys lead somewhere: to a card, a row, or at last the back arrow. A
// platform back request closes the screen only while neither search field
// has the focus.

#include <QList>
#include <QString>
#include <QWidget>
#include <initializer_list>
#include <memory>
#include <optional>

#include "app/screens/browse/browse_controls.h"
#include "app/screens/browse/browser_state.h"
#include "app/widgets/app_bar.h"

namespace kit::state {
class ProviderContainer;
class ProviderWatcher;
}  // namespace kit::state
namespace kit::routing {
class PopGuard;
}
namespace kit::ui {
class ElidedLabel;
class FocusableControl;
class TextField;
class VirtualGrid;
class VirtualList;
}  // namespace kit::ui

namespace browse {
class BrowserKind;
}

class CategoryBrowserScreen : public QWidget {
    Q_OBJECT

public:
    ~CategoryBrowserScreen() override;

    kit::state::ProviderContainer& container() const { return _container; }
    kit::ui::VirtualList* categoryList() const { return _list; }
    kit::ui::VirtualGrid* grid() const { return _grid; }
    kit::ui::TextField* categorySearchField() const { return _categorySearch; }
    kit::ui::TextField* gridSearchField() const { return _gridSearch; }
    kit::ui::FocusableControl* backButton() const { return _back; }
    kit::ui::FocusableControl* searchToggle() const { return _toggle; }

    // What the current build shows.
    const QList<browse::BrowserCategory>& shownCategories() const { return _shown; }
    browse::CategoryListTile* row(int index) const;
    QString selectedId() const { return _selectedId; }
    std::optional<QString> hoveredCategoryId() const { return _hoveredCategoryId; }
    QString titleText() const;
    bool isGridSearchOpen() const { return _isGridSearchOpen; }
    // The text in place of the category list or of the grid; empty while
    // the list or the grid (or a spinner) shows.
    QString categoryMessage() const;
    QString gridMessage() const;
    bool isGridLoading() const;
    // Cards the grid shows now (after the favourites rule and the search).
    int shownItemCount() const;

    // The grid region, as the kind fills it.
    void showGridMessage(const QString& text, bool failure);
    void showGridSpinner();
    // A new list (or a new filter result) of `count` cards; `sameCards`
    // keeps the scroll position and the current card.
    void showCards(int count, bool sameCards);
    // The same cards, their hearts changed.
    void updateCards();

protected:
    CategoryBrowserScreen(std::unique_ptr<browse::BrowserKind> kind,
                          kit::state::ProviderContainer& container, QWidget* parent);

    void resizeEvent(QResizeEvent* event) override;

private:
    void buildLayout();
    void buildCategories(kit::state::ProviderWatcher& watcher);
    void bindRow(int index, browse::CategoryListTile* row);
    void rebindRows();
    void retranslate(kit::state::ProviderWatcher& watcher);

    void _handleCategorySelect(const browse::BrowserCategory& category);
    void _onFocusChanged(QWidget* old, QWidget* now);
    void _onRowHover(browse::CategoryListTile* row, bool inside);
    void _setGridSearchOpen(bool open);
    void _focusFirstRow();
    // Gives the first card the focus; false when the grid shows none.
    bool _focusFirstCard();
    enum class Stop { FirstRow, SelectedRow, FirstCard };
    // Focuses the first of these the screen shows (a selected row that is
    // filtered out gives way to the first row), else the back arrow.
    void _focusFirstShown(std::initializer_list<Stop> stops);
    bool _handleRowKey(browse::CategoryListTile* row, QKeyEvent* event);
    bool _handleCategorySearchKey(QKeyEvent* event);
    bool _handleGridSearchKey(QKeyEvent* event);
    void _onBackRequested();
    bool isRow(const QWidget* widget) const;
    bool isFirstCard(const QWidget* widget) const;
    void showGridPage(browse::BrowserPane::Page page, int count, bool sameCards);

    std::unique_ptr<browse::BrowserKind> _kind;
    kit::state::ProviderContainer& _container;
    kit::state::ProviderWatcher* _categoryWatcher = nullptr;
    kit::state::ProviderWatcher* _gridWatcher = nullptr;
    kit::routing::PopGuard* _popGuard = nullptr;

    // Controls.
    kit::ui::FocusableControl* _back = nullptr;
    kit::ui::TextField* _categorySearch = nullptr;
    browse::BrowserPane* _categoryPane = nullptr;
    kit::ui::VirtualList* _list = nullptr;
    kit::ui::ElidedLabel* _title = nullptr;
    kit::ui::TextField* _gridSearch = nullptr;
    AppBarButton* _toggle = nullptr;
    browse::BrowserPane* _gridPane = nullptr;
    kit::ui::VirtualGrid* _grid = nullptr;
    QWidget* _backdrop = nullptr;
    QWidget* _content = nullptr;

    // State.
    QString _categoryFilter;
    bool _isGridSearchOpen = false;
    bool _firstBuild = true;
    // The first row takes the focus once it is shown.
    bool _firstRowWantsFocus = false;
    std::optional<QString> _hoveredCategoryId;
    QList<browse::BrowserCategory> _full;
    QList<browse::BrowserCategory> _shown;
    QList<std::optional<int>> _numbers;
    QString _selectedId;
    std::optional<QString> _selectedName;
};

class LiveTvDashboardScreen final : public CategoryBrowserScreen {
public:
    explicit LiveTvDashboardScreen(kit::state::ProviderContainer& container,
                                   QWidget* parent = nullptr);
};

class MoviesDashboardScreen final : public CategoryBrowserScreen {
public:
    explicit MoviesDashboardScreen(kit::state::ProviderContainer& container,
                                   QWidget* parent = nullptr);
};

class SeriesDashboardScreen final : public CategoryBrowserScreen {
public:
    explicit SeriesDashboardScreen(kit::state::ProviderContainer& container,
                                   QWidget* parent = nullptr);
};
