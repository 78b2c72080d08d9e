#pragma once

// The scrolling core shared by VirtualGrid and VirtualList.
//
// Only the items near the visible area exist as widgets. A factory supplied
// by the caller creates item widgets when more are needed, a binder fills
// one with the data of an index, and a widget that scrolls out of reach is
// bound to another index instead of being destroyed. Opening 50 000 items
// costs what opening 50 does; memory follows the viewport, not the count.
//
// The view keeps a current index. Focus belongs to that index, not to a
// widget: while the view has the focus, the widget bound to the current
// index holds it (when it accepts focus), and when that widget is recycled
// (the wheel scrolled the current item away) the view holds the focus itself
// until the current item is shown again. Arrow keys an item leaves unhandled
// move the current index and scroll it into view; at an edge they stay
// unhandled and travel on to the enclosing screen.
//
// Activation: items that are FocusableControls run their own activation keys
// and clicks; their activated() is reported as activated(index). For other
// items the view runs the activation keys of its set on the current index
// and activates the item under a click.

#include <QAbstractScrollArea>
#include <QHash>
#include <QMargins>
#include <QPointer>
#include <QSize>
#include <QVector>
#include <functional>
#include <optional>

#include "kit/ui/keys.h"

namespace kit::ui {

class VirtualView : public QAbstractScrollArea {
    Q_OBJECT

public:
    // Creates one item widget; it must be a child of `parent` (the viewport).
    using Factory = std::function<QWidget*(QWidget* parent)>;
    // Shows the data of `index` in a widget made by the factory. Called
    // again whenever the widget is recycled to another index.
    using Binder = std::function<void(int index, QWidget* item)>;

    // Factory and binder over a concrete item type:
    //   grid->setItemWidgets<Card>([](QWidget* p) { return new Card(p); },
    //                              [this](int i, Card* card) { card->show(items[i]); });
    template <class Item, class Create, class Bind>
    void setItemWidgets(Create create, Bind bind) {
        setItemWidgets(
            Factory([create](QWidget* parent) -> QWidget* { return create(parent); }),
            Binder([bind](int index, QWidget* item) { bind(index, static_cast<Item*>(item)); }));
    }
    // Replaces every item widget made so far.
    void setItemWidgets(Factory create, Binder bind);

    int count() const { return _count; }
    // New data: every shown widget is bound again, the current index goes to
    // the first item and the view scrolls to the top.
    void reset(int count);
    // The same data grown, shrunk or changed: keeps the scroll offset and the
    // current index (moved to the last item when it is gone), binds the
    // shown widgets again in place so a focused item keeps its focus.
    void setCount(int count);
    // Binds the widget of one index again; nothing when it is not shown.
    void rebind(int index);

    // -1 while the view is empty.
    int currentIndex() const { return _current; }
    // Makes the index current and scrolls it into view; the focus follows
    // when it is in the view.
    void setCurrentIndex(int index);
    // Makes the index current, scrolls it into view and gives the view the
    // focus (so the item's widget holds it).
    void focusIndex(int index);

    // The item under the pointer, -1 for none.
    int hoveredIndex() const { return _hovered; }

    // The widget bound to the index; nullptr when it is not built.
    QWidget* itemWidget(int index) const { return _bound.value(index, nullptr); }
    // The index an item widget (or a widget inside one) is bound to, -1 for none.
    int indexOf(const QWidget* widget) const;
    // How many item widgets exist, bound or waiting for reuse.
    int itemWidgetCount() const { return _pool.size(); }

    // Where the item lies, in viewport coordinates (the scroll offset applied).
    QRect itemRect(int index) const;
    // The item at a viewport position, -1 for none.
    int indexAt(const QPoint& viewportPos) const;

    int scrollOffset() const;
    void setScrollOffset(int offset);
    int maximumScrollOffset() const;
    // Scrolls as little as needed to show the whole item.
    void scrollToIndex(int index);

    int columnCount() const { return _geometry.columns; }

    // The keys with which the view activates items that are not
    // FocusableControls; none leaves those keys unhandled. Full by default.
    void setActivationSet(std::optional<ActivationSet> set) { _activationSet = set; }

    // How far beyond the visible area items are built; 250 by default.
    void setCacheExtent(int pixels);

signals:
    void activated(int index);
    void currentChanged(int current, int previous);
    void hoveredChanged(int index);
    void scrollOffsetChanged(int offset);

protected:
    // The cell arrangement for a viewport width, given by the subclass.
    struct Geometry {
        int columns = 1;
        QSize cell;
        int columnGap = 0;
        int rowGap = 0;
        QMargins padding;
    };

    explicit VirtualView(const QString& debugLabel, QWidget* parent = nullptr);

    virtual Geometry geometryFor(int viewportWidth) const = 0;
    // Subclasses call this after a setting of the arrangement changed.
    void updateGeometryLayout();

    bool eventFilter(QObject* watched, QEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;
    void showEvent(QShowEvent* event) override;

private:
    int rowCount() const;
    int rowPitch() const { return _geometry.cell.height() + _geometry.rowGap; }
    int contentHeight() const;
    std::optional<int> neighbour(int index, Direction direction) const;
    void layoutItems();
    void bindAt(int index, QWidget* widget);
    QWidget* takeWidget();
    void recycle(int index);
    void unbindAll();
    void parkFocus();
    bool focusIsWithin(const QWidget* widget) const;
    void giveFocusToCurrent();
    void changeCurrent(int index, bool scroll);
    void setHovered(int index);
    void onFocusChanged(QWidget* now);

    Factory _create;
    Binder _bind;
    int _count = 0;
    int _current = -1;
    int _hovered = -1;
    int _pressed = -1;
    int _cacheExtent = 250;
    std::optional<ActivationSet> _activationSet = ActivationSet::Full;
    Geometry _geometry;

    QVector<QWidget*> _pool;              // every item widget, bound or free
    QVector<QWidget*> _free;              // hidden, waiting for an index
    QHash<int, QWidget*> _bound;          // index -> widget
    QHash<const QWidget*, int> _indexOf;  // widget -> index, bound widgets only
    QPointer<QWidget> _hoveredWidget;

    bool _layingOut = false;
    bool _layoutPending = false;  // changed while hidden; laid out when shown
    // Asked for before the view was laid out; applied by the first layout.
    std::optional<int> _pendingOffset;
    int _pendingScrollTo = -1;
    bool _parkingFocus = false;
};

}  // namespace kit::ui
