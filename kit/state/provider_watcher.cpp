/*
 * Runs the watcher's rebuild cycle: rebuild() marks every watch unused, runs the build function
 * (whose watch() calls mark or add watches), then drops the still-unused ones, ending their
 * subscriptions. Change listeners call scheduleRebuild(), which queues at most one pending
 * rebuild.
 */
#include "kit/state/provider_watcher.h"

#include <QMetaObject>
#include <stdexcept>

#include "kit/async/async.h"
#include "kit/log/log.h"

namespace kit::state {

namespace {
const kit::Log watcherLog("state");
}

ProviderWatcher::ProviderWatcher(ProviderContainer& container, QObject* owner,
                                 std::function<void(ProviderWatcher&)> build)
    : QObject(owner), _core(container._core), _build(std::move(build)) {}

std::shared_ptr<detail::ContainerCore> ProviderWatcher::lockCore() const {
    auto core = _core.lock();
    if (!core || core->closed()) throw std::logic_error("the provider container is gone");
    return core;
}

void ProviderWatcher::rebuild() {
    // _building stops a build that calls rebuild() from re-entering.
    if (!_build || _building) return;
    _building = true;
    for (auto& w : _watches) w.used = false;
    try {
        _build(*this);
    } catch (...) {
        // Runs from the event loop: an exception must not travel through Qt.
        watcherLog.warning(QStringLiteral("a watcher's build failed: %1")
                               .arg(kit::errorMessage(std::current_exception())));
    }
    _building = false;
    // Also runs after a failed build, so watches the build never reached before throwing are
    // released.
    std::erase_if(_watches, [](const Watch& w) { return !w.used; });
}

void ProviderWatcher::scheduleRebuild() {
    if (_rebuildQueued) return;
    _rebuildQueued = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            // Cleared before rebuilding, so a change during the build queues one more pass.
            _rebuildQueued = false;
            rebuild();
        },
        Qt::QueuedConnection);
}

}  // namespace kit::state
