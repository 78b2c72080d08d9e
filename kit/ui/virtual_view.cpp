/*
 * A scroll area that builds widgets only for items near the visible rows and reuses them while
 * scrolling. A subclass's geometryFor supplies columns, cell size, gaps and padding; layoutItems
 * turns them and the scroll value into a range of indices, recycles widgets outside it into _free,
 * binds free or new widgets to indices inside it through _bind, and places them. _bound and
 * _indexOf map indices and widgets both ways, and _current is the keyboard position, kept in step
 * with the focus. Scrolls and layouts asked for while hidden are held until the next layout.
 * setItemWidgets must supply a factory and binder before any item is built.
 */
#include "kit/ui/virtual_view.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QScrollBar>
#include <algorithm>

#include "kit/ui/focusable_control.h"

namespace kit::ui {

VirtualView::VirtualView(const QString& debugLabel, QWidget* parent) : QAbstractScrollArea(parent) {
    // Not a focus stop of its own: traversal lands on the items. It takes
    // the focus by click on a gap or from code, and hands it to the current item.
    setObjectName(debugLabel);
    // The view takes click focus only once reset or setCount gives it items.
    setFocusPolicy(Qt::NoFocus);
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The page behind shows through.
    viewport()->setAutoFillBackground(false);
    // Focus moving into an item by any means (Tab, a click, code) makes that item current through
    // onFocusChanged.
    connect(qApp, &QApplication::focusChanged, this,
            [this](QWidget*, QWidget* now) { onFocusChanged(now); });
}

void VirtualView::setItemWidgets(Factory create, Binder bind) {
    // The focus leaves the items before they are deleted.
    parkFocus();
    _bound.clear();
    _indexOf.clear();
    _free.clear();
    _hoveredWidget = nullptr;
    setHovered(-1);
    // Deferred: this may run inside a slot of one of these widgets.
    for (QWidget* widget : std::as_const(_pool)) {
        widget->hide();
        widget->deleteLater();
    }
    _pool.clear();
    _create = std::move(create);
    _bind = std::move(bind);
    layoutItems();
}

void VirtualView::reset(int count) {
    count = std::max(0, count);
    parkFocus();
    // A copy of the keys, because recycle removes entries from _bound.
    const QList<int> shown = _bound.keys();
    for (int index : shown) recycle(index);
    const int previous = _current;
    _count = count;
    // Unlike setCount, reset returns the current index to the first item, or -1 when empty, and
    // the scroll to the top.
    _current = count > 0 ? 0 : -1;
    setFocusPolicy(count > 0 ? Qt::ClickFocus : Qt::NoFocus);
    const int previousOffset = scrollOffset();
    _pendingOffset.reset();
    _pendingScrollTo = -1;
    // _layingOut stops scrollContentsBy from laying out and signalling on this change; reset emits
    // the offset change itself after layoutItems.
    _layingOut = true;
    verticalScrollBar()->setValue(0);
    _layingOut = false;
    layoutItems();
    if (_current != previous) emit currentChanged(_current, previous);
    if (scrollOffset() != previousOffset) emit scrollOffsetChanged(scrollOffset());
}

void VirtualView::setCount(int count) {
    count = std::max(0, count);
    const int previous = _current;
    const bool focusWithin = focusIsWithin(this);
    const QList<int> shown = _bound.keys();
    for (int index : shown) {
        // Indices past the new end lose their widgets; the rest keep them and are rebound below.
        if (index >= count) recycle(index);
    }
    _count = count;
    if (count == 0) {
        _current = -1;
    } else if (_current < 0 || _current >= count) {
        // Example: current 12 with a new count of 10 becomes 9; current -1 with a count of 5
        // becomes 0.
        _current = _current < 0 ? 0 : count - 1;
    }
    setFocusPolicy(count > 0 ? Qt::ClickFocus : Qt::NoFocus);
    if (_bind) {
        // Every widget still bound is bound again, since the data behind an unchanged index may
        // differ.
        for (auto it = _bound.cbegin(); it != _bound.cend(); ++it) _bind(it.key(), it.value());
    }
    layoutItems();
    if (_current != previous) {
        // The view scrolls to the moved current index only while the focus is inside it.
        if (focusWithin && _current >= 0) scrollToIndex(_current);
        emit currentChanged(_current, previous);
    }
}

// Items are built beyond the visible area so that a short scroll shows bound
// widgets at once and the focus never lands on a gap.
void VirtualView::setCacheExtent(int pixels) {
    _cacheExtent = std::max(0, pixels);
    layoutItems();
}

void VirtualView::rebind(int index) {
    // Only an index with a built widget is rebound; others are bound when they are next built.
    if (QWidget* widget = itemWidget(index); widget && _bind) _bind(index, widget);
}

void VirtualView::setCurrentIndex(int index) {
    if (index < 0 || index >= _count) return;
    const bool focusWithin = focusIsWithin(this);
    changeCurrent(index, true);
    // Unlike focusIndex, the focus follows only if it was already inside the view.
    if (focusWithin) giveFocusToCurrent();
}

void VirtualView::focusIndex(int index) {
    if (index < 0 || index >= _count) return;
    changeCurrent(index, true);
    giveFocusToCurrent();
}

int VirtualView::indexOf(const QWidget* widget) const {
    while (widget && widget->parentWidget() != viewport()) widget = widget->parentWidget();
    return widget ? _indexOf.value(widget, -1) : -1;
}

QRect VirtualView::itemRect(int index) const {
    if (index < 0 || index >= _count) return {};
    const int columns = std::max(1, _geometry.columns);
    const int row = index / columns;
    const int column = index % columns;
    const int x =
        _geometry.padding.left() + column * (_geometry.cell.width() + _geometry.columnGap);
    // Viewport coordinates: the scroll offset is subtracted, so with 4 columns index 9 is row 2,
    // column 1.
    const int y = _geometry.padding.top() + row * rowPitch() - scrollOffset();
    return QRect(QPoint(x, y), _geometry.cell);
}

int VirtualView::indexAt(const QPoint& viewportPos) const {
    if (_count == 0 || _geometry.cell.isEmpty()) return -1;
    const int y = viewportPos.y() + scrollOffset() - _geometry.padding.top();
    const int x = viewportPos.x() - _geometry.padding.left();
    if (x < 0 || y < 0) return -1;
    const int row = y / rowPitch();
    const int columnPitch = _geometry.cell.width() + _geometry.columnGap;
    const int column = x / columnPitch;
    // With a cell 162 wide and a gap of 10, x = 175 is column 1 and inside it, while x = 165 is
    // column 0 but falls in the gap and gives -1.
    if (y - row * rowPitch() >= _geometry.cell.height()) return -1;     // in a row gap
    if (x - column * columnPitch >= _geometry.cell.width()) return -1;  // in a column gap
    // Catches points to the right of the last column.
    if (column >= _geometry.columns) return -1;
    const int index = row * _geometry.columns + column;
    return index < _count ? index : -1;
}

int VirtualView::scrollOffset() const {
    // While an offset is held it is what callers see, since it is what the next layout applies.
    return _pendingOffset.value_or(verticalScrollBar()->value());
}

void VirtualView::setScrollOffset(int offset) {
    // While hidden the scroll range is stale, so the offset is held for layoutItems, and a held
    // scroll to an index is dropped in favour of it.
    if (!isVisible()) {
        _pendingOffset = offset;
        _pendingScrollTo = -1;
        return;
    }
    verticalScrollBar()->setValue(offset);
}

int VirtualView::maximumScrollOffset() const {
    return verticalScrollBar()->maximum();
}

void VirtualView::scrollToIndex(int index) {
    if (index < 0 || index >= _count) return;
    // Deferred because the geometry is stale until the next layout.
    if (!isVisible() || _layoutPending) {
        _pendingScrollTo = index;
        return;
    }
    if (_geometry.cell.isEmpty()) return;
    const int row = index / std::max(1, _geometry.columns);
    const int top = _geometry.padding.top() + row * rowPitch();
    const int bottom = top + _geometry.cell.height();
    // Keep the gap around the item in view too: a highlighted item grows
    // and glows into it.
    const int above = row == 0 ? _geometry.padding.top() : _geometry.rowGap;
    const int below = row == rowCount() - 1 ? _geometry.padding.bottom() : _geometry.rowGap;
    const int offset = scrollOffset();
    const int height = viewport()->height();
    // An item above the view is aligned with its upper gap at the top; one below is aligned at the
    // bottom, but never so far that its top leaves the view.
    if (top - above < offset) {
        setScrollOffset(top - above);
    } else if (bottom + below > offset + height) {
        // Example: viewport 400, offset 0, top 500, bottom 738, gaps 10: min(490, 348) scrolls to
        // 348.
        setScrollOffset(std::min(top - above, bottom + below - height));
    }
}

void VirtualView::updateGeometryLayout() {
    layoutItems();
    // After a geometry change the focused current item is brought back into view.
    if (focusIsWithin(this) && _current >= 0) scrollToIndex(_current);
}

bool VirtualView::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::Enter) {
        auto* widget = static_cast<QWidget*>(watched);
        // Recycled widgets are absent from _indexOf, so only bound widgets set the hover.
        const int index = _indexOf.value(widget, -1);
        if (index >= 0) {
            _hoveredWidget = widget;
            setHovered(index);
        }
    } else if (event->type() == QEvent::Leave && watched == _hoveredWidget) {
        _hoveredWidget = nullptr;
        setHovered(-1);
    }
    return QAbstractScrollArea::eventFilter(watched, event);
}

