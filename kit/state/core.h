#pragma once

// The dependency engine behind ProviderContainer. Application code uses the
// public names (Ref, ProviderSubscription, Override, Lifetime); the detail
// namespace is the container's own bookkeeping.

#include <QHashFunctions>
#include <QObject>
#include <QtGlobal>
#include <concepts>
#include <cstddef>
#include <exception>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <stdexcept>
#include <unordered_map>
#include <utility>
#include <vector>

namespace kit::state {

// Whether a provider's value outlives its last user.
enum class Lifetime {
    KeepAlive,    // lives until the container is destroyed
    AutoDispose,  // released on the next event-loop turn once nothing listens to or watches it
};

class ProviderContainer;
class Ref;

namespace detail {

class ContainerCore;
class ElementBase;

// A selector that watches only a provider's next result, as future() does.
template <typename S>
inline constexpr bool watchesResultOnly = requires {
    requires S::kResultOnly;
};

// Values that compare equal notify nobody; types without == always count as changed.
template <typename T>
bool sameValue(const T& a, const T& b) {
    if constexpr (std::equality_comparable<T>) {
        return a == b;
    } else {
        return false;
    }
}

template <typename K>
concept QtHashable = requires(const K& k) {
    { qHash(k, std::size_t{0}) } -> std::convertible_to<std::size_t>;
};

template <typename K>
concept StdHashable = requires(const K& k) {
    { std::hash<K>{}(k) } -> std::convertible_to<std::size_t>;
};

// A family key: copyable, comparable and hashable (qHash or std::hash).
template <typename K>
concept FamilyKey = std::copy_constructible<K> && std::equality_comparable<K> &&
    (QtHashable<K> || StdHashable<K>);

class FamilyKeyBase {
public:
    virtual ~FamilyKeyBase() = default;
    virtual std::size_t hash() const = 0;
    // Only keys of the same family are compared, so they share one type.
    virtual bool equals(const FamilyKeyBase& other) const = 0;
};

template <FamilyKey K>
class FamilyKeyHolder final : public FamilyKeyBase {
public:
    explicit FamilyKeyHolder(K k) : key(std::move(k)) {}

    std::size_t hash() const override {
        if constexpr (QtHashable<K>) {
            return qHash(key, std::size_t{0});
        } else {
            return std::hash<K>{}(key);
        }
    }

    bool equals(const FamilyKeyBase& other) const override {
        return key == static_cast<const FamilyKeyHolder&>(other).key;
    }

    const K key;
};

// Identity of one provider instance: the provider itself, or a family and a key.
struct ProviderId {
    const void* origin = nullptr;
    std::shared_ptr<const FamilyKeyBase> key;

    bool operator==(const ProviderId& other) const {
        if (origin != other.origin) return false;
        if (!key || !other.key) return !key && !other.key;
        return key->equals(*other.key);
    }
};

struct ProviderIdHash {
    std::size_t operator()(const ProviderId& id) const {
        std::size_t h = std::hash<const void*>{}(id.origin);
        if (id.key) h ^= id.key->hash() + 0x9e3779b97f4a7c15ULL + (h << 6) + (h >> 2);
        return h;
    }
};

// One listen() registration; delivered by the container's flush.
class ListenerBase {
public:
    virtual ~ListenerBase() = default;
    // The element's value changed since the last delivery.
    virtual void deliver() = 0;
    // The container goes away while the listener is still registered.
    virtual void containerClosed() {}

    std::weak_ptr<ElementBase> element;
    quint64 seenVersion = 0;
    quint64 id = 0;
    bool active = true;
};

}  // namespace detail

// Keeps a listen() registration alive; destroying or closing it unsubscribes.
class ProviderSubscription {
public:
    ProviderSubscription() = default;
    ~ProviderSubscription() { close(); }
    ProviderSubscription(ProviderSubscription&& other) noexcept;
    ProviderSubscription& operator=(ProviderSubscription&& other) noexcept;
    ProviderSubscription(const ProviderSubscription&) = delete;
    ProviderSubscription& operator=(const ProviderSubscription&) = delete;

    void close();

private:
    friend class detail::ContainerCore;
    ProviderSubscription(std::weak_ptr<detail::ContainerCore> core, quint64 id)
        : _core(std::move(core)), _id(id) {}

    std::weak_ptr<detail::ContainerCore> _core;
    quint64 _id = 0;
};

// Replaces how one provider (or every member of a family) is created in one
// container; made by the providers' overrideWith()/overrideWithValue().
class Override {
public:
    using Factory = std::function<std::shared_ptr<detail::ElementBase>(detail::ContainerCore&,
                                                                       const detail::ProviderId&)>;
    Override(detail::ProviderId target, bool wholeFamily, Factory factory)
        : _target(std::move(target)), _wholeFamily(wholeFamily), _factory(std::move(factory)) {}

private:
    friend class detail::ContainerCore;
    detail::ProviderId _target;
    bool _wholeFamily;
    Factory _factory;
};

// What a provider's creation function gets: watch, read, listen, invalidate
// and onDispose. A Ref is a cheap handle and may be copied (notifiers keep one
// to read services later); watch() only subscribes while the build that
// received it is current, afterwards it reads.
class Ref {
public:
    Ref(std::weak_ptr<detail::ContainerCore> core, std::weak_ptr<detail::ElementBase> element,
        quint64 generation)
        : _core(std::move(core)), _element(std::move(element)), _generation(generation) {}

