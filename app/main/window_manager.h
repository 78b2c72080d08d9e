#pragma once

#include <QCoroTask>

// The host window, reached through the window-manager channel.
namespace windowManager {

QCoro::Task<void> ensureInitialized();
// Answers once the window exists with the options applied; it stays hidden.
QCoro::Task<void> waitUntilReadyToShow(bool fullScreen);
QCoro::Task<bool> isFullScreen();
QCoro::Task<void> setFullScreen(bool on);
QCoro::Task<void> show();
QCoro::Task<void> focus();
QCoro::Task<void> minimize();

}  // namespace windowManager