void VirtualView::focusInEvent(QFocusEvent* event) {
    QAbstractScrollArea::focusInEvent(event);
    // While the focus is only being parked here it must not bounce back to an item.
    if (!_parkingFocus) giveFocusToCurrent();
}

void VirtualView::keyPressEvent(QKeyEvent* event) {
    const KeyPhase phase = keyPhase(event);
    if (const auto direction = arrowDirection(event)) {
        // Key releases and moves with no neighbour fall through to the ignore below.
        if (_current >= 0 && (phase == KeyPhase::Down || phase == KeyPhase::Repeat)) {
            if (const auto next = neighbour(_current, *direction)) {
                event->accept();
                changeCurrent(*next, true);
                giveFocusToCurrent();
                return;
            }
        }
        // At an edge: the enclosing screen decides.
        event->ignore();
        return;
    }
    if (_current >= 0 && _activationSet && isActivation(event, *_activationSet)) {
        // A FocusableControl item that had the key has already applied its
        // own set and declined; only keys the view itself holds, or keys
        // from plain items, activate here.
        QWidget* focused = window()->focusWidget();
        const int from = focused ? indexOf(focused) : -1;
        // The focused item is found by index; only when it is not a FocusableControl does the view
        // itself emit the activation.
        if (from < 0 || !qobject_cast<FocusableControl*>(itemWidget(from))) {
            event->accept();
            emit activated(_current);
            return;
        }
    }
    event->ignore();
}

