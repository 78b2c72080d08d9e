/*
 * Starts, watches and ends the staged program, and measures what the display shows. StagedProgram
 * owns a temporary home and one process: storeXtreamPlaylist writes the database before a start,
 * start runs the program with that home's environment, and the log and window waits follow. Screen
 * helpers grab the root window as RGB32 and count pixels by the largest channel difference;
 * settledScreen also waits until two grabs agree. log() drains standard error into one buffer kept
 * across runs, so every waiting call that reads it adds to it.
 */
#include "tests/support/journey/staged_program.h"

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QJsonDocument>
#include <QPixmap>
#include <QScreen>
#include <algorithm>

#include "app/models/catalogue_db.h"
#include "app/services/isar_service.h"
#include "tests/support/run_task.h"
#include "kit/security/data_protection.h"
#include "kit/storage/object_db.h"
#include "kit/storage/preferences.h"
#include "tests/support/x11/x11_window.h"
#include "tests/support/x_input.h"

namespace tavrin::testing {

using kit::testing::waitUntil;

QImage screenShot() {
    // Window 0 grabs the whole screen; RGB32 lets grabs compare equal pixel by pixel.
    return QGuiApplication::primaryScreen()->grabWindow(0).toImage().convertToFormat(
        QImage::Format_RGB32);
}

QImage paintedWindow(QWidget* window) {
    // Repainting and running the event loop first makes the grab show the current state rather
    // than the last painted frame.
    window->repaint();
    QCoreApplication::processEvents();
    const QPoint origin = window->mapToGlobal(QPoint(0, 0));
    return QGuiApplication::primaryScreen()
        ->grabWindow(0, origin.x(), origin.y(), window->width(), window->height())
        .toImage()
        .convertToFormat(QImage::Format_RGB32);
}

void keepImage(const QImage& image, const QString& folder, const QString& name) {
    QDir().mkpath(folder);
    image.save(QDir(folder).filePath(name));
}

// The largest single-channel difference: (0,255,255) against (30,240,250) is 30.
int colourDistance(const QColor& a, const QColor& b) {
    return std::max({std::abs(a.red() - b.red()), std::abs(a.green() - b.green()),
                     std::abs(a.blue() - b.blue())});
}

int pixelsNear(const QImage& image, const QRect& area, const QColor& colour, int tolerance) {
    const QRect inside = area & image.rect();
    int n = 0;
    for (int y = inside.top(); y <= inside.bottom(); ++y) {
        for (int x = inside.left(); x <= inside.right(); ++x) {
            if (colourDistance(image.pixelColor(x, y), colour) <= tolerance) ++n;
        }
    }
    return n;
}

std::optional<QImage> settledScreen(const std::function<bool(const QImage&)>& condition,
                                    int timeoutMs) {
    QImage before;
    QImage now;
    const bool settled = waitUntil(
        [&] {
            // The previous grab moves to before and a new one becomes now; on the first call
            // before is null, so at least two grabs are always needed.
            before = std::exchange(now, screenShot());
            // The condition is only tried on a still screen.
            return now == before && condition(now);
        },
        timeoutMs);
    if (!settled) return std::nullopt;
    return now;
}

std::optional<QImage> waitForScreen(const std::function<bool(const QImage&)>& condition, int timeoutMs) {
    QImage shot;
    if (!waitUntil(
            [&] {
                shot = screenShot();
                return condition(shot);
            },
            timeoutMs))
        return std::nullopt;
    return shot;
}

StagedProgram::StagedProgram(qsizetype homeLength) : _homePath(_home.path()) {
    _process.setProcessChannelMode(QProcess::SeparateChannels);
    // A temporary path of 15 characters with homeLength 40 gets "/" and 24 "h", reaching exactly
    // 40.
    if (_homePath.size() < homeLength) {
        _homePath += QLatin1Char('/') + QString(homeLength - _homePath.size() - 1, QLatin1Char('h'));
        QDir().mkpath(_homePath);
    }
}

StagedProgram::~StagedProgram() {
    if (_process.state() != QProcess::NotRunning) {
        // Killing before waiting keeps the destructor from waiting on a program that would not end
        // by itself.
        _process.kill();
        _process.waitForFinished();
    }
}

QString StagedProgram::documents() const {
    return QDir(_homePath).filePath(QStringLiteral("Documents"));
}

QString StagedProgram::appData() const {
    return QDir(_homePath).filePath(QStringLiteral("data/ondrel"));
}

void StagedProgram::storeXtreamPlaylist(const QString& name, const QString& serverUrl,
                                        const QString& username, const QString& password) {
    // The password is protected with the key the program will find in its
    // own data folder; the test's own key folder is restored afterwards.
    kit::security::setKeyFolder(appData());
    {
        // The preferences go to a folder thrown away at the end of this block, so none of them
        // reach the program's home.
        QTemporaryDir other;
        kit::storage::Preferences prefs(other.filePath(QStringLiteral("preferences.json")));
        auto db = kit::testing::runTask(kit::storage::ObjectDb::open(
            QDir(documents()).filePath(IsarService::kDatabaseFileName), catalogueSchemas()));
        IsarService isar(*db, prefs);
        Account account;
        account.name = name;
        account.serverUrl = serverUrl;
        account.username = username;
        account.password = password;
        kit::testing::runTask(isar.saveAccount(account, true));
    }
    kit::security::setKeyFolder(QString());
}

QProcessEnvironment StagedProgram::environment(const QProcessEnvironment& extra) const {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    const QDir home(_homePath);
    // Every XDG folder is under the home, matching documents() and appData().
    env.insert(QStringLiteral("HOME"), _homePath);
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), home.filePath(QStringLiteral("config")));
    env.insert(QStringLiteral("XDG_DATA_HOME"), home.filePath(QStringLiteral("data")));
    env.insert(QStringLiteral("XDG_CACHE_HOME"), home.filePath(QStringLiteral("cache")));
    env.insert(QStringLiteral("TAVRIN_PORTAL_URL"),
               QStringLiteral("http://127.0.0.1:9/api/playlist_portal.php"));
    // Inserted last, so extra's values override the ones above.
    env.insert(extra);
    return env;
}