    // The value, and a rebuild of this provider whenever it changes.
    // watch(p.future()) gives a task that completes with the next settled value.
    template <typename S>
    typename S::Result watch(const S& selector) const;

    // The current value without subscribing; read(p.notifier()) gives the notifier.
    template <typename S>
    typename S::Result read(const S& selector) const;

    // Calls onChange(value) on later changes while this build is current.
    template <typename P, typename F>
    void listen(const P& provider, F onChange, bool fireImmediately = false) const;

    // Drops the provider's value; it is computed again when next needed.
    template <typename S>
    void invalidate(const S& selector) const;

    void invalidateSelf() const;

    // Runs when this build is discarded (rebuild, invalidation or disposal).
    void onDispose(std::function<void()> callback) const;

    // The container this provider's instance lives in (a provider that
    // builds pages hands it to them).
    ProviderContainer& container() const;

private:
    std::shared_ptr<detail::ContainerCore> lockCore() const;
    // The element while this Ref's build is its current one.
    std::shared_ptr<detail::ElementBase> currentElement() const;

    std::weak_ptr<detail::ContainerCore> _core;
    std::weak_ptr<detail::ElementBase> _element;
    quint64 _generation;
};

namespace detail {

// One provider's instance inside a container: its value, its place in the
// dependency graph and its lifecycle.
class ElementBase : public std::enable_shared_from_this<ElementBase> {
public:
    ElementBase(ContainerCore& core, ProviderId id, Lifetime lifetime, const char* name)
        : _core(core), _id(std::move(id)), _lifetime(lifetime), _name(name) {}
    virtual ~ElementBase() = default;
    ElementBase(const ElementBase&) = delete;
    ElementBase& operator=(const ElementBase&) = delete;

    ContainerCore& core() const { return _core; }
    const ProviderId& id() const { return _id; }
    const char* name() const { return _name; }
    quint64 generation() const { return _generation; }
    bool disposed() const { return _disposed; }
    virtual bool hasError() const = 0;
    // A future's computation has not published its result yet.
    virtual bool awaitsResult() const { return false; }

protected:
    // Computes the value; changes made during it are the outcome of the build.
    virtual void performBuild(const std::shared_ptr<Ref>& ref) = 0;
    virtual void setError(std::exception_ptr error) = 0;
    // The current build is discarded: unmount what it created. Runs no user
    // code and may run more than once per build.
    virtual void retireBuild() {}

    // The value changed: notifies at the end of a build, or at once otherwise.
    void noteChange();
    // A rebuild after an invalidation alone keeps the previous value on show.
    bool rebuildKeepsPrevious() const { return _invalidated && !_dependencyChanged; }

private:
    friend class ContainerCore;
    friend class kit::state::Ref;
    enum class Freshness { Clean, Check, Dirty };

    ContainerCore& _core;
    const ProviderId _id;
    const Lifetime _lifetime;
    const char* const _name;

    Freshness _freshness = Freshness::Dirty;
    bool _building = false;
    bool _buildAlive = false;
    bool _disposed = false;
    bool _changedInBuild = false;
    bool _dirtiedWhileBuilding = false;
    bool _invalidated = false;
    bool _dependencyChanged = false;
    quint64 _generation = 0;
    quint64 _version = 0;
    int _listenerCount = 0;

    std::vector<ElementBase*> _sources;
    // Those of the sources this build awaits the result of without watching
    // their value: that result arriving is no change to rebuild for.
    std::vector<ElementBase*> _awaitedSources;
    std::vector<ElementBase*> _dependents;
    std::vector<std::function<void()>> _onDispose;
    std::vector<ProviderSubscription> _buildSubscriptions;
};

// An element exposing a value of type V (or the error its build raised).
template <typename V>
class ValueElement : public ElementBase {
public:
    using Value = V;
    using ElementBase::ElementBase;

    const V& current() const {
        if (_error) std::rethrow_exception(_error);
        if (!_value) throw std::logic_error("provider read before it was built");
        return *_value;
    }

    bool hasError() const override { return _error != nullptr; }
    std::exception_ptr error() const { return _error; }

protected:
    void setValue(V value) {
        const bool changed = _error || !_value || !sameValue(*_value, value);
        _value = std::move(value);
        _error = nullptr;
        if (changed) noteChange();
    }

    void setError(std::exception_ptr error) override {
        _error = std::move(error);
        _value.reset();
        noteChange();
    }

    const std::optional<V>& stored() const { return _value; }

private:
    std::optional<V> _value;
    std::exception_ptr _error;
};

void logListenerSkip(const ElementBase& element, const std::exception_ptr& error);

template <typename E, typename F>
class CallbackListener final : public ListenerBase {
public:
    explicit CallbackListener(F callback) : _callback(std::move(callback)) {}

