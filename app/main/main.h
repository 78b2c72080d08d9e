#pragma once

#include <QCoroTask>
#include <QObject>

// The application's start-up: media layer, the claim on the user's data
// folder (one running copy per folder), database, window chain, the global
// key handler and the root view, in this order. When another copy runs, this
// start asks it to show its window and ends with status 0. When that copy
// cannot be reached, or the data folder or the database cannot be used, a
// page that names the failure takes the root view's place.
QCoro::Task<void> appMain();

// Ends the application on the next turn of the event loop: the loop stops
// with status 0, then the host closes the view and with it every page (a
// player among them stops its playback first) before the process ends.
void exitApplication();

// Full screen comes from the window manager at start-up; on this platform the
// hook has nothing to do. Kept so the root view's life-cycle calls stay in one place.
QCoro::Task<void> enableImmersiveMode();

// Sees every key event before the focus system. Escape key-down leaves full
// screen (when on) and minimises the window; the key is never consumed, so
// the focused widget still acts on it.
class GlobalKeyHandler : public QObject {
public:
    using QObject::QObject;

    // Installs the one handler on the application object.
    static void install();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
};
