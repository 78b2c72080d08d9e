// The application's entry point, called by the UI runtime once its view exists.

#include "runtime/include/tavrin_app_api.h"

#include <QLabel>

extern "C" __attribute__((visibility("default"))) void tavrinAppMain(int, char**) {
    auto* page = new QLabel(QStringLiteral("Tavrin IPTV Player is starting"));
    page->setObjectName(QStringLiteral("StartingPage"));
    page->setAlignment(Qt::AlignCenter);
    page->setStyleSheet(QStringLiteral("background-color: #0B0E14; color: #FFFFFF; font-size: 28px;"));
    tavrin::runtime::runApp(page);
}
