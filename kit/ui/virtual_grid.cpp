/*
 * Gives VirtualView the geometry of a grid of equal cells: each setter clamps its input and asks
 * for a new layout, and geometryFor turns the viewport width into a column count and a cell size.
 */
#include "kit/ui/virtual_grid.h"

#include <algorithm>
#include <cmath>

namespace kit::ui {

VirtualGrid::VirtualGrid(const QString& debugLabel, QWidget* parent)
    : VirtualView(debugLabel, parent) {}

void VirtualGrid::setColumnCount(int columns) {
    _fixedColumns = std::max(0, columns);
    updateGeometryLayout();
}

void VirtualGrid::setMinimumItemWidth(int width) {
    _minimumItemWidth = std::max(1, width);
    updateGeometryLayout();
}

void VirtualGrid::setItemAspectRatio(qreal widthToHeight) {
    // A ratio of zero or less is ignored, since the cell height is the width divided by it.
    if (widthToHeight <= 0) return;
    _aspectRatio = widthToHeight;
    updateGeometryLayout();
}

void VirtualGrid::setSpacing(int spacing) {
    _spacing = std::max(0, spacing);
    updateGeometryLayout();
}

void VirtualGrid::setPadding(const QMargins& padding) {
    _padding = padding;
    updateGeometryLayout();
}

VirtualView::Geometry VirtualGrid::geometryFor(int viewportWidth) const {
    Geometry geometry;
    geometry.columnGap = _spacing;
    geometry.rowGap = _spacing;
    geometry.padding = _padding;
    const int available = std::max(0, viewportWidth - _padding.left() - _padding.right());
    geometry.columns = _fixedColumns > 0
                           ? _fixedColumns
                           : std::max(1, (available + _spacing) / (_minimumItemWidth + _spacing));
    const int width =
        std::max(0, (available - (geometry.columns - 1) * _spacing) / geometry.columns);
    geometry.cell = QSize(width, static_cast<int>(std::lround(width / _aspectRatio)));
    return geometry;
}

}  // namespace kit::ui
