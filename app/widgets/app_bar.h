#pragma once

// The bar at the top of the plain list screens: a round back control that
// closes the page, the title, and the screen's own action buttons at the
// right end. Transparent, so the page's background shows through.

#include <QString>
#include <QWidget>

#include "kit/ui/focusable_control.h"
#include "kit/ui/icons.h"

class QHBoxLayout;
namespace kit::ui {
class ElidedLabel;
}

// A round icon button: dim at rest, a cyan ring, glow and icon while
// highlighted.
class AppBarButton : public kit::ui::FocusableControl {
    Q_OBJECT

public:
    AppBarButton(const QString& debugLabel, kit::ui::Icon icon, QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    kit::ui::Icon _icon;
};

class AppBar : public QWidget {
    Q_OBJECT

public:
    explicit AppBar(const QString& title = {}, QWidget* parent = nullptr);

    void setTitle(const QString& title);
    QString title() const;
    AppBarButton* backButton() const { return _back; }
    void addAction(QWidget* action);

private:
    AppBarButton* _back;
    kit::ui::ElidedLabel* _title;
    QHBoxLayout* _row;
};
