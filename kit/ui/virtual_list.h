#pragma once

// A virtualised list of rows of one height (see VirtualView): Up and Down
// move the current index; Left and Right, and Up on the first row or Down
// on the last, are left to the enclosing screen.
//
//   auto* list = new kit::ui::VirtualList("channel_list", panel);
//   list->setRowHeight(56);
//   list->setItemWidgets<ChannelRow>([](QWidget* parent) { return new ChannelRow(parent); },
//                                    [this](int index, ChannelRow* row) { row->show(index,
//                                    _channels[index]); });
//   connect(list, &kit::ui::VirtualList::activated, this, &ChannelsListDialog::choose);
//   list->reset(_channels.size());
//   list->focusIndex(_currentIndex);

#include "kit/ui/virtual_view.h"

namespace kit::ui {

class VirtualList : public VirtualView {
    Q_OBJECT

public:
    explicit VirtualList(const QString& debugLabel, QWidget* parent = nullptr);

    // 56 by default.
    void setRowHeight(int height);
    // The gap between rows; 0 by default.
    void setSpacing(int spacing);
    // Space around the rows inside the scrolled area; none by default.
    void setPadding(const QMargins& padding);

protected:
    Geometry geometryFor(int viewportWidth) const override;

private:
    int _rowHeight = 56;
    int _spacing = 0;
    QMargins _padding;
};

}  // namespace kit::ui
