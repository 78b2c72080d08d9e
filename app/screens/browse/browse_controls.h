#pragma once

// The controls of a category browser: its round buttons, search boxes and
// panes, the rows of its category list and the cards of its grid. Rows and
// cards are recycled by the virtual list and grid: a binder shows another
// entry in the same widget, so they keep no state beyond their highlight.

#include <QStackedWidget>
#include <QString>
#include <optional>

#include "app/models/channel.h"
#include "app/screens/browse/browser_state.h"
#include "kit/ui/focusable_control.h"
#include "kit/ui/icons.h"

class QLabel;
namespace kit::ui {
class ElidedLabel;
class NetworkImage;
class TextField;
class VirtualView;
}  // namespace kit::ui

namespace browse {

// The rounded frame of a search field, cyan while the field has the focus.
class SearchBox : public QWidget {
    Q_OBJECT

public:
    SearchBox(kit::ui::TextField* field, QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    kit::ui::TextField* _field;
};

// The category pane's slightly lighter ground.
class PaneGround : public QWidget {
    Q_OBJECT

public:
    explicit PaneGround(QWidget* parent = nullptr) : QWidget(parent) {}

protected:
    void paintEvent(QPaintEvent* event) override;
};

// One pane of a browser: its list or grid, a spinner while the first answer
// is awaited, or a message in place of both.
class BrowserPane : public QStackedWidget {
    Q_OBJECT

public:
    enum class Page { Content, Spinner, Message };

    BrowserPane(kit::ui::VirtualView* content, QWidget* parent = nullptr);

    Page page() const { return Page(currentIndex()); }
    void showPage(Page page) { setCurrentIndex(int(page)); }
    // Shows the message page; a failure in red. `lineLimit` caps the
    // message's height (0: none).
    void showMessage(const QString& text, bool failure, int lineLimit = 0);
    // Empty unless the message page shows.
    QString messageText() const;
    // The content shows, with at least one item.
    bool showsItems() const;

private:
    kit::ui::VirtualView* _content;
    QLabel* _message;
};

// A category row: an accent bar while selected, the name (two lines at
// most) and the number. Highlighted (the cyan border) while it has the focus,
// or while the pointer mark names it and it is not selected.
class CategoryListTile : public kit::ui::FocusableControl {
    Q_OBJECT

public:
    explicit CategoryListTile(QWidget* parent = nullptr);

    void bind(const BrowserCategory& category, std::optional<int> number, bool selected,
              bool hoverMark);

    const BrowserCategory& category() const { return _category; }
    QString nameText() const;
    // Empty when no number is shown.
    QString numberText() const;
    bool isSelected() const { return _selected; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void updateLook();

    BrowserCategory _category;
    std::optional<int> _number;
    bool _selected = false;
    bool _hoverMark = false;
    kit::ui::ElidedLabel* _name;
};

// The small round heart of a card. It toggles without taking the focus, so
// the card's own keys stay in charge.
class FavoriteHeart : public kit::ui::FocusableControl {
    Q_OBJECT

public:
    explicit FavoriteHeart(QWidget* parent = nullptr);

    void setFavorite(bool favorite);
    bool isFavorite() const { return _favorite; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    bool _favorite = false;
};

// The look every card shares: highlighted by the latest focus or pointer
// event, a cyan border, glow and a scale of 1.05; corners of radius 8.
class BrowserCard : public kit::ui::FocusableControl {
    Q_OBJECT

public:
    FavoriteHeart* heart() const { return _heart; }
    kit::ui::NetworkImage* image() const { return _image; }
    QString nameText() const;

protected:
    explicit BrowserCard(QWidget* parent);
    void paintBorder(QPainter& painter) const;

    FavoriteHeart* _heart;
    kit::ui::NetworkImage* _image;
    kit::ui::ElidedLabel* _name;
};

// A live channel: its logo on a white panel above, the name below.
class GridItem : public BrowserCard {
    Q_OBJECT

public:
    explicit GridItem(QWidget* parent = nullptr);

    void bind(const Channel& channel, bool favorite);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    QRect panelRect() const;
    // The name's height follows its text: one line or two.
    void placeName();
};

// A movie or a series: the poster filling the card, the rating badge, the
// heart and the name over a dark band.
class PosterGridItem : public BrowserCard {
    Q_OBJECT

public:
    PosterGridItem(kit::ui::Icon fallback, QWidget* parent = nullptr);

    void bind(const QString& name, const QString& poster, const QString& rating, bool favorite);
    std::optional<QString> badgeText() const { return _badge; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void paintOverlay(QPainter& painter);
    void placeName();

    std::optional<QString> _badge;
    QWidget* _overlay;
};

}  // namespace browse
