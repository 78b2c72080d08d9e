#include "app/main/main.h"

#include <QApplication>
#include <QKeyEvent>
#include <QStandardPaths>
#include <QTimer>
#include <QWidget>

#include "app/main/my_app.h"
#include "app/main/single_instance.h"
#include "app/main/startup_failure_page.h"
#include "app/main/window_manager.h"
#include "app/services/isar_service.h"
#include "kit/async/async.h"
#include "kit/log/log.h"
#include "kit/net/http_client.h"
#include "kit/playback/media_library.h"
#include "runtime/include/tavrin_app_api.h"

namespace {

const kit::Log mainLog("main");

QCoro::Task<void> readyChain() {
    auto ready = windowManager::waitUntilReadyToShow(true);
    co_await std::move(ready);
    auto full = windowManager::setFullScreen(true);
    co_await std::move(full);
    auto show = windowManager::show();
    co_await std::move(show);
    auto focus = windowManager::focus();
    co_await std::move(focus);
}

QCoro::Task<void> leaveFullScreenAndMinimize() {
    auto query = windowManager::isFullScreen();
    const bool fullScreen = co_await std::move(query);
    if (fullScreen) {
        auto leave = windowManager::setFullScreen(false);
        co_await std::move(leave);
    }
    auto minimize = windowManager::minimize();
    co_await std::move(minimize);
}

// The page and the log say the same.
void showStartupFailure(const char* explanation, const QString& reason) {
    mainLog.warning(
        QStringLiteral("start-up failed: %1 %2").arg(QLatin1String(explanation), reason));
    StartupFailurePage::show(QString::fromLatin1(explanation), reason);
}

}  // namespace

QCoro::Task<void> enableImmersiveMode() {
    co_return;
}

void exitApplication() {
    mainLog.info(QStringLiteral("exit requested"));
    // Queued: the key or back request that asked for it finishes first.
    QTimer::singleShot(0, qApp, [] { QCoreApplication::exit(0); });
}

void GlobalKeyHandler::install() {
    static GlobalKeyHandler* handler = nullptr;
    if (handler) return;
    handler = new GlobalKeyHandler(qApp);
    qApp->installEventFilter(handler);
}

bool GlobalKeyHandler::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() != QEvent::KeyPress) return false;
    auto* key = static_cast<QKeyEvent*>(event);
    if (key->key() != Qt::Key_Escape || key->isAutoRepeat()) return false;
    // The application filter sees a key event once per widget it travels
    // through; act only on its first receiver.
    if (!watched->isWidgetType()) return false;
    QWidget* focus = QApplication::focusWidget();
    auto* widget = static_cast<QWidget*>(watched);
    if (focus ? widget != focus : !widget->isWindow()) return false;
    kit::fireAndForget(leaveFullScreenAndMinimize(), "Escape window chain");
    return false;
}

QCoro::Task<void> showRunningWindow() {
    auto show = windowManager::show();
    co_await std::move(show);
    auto focus = windowManager::focus();
    co_await std::move(focus);
}

// Before anything of the user's is read: a second copy reads and writes
// nothing. False when this start ends here.
QCoro::Task<bool> claimDataFolder() {
    auto* instance =
        new SingleInstance(QStandardPaths::writableLocation(QStandardPaths::AppDataLocation), qApp);
    auto claim = instance->claim();
    const SingleInstance::Claim outcome = co_await std::move(claim);
    switch (outcome) {
        case SingleInstance::Claim::First:
            QObject::connect(instance, &SingleInstance::showRequested, instance, [] {
                kit::fireAndForget(showRunningWindow(), "show for another start");
            });
            QObject::connect(qApp, &QCoreApplication::aboutToQuit, instance,
                             [instance] { instance->release(); });
            co_return true;
        case SingleInstance::Claim::HandedOver:
            // Its own window never had a frame, so the host never showed it.
            exitApplication();
            co_return false;
        case SingleInstance::Claim::Unreachable:
            showStartupFailure(StartupFailurePage::runningCopyExplanation, instance->problem());
            co_return false;
        case SingleInstance::Claim::Failed:
            showStartupFailure(StartupFailurePage::dataFolderExplanation, instance->problem());
            co_return false;
    }
    co_return false;
}

QCoro::Task<void> appMain() {
    auto claim = claimDataFolder();
    if (!co_await std::move(claim)) co_return;
    try {
        auto open = IsarService::initIsar();
        co_await std::move(open);
    } catch (...) {
        // Without its database nothing can run: say so in the window, which
        // would otherwise never appear.
        showStartupFailure(StartupFailurePage::databaseExplanation,
                           kit::errorMessage(std::current_exception()));
        co_return;
    }
    auto init = windowManager::ensureInitialized();
    co_await std::move(init);
    kit::fireAndForget(readyChain(), "window ready chain");
    GlobalKeyHandler::install();
    tavrin::runtime::runApp(new MyApp());
    // libcurl, then libmpv and FFmpeg, are loaded in the background once the
    // first screen shows, so that neither the start nor the first request or
    // player waits for them.
    tavrin::runtime::afterFirstFrame([] {
        kit::net::HttpClient::preload();
        kit::playback::preloadMediaLibrary();
    });
    mainLog.info(QStringLiteral("root view started"));
}
