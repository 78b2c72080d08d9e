#pragma once

// A virtualised grid of cards (see VirtualView): cells of one size in rows,
// the current index moved by all four arrow keys.
//
//   auto* grid = new kit::ui::VirtualGrid("movie_grid", this);
//   grid->setColumnCount(4);
//   grid->setItemAspectRatio(0.68);
//   grid->setSpacing(10);
//   grid->setPadding(QMargins(10, 8, 10, 10));
//   grid->setItemWidgets<MovieCard>([](QWidget* parent) { return new MovieCard(parent); },
//                                   [this](int index, MovieCard* card) {
//                                   card->setMovie(_movies[index]); });
//   connect(grid, &kit::ui::VirtualGrid::activated, this, [this](int index) { open(_movies[index]);
//   }); grid->reset(_movies.size());

#include "kit/ui/virtual_view.h"

namespace kit::ui {

class VirtualGrid : public VirtualView {
    Q_OBJECT

public:
    explicit VirtualGrid(const QString& debugLabel, QWidget* parent = nullptr);

    // A fixed number of columns; 0 derives it from the width and the
    // minimum item width. 0 by default.
    void setColumnCount(int columns);
    // The narrowest a cell may be when the columns follow the width; 160 by default.
    void setMinimumItemWidth(int width);
    // Cell width divided by cell height; 1 by default.
    void setItemAspectRatio(qreal widthToHeight);
    // The gap between rows and between columns; 0 by default.
    void setSpacing(int spacing);
    // Space around the cells inside the scrolled area; none by default.
    void setPadding(const QMargins& padding);

protected:
    Geometry geometryFor(int viewportWidth) const override;

private:
    int _fixedColumns = 0;
    int _minimumItemWidth = 160;
    qreal _aspectRatio = 1.0;
    int _spacing = 0;
    QMargins _padding;
};

}  // namespace kit::ui
