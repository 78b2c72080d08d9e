#pragma once

// The controls of the playlist selection screen: the saved-playlist tile with
// its Open, Refresh and Delete buttons, the large add cards and their row,
// the pill buttons of the top row and header, and the device badge. Every
// focusable control is a focus stop that runs its action on a key-down of the
// full activation set or a primary click, and leaves every other key to the
// screen's traversal.
//
// Used by the selection screen only (and its tests).

#include <QFont>
#include <QList>
#include <QPointer>
#include <QString>
#include <QWidget>

#include "app/models/account.h"
#include "kit/ui/elided_label.h"
#include "kit/ui/focus_look.h"
#include "kit/ui/focusable_control.h"
#include "kit/ui/icons.h"
#include "kit/ui/pill_button.h"

namespace kit::ui {
class Spinner;
}

namespace playlist_selection {

// A value v·factor limited to lo..hi.
qreal scaled(qreal base, qreal factor, qreal lo, qreal hi);

// Room around an add card for its glow and scale.
inline constexpr int kCardGlowMargin = 22;

// The pill of the top row and the header.
class FocusableActionButton : public kit::ui::PillButton {
    Q_OBJECT

public:
    FocusableActionButton(const QString& debugLabel, bool isPrimary, QWidget* parent = nullptr);

    bool isPrimary() const { return _isPrimary; }
    // The screen's vertical size factor.
    void setScale(qreal scale);
    qreal scale() const { return _scale; }

private:
    bool _isPrimary;
    qreal _scale = 1;
};

// One card of the add view; every inner size follows its height.
class SelectionCard : public kit::ui::FocusableControl {
    Q_OBJECT

public:
    SelectionCard(const QString& debugLabel, kit::ui::Icon icon, QWidget* parent = nullptr);

    void setTexts(const QString& title, const QString& subtitle);
    QString title() const { return _title; }
    QString subtitle() const { return _subtitle; }
    kit::ui::Icon icon() const { return _icon; }
    void setCardSize(qreal width, qreal height);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    kit::ui::Icon _icon;
    QString _title;
    QString _subtitle;
};

// The add cards side by side, centred; each sits in a wrapper that leaves
// kCardGlowMargin around it for its glow, so the wrappers overlap where the
// gap is small.
class CardRow : public QWidget {
    Q_OBJECT

public:
    explicit CardRow(QWidget* parent = nullptr);

    void addWrapper(QWidget* wrapper);
    void setMetrics(qreal cardWidth, qreal cardHeight, qreal gap);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return {0, sizeHint().height()}; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void place();

    QList<QWidget*> _wrappers;
    qreal _w = 200;
    qreal _h = 140;
    qreal _gap = 18;
};

// The device identity: shield, "MAC: " and the identifier, a divider, "KEY: "
// and the key. Not focusable.
class DeviceBadge : public QWidget {
    Q_OBJECT

public:
    explicit DeviceBadge(QWidget* parent = nullptr);

    void setIdentity(const QString& mac, const QString& key);
    // The screen's vertical size factor.
    void setScale(qreal scale);
    QString macText() const { return QStringLiteral("MAC: ") + _mac; }
    QString keyText() const { return QStringLiteral("KEY: ") + _key; }

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    struct Fonts {
        QFont label;
        QFont value;
    };
    Fonts fonts() const;
    qreal iconPx() const { return scaled(16, _scale, 14, 18); }
    qreal padX() const { return scaled(14, _scale, 11, 17); }
    qreal padY() const { return scaled(8, _scale, 6, 10); }

    QString _mac;
    QString _key;
    qreal _scale = 1;
};

// A button of the tile: Open (swap icon and text), Refresh or Delete (icons).
class TileButton : public kit::ui::FocusableControl {
    Q_OBJECT

public:
    enum class Kind { Open, Refresh, Delete };

    TileButton(Kind kind, QWidget* parent = nullptr);

    Kind kind() const { return _kind; }
    void setText(const QString& text);
    QString text() const { return _text; }
    // Refresh only: a spinner takes the icon's place.
    void setSpinning(bool spinning);
    bool isSpinning() const;
    void setScale(qreal scale);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    Kind _kind;
    QString _text;
    qreal _scale = 1;
    kit::ui::Spinner* _spinner = nullptr;
};

// Everything a tile shows, set by the screen on every build.
struct TileData {
    Account account;
    bool isActive = false;
    bool isRefreshing = false;
    QString subtitle;
    QString updatedText;
    qreal scale = 1;
    bool autofocus = false;
    // Translated texts the tile shows itself.
    QString openText;
    QString activeText;
};

class SavedPlaylistTile : public QWidget {
    Q_OBJECT

public:
    explicit SavedPlaylistTile(QWidget* parent = nullptr);
    ~SavedPlaylistTile() override;

    void setData(const TileData& data);
    const TileData& data() const { return _data; }
    // The screen's vertical size factor, as in the data.
    void setScale(qreal scale);

    // Where the first focus goes: Refresh on the active tile, else Open.
    QWidget* autofocusTarget() const;
    bool isHighlighted() const { return _highlighted; }
    qreal highlightProgress() const { return _animation.progress(); }

    TileButton* openButton() const { return _open; }
    TileButton* refreshButton() const { return _refresh; }
    TileButton* deleteButton() const { return _delete; }
    // The texts as shown.
    QString nameText() const;
    QString badgeText() const;
    QString secondLine() const;
    bool showsActiveMark() const;

signals:
    // Open (the button or a click on the texts), Refresh, Delete.
    void openRequested();
    void refreshRequested();
    void deleteRequested();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void updateHighlight();
    void applyMetrics();
    void connectButton(TileButton* button);

    TileData _data;
    bool _textPressed = false;

    QWidget* _typeIcon;
    QWidget* _textBlock;
    kit::ui::ElidedLabel* _name;
    QWidget* _badgeBox;
    QWidget* _activeMark;
    kit::ui::ElidedLabel* _second;
    QPointer<TileButton> _open;
    TileButton* _refresh;
    TileButton* _delete;

    kit::ui::HighlightAnimation _animation;
    kit::ui::FocusLookEffect* _effect;
    bool _highlighted = false;
};

}  // namespace playlist_selection
