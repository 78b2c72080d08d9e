#pragma once

// Journeys through the real program: the staged ondrel with the real
// application, run in a home folder of its own on the test's X display, and
// the screen as a user sees it.
//
//   StagedProgram program;
//   program.storeXtreamPlaylist("Journey", panel.url(), "user", "secret");
//   ASSERT_TRUE(program.start());
//   ASSERT_TRUE(program.waitForLog("[router] go /dashboard"));
//   ASSERT_TRUE(program.waitForWindow());
//   xKey("Return");   // tests/support/x_input.h
//   auto shot = settledScreen([](const QImage& s) { ... });

#include <QByteArray>
#include <QColor>
#include <QImage>
#include <QJsonObject>
#include <QProcess>
#include <QRect>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <QWidget>
#include <functional>
#include <optional>

namespace tavrin::testing {

// The whole screen of the display the test runs on.
QImage screenShot();

// The window's own area of the screen, once it has painted what it shows now.
QImage paintedWindow(QWidget* window);

// Saves the image as <folder>/<name> for a look after the run.
void keepImage(const QImage& image, const QString& folder, const QString& name);

// The largest difference of the three channels.
int colourDistance(const QColor& a, const QColor& b);

// How many pixels of the area lie within `tolerance` of the colour.
int pixelsNear(const QImage& image, const QRect& area, const QColor& colour, int tolerance);

// The screen once the condition holds on two grabs in a row that agree, so
// that animations have ended; nothing when that does not happen in time.
std::optional<QImage> settledScreen(const std::function<bool(const QImage&)>& condition,
                                    int timeoutMs = 15000);

// The first screen the condition holds on. For screens that never settle,
// such as a playing picture with a running timecode.
std::optional<QImage> waitForScreen(const std::function<bool(const QImage&)>& condition,
                                    int timeoutMs = 20000);

class StagedProgram {
public:
    static inline const QString kWindowTitle = QStringLiteral("Tavrin Player");

    // A home folder whose path has at least `homeLength` characters, as a
    // user's under a deep or long-named folder has.
    explicit StagedProgram(qsizetype homeLength = 0);
    // Ends the program if it still runs.
    ~StagedProgram();
    StagedProgram(const StagedProgram&) = delete;
    StagedProgram& operator=(const StagedProgram&) = delete;

    QString homePath() const { return _homePath; }
    // Where the program keeps the catalogue database.
    QString documents() const;
    // Where it keeps its preferences and key.
    QString appData() const;

    // An Xtream playlist stored as an earlier run would have, active, its
    // password protected with the program's own key.
    void storeXtreamPlaylist(const QString& name, const QString& serverUrl,
                             const QString& username, const QString& password);

    // What the program runs with: its home folder, and the operator portal
    // refusing connections unless `extra` names another TAVRIN_PORTAL_URL.
    QProcessEnvironment environment(const QProcessEnvironment& extra = {}) const;
    // The staged program file.
    static QString programPath();

    // Starts the program with environment(extra).
    bool start(const QProcessEnvironment& environment = {});
    // Every later start runs the program through this command (such as
    // `unshare` with its options); empty runs it directly.
    void setLauncher(const QStringList& launcher) { _launcher = launcher; }
    // Starts the program in `process` through the launcher.
    static void startIn(QProcess& process, const QStringList& launcher = {});

    // Waits for a line of the program's log (its standard error).
    bool waitForLog(const QByteArray& line, int timeoutMs = 20000);
    // Starts the program and waits for `line` from this run: the log keeps
    // the lines of earlier runs.
    bool startAndWaitForLog(const QByteArray& line, int timeoutMs = 20000);
    // What the program logged so far.
    QByteArray log();

    // Waits until the program's window is mapped and holds the keyboard
    // focus, and moves the pointer to a corner of the screen, off the
    // controls, so that hovering marks none.
    bool waitForWindow();

    // The preference file as it is on disk now.
    QJsonObject preferences() const;

    // Closes the window as a window manager would and returns the exit code
    // (-1 when the program crashed or did not end).
    int closeAndWait();

    QProcess& process() { return _process; }

private:
    QTemporaryDir _home;
    QString _homePath;
    QStringList _launcher;
    QProcess _process;
    QByteArray _log;
};

}  // namespace tavrin::testing
