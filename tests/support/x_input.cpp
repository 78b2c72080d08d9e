/*
 * Turns each input call into one run of the xdotool program with the matching subcommand, waiting
 * for it to exit. Every helper reports success as that run's exit code being zero.
 */
#include "tests/support/x_input.h"

#include <QProcess>
#include <QStringList>

namespace tavrin::testing {

namespace {

// Blocks until xdotool exits. Also false when it cannot be started or crashes, since
// QProcess::execute then returns a negative code.
bool xdotool(const QStringList& arguments) {
    return QProcess::execute(QStringLiteral("xdotool"), arguments) == 0;
}

}  // namespace

bool xKey(const QString& keysym) {
    return xdotool({QStringLiteral("key"), keysym});
}

bool xKeyDown(const QString& keysym) {
    return xdotool({QStringLiteral("keydown"), keysym});
}

bool xKeyUp(const QString& keysym) {
    return xdotool({QStringLiteral("keyup"), keysym});
}

bool xType(const QString& text) {
    // Keystrokes are spaced 20 milliseconds apart.
    return xdotool({QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("20"), text});
}

bool xMovePointer(QPoint screenPoint) {
    return xdotool({QStringLiteral("mousemove"), QString::number(screenPoint.x()),
                    QString::number(screenPoint.y())});
}

// Chains mousemove and click in one xdotool run, so the move finishes before the click.
bool xClick(QPoint screenPoint, int button) {
    return xdotool({QStringLiteral("mousemove"), QString::number(screenPoint.x()),
                    QString::number(screenPoint.y()), QStringLiteral("click"),
                    QString::number(button)});
}

}  // namespace tavrin::testing