    void deliver() override {
        auto e = std::static_pointer_cast<E>(element.lock());
        if (!e) return;
        if (e->hasError()) {
            logListenerSkip(*e, e->error());
            return;
        }
        // A copy: the callback may change the very value it is given.
        const typename E::Value value = e->current();
        _callback(value);
    }

private:
    F _callback;
};

// The container's state. ProviderContainer owns it; Refs, subscriptions and
// running computations hold it weakly.
class ContainerCore : public std::enable_shared_from_this<ContainerCore> {
public:
    ContainerCore(ProviderContainer& owner, std::vector<Override> overrides);
    ~ContainerCore();
    ContainerCore(const ContainerCore&) = delete;
    ContainerCore& operator=(const ContainerCore&) = delete;

    // Disposes every element; later use throws.
    void close();
    bool closed() const { return _closed; }
    ProviderContainer& owner() const { return _owner; }

    template <typename P>
    std::shared_ptr<typename P::Element> obtain(const P& provider) {
        throwIfClosed();
        std::shared_ptr<ElementBase> element = find(provider.id());
        if (!element) {
            element = createOverridden(provider.id());
            if (!element) element = provider.createElement(*this);
            insert(element);
        }
        return std::static_pointer_cast<typename P::Element>(element);
    }

    template <typename P>
    std::shared_ptr<typename P::Element> obtainFresh(const P& provider) {
        auto element = obtain(provider);
        ensureFresh(*element);
        return element;
    }

    template <typename P, typename F>
    ProviderSubscription listen(const P& provider, F onChange, bool fireImmediately) {
        auto element = obtainFresh(provider);
        auto listener =
            std::make_shared<CallbackListener<typename P::Element, F>>(std::move(onChange));
        ProviderSubscription subscription(weak_from_this(), addListener(listener, element));
        if (fireImmediately) listener->deliver();
        return subscription;
    }

    std::shared_ptr<ElementBase> find(const ProviderId& id) const;
    // The members of the family at `origin` that have an instance.
    std::vector<std::shared_ptr<ElementBase>> familyMembers(const void* origin) const;
    // Registers a listener of element; returns its id for removeListener().
    quint64 addListener(std::shared_ptr<ListenerBase> listener,
                        const std::shared_ptr<ElementBase>& element);
    void removeListener(quint64 id);

    // Brings the element up to date, rebuilding it and what it watches as needed.
    void ensureFresh(ElementBase& element);
    void addDependency(ElementBase& dependent, ElementBase& source, bool resultOnly);
    void invalidate(ElementBase& element);
    // A finished computation of the given build may still publish its result.
    bool acceptsResult(ElementBase& element, quint64 generation);
    void valueChanged(ElementBase& element);

private:
    void throwIfClosed() const;
    std::shared_ptr<ElementBase> createOverridden(const ProviderId& id) const;
    void insert(const std::shared_ptr<ElementBase>& element);
    void rebuild(ElementBase& element);
    void markDirty(ElementBase& element);
    void markCheck(ElementBase& element, ElementBase& via);
    void dependencyChanged(ElementBase& dependent, ElementBase& source);
    void retire(ElementBase& element);
    void considerDisposal(ElementBase& element);
    void dispose(ElementBase& element);
    void scheduleFlush();
    void flush();

    std::unordered_map<ProviderId, std::shared_ptr<ElementBase>, ProviderIdHash> _elements;
    std::unordered_map<ProviderId, Override::Factory, ProviderIdHash> _overrides;
    std::unordered_map<const void*, Override::Factory> _familyOverrides;
    std::map<quint64, std::shared_ptr<ListenerBase>> _listeners;
    std::vector<std::weak_ptr<ElementBase>> _retireQueue;
    std::vector<std::weak_ptr<ElementBase>> _disposeCandidates;
    ProviderContainer& _owner;
    std::unique_ptr<QObject> _context;
    quint64 _nextListenerId = 1;
    bool _flushScheduled = false;
    bool _closed = false;
};

}  // namespace detail

template <typename S>
typename S::Result Ref::watch(const S& selector) const {
    static_assert(S::kWatchable, "a notifier is read, not watched: use read(p.notifier())");
    auto core = lockCore();
    auto source = core->obtainFresh(selector.provider());
    if (auto self = currentElement())
        core->addDependency(*self, *source, detail::watchesResultOnly<S>);
    return S::extract(source);
}

template <typename S>
typename S::Result Ref::read(const S& selector) const {
    return S::extract(lockCore()->obtainFresh(selector.provider()));
}

template <typename P, typename F>
void Ref::listen(const P& provider, F onChange, bool fireImmediately) const {
    auto core = lockCore();
    auto self = currentElement();
    if (!self) return;
    auto subscription = core->listen(provider, std::move(onChange), fireImmediately);
    self->_buildSubscriptions.push_back(std::move(subscription));
}

template <typename S>
void Ref::invalidate(const S& selector) const {
    auto core = lockCore();
    if (auto element = core->find(selector.provider().id())) core->invalidate(*element);
}

}  // namespace kit::state
