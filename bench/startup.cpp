// Start-up time of the player: starts ondrel N times under the current
// DISPLAY and measures from exec to the first drawn frame (the host reports
// it on stdout when TAVRIN_REPORT_FIRST_FRAME is set). Prints the median last.
// The benchmark stays connected to the display for its whole run, as the
// programs of a desktop session are: an X server whose last client leaves
// resets itself, and a start that came right after would wait for that.
//
//   startup [--runs N] [--ondrel PATH]     (default: ../stage/ondrel beside this program)

#include <QGuiApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

// Milliseconds from exec to the first frame, or -1 when none came.
double timeOneStart(const QString& program) {
    QProcess ondrel;
    // A home of its own: the measured starts never touch the user's playlists,
    // and the portal address refuses at once instead of reaching the network.
    QTemporaryDir home;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("TAVRIN_REPORT_FIRST_FRAME"), QStringLiteral("1"));
    environment.insert(QStringLiteral("HOME"), home.path());
    environment.insert(QStringLiteral("XDG_DATA_HOME"),
                       home.filePath(QStringLiteral(".local/share")));
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), home.filePath(QStringLiteral(".config")));
    environment.insert(QStringLiteral("XDG_CACHE_HOME"), home.filePath(QStringLiteral(".cache")));
    environment.insert(QStringLiteral("TAVRIN_PORTAL_URL"),
                       QStringLiteral("http://127.0.0.1:9/portal"));
    ondrel.setProcessEnvironment(environment);
    ondrel.setProcessChannelMode(QProcess::SeparateChannels);
    QElapsedTimer timer;
    timer.start();
    ondrel.start(program, {});
    QByteArray output;
    double elapsed = -1;
    while (ondrel.waitForReadyRead(30000)) {
        output += ondrel.readAllStandardOutput();
        if (output.contains("first frame\n")) {
            elapsed = timer.nsecsElapsed() / 1e6;
            break;
        }
    }
    ondrel.terminate();
    if (!ondrel.waitForFinished(5000)) {
        ondrel.kill();
        ondrel.waitForFinished();
    }
    return elapsed;
}

}  // namespace

int main(int argc, char** argv) {
    QGuiApplication app(argc, argv);
    int runs = 5;
    QString program =
        QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("../stage/ondrel"));
    const QStringList arguments = QCoreApplication::arguments();
    for (int i = 1; i < arguments.size(); ++i) {
        if (arguments[i] == QLatin1String("--runs") && i + 1 < arguments.size()) {
            runs = arguments[++i].toInt();
        } else if (arguments[i] == QLatin1String("--ondrel") && i + 1 < arguments.size()) {
            program = arguments[++i];
        } else {
            std::fprintf(stderr, "usage: startup [--runs N] [--ondrel PATH]\n");
            return 2;
        }
    }
    if (runs < 1 || !QFileInfo(program).isExecutable()) {
        std::fprintf(stderr, "startup: need --runs >= 1 and an executable ondrel (%s)\n",
                     qPrintable(program));
        return 2;
    }
    std::vector<double> times;
    for (int i = 0; i < runs; ++i) {
        const double ms = timeOneStart(program);
        if (ms < 0) {
            std::fprintf(stderr, "startup: run %d drew no first frame\n", i + 1);
            return 1;
        }
        std::printf("run %d: %.1f ms\n", i + 1, ms);
        times.push_back(ms);
    }
    std::sort(times.begin(), times.end());
    const size_t n = times.size();
    const double median = n % 2 ? times[n / 2] : (times[n / 2 - 1] + times[n / 2]) / 2;
    std::printf("startup: median exec to first frame %.1f ms over %zu runs\n", median, n);
    return 0;
}
