#pragma once

// A pill-shaped button: an icon, a gap and a bold label in a fully rounded
// box. Its colours move from the rest look to the highlighted look with the
// highlight progress; the scale and glow come from the FocusLook the screen
// gives it (setFocusLook), like any FocusableControl.
//
//   auto* pill = new kit::ui::PillButton("refresh_playlists_button");
//   pill->setIcon(kit::ui::Icon::Refresh);
//   pill->setLabel(tr("refresh_playlists"));
//   pill->setLooks({.fill = restFill, .border = restBorder, .borderWidth = 1.2, ...},
//                  {.fill = cyan, .border = cyan, .borderWidth = 2, ...});
//   connect(pill, &kit::ui::FocusableControl::activated, this, &Screen::refresh);

#include <QColor>
#include <QString>

#include "kit/ui/focusable_control.h"
#include "kit/ui/icons.h"

namespace kit::ui {

struct PillLook {
    QColor fill;
    QColor border;
    qreal borderWidth = 1;
    QColor icon;
    QColor label;
};

struct PillMetrics {
    qreal iconPx = 16;
    qreal gap = 6;
    qreal labelPx = 12;
    qreal paddingX = 14;
    qreal paddingY = 7.5;
    qreal cornerRadius = 22;
};

class PillButton : public FocusableControl {
    Q_OBJECT

public:
    explicit PillButton(const QString& debugLabel, QWidget* parent = nullptr);

    void setIcon(Icon icon);
    Icon icon() const { return _icon; }
    void setLabel(const QString& label);
    QString label() const { return _label; }
    void setLooks(const PillLook& rest, const PillLook& highlighted);
    void setMetrics(const PillMetrics& metrics);
    const PillMetrics& metrics() const { return _metrics; }

    // The look now, between rest and highlighted.
    PillLook currentLook() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    Icon _icon = Icon::Add;
    QString _label;
    PillLook _rest;
    PillLook _highlighted;
    PillMetrics _metrics;
};

}  // namespace kit::ui
