#pragma once

// Changes of what the user keeps (favourites, recents, watch history) that a
// screen starts and does not wait for. One that cannot be saved (a full disk)
// leaves what was kept as it was, and the user is told so once, in a snack
// bar of the window, in the language of the application.

#include <QCoroTask>
#include <QString>

class QWidget;

// Starts the change. When it fails, the reason is logged under `what` and the
// text of `messageKey` in `language` shows in the window of `inWindow`, if that
// window is still there.
void startKeptChange(QWidget* inWindow, const QString& language, QCoro::Task<void> change,
                     const char* messageKey, const char* what);
