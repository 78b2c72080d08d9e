#pragma once

// The home screen's ten controls: the playlist label, the "Switch Playlist"
// pill, the four round top buttons and the four category cards, and the
// fixed neighbour table the arrow keys follow between them. Every arrow
// key-down on a control is answered by that table: it moves the focus or,
// where the table says stay, is consumed all the same.

#include <QString>
#include <optional>

#include "kit/ui/focusable_control.h"
#include "kit/ui/icons.h"
#include "kit/ui/keys.h"
#include "kit/ui/pill_button.h"

namespace dashboard {

enum class Control {
    PlaylistLabel,
    SwitchPlaylist,
    Search,
    Sync,
    Settings,
    Profile,
    LiveTv,
    Movies,
    Series,
    History,
};

// Where an arrow key-down on `from` moves the focus; none: it stays.
std::optional<Control> neighbour(Control from, kit::ui::Direction direction);

// base·factor limited to lo..hi.
qreal scaled(qreal base, qreal factor, qreal lo, qreal hi);

// The welcome text and playlist name on one line (cut when too long), an
// optional kind badge and an unfold mark. Highlighted by its own focus.
class PlaylistHeaderLabel : public kit::ui::FocusableControl {
    Q_OBJECT

public:
    explicit PlaylistHeaderLabel(QWidget* parent = nullptr);

    void setTexts(const QString& text, const std::optional<QString>& badge);
    QString text() const { return _text; }
    std::optional<QString> badge() const { return _badge; }
    void setScale(qreal scale);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QFont textFont(qreal t) const;
    QFont badgeFont() const;
    qreal badgeWidth() const;

    QString _text;
    std::optional<QString> _badge;
    qreal _scale = 1;
};

// The "Switch Playlist" pill.
class SwitchPlaylistButton : public kit::ui::PillButton {
    Q_OBJECT

public:
    explicit SwitchPlaylistButton(QWidget* parent = nullptr);
    void setScale(qreal vertical, qreal horizontal);
};

// A round icon button of the top bar.
class TopButton : public kit::ui::FocusableControl {
    Q_OBJECT

public:
    TopButton(const QString& debugLabel, kit::ui::Icon icon, QWidget* parent = nullptr);

    kit::ui::Icon icon() const { return _icon; }
    void setScale(qreal scale);
    qreal diameter() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    kit::ui::Icon _icon;
    qreal _scale = 1;
};

// A large category card: icon above a one-line label, and on the Live TV
// card a "LIVE" badge. Its highlight is set by the screen, which keeps at
// most one card highlighted.
class CategoryCard : public kit::ui::FocusableControl {
    Q_OBJECT

public:
    CategoryCard(const QString& debugLabel, kit::ui::Icon icon, int index, bool liveBadge,
                 QWidget* parent = nullptr);

    int index() const { return _index; }
    kit::ui::Icon icon() const { return _icon; }
    bool hasLiveBadge() const { return _liveBadge; }
    void setLabel(const QString& label);
    QString label() const { return _label; }
    void setScale(qreal scale);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    kit::ui::Icon _icon;
    int _index;
    bool _liveBadge;
    QString _label;
    qreal _scale = 1;
};

}  // namespace dashboard