void VirtualView::mousePressEvent(QMouseEvent* event) {
    // Only a left press on an item is taken; presses on gaps and padding go on to the parent.
    const int index = event->button() == Qt::LeftButton ? indexAt(event->position().toPoint()) : -1;
    if (index < 0) {
        event->ignore();
        return;
    }
    event->accept();
    _pressed = index;
    // The press focuses the item; activation waits for a release over the same index, so moving
    // off before release cancels it.
    focusIndex(index);
}

void VirtualView::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton || _pressed < 0) {
        event->ignore();
        return;
    }
    event->accept();
    const int pressed = _pressed;
    _pressed = -1;
    if (indexAt(event->position().toPoint()) == pressed) emit activated(pressed);
}

void VirtualView::resizeEvent(QResizeEvent* event) {
    QAbstractScrollArea::resizeEvent(event);
    updateGeometryLayout();
}

void VirtualView::scrollContentsBy(int, int) {
    // Scroll changes made during a layout (the range clamping the value) would otherwise start a
    // nested layout.
    if (_layingOut) return;
    layoutItems();
    emit scrollOffsetChanged(scrollOffset());
}

void VirtualView::showEvent(QShowEvent* event) {
    QAbstractScrollArea::showEvent(event);
    // Runs any layout deferred while hidden.
    layoutItems();
}

