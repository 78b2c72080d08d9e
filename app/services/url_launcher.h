#pragma once

#include <QCoroTask>
#include <QString>

// Opening addresses in other applications (the system's mail program for a
// mailto address, the browser for a web address) through the URL launcher
// plugin.
namespace urlLauncher {

// True when an application took the address; fails with the channel's
// error when the launcher could not be asked.
QCoro::Task<bool> launchUrl(QString address);

}  // namespace urlLauncher
