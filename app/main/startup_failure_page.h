#pragma once

#include <QString>
#include <QWidget>

// Shown instead of the root view when the application cannot start (its
// data folder or its database cannot be used, or a running copy does not
// answer): names the failure in plain words. Closing the window then ends the
// process with exit status 1.
class StartupFailurePage : public QWidget {
public:
    StartupFailurePage(const QString& explanation, const QString& reason,
                       QWidget* parent = nullptr);

    static constexpr const char* title = "Tavrin IPTV Player cannot start";
    static constexpr const char* databaseExplanation =
        "Its database in your documents folder cannot be opened:";
    static constexpr const char* dataFolderExplanation = "Its data folder cannot be used:";
    static constexpr const char* runningCopyExplanation =
        "It is already running for this user, but the running window cannot be reached:";
    static constexpr const char* closeHint = "Close this window to quit.";

    // Puts the page into the runtime's view and makes closing its window end
    // the process with exit status 1.
    static void show(const QString& explanation, const QString& reason);
};
