#pragma once

// The global search over the active playlist: a field at the top and the
// hits of live channels, movies and series below it. The text lives in
// searchQueryProvider, so it outlives the page: only the Back button (or
// the clear button) empties it.
//
// Focus: the field has it on opening and asks for the on-screen keyboard
// whenever it gains it. Arrow Down leads to the first hit, Arrow Up on the
// first hit back to the field. A Back key in the field, or a back request
// while the field has the focus, only takes the focus out of the field; a
// back request otherwise closes the page.

#include <QList>
#include <QString>
#include <QWidget>

#include "app/models/search_result_item.h"

class QLabel;
class QStackedWidget;
namespace kit::state {
class ProviderContainer;
class ProviderWatcher;
}  // namespace kit::state
namespace kit::routing {
class PopGuard;
}
namespace kit::ui {
class Spinner;
class TextField;
class VirtualList;
}  // namespace kit::ui

namespace search {
class BackButton;
class HitCard;
class SearchBox;
}  // namespace search

class SearchScreen : public QWidget {
    Q_OBJECT

public:
    explicit SearchScreen(kit::state::ProviderContainer& container, QWidget* parent = nullptr);

    kit::ui::TextField* searchField() const { return _field; }
    search::BackButton* backButton() const { return _back; }
    search::SearchBox* searchBox() const { return _box; }
    kit::ui::VirtualList* resultList() const { return _list; }
    search::HitCard* card(int index) const;

    // What the result area shows: the centred text (empty while the spinner
    // or the list shows), whether the spinner turns, and the hits listed.
    QString message() const;
    bool isLoading() const;
    const QList<SearchResultItem>& shownHits() const { return _hits; }
    // The search text the result area was last built for.
    const QString& shownQuery() const { return _shownQuery; }

    // Opens the hit: a player, or the series' details page.
    void openHit(const SearchResultItem& hit);

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    void build(kit::state::ProviderWatcher& watcher);
    void showMessage(const QString& text, bool failure);
    void setQuery(const QString& text);
    void _onSearchFocusChanged(bool focused);
    void _releaseFieldFocus();
    bool _handleFieldKey(QKeyEvent* event);
    bool _focusFirstResult();

    kit::state::ProviderContainer& _container;
    kit::state::ProviderWatcher* _watcher = nullptr;
    kit::routing::PopGuard* _popGuard = nullptr;
    search::BackButton* _back = nullptr;
    kit::ui::TextField* _field = nullptr;
    search::SearchBox* _box = nullptr;
    QStackedWidget* _results = nullptr;
    kit::ui::Spinner* _spinner = nullptr;
    QLabel* _message = nullptr;
    kit::ui::VirtualList* _list = nullptr;

    QList<SearchResultItem> _hits;
    QString _shownQuery;
};
