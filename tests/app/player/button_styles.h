#pragma once

// The styles the players' round buttons must be built with, checked button
// by button from a table.

#include <gtest/gtest.h>

#include <QWidget>
#include <algorithm>
#include <initializer_list>
#include <optional>
#include <vector>

#include "app/screens/player/focused_icon_button.h"
#include "kit/ui/focus.h"
#include "kit/ui/focus_look.h"
#include "kit/ui/theme.h"

namespace tavrin::testing {

struct ButtonStyle {
    const char* label;
    // Play/Pause shows one of two glyphs, whichever the player reports.
    std::vector<kit::ui::Icon> icons;
    std::optional<qreal> size;
    std::optional<qreal> iconSize;
    int padding;
    QColor color;
};

inline void expectButtonStyles(QWidget* page, std::initializer_list<ButtonStyle> table) {
    for (const ButtonStyle& want : table) {
        SCOPED_TRACE(want.label);
        auto* button = qobject_cast<player::FocusedIconButton*>(
            kit::ui::findFocusStop(page, QString::fromLatin1(want.label)));
        ASSERT_TRUE(button);
        const player::FocusedIconButton::Style& style = button->style();
        EXPECT_NE(std::find(want.icons.begin(), want.icons.end(), style.icon), want.icons.end());
        EXPECT_EQ(style.size, want.size);
        EXPECT_EQ(style.iconSize, want.iconSize);
        EXPECT_EQ(style.padding, QMargins(want.padding, want.padding, want.padding, want.padding));
        EXPECT_EQ(style.color, want.color);
    }
}

}  // namespace tavrin::testing
