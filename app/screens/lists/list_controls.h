#pragma once

// The tiles and rows of the category and channel list screens, recycled by
// their virtual grids and lists.

#include <QString>
#include <QWidget>

#include "app/models/category.h"
#include "app/models/channel.h"
#include "kit/ui/focusable_control.h"

namespace kit::ui {
class ElidedLabel;
class NetworkImage;
}  // namespace kit::ui

namespace lists {

// A category: the kind's icon above the name (two lines at most).
class CategoryTile : public kit::ui::FocusableControl {
    Q_OBJECT

public:
    explicit CategoryTile(QWidget* parent = nullptr);

    void bind(const Category& category);
    QString nameText() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    CategoryType _type = CategoryType::Live;
    kit::ui::ElidedLabel* _name;
};

// A live channel: its number, the logo in a 48 by 48 box, the name, a
// violet play symbol.
class ChannelRow : public kit::ui::FocusableControl {
    Q_OBJECT

public:
    static constexpr int kHeight = 72;

    explicit ChannelRow(QWidget* parent = nullptr);

    void bind(int index, const Channel& channel);
    QString numberText() const { return _number; }
    QString nameText() const;
    kit::ui::NetworkImage* logo() const { return _logo; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    QString _number;
    kit::ui::NetworkImage* _logo;
    kit::ui::ElidedLabel* _name;
};

// A movie or series row as a poster: the logo filling the tile, the name in
// a band at the foot. It takes no focus; the pointer opens it.
class PosterTile : public QWidget {
    Q_OBJECT

public:
    explicit PosterTile(QWidget* parent = nullptr);

    void bind(const Channel& channel);
    QString nameText() const;
    kit::ui::NetworkImage* image() const { return _image; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    kit::ui::NetworkImage* _image;
    QWidget* _band;
    kit::ui::ElidedLabel* _name;
};

// A channel's name as the lists show it.
QString channelName(const Channel& channel);

}  // namespace lists
