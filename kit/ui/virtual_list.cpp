/*
 * Gives VirtualView the geometry of a single column of rows: each row is as wide as the viewport
 * less the side padding and has the set height.
 */
#include "kit/ui/virtual_list.h"

#include <algorithm>

namespace kit::ui {

VirtualList::VirtualList(const QString& debugLabel, QWidget* parent)
    : VirtualView(debugLabel, parent) {}

void VirtualList::setRowHeight(int height) {
    _rowHeight = std::max(1, height);
    updateGeometryLayout();
}

void VirtualList::setSpacing(int spacing) {
    _spacing = std::max(0, spacing);
    updateGeometryLayout();
}

void VirtualList::setPadding(const QMargins& padding) {
    _padding = padding;
    updateGeometryLayout();
}

VirtualView::Geometry VirtualList::geometryFor(int viewportWidth) const {
    Geometry geometry;
    // With one column no column gap is needed, so only the row gap is set.
    geometry.columns = 1;
    geometry.rowGap = _spacing;
    geometry.padding = _padding;
    geometry.cell =
        QSize(std::max(0, viewportWidth - _padding.left() - _padding.right()), _rowHeight);
    return geometry;
}

}  // namespace kit::ui
