/*
 * Implements the container's dependency graph. Marking an element Dirty raises its generation and
 * marks its dependents Check; ensureFresh later pulls, and rebuilds a Check element only if one of
 * its sources really changed. A change raises the element's version and schedules one queued flush
 * per event-loop turn. The flush retires discarded builds, delivers to listeners whose seen
 * version lags, then disposes auto-dispose elements left with no listeners or dependents. Refs and
 * running computations compare their generation with the element's to tell whether their build is
 * still current.
 */
#include "kit/state/core.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QString>
#include <algorithm>

#include "kit/async/async.h"
#include "kit/log/log.h"

namespace kit::state {

namespace {

const kit::Log coreLog("state");

QString describe(const detail::ElementBase& element) {
    const char* name = element.name();
    return name && *name ? QString::fromUtf8(name) : QStringLiteral("unnamed provider");
}

template <typename T>
void eraseOne(std::vector<T*>& list, T* item) {
    auto it = std::find(list.begin(), list.end(), item);
    if (it != list.end()) list.erase(it);
}

template <typename T>
bool contains(const std::vector<T*>& list, const T* item) {
    return std::find(list.begin(), list.end(), item) != list.end();
}

// User callbacks run inside the container's bookkeeping: an exception that
// escapes one is logged and must not leave the graph half updated.
template <typename Fn>
void guarded(const detail::ElementBase* element, const char* what, Fn&& fn) {
    try {
        fn();
    } catch (...) {
        coreLog.warning(QStringLiteral("%1 of %2 failed: %3")
                            .arg(QString::fromUtf8(what),
                                 element ? describe(*element) : QStringLiteral("a provider"),
                                 kit::errorMessage(std::current_exception())));
    }
}

}  // namespace

// --- ProviderSubscription -------------------------------------------------

ProviderSubscription::ProviderSubscription(ProviderSubscription&& other) noexcept
    : _core(std::move(other._core)), _id(std::exchange(other._id, 0)) {}

// Closes this subscription's own listener before taking over the other's, so the replaced
// registration is removed rather than left in the container.
ProviderSubscription& ProviderSubscription::operator=(ProviderSubscription&& other) noexcept {
    if (this != &other) {
        close();
        _core = std::move(other._core);
        _id = std::exchange(other._id, 0);
    }
    return *this;
}

void ProviderSubscription::close() {
    // Id 0 marks an empty, moved-from or already closed subscription; ids handed out by
    // addListener start at 1.
    if (_id == 0) return;
    const quint64 id = std::exchange(_id, 0);
    if (auto core = _core.lock()) core->removeListener(id);
    _core.reset();
}

// --- Ref -------------------------------------------------------------------

std::shared_ptr<detail::ContainerCore> Ref::lockCore() const {
    auto core = _core.lock();
    if (!core || core->closed()) throw std::logic_error("the provider container is gone");
    return core;
}

std::shared_ptr<detail::ElementBase> Ref::currentElement() const {
    auto element = _element.lock();
    // A Ref is current only for the build that created it, because rebuild and markDirty both
    // raise the generation. Example: a Ref made at generation 3 gets null once markDirty raises it
    // to 4, so its watch() still reads but adds no dependency.
    if (!element || element->disposed() || element->generation() != _generation) return nullptr;
    return element;
}

ProviderContainer& Ref::container() const {
    return lockCore()->owner();
}

void Ref::invalidateSelf() const {
    if (auto element = currentElement()) element->core().invalidate(*element);
}

void Ref::onDispose(std::function<void()> callback) const {
    if (auto element = currentElement()) {
        element->_onDispose.push_back(std::move(callback));
    } else {
        // The build is already discarded: clean up right away.
        guarded(nullptr, "onDispose", callback);
    }
}

namespace detail {

void logListenerSkip(const ElementBase& element, const std::exception_ptr& error) {
    coreLog.warning(QStringLiteral("%1 failed, its listeners are not called: %2")
                        .arg(describe(element), kit::errorMessage(error)));
}

// --- ElementBase -------------------------------------------------------------

void ElementBase::noteChange() {
    // Inside a build the change is only recorded; rebuild() raises the version and notifies
    // dependents once, after performBuild returns.
    if (_building) {
        _changedInBuild = true;
        return;
    }
    // Outside a build, for instance when a notifier updates its state later, dependents are told
    // at once.
    _core.valueChanged(*this);
}

// --- ContainerCore -----------------------------------------------------------

ContainerCore::ContainerCore(ProviderContainer& owner, std::vector<Override> overrides)
    : _owner(owner), _context(new QObject) {
    // Family overrides are keyed by origin alone and whole-provider ones by the full id;
    // createOverridden() tries the full id first, so an override of one member beats one of its
    // family.
    for (auto& o : overrides) {
        if (o._wholeFamily) {
            _familyOverrides[o._target.origin] = std::move(o._factory);
        } else {
            _overrides[o._target] = std::move(o._factory);
        }
    }
}

ContainerCore::~ContainerCore() {
    close();
}

void ContainerCore::throwIfClosed() const {
    if (_closed) throw std::logic_error("the provider container is gone");
}

std::shared_ptr<ElementBase> ContainerCore::find(const ProviderId& id) const {
    auto it = _elements.find(id);
    return it == _elements.end() ? nullptr : it->second;
}

std::vector<std::shared_ptr<ElementBase>> ContainerCore::familyMembers(const void* origin) const {
    std::vector<std::shared_ptr<ElementBase>> members;
    for (const auto& [id, element] : _elements) {
        // Requiring a key skips a plain provider whose origin matches.
        if (id.origin == origin && id.key) members.push_back(element);
    }
    return members;
}

std::shared_ptr<ElementBase> ContainerCore::createOverridden(const ProviderId& id) const {
    if (auto it = _overrides.find(id); it != _overrides.end()) {
        return it->second(const_cast<ContainerCore&>(*this), id);
    }
    if (id.key) {
        if (auto it = _familyOverrides.find(id.origin); it != _familyOverrides.end()) {
            return it->second(const_cast<ContainerCore&>(*this), id);
        }
    }
    return nullptr;
}

void ContainerCore::insert(const std::shared_ptr<ElementBase>& element) {
    _elements.emplace(element->id(), element);
    // Read once and never listened to: an auto-dispose value goes soon after.
    considerDisposal(*element);
}

quint64 ContainerCore::addListener(std::shared_ptr<ListenerBase> listener,
                                   const std::shared_ptr<ElementBase>& element) {
    const quint64 id = _nextListenerId++;
    listener->id = id;
    listener->element = element;
    // Starting at the current version means the next flush does not redeliver the present value;
    // fireImmediately delivers it separately.
    listener->seenVersion = element->_version;
    ++element->_listenerCount;
    _listeners.emplace(id, std::move(listener));
    return id;
}

void ContainerCore::removeListener(quint64 id) {
    auto it = _listeners.find(id);
    if (it == _listeners.end()) return;
    // Moved out before erase so the listener outlives its map entry; clearing active stops a flush
    // that already copied it into its snapshot from delivering to it.
    std::shared_ptr<ListenerBase> listener = std::move(it->second);
    _listeners.erase(it);
    listener->active = false;
    if (auto element = listener->element.lock(); element && !element->_disposed) {
        --element->_listenerCount;
        considerDisposal(*element);
    }
}

void ContainerCore::ensureFresh(ElementBase& element) {
    if (element._disposed) return;
    // An element asked for while it is building means a cycle: if A's build watches B and B's
    // build watches A, B's ensureFresh(A) throws here and B's rebuild stores that as B's error.
    if (element._building) {
        throw std::logic_error(
            QStringLiteral("%1 depends on itself").arg(describe(element)).toStdString());
    }
    if (element._freshness == ElementBase::Freshness::Clean) return;
    // Check means some upstream source may have changed. Refreshing a source that rebuilds with a
    // new value calls dependencyChanged, which turns this element Dirty and ends the loop.
    if (element._freshness == ElementBase::Freshness::Check) {
        // Only a source that really changed makes this one rebuild. Stop at the
        // first: the rebuild may no longer watch the others.
        const auto sources = element._sources;
        for (ElementBase* source : sources) {
            ensureFresh(*source);
            if (element._freshness == ElementBase::Freshness::Dirty) break;
        }
        // No source changed, so the element is clean again without running its build.
        if (element._freshness == ElementBase::Freshness::Check) {
            element._freshness = ElementBase::Freshness::Clean;
            return;
        }
    }
    rebuild(element);
}

void ContainerCore::rebuild(ElementBase& element) {
    auto keep = element.shared_from_this();
    // The old build's onDispose callbacks and subscriptions end before the new build starts.
    retire(element);
    ++element._generation;
    // The build registers every source it watches again; the old list is kept to unlink those it
    // no longer watches.
    std::vector<ElementBase*> previousSources = std::move(element._sources);
    element._sources.clear();
    element._awaitedSources.clear();
    element._building = true;
    element._changedInBuild = false;
    element._dirtiedWhileBuilding = false;
    auto ref = std::make_shared<Ref>(weak_from_this(), keep, element._generation);
    try {
        element.performBuild(ref);
    } catch (...) {
        // A throwing build becomes the element's error; the noteChange inside setError only sets
        // _changedInBuild, because _building is still true.
        element.setError(std::current_exception());
    }
    element._building = false;
    element._buildAlive = true;
    element._freshness = ElementBase::Freshness::Clean;
    element._invalidated = false;
    element._dependencyChanged = false;

    // Example: the old build watched A and B, the new one only A; B loses this dependent and, if
    // auto-dispose with no listeners or other dependents, is queued for disposal.
    for (ElementBase* source : previousSources) {
        if (contains(element._sources, source)) continue;
        eraseOne(source->_dependents, &element);
        considerDisposal(*source);
    }
    // Changes noted during the build count once: one version bump, then dependents are dirtied.
    if (element._changedInBuild) {
        ++element._version;
        const auto dependents = element._dependents;
        for (ElementBase* dependent : dependents) dependencyChanged(*dependent, element);
        scheduleFlush();
    }
    // A source this build read changed meanwhile, so the fresh value is already stale; marking it
    // Dirty also raises the generation, which makes the Ref just used stale.
    if (element._dirtiedWhileBuilding) markDirty(element);
}

void ContainerCore::addDependency(ElementBase& dependent, ElementBase& source, bool resultOnly) {
    if (&dependent == &source || dependent._disposed || source._disposed) return;
    if (!contains(dependent._sources, &source)) {
        dependent._sources.push_back(&source);
        // A source first watched only for its result goes into _awaitedSources; a later value
        // watch removes it, while a value watch followed by a result-only watch stays a value
        // watch.
        if (resultOnly) dependent._awaitedSources.push_back(&source);
    } else if (!resultOnly) {
        // Watched for its value too.
        eraseOne(dependent._awaitedSources, &source);
    }
    if (!contains(source._dependents, &dependent)) source._dependents.push_back(&dependent);
}

void ContainerCore::invalidate(ElementBase& element) {
    if (element._disposed) return;
    element._invalidated = true;
    markDirty(element);
}

bool ContainerCore::acceptsResult(ElementBase& element, quint64 generation) {
    if (element._disposed || element._generation != generation) return false;
    if (element._building) return true;
    if (element._freshness == ElementBase::Freshness::Check) {
        // Settle whether a watched value changed meanwhile before publishing.
        const auto sources = element._sources;
        for (ElementBase* source : sources) {
            ensureFresh(*source);
            if (element._freshness == ElementBase::Freshness::Dirty) return false;
        }
        element._freshness = ElementBase::Freshness::Clean;
    }
    // The generation is compared again because refreshing the sources can mark this element Dirty,
    // which raises it.
    return element._freshness == ElementBase::Freshness::Clean && element._generation == generation;
}

void ContainerCore::valueChanged(ElementBase& element) {
    ++element._version;
    const auto dependents = element._dependents;
    for (ElementBase* dependent : dependents) {
        // A build that awaited this result gets it from its wait; a new
        // computation of the source (a rebuild) still reaches it.
        if (!element.awaitsResult() && contains(dependent->_awaitedSources, &element)) continue;
        dependencyChanged(*dependent, element);
    }
    scheduleFlush();
}

void ContainerCore::dependencyChanged(ElementBase& dependent, ElementBase& source) {
    if (dependent._building) {
        // A source being refreshed for this very build is read after the
        // change; one it has already read makes the build stale.
        if (contains(dependent._sources, &source)) dependent._dirtiedWhileBuilding = true;
        return;
    }
    // Records that a source changed, so the coming rebuild does not count as an invalidation
    // alone.
    dependent._dependencyChanged = true;
    markDirty(dependent);
}

void ContainerCore::markDirty(ElementBase& element) {
    if (element._disposed) return;
    if (element._building) {
        element._dirtiedWhileBuilding = true;
        return;
    }
    if (element._freshness == ElementBase::Freshness::Dirty) return;
    element._freshness = ElementBase::Freshness::Dirty;
    // A computation still running for the old build can no longer publish,
    // and its notifier stops at once; the onDispose callbacks run on the next
    // turn (or at the rebuild), outside the caller's stack.
    ++element._generation;
    if (element._buildAlive) {
        guarded(&element, "disposal", [&] { element.retireBuild(); });
        _retireQueue.push_back(element.weak_from_this());
    }
    const auto dependents = element._dependents;
    // Dependents only get Check: they rebuild later only if this element's new value differs.
    for (ElementBase* dependent : dependents) markCheck(*dependent, element);
    scheduleFlush();
}

void ContainerCore::markCheck(ElementBase& element, ElementBase& via) {
    if (element._disposed) return;
    if (element._building) {
        if (contains(element._sources, &via)) element._dirtiedWhileBuilding = true;
        return;
    }
    // Only a Clean element turns Check; a Check or Dirty one already had its dependents marked,
    // which ends the recursion.
    if (element._freshness != ElementBase::Freshness::Clean) return;
    element._freshness = ElementBase::Freshness::Check;
    const auto dependents = element._dependents;
    for (ElementBase* dependent : dependents) markCheck(*dependent, element);
}

void ContainerCore::retire(ElementBase& element) {
    if (!element._buildAlive) return;
    element._buildAlive = false;
    auto callbacks = std::move(element._onDispose);
    element._onDispose.clear();
    for (auto& callback : callbacks) guarded(&element, "onDispose", callback);
    auto subscriptions = std::move(element._buildSubscriptions);
    element._buildSubscriptions.clear();
    subscriptions.clear();
    guarded(&element, "disposal", [&] { element.retireBuild(); });
}

void ContainerCore::considerDisposal(ElementBase& element) {
    if (element._lifetime != Lifetime::AutoDispose || element._disposed) return;
    if (element._listenerCount > 0 || !element._dependents.empty()) return;
    // Only queued: flush() checks again, since a listener or dependent may arrive before the next
    // turn.
    _disposeCandidates.push_back(element.weak_from_this());
    scheduleFlush();
}

void ContainerCore::dispose(ElementBase& element) {
    auto keep = element.shared_from_this();
    // Set before retire, so the element already counts as disposed while its callbacks run, and
    // flush skips its listeners.
    element._disposed = true;
    retire(element);
    const auto sources = std::move(element._sources);
    element._sources.clear();
    element._awaitedSources.clear();
    // Example: A watches B, B watches C, all auto-dispose; disposing A queues B, and flush's loop
    // later disposes B and queues C, until the queue is empty.
    for (ElementBase* source : sources) {
        eraseOne(source->_dependents, &element);
        considerDisposal(*source);
    }
    _elements.erase(element._id);
}

void ContainerCore::scheduleFlush() {
    if (_flushScheduled || _closed) return;
    _flushScheduled = true;
    // Bound to _context, which close() and destruction delete, so Qt drops a flush still queued by
    // then; capturing weakly never keeps the core alive.
    QMetaObject::invokeMethod(
        _context.get(),
        [weak = weak_from_this()] {
            if (auto core = weak.lock()) core->flush();
        },
        Qt::QueuedConnection);
}

void ContainerCore::flush() {
    _flushScheduled = false;
    if (_closed) return;
    // A listener may destroy the container; keep holds the core until the flush returns, and the
    // _closed checks stop the remaining work.
    auto keep = shared_from_this();

    auto retiring = std::move(_retireQueue);
    _retireQueue.clear();
    for (auto& weak : retiring) {
        // Skip elements rebuilt since they were marked: their build is a new one.
        auto element = weak.lock();
        if (element && !element->_disposed &&
            element->_freshness == ElementBase::Freshness::Dirty) {
            retire(*element);
        }
        if (_closed) return;
    }

    std::vector<std::shared_ptr<ListenerBase>> listeners;
    listeners.reserve(_listeners.size());
    // A snapshot, since callbacks add and remove listeners; the map's id order delivers in
    // registration order.
    for (auto& [id, listener] : _listeners) listeners.push_back(listener);
    for (auto& listener : listeners) {
        if (_closed) return;
        if (!listener->active) continue;
        auto element = listener->element.lock();
        if (!element || element->_disposed) continue;
        guarded(element.get(), "listener", [&] {
            // A dirty element rebuilds here, lazily. Example: seenVersion is 5 and the rebuild
            // sets an equal value, so setValue notes no change, the version stays 5 and nothing is
            // delivered.
            ensureFresh(*element);
            if (listener->active && element->_version != listener->seenVersion) {
                listener->seenVersion = element->_version;
                listener->deliver();
            }
        });
    }

    // Each candidate is checked again, as it may have gained a listener or dependent since being
    // queued; disposing one can queue its sources, which this loop then reaches.
    while (!_disposeCandidates.empty() && !_closed) {
        auto candidate = _disposeCandidates.back().lock();
        _disposeCandidates.pop_back();
        if (!candidate || candidate->_disposed || candidate->_building) continue;
        if (candidate->_listenerCount > 0 || !candidate->_dependents.empty()) continue;
        dispose(*candidate);
    }
}

void ContainerCore::close() {
    if (_closed) return;
    _closed = true;
    _context.reset();
    // Listeners go first and are told the container is closing before any element is retired.
    auto listeners = std::move(_listeners);
    _listeners.clear();
    for (auto& [id, listener] : listeners) {
        listener->active = false;
        listener->containerClosed();
    }
    // Dependents go before the values they were built from.
    std::vector<std::shared_ptr<ElementBase>> elements;
    elements.reserve(_elements.size());
    std::unordered_map<const ElementBase*, bool> visited;
    // Post-order walk: an element is pushed after all its dependents. Example: A watches B;
    // visiting B pushes A, then B, so A is retired before B.
    std::function<void(ElementBase&)> visit = [&](ElementBase& element) {
        if (visited[&element]) return;
        visited[&element] = true;
        for (ElementBase* dependent : element._dependents) visit(*dependent);
        elements.push_back(element.shared_from_this());
    };
    for (auto& [id, element] : _elements) visit(*element);
    for (auto& element : elements) {
        element->_disposed = true;
        retire(*element);
    }
    // The graph lists are cleared only after every element has retired, so retire callbacks never
    // meet a half-cleared graph.
    for (auto& element : elements) {
        element->_sources.clear();
        element->_awaitedSources.clear();
        element->_dependents.clear();
    }
    _elements.clear();
    _retireQueue.clear();
    _disposeCandidates.clear();
}

}  // namespace detail
}  // namespace kit::state
