/*
 * Builds a page painted in the theme's page background with one centred white label that names the
 * screen. When a route is given, the label names it too. The route's arguments are kept unchanged
 * for arguments().
 */
#include "app/screens/placeholder_screen.h"

#include <QLabel>
#include <QVBoxLayout>

#include "kit/ui/theme.h"

PlaceholderScreen::PlaceholderScreen(const QString& screenName, const QString& route,
                                     QVariantMap arguments, QWidget* parent)
    : QWidget(parent), _arguments(std::move(arguments)) {
    using namespace kit::ui;
    setObjectName(screenName);
    // Without auto-fill the Window colour set below would not be painted behind the label.
    setAutoFillBackground(true);
    QPalette p = palette();
    p.setColor(QPalette::Window, QColor::fromRgba(theme::pageBackground));
    setPalette(p);

    // A page pushed without a location names only its screen.
    const QString name =
        route.isEmpty() ? screenName : QStringLiteral("%1 (%2)").arg(screenName, route);
    // The line break puts the notice on a second centred line under the name.
    auto* label = new QLabel(name + QStringLiteral("\nThis screen is not built yet."), this);
    label->setAlignment(Qt::AlignCenter);
    label->setFont(theme::textFont(22));
    label->setStyleSheet(QStringLiteral("color: #FFFFFF;"));
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(label);
}
