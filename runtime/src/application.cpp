#include "runtime/src/application.h"

#include <QApplication>
#include <QtDebug>

#include <cerrno>
#include <clocale>
#include <utility>

namespace tavrin::runtime {

QApplication* ensureApplication() {
    if (QCoreApplication* existing = QCoreApplication::instance()) {
        auto* widgets = qobject_cast<QApplication*>(existing);
        if (widgets == nullptr) qWarning().noquote() << "[runtime] The process has no widgets application";
        return widgets;
    }
    // Qt aborts the process when it finds no display; a host without one
    // gets a failure it can turn into its exit code instead.
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM") && !qEnvironmentVariableIsSet("DISPLAY") &&
        !qEnvironmentVariableIsSet("WAYLAND_DISPLAY")) {
        static bool reported = false;
        if (!std::exchange(reported, true)) {
            qWarning().noquote() << "[runtime] There is no display to open a window on (DISPLAY is not set)";
        }
        return nullptr;
    }
    // The host's arguments belong to the application's entry point, not to
    // Qt: only the program name is handed over. Lives for the whole process.
    static int argc = 1;
    static char* argv[] = {program_invocation_name, nullptr};
    auto* application = new QApplication(argc, argv);
    // Qt has just set the locale from the environment; libmpv refuses to
    // start unless numbers are formatted the C way.
    std::setlocale(LC_NUMERIC, "C");
    return application;
}

}  // namespace tavrin::runtime
