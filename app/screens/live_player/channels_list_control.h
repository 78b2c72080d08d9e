#pragma once

// The live player's "Channels List" control: a list icon and its text, a
// cyan ring and glow and a 1.05 enlargement while focused.

#include "kit/ui/focusable_control.h"

namespace live_player {

class ChannelsListControl : public kit::ui::FocusableControl {
    Q_OBJECT

public:
    explicit ChannelsListControl(QWidget* parent = nullptr);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;
};

}  // namespace live_player