QString StagedProgram::programPath() {
    return QDir(QStringLiteral(TAVRIN_STAGE_DIR)).filePath(QStringLiteral("ondrel"));
}

bool StagedProgram::start(const QProcessEnvironment& environment) {
    _process.setProcessEnvironment(this->environment(environment));
    startIn(_process, _launcher);
    return _process.waitForStarted();
}

void StagedProgram::startIn(QProcess& process, const QStringList& launcher) {
    // The root folder as working folder keeps the program from leaning on the test's own.
    process.setWorkingDirectory(QDir::rootPath());
    if (launcher.isEmpty())
        process.start(programPath());
    else
        process.start(launcher.first(), launcher.mid(1) << programPath());
}

QByteArray StagedProgram::log() {
    // Standard error is drained into _log, so it also holds every earlier run's output.
    _log += _process.readAllStandardError();
    return _log;
}

bool StagedProgram::waitForLog(const QByteArray& line, int timeoutMs) {
    return waitUntil([&] { return log().contains(line); }, timeoutMs);
}

bool StagedProgram::startAndWaitForLog(const QByteArray& line, int timeoutMs) {
    // Counting the line before start means only an occurrence from this run satisfies the wait.
    const qsizetype before = log().count(line);
    return start() && waitUntil([&] { return log().count(line) > before; }, timeoutMs);
}

bool StagedProgram::waitForWindow() {
    // Focusing its window is the last step of the program's start: keys sent
    // or windows raised before it would be lost under it.
    if (!waitUntil([] { return windowTitledIsMapped(kWindowTitle) && windowTitledHasFocus(kWindowTitle); }))
        return false;
    // The pointer goes to (2, 2); a failed move fails the whole wait.
    return xMovePointer(QPoint(2, 2));
}

QJsonObject StagedProgram::preferences() const {
    QFile file(QDir(appData()).filePath(QStringLiteral("preferences.json")));
    // A missing file gives an empty object, as does text that is not a JSON object.
    if (!file.open(QIODevice::ReadOnly)) return {};
    return QJsonDocument::fromJson(file.readAll()).object();
}

int StagedProgram::closeAndWait() {
    if (!closeWindowTitled(kWindowTitle)) return -1;
    if (!_process.waitForFinished(10000)) return -1;
    // -1 stands for a failed close, a wait over 10 s, or a crash; otherwise the program's own exit
    // code.
    return _process.exitStatus() == QProcess::NormalExit ? _process.exitCode() : -1;
}

}  // namespace tavrin::testing