int VirtualView::rowCount() const {
    const int columns = std::max(1, _geometry.columns);
    // Rounds up: 10 items in 4 columns make 3 rows.
    return (_count + columns - 1) / columns;
}

int VirtualView::contentHeight() const {
    const int rows = rowCount();
    return _geometry.padding.top() + _geometry.padding.bottom() + rows * _geometry.cell.height() +
           std::max(0, rows - 1) * _geometry.rowGap;
}

std::optional<int> VirtualView::neighbour(int index, Direction direction) const {
    const int columns = std::max(1, _geometry.columns);
    const int row = index / columns;
    const int column = index % columns;
    switch (direction) {
        case Direction::Left:
            if (column > 0) return index - 1;
            break;
        case Direction::Right:
            // Right stops at the last item of a short final row.
            if (column < columns - 1 && index + 1 < _count) return index + 1;
            break;
        case Direction::Up:
            if (row > 0) return index - columns;
            break;
        case Direction::Down:
            // The last row may be short: from a column it lacks, go to its last item.
            if (row < rowCount() - 1) return std::min(index + columns, _count - 1);
            break;
    }
    return std::nullopt;
}

void VirtualView::layoutItems() {
    // Hidden views only note the need; showEvent lays them out.
    if (!isVisible()) {
        _layoutPending = true;
        return;
    }
    _layoutPending = false;
    _layingOut = true;
    _geometry = geometryFor(viewport()->width());
    // At least one column, so the index divisions below never divide by zero.
    _geometry.columns = std::max(1, _geometry.columns);

    const int height = viewport()->height();
    QScrollBar* bar = verticalScrollBar();
    bar->setRange(0, std::max(0, contentHeight() - height));
    bar->setPageStep(std::max(1, height));
    // One wheel notch scrolls about one row.
    bar->setSingleStep(std::max(1, rowPitch() / std::max(1, QApplication::wheelScrollLines())));
    const int offset = bar->value();

    int first = 0;
    int last = -1;
    // Nothing is built without items, a non-empty cell, and both a binder and a factory.
    if (_count > 0 && !_geometry.cell.isEmpty() && _bind && _create) {
        const int rows = rowCount();
        const int top = std::max(0, offset - _cacheExtent - _geometry.padding.top());
        const int bottom = std::max(0, offset + height + _cacheExtent - _geometry.padding.top());
        const int firstRow = std::min(rows - 1, top / rowPitch());
        // The visible band grown by the cache extent on both sides, in whole rows: offset 500,
        // height 400, extent 200, top padding 8 and pitch 248 give rows 1 to 4, indices 4 to 19 in
        // 4 columns.
        const int lastRow = std::min(rows - 1, bottom / rowPitch());
        first = firstRow * _geometry.columns;
        last = std::min(_count - 1, (lastRow + 1) * _geometry.columns - 1);
    }

    const QList<int> shown = _bound.keys();
    for (int index : shown) {
        // Recycling first lets this same pass reuse the freed widgets for newly needed indices.
        if (index < first || index > last) recycle(index);
    }
    for (auto it = _bound.cbegin(); it != _bound.cend(); ++it)
        it.value()->setGeometry(itemRect(it.key()));
    for (int index = first; index <= last; ++index) {
        if (!_bound.contains(index)) bindAt(index, takeWidget());
    }
    // Widgets left over stay hidden until an index needs them.
    for (QWidget* widget : std::as_const(_free)) {
        if (!widget->isHidden()) widget->hide();
    }
    _layingOut = false;

    // Applied after the pass because the scroll range is now current; setScrollOffset then lays
    // out again through scrollContentsBy.
    if (_pendingOffset) {
        const int pending = *_pendingOffset;
        _pendingOffset.reset();
        setScrollOffset(pending);  // lays out again
    }
    if (_pendingScrollTo >= 0) {
        const int pending = _pendingScrollTo;
        _pendingScrollTo = -1;
        scrollToIndex(pending);
    }

    // The view held the focus while the current item was not built.
    if (window()->focusWidget() == this) giveFocusToCurrent();
}

