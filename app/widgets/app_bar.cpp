/*
 * Builds the top bar as one row of a round focusable button and an elided title; the back button
 * pops the nearest router, and actions added later follow the title on the right.
 */
#include "app/widgets/app_bar.h"

#include <QHBoxLayout>
#include <QPainter>

#include "kit/routing/router.h"
#include "kit/ui/elided_label.h"
#include "kit/ui/theme.h"

using namespace kit::ui;

namespace {}

AppBarButton::AppBarButton(const QString& debugLabel, Icon icon, QWidget* parent)
    : FocusableControl(debugLabel, parent), _icon(icon) {
    setActivationSet(ActivationSet::Full);
    // Fixed at 44 by 44 pixels; the circle is drawn one pixel inside the edges.
    setFixedSize(44, 44);
    FocusLook look;
    look.durationMs = 150;
    look.round = true;
    look.highlightShadows = {{withOpacity(theme::focusCyanColour, 0.4), 10, 0, QPointF()}};
    setFocusLook(look);
}

void AppBarButton::setIconLook(int pixels, const QColor& rest) {
    _iconPixels = pixels;
    _restIcon = rest;
    update();
}

void AppBarButton::setIcon(Icon icon) {
    _icon = icon;
    update();
}

void AppBarButton::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const qreal t = highlightProgress();
    // The ring appears only once highlighted, its opacity following the highlight, while the fill
    // brightens from 0.06 to 0.14 white.
    p.setPen(t > 0 ? QPen(withOpacity(theme::focusCyanColour, t), 2) : Qt::NoPen);
    p.setBrush(withOpacity(Qt::white, 0.06 + 0.08 * t));
    p.drawEllipse(QRectF(rect()).adjusted(1, 1, -1, -1));
    paintIcon(p, QRectF(rect()), _icon, _iconPixels,
              lerpColor(_restIcon, theme::focusCyanColour, t));
}

AppBar::AppBar(const QString& title, QWidget* parent) : QWidget(parent) {
    _back = new AppBarButton(QStringLiteral("app_bar_back"), Icon::ArrowBack, this);
    connect(_back, &FocusableControl::activated, this, [this] {
        // Nothing happens when no router is found for the bar.
        if (auto* router = kit::routing::Router::of(this)) router->pop();
    });
    _title = new ElidedLabel(title, Qt::white, this);
    _title->setObjectName(QStringLiteral("app_bar_title"));
    _title->setFont(theme::textFont(22, QFont::Bold));
    _row = new QHBoxLayout(this);
    // Room for the buttons' glow.
    _row->setContentsMargins(16, 12, 16, 8);
    _row->setSpacing(16);
    _row->addWidget(_back);
    // Stretch factor 1 gives the title the spare width, which pushes actions appended by addAction
    // to the right end.
    _row->addWidget(_title, 1);
}

void AppBar::setTitle(const QString& title) {
    _title->setText(title);
}

QString AppBar::title() const {
    return _title->text();
}

void AppBar::addAction(QWidget* action) {
    _row->addWidget(action);
}
