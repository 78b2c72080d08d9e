#pragma once

// The base of every actionable control: one focus stop that runs its action
// on a key-down of its activation set or on a primary click, lets a hosting
// screen's key map see every key event first, leaves every other key
// unhandled (so it travels on to the enclosing widgets and the screen's
// traversal), and keeps an animated highlight progress for its look.
//
// Subclasses paint themselves in paintEvent from highlightProgress(); the
// scale and the glow of the FocusLook are applied around that painting. What
// must scale is painted by the control itself: child widgets are drawn into
// the scaled rendering too, but keep their unscaled hit areas.
//
//   class PillButton : public kit::ui::FocusableControl {
//   public:
//       PillButton() : FocusableControl("switch_playlist") {
//           kit::ui::FocusLook look;
//           look.scale = 1.05;
//           look.durationMs = 180;
//           look.cornerRadius = 22;
//           look.highlightShadows = {{kit::ui::withOpacity(kit::ui::theme::focusCyan, 0.4), 12,
//           1}}; setFocusLook(look);
//       }
//   protected:
//       void paintEvent(QPaintEvent*) override {
//           QPainter p(this);
//           const qreal t = highlightProgress();
//           kit::ui::paintBox(p, rect(), 22, fillColour(t), kit::ui::lerpColor(restBorder, cyan,
//           t), 1.2 + 0.8 * t);
//           ...
//       }
//   };

#include <QWidget>
#include <optional>

#include "kit/ui/focus_look.h"
#include "kit/ui/keys.h"

namespace kit::ui {

// What makes a control highlighted.
enum class HighlightSource {
    FocusOrHover,  // focused (it or anything inside it) or under the pointer
    FocusOnly,     // focused; the pointer does not highlight
    LatestEvent,   // the latest of focus gained/lost and pointer entered/left decides
    Manual,        // only setHighlighted
};

class FocusableControl : public QWidget {
    Q_OBJECT

public:
    explicit FocusableControl(const QString& debugLabel, QWidget* parent = nullptr);
    ~FocusableControl() override;

    // The keys that run the action on key-down; none leaves every key to the
    // key handler. Full by default.
    void setActivationSet(std::optional<ActivationSet> set) { _activationSet = set; }
    std::optional<ActivationSet> activationSet() const { return _activationSet; }

    // The hosting screen's key map; runs first for every key event.
    void setKeyHandler(KeyHandler handler) { _keyHandler = std::move(handler); }

    void setHighlightSource(HighlightSource source);
    void setHighlighted(bool highlighted);  // the highlight for HighlightSource::Manual
    bool isHighlighted() const { return _highlighted; }
    bool isHovered() const { return _hovered; }
    // Focus of the control itself or of any widget inside it.
    bool hasFocusWithin() const { return _focusWithin; }

    void setFocusLook(const FocusLook& look);
    const FocusLook& focusLook() const { return _look; }
    // 0 at rest, 1 highlighted; animated over the look's duration.
    qreal highlightProgress() const { return _animation.progress(); }
    // The scale the look applies now (1 at rest).
    qreal currentScale() const;

signals:
    void activated();
    void highlightChanged(bool highlighted);
    void hoveredChanged(bool hovered);
    void focusWithinChanged(bool focused);

protected:
    bool event(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    void onFocusChanged(QWidget* now);
    void setHovered(bool hovered);
    void applyHighlight(bool highlighted);

    std::optional<ActivationSet> _activationSet = ActivationSet::Full;
    KeyHandler _keyHandler;
    QMetaObject::Connection _focusWatch;
    HighlightSource _source = HighlightSource::FocusOrHover;
    FocusLook _look;
    HighlightAnimation _animation;
    FocusLookEffect* _effect = nullptr;
    bool _highlighted = false;
    bool _hovered = false;
    bool _focusWithin = false;
    bool _pressed = false;
};

}  // namespace kit::ui
