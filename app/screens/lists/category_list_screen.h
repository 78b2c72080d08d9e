#pragma once

// "/categories/:type": the stored categories of one content kind of the
// active playlist as a grid; a tile opens its channel list.

#include <QCoroTask>
#include <QList>

#include "app/models/category.h"
#include "app/screens/lists/list_page.h"

namespace kit::state {
class ProviderContainer;
}
namespace kit::ui {
class VirtualGrid;
}

namespace lists {
class CategoryTile;
}

class CategoryListScreen : public lists::ListPage {
    Q_OBJECT

public:
    CategoryListScreen(kit::state::ProviderContainer& container, CategoryType type,
                       QWidget* parent = nullptr);

    CategoryType type() const { return _type; }
    const QList<Category>& categories() const { return _categories; }
    kit::ui::VirtualGrid* grid() const { return _grid; }
    lists::CategoryTile* tile(int index) const;

    // Pushes the category's channel list.
    void open(const Category& category);

private:
    QCoro::Task<void> load();

    kit::state::ProviderContainer& _container;
    CategoryType _type;
    kit::ui::VirtualGrid* _grid;
    QList<Category> _categories;
};
