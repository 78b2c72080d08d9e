#include "kit/async/async.h"

#include <atomic>
#include <memory>

#include "kit/log/log.h"

namespace kit {

namespace {
const Log asyncLog("async");
std::atomic<int> running{0};

QCoro::Task<void> guard(QCoro::Task<void> task, std::string what) {
    ++running;
    try {
        co_await std::move(task);
    } catch (...) {
        asyncLog.warning(
            QStringLiteral("%1 failed: %2")
                .arg(QString::fromStdString(what), errorMessage(std::current_exception())));
    }
    --running;
}
}  // namespace

QString errorMessage(const std::exception_ptr& error) {
    if (!error) return {};
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& e) {
        return QString::fromUtf8(e.what());
    } catch (...) {
        return QStringLiteral("unknown error");
    }
}

int runningTaskCount() {
    return running;
}

void fireAndForget(QCoro::Task<void> task, const char* what) {
    // Dropping a QCoro task does not cancel it: its frame lives until the
    // coroutine completes. The guard keeps an exception from escaping unseen.
    auto running = guard(std::move(task), what);
    Q_UNUSED(running);
}

}  // namespace kit
