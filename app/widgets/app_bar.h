#pragma once

// The bar at the top of the plain list screens: a round back control that
// closes the page, the title, and the screen's own action buttons at the
// right end. Transparent, so the page's background shows through.

#include <QColor>
#include <QString>
#include <QWidget>

#include "kit/ui/focusable_control.h"
#include "kit/ui/icons.h"

class QHBoxLayout;
namespace kit::ui {
class ElidedLabel;
}

// A round icon button: dim at rest, a cyan ring, glow and icon while
// highlighted. The details pages' back arrow is one too, its icon larger.
class AppBarButton : public kit::ui::FocusableControl {
    Q_OBJECT

public:
    AppBarButton(const QString& debugLabel, kit::ui::Icon icon, QWidget* parent = nullptr);

    // The icon's size and its colour at rest.
    void setIconLook(int pixels, const QColor& rest);
    void setIcon(kit::ui::Icon icon);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    kit::ui::Icon _icon;
    int _iconPixels = 22;
    QColor _restIcon = kit::ui::withOpacity(Qt::white, 0.85);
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
