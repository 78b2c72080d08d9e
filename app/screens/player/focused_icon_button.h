#pragma once

// The round icon button of the large players: one focus stop with a cyan
// ring, glow and a 1.12 enlargement while focused or hovered. The hosting
// screen moves the focus to it and gives it its arrow map (setKeyHandler);
// its action is the activated() signal.

#include <QColor>
#include <QMargins>
#include <optional>

#include "kit/ui/focusable_control.h"
#include "kit/ui/icons.h"

namespace player {

class FocusedIconButton : public kit::ui::FocusableControl {
    Q_OBJECT

public:
    struct Style {
        kit::ui::Icon icon = kit::ui::Icon::PlayArrow;
        // Glyph size; also the icon size when iconSize is absent.
        std::optional<qreal> size = std::nullopt;
        std::optional<qreal> iconSize = std::nullopt;
        // Between the circle and the inner icon button.
        QMargins padding = QMargins(4, 4, 4, 4);
        // The glyph colour at rest.
        QColor color = Qt::white;
    };

    // The inner icon button's own padding around its icon, and the icon size
    // when neither size is given.
    static constexpr qreal kInnerPadding = 8;
    static constexpr qreal kDefaultIconSize = 24;

    FocusedIconButton(const QString& debugLabel, const Style& style, QWidget* parent = nullptr);

    void setIcon(kit::ui::Icon icon);
    void setColor(const QColor& color);
    const Style& style() const { return _style; }

    // The glyph's pixel size and its colour as painted now.
    qreal glyphSize() const;
    QColor currentGlyphColor() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    qreal iconBoxSize() const;

    Style _style;
};

}  // namespace player
