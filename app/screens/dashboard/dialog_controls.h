#pragma once

// The small controls the home screen's dialogs share: a round icon button
// (the close cross, the password's reveal eye) that is dim at rest and white
// on a faint white fill with a soft glow while it has the focus, and the
// outlined text button of the profile's sign-out.

#include "kit/ui/focusable_control.h"
#include "kit/ui/icons.h"
#include "kit/ui/pill_button.h"

namespace dashboard {

class DialogIconButton : public kit::ui::FocusableControl {
    Q_OBJECT

public:
    DialogIconButton(const QString& debugLabel, kit::ui::Icon icon, QColor restColor,
                     QWidget* parent = nullptr);

    void setIcon(kit::ui::Icon icon);
    kit::ui::Icon icon() const { return _icon; }

    QSize sizeHint() const override { return {36, 36}; }
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    kit::ui::Icon _icon;
    QColor _rest;
};

// 200 by 48, a 1-pixel cyan outline, icon and bold label in cyan; focused,
// a cyan fill at 20 % and a white foreground.
class OutlinedButton : public kit::ui::PillButton {
    Q_OBJECT

public:
    OutlinedButton(const QString& debugLabel, kit::ui::Icon icon, QWidget* parent = nullptr);
};

}  // namespace dashboard
