#pragma once

// The "Next Episode" control of the on-demand player: a skip-next glyph and
// its text in a rounded box, cyan and slightly larger while focused. Its
// action is activated(): a key-down of the full activation set or a click.

#include "kit/ui/focusable_control.h"

namespace vod_player {

class NextEpisodeButton : public kit::ui::FocusableControl {
    Q_OBJECT

public:
    explicit NextEpisodeButton(QWidget* parent = nullptr);

    static QString text() { return QStringLiteral("Next Episode"); }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
};

}  // namespace vod_player
