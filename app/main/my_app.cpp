#include "app/main/my_app.h"

#include "app/main/main.h"
#include "kit/async/async.h"
#include "kit/ui/theme.h"

#include <QApplication>
#include <QLabel>
#include <QPalette>
#include <QVBoxLayout>

namespace {

QPalette darkPalette() {
    using namespace kit::ui::theme;
    QPalette p;
    p.setColor(QPalette::Window, QColor::fromRgba(pageBackground));
    p.setColor(QPalette::WindowText, Qt::white);
    p.setColor(QPalette::Base, QColor::fromRgba(surface));
    p.setColor(QPalette::AlternateBase, QColor::fromRgba(background));
    p.setColor(QPalette::Text, Qt::white);
    p.setColor(QPalette::Button, QColor::fromRgba(surface));
    p.setColor(QPalette::ButtonText, Qt::white);
    p.setColor(QPalette::Highlight, QColor::fromRgba(accentCyan));
    p.setColor(QPalette::HighlightedText, Qt::black);
    p.setColor(QPalette::PlaceholderText, QColor(255, 255, 255, 110));
    return p;
}

// Stands in for the router's pages until the route table exists.
QWidget* startingPage() {
    auto* label = new QLabel(QStringLiteral("Tavrin IPTV Player is starting"));
    label->setObjectName(QStringLiteral("StartingPage"));
    label->setAlignment(Qt::AlignCenter);
    label->setStyleSheet(QStringLiteral("color: #FFFFFF; font-size: 28px;"));
    return label;
}

}  // namespace

MyApp::MyApp(QWidget* parent) : QWidget(parent), _layout(new QVBoxLayout(this)) {
    setObjectName(QStringLiteral("MyApp"));
    setWindowTitle(QString::fromLatin1(title));
    setPalette(darkPalette());
    setAutoFillBackground(true);
    _layout->setContentsMargins(0, 0, 0, 0);
    _layout->setSpacing(0);
    setPage(startingPage());
    kit::fireAndForget(enableImmersiveMode(), "immersive mode");
}

void MyApp::setPage(QWidget* page) {
    if (_page) _page->deleteLater();
    _page = page;
    if (page) {
        _layout->addWidget(page);
        page->show();
    }
}

void MyApp::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    kit::fireAndForget(enableImmersiveMode(), "immersive mode");
}

bool MyApp::event(QEvent* event) {
    if (event->type() == QEvent::ApplicationStateChange &&
        QApplication::applicationState() == Qt::ApplicationActive) {
        kit::fireAndForget(enableImmersiveMode(), "immersive mode");
    }
    return QWidget::event(event);
}
