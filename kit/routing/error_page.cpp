/*
 * Builds the route error page: a themed background, a title, the match's error text and a home
 * button, stacked in a column centred on the page. The button is a focusable control that, when
 * activated, asks the router found from it to go to "/", and paints its own rounded box whose
 * border colour is blended from the accent toward white by its highlight progress.
 */
#include "kit/routing/error_page.h"

#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

#include "kit/ui/focus.h"
#include "kit/ui/focus_look.h"
#include "kit/ui/focusable_control.h"
#include "kit/ui/theme.h"

namespace kit::routing {

namespace {

class HomeButton final : public kit::ui::FocusableControl {
public:
    explicit HomeButton(QWidget* parent)
        : FocusableControl(QStringLiteral("error_page_home"), parent) {
        // A corner radius of 24, half the 48 height, rounds the ends fully; paintEvent uses the
        // same radius.
        setFixedSize(180, 48);
        kit::ui::FocusLook look;
        look.cornerRadius = 24;
        look.scale = 1.05;
        setFocusLook(look);
        connect(this, &FocusableControl::activated, this, [this] {
            // When no router is found, activation does nothing.
            if (auto* router = Router::of(this)) router->go(QStringLiteral("/"));
        });
    }

protected:
    void paintEvent(QPaintEvent*) override {
        using namespace kit::ui;
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        // t is the highlight progress: the fill stays accent cyan while the border, 2 wide, blends
        // from cyan toward white by t.
        const qreal t = highlightProgress();
        paintBox(p, rect(), 24, QColor::fromRgba(theme::accentCyan),
                 lerpColor(QColor::fromRgba(theme::accentCyan), QColor::fromRgba(theme::white), t),
                 2);
        p.setPen(QColor::fromRgba(theme::onAccent));
        p.setFont(theme::textFont(16, QFont::Medium));
        p.drawText(rect(), Qt::AlignCenter, QStringLiteral("Go to home"));
    }
};

}  // namespace

QWidget* builtInErrorPage(const RouteMatch& match) {
    using namespace kit::ui;
    auto* page = new QWidget;
    page->setObjectName(QStringLiteral("RouterErrorPage"));
    page->setAutoFillBackground(true);
    QPalette palette = page->palette();
    palette.setColor(QPalette::Window, QColor::fromRgba(theme::pageBackground));
    page->setPalette(palette);

    auto* title = new QLabel(QStringLiteral("Page Not Found"), page);
    title->setFont(theme::textFont(32, QFont::Bold));
    auto* detail = new QLabel(match.error, page);
    detail->setFont(theme::textFont(16));
    detail->setWordWrap(true);
    for (QLabel* label : {title, detail}) {
        label->setAlignment(Qt::AlignCenter);
        // White text set by style sheet, over the page background set in the palette.
        label->setStyleSheet(QStringLiteral("color: #FFFFFF;"));
    }
    auto* button = new HomeButton(page);

    auto* layout = new QVBoxLayout(page);
    // Equal stretches above and below centre the column vertically.
    layout->addStretch();
    layout->addWidget(title);
    layout->addSpacing(16);
    layout->addWidget(detail);
    layout->addSpacing(32);
    layout->addWidget(button, 0, Qt::AlignHCenter);
    layout->addStretch();
    focusAfterNextFrame(button);
    return page;
}

}  // namespace kit::routing
