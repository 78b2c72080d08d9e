// A stand-in application library: records how it was started and shows one
// magenta page, so tests can tell its frames from an empty view.

#include "runtime/include/tavrin_app_api.h"

#include <QApplication>
#include <QFile>
#include <QPalette>
#include <QStringList>
#include <QWidget>

namespace {

void start(const char* entry, int argc, char** argv) {
    QStringList arguments;
    for (int i = 0; i < argc; ++i) arguments << QString::fromUtf8(argv[i]);
    qApp->setProperty("testAppEntry", QString::fromUtf8(entry));
    qApp->setProperty("testAppArguments", arguments);
    qApp->setProperty("testAppArgvEnd", argv[argc] == nullptr);
    // Started as another process (by ondrel): the arguments go to a file.
    if (const QString path = qEnvironmentVariable("TAVRIN_TEST_APP_ARGUMENTS_FILE"); !path.isEmpty()) {
        QFile file(path);
        if (file.open(QIODevice::WriteOnly)) file.write((arguments.join('\n') + '\n').toUtf8());
    }
    if (qEnvironmentVariableIsSet("TAVRIN_TEST_APP_NO_PAGE")) return;
    auto* page = new QWidget;
    page->setObjectName(QStringLiteral("TestAppPage"));
    QPalette palette = page->palette();
    palette.setColor(QPalette::Window, QColor(255, 0, 255));
    page->setPalette(palette);
    page->setAutoFillBackground(true);
    tavrin::runtime::runApp(page);
}

}  // namespace

extern "C" __attribute__((visibility("default"))) void tavrinAppMain(int argc, char** argv) {
    start("tavrinAppMain", argc, argv);
}

extern "C" __attribute__((visibility("default"))) void otherEntry(int argc, char** argv) {
    start("otherEntry", argc, argv);
}