void VirtualView::bindAt(int index, QWidget* widget) {
    _bound.insert(index, widget);
    // Both maps are updated together so lookups by index and by widget agree.
    _indexOf.insert(widget, index);
    widget->setGeometry(itemRect(index));
    // Bound before shown, so the widget never shows another index's data.
    _bind(index, widget);
    if (widget->isHidden()) widget->show();
}

QWidget* VirtualView::takeWidget() {
    if (!_free.isEmpty()) return _free.takeLast();
    QWidget* widget = _create(viewport());
    // Widgets are made children of the viewport, which indexOf relies on.
    if (widget->parentWidget() != viewport()) widget->setParent(viewport());
    widget->installEventFilter(this);
    if (auto* control = qobject_cast<FocusableControl*>(widget)) {
        connect(control, &FocusableControl::activated, this, [this, control] {
            // The index is read when the signal fires, since a reused widget's index changes.
            const int index = _indexOf.value(control, -1);
            if (index >= 0) emit activated(index);
        });
    }
    // _pool holds every widget ever created so setItemWidgets can delete them all.
    _pool.push_back(widget);
    return widget;
}

void VirtualView::recycle(int index) {
    QWidget* widget = _bound.take(index);
    if (!widget) return;
    // The focus leaves a widget before it loses its index, since a free widget may be hidden or
    // bound elsewhere.
    if (focusIsWithin(widget)) parkFocus();
    _indexOf.remove(widget);
    if (widget == _hoveredWidget) {
        _hoveredWidget = nullptr;
        setHovered(-1);
    }
    // Hidden at the end of the layout pass unless another index takes it.
    _free.push_back(widget);
}

void VirtualView::parkFocus() {
    QWidget* focused = window()->focusWidget();
    // Only focus held by a descendant other than the view itself is moved.
    if (!focused || focused == this || !isAncestorOf(focused)) return;
    _parkingFocus = true;
    setFocus(Qt::OtherFocusReason);
    _parkingFocus = false;
}

bool VirtualView::focusIsWithin(const QWidget* widget) const {
    const QWidget* focused = window()->focusWidget();
    return focused && (focused == widget || widget->isAncestorOf(focused));
}

void VirtualView::giveFocusToCurrent() {
    QWidget* widget = itemWidget(_current);
    // A built, focusable, visible current item takes the focus unless it already has it.
    if (widget && widget->focusPolicy() != Qt::NoFocus && !widget->isHidden()) {
        if (!focusIsWithin(widget)) widget->setFocus(Qt::OtherFocusReason);
    } else if (window()->focusWidget() != this && _count > 0) {
        _parkingFocus = true;
        setFocus(Qt::OtherFocusReason);
        _parkingFocus = false;
    }
}

void VirtualView::changeCurrent(int index, bool scroll) {
    const int previous = _current;
    _current = index;
    if (scroll) scrollToIndex(index);
    // Scrolling happens even when the index is unchanged; the signal only on a change.
    if (previous != index) emit currentChanged(index, previous);
}

void VirtualView::setHovered(int index) {
    if (index == _hovered) return;
    _hovered = index;
    emit hoveredChanged(index);
}

void VirtualView::onFocusChanged(QWidget* now) {
    // Focus on the view itself or outside it doesn't move the current index.
    if (!now || now == this || !isAncestorOf(now)) return;
    const int index = indexOf(now);
    if (index >= 0 && index != _current) changeCurrent(index, true);
}

}  // namespace kit::ui
