#pragma once

// The controls of the movie and series details screens.

#include <QFont>
#include <QString>
#include <QWidget>
#include <array>
#include <initializer_list>
#include <utility>

#include "app/screens/details/details_rules.h"
#include "kit/ui/focusable_control.h"

class QLabel;
class QVBoxLayout;
namespace kit::ui {
class ElidedLabel;
class NetworkImage;
}  // namespace kit::ui

namespace details {

// The heart beside the title: filled cyan for a favourite, outlined white
// otherwise.
class FavoriteToggle : public kit::ui::FocusableControl {
    Q_OBJECT

public:
    explicit FavoriteToggle(QWidget* parent = nullptr);

    void setFavorite(bool favorite);
    bool isFavorite() const { return _favorite; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    bool _favorite = false;
};

// Five amber stars for a star value.
class StarRow : public QWidget {
    Q_OBJECT

public:
    explicit StarRow(QWidget* parent = nullptr);

    void setValue(double value);
    const std::array<StarFill, 5>& fills() const { return _fills; }

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    std::array<StarFill, 5> _fills{};
};

// A flat button with rounded corners and its label ("Play", "Watch Trailer").
class ActionButton : public kit::ui::FocusableControl {
    Q_OBJECT

public:
    ActionButton(const QString& debugLabel, const QString& label, QWidget* parent = nullptr);

    QString label() const { return _label; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString _label;
};

// The poster or cover at the ratio 0.68, cropped to fill; a dark
// translucent box when there is none or it fails.
kit::ui::NetworkImage* makePoster(const QString& url, int width, QWidget* parent);

// A wrapped plain text in the colour, named for the screens' and tests' look-ups.
QLabel* plainText(const QString& name, const QString& text, int size, QFont::Weight weight,
                  const QString& color, QWidget* parent);

// One details row: the bold label in a column 140 wide, the value beside it.
QWidget* buildInfoRow(const QString& label, QWidget* value, QWidget* parent);
// The details rows, label and value, one below the other.
QVBoxLayout* buildInfoRows(std::initializer_list<std::pair<QString, QWidget*>> rows,
                           QWidget* parent);
// The value of a row as a wrapped white text.
QWidget* infoText(const QString& text, QWidget* parent);

// A season chip: cyan with black bold text while selected, faint otherwise.
class SeasonChip : public kit::ui::FocusableControl {
    Q_OBJECT

public:
    SeasonChip(const QString& season, QWidget* parent = nullptr);

    QString season() const { return _season; }
    QString label() const;
    void setSelected(bool selected);
    bool isSelected() const { return _selected; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString _season;
    bool _selected = false;
};

// The play icon at the right of an episode row, a focus stop of its own.
class PlayIcon : public kit::ui::FocusableControl {
    Q_OBJECT

public:
    explicit PlayIcon(QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;
};

// One episode: its title and the play icon. Both report activation as
// playRequested().
class EpisodeRow : public kit::ui::FocusableControl {
    Q_OBJECT

public:
    EpisodeRow(const QString& title, QWidget* parent = nullptr);

    QString title() const;
    PlayIcon* playIcon() const { return _play; }

signals:
    void playRequested();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    kit::ui::ElidedLabel* _title;
    PlayIcon* _play;
};

}  // namespace details
