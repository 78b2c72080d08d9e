#pragma once

// Provider declarations. Each is declared once, as a named global, and
// identified by its address; a container creates its value on first use.
//
//   inline const kit::state::Provider<int> answerProvider{[](kit::state::Ref&) { return 42; }};
//   inline const kit::state::FutureProvider<QList<int>> numbersProvider{
//       [](kit::state::Ref& ref) -> QCoro::Task<QList<int>> { co_return
//       {ref.watch(answerProvider)}; }, kit::state::Lifetime::AutoDispose};
//   inline const kit::state::FutureProviderFamily<QString, qint64> nameProvider{
//       [](kit::state::Ref& ref, const qint64& id) -> QCoro::Task<QString> { ... }};
//   ref.watch(nameProvider(7));

#include <QCoreApplication>
#include <QCoroTask>
#include <QMetaObject>
#include <concepts>
#include <coroutine>
#include <functional>
#include <memory>
#include <stdexcept>
#include <type_traits>
#include <utility>

#include "kit/async/async.h"
#include "kit/state/async_value.h"
#include "kit/state/core.h"
#include "kit/state/notifier.h"

namespace kit::state {

namespace detail {

template <typename T>
class ProviderElement final : public ValueElement<T> {
public:
    using Create = std::function<T(Ref&)>;
    ProviderElement(ContainerCore& core, ProviderId id, Lifetime lifetime, const char* name,
                    Create create)
        : ValueElement<T>(core, std::move(id), lifetime, name), _create(std::move(create)) {}

protected:
    void performBuild(const std::shared_ptr<Ref>& ref) override { this->setValue(_create(*ref)); }

private:
    Create _create;
};

template <typename T>
class FutureElement final : public ValueElement<AsyncValue<T>> {
public:
    using Create = std::function<QCoro::Task<T>(Ref&)>;
    FutureElement(ContainerCore& core, ProviderId id, Lifetime lifetime, const char* name,
                  Create create)
        : ValueElement<AsyncValue<T>>(core, std::move(id), lifetime, name),
          _create(std::move(create)) {}

    bool awaitsResult() const override {
        return !this->hasError() && this->stored() && this->stored()->isLoading();
    }

protected:
    void performBuild(const std::shared_ptr<Ref>& ref) override {
        const auto& previous = this->stored();
        this->setValue(previous && this->rebuildKeepsPrevious()
                           ? AsyncValue<T>::loadingFrom(*previous)
                           : AsyncValue<T>::loading());
        auto self = std::static_pointer_cast<FutureElement>(this->shared_from_this());
        // Not awaited: the computation publishes into the element when it ends.
        // Counted with the other unawaited tasks, so "nothing is running" holds
        // only once every provider has its result.
        kit::fireAndForget(compute(self, ref, this->generation(), _create),
                           this->name() ? this->name() : "provider computation");
    }

private:
    // Holds the Ref and the creation function (and with it a family key the
    // coroutine refers to) until the computation ends.
    static QCoro::Task<void> compute(std::weak_ptr<FutureElement> weak, std::shared_ptr<Ref> ref,
                                     quint64 generation, Create create) {
        AsyncValue<T> outcome;
        try {
            QCoro::Task<T> task = create(*ref);
            T result = co_await std::move(task);
            outcome = AsyncValue<T>::data(std::move(result));
        } catch (...) {
            outcome = AsyncValue<T>::error(std::current_exception());
        }
        auto self = weak.lock();
        // A newer computation (invalidation, changed dependency) wins.
        if (self && self->core().acceptsResult(*self, generation)) {
            self->setValue(std::move(outcome));
        }
    }

    Create _create;
};

template <typename N>
concept BuildsItsState = std::derived_from<N, Notifier<typename N::State>>;

template <typename N>
class NotifierElement final : public ValueElement<typename N::State> {
    static_assert(std::derived_from<N, NotifierBase>, "a notifier derives from a notifier base");

public:
    using Create = std::function<std::shared_ptr<N>(Ref&)>;
    NotifierElement(ContainerCore& core, ProviderId id, Lifetime lifetime, const char* name,
                    Create create)
        : ValueElement<typename N::State>(core, std::move(id), lifetime, name),
          _create(std::move(create)) {}

    ~NotifierElement() override {
        if (_notifier) _notifier->unmount();
    }

    std::shared_ptr<N> notifier() const {
        if (this->hasError()) std::rethrow_exception(this->error());
        return _notifier;
    }

protected:
    void performBuild(const std::shared_ptr<Ref>& ref) override {
        std::shared_ptr<N> created = _create(*ref);
        if (!created) throw std::logic_error("a notifier provider created no notifier");
        if constexpr (BuildsItsState<N>) created->runBuild(*ref);
        _notifier = created;
        created->attach([this] { this->setValue(_notifier->state()); });
        this->setValue(created->state());
    }

    void retireBuild() override {
        if (_notifier) _notifier->unmount();
    }

private:
    Create _create;
    std::shared_ptr<N> _notifier;
};

// Resumes a coroutine waiting for an element's next change.
class ResumeListener final : public ListenerBase {
public:
    explicit ResumeListener(std::coroutine_handle<> handle) : _handle(handle) {}

    void deliver() override {
        auto handle = std::exchange(_handle, {});
        if (!handle) return;
        if (auto e = element.lock()) e->core().removeListener(id);
        handle.resume();
    }

    void containerClosed() override {
        auto handle = std::exchange(_handle, {});
        if (!handle) return;
        // Later, so the container finishes closing before the waiter sees it gone.
        if (auto* app = QCoreApplication::instance()) {
            QMetaObject::invokeMethod(
                app, [handle] { handle.resume(); }, Qt::QueuedConnection);
        } else {
            handle.resume();
        }
    }

private:
    std::coroutine_handle<> _handle;
};

template <typename E>
struct NextChange {
    std::weak_ptr<E> element;

    bool await_ready() const noexcept { return false; }
    bool await_suspend(std::coroutine_handle<> handle) {
        auto e = element.lock();
        if (!e || e->disposed() || e->core().closed()) return false;
        e->core().addListener(std::make_shared<ResumeListener>(handle), e);
        return true;
    }
    void await_resume() const noexcept {}
};

// The next settled value (data or error) of a future element. Waiting keeps
// the element alive, and an invalidation meanwhile makes it wait for the new result.
template <typename T>
QCoro::Task<T> awaitSettled(std::weak_ptr<FutureElement<T>> weak) {
    for (;;) {
        auto element = weak.lock();
        if (!element || element->disposed()) {
            throw std::runtime_error("the provider was disposed before its value was ready");
        }
        const AsyncValue<T> value = element->current();
        if (!value.isLoading()) co_return value.value();
        element.reset();
        NextChange<FutureElement<T>> next{weak};
        co_await next;
    }
}

struct MemberTag {};

}  // namespace detail

// The provider API shared by every kind. R is what the creation function returns.
template <typename Derived, typename E, typename R>
class ProviderDeclaration {
public:
    using Element = E;
    using Value = typename E::Value;
    using Result = Value;
    using CreateResult = R;
    using Create = std::function<R(Ref&)>;
    static constexpr bool kWatchable = true;

    explicit ProviderDeclaration(Create create, Lifetime lifetime = Lifetime::KeepAlive,
                                 const char* name = "")
        : _id{this, nullptr}, _create(std::move(create)), _lifetime(lifetime), _name(name) {}

    // A family member: identified by its family and key.
    ProviderDeclaration(detail::MemberTag, detail::ProviderId id, Create create, Lifetime lifetime,
                        const char* name)
        : _id(std::move(id)), _create(std::move(create)), _lifetime(lifetime), _name(name) {}

    const detail::ProviderId& id() const { return _id; }

    // Selector protocol (read/watch/listen accept providers and their accessors).
    const Derived& provider() const { return static_cast<const Derived&>(*this); }
    static Value extract(const std::shared_ptr<E>& element) { return element->current(); }

    // In one container, creates this provider's value with create instead.
    Override overrideWith(Create create) const {
        return Override(
            _id, false,
            [create = std::move(create), lifetime = _lifetime, name = _name](
                detail::ContainerCore& core, const detail::ProviderId& id) {
                return std::static_pointer_cast<detail::ElementBase>(
                    std::make_shared<E>(core, id, lifetime, name, Derived::elementCreate(create)));
            });
    }

    std::shared_ptr<detail::ElementBase> createElement(detail::ContainerCore& core) const {
        return std::make_shared<E>(core, _id, _lifetime, _name, Derived::elementCreate(_create));
    }

    // How the declared creation function becomes the element's.
    static typename E::Create elementCreate(const Create& create) { return create; }

private:
    detail::ProviderId _id;
    Create _create;
    Lifetime _lifetime;
    const char* _name;
};

// Accessor of a notifier provider's notifier: read(p.notifier()).
template <typename P>
class NotifierOf {
public:
    using Element = typename P::Element;
    using Result = std::shared_ptr<typename P::NotifierType>;
    static constexpr bool kWatchable = false;

    explicit NotifierOf(const P& provider) : _provider(provider) {}
    const P& provider() const { return _provider; }
    static Result extract(const std::shared_ptr<Element>& element) { return element->notifier(); }

private:
    P _provider;
};

// Accessor of a future provider's next settled value: co_await ref.watch(p.future()).
template <typename P>
class FutureOf {
public:
    using Element = typename P::Element;
    using Result = QCoro::Task<typename P::DataType>;
    static constexpr bool kWatchable = true;
    static constexpr bool kResultOnly = true;

    explicit FutureOf(const P& provider) : _provider(provider) {}
    const P& provider() const { return _provider; }
    static Result extract(const std::shared_ptr<Element>& element) {
        return detail::awaitSettled<typename P::DataType>(element);
    }

private:
    P _provider;
};

// A computed value: the creation function runs again when a watched value changes.
template <typename T>
class Provider final : public ProviderDeclaration<Provider<T>, detail::ProviderElement<T>, T> {
    using Base = ProviderDeclaration<Provider<T>, detail::ProviderElement<T>, T>;

public:
    using Base::Base;

    Override overrideWithValue(T value) const {
        return this->overrideWith([value = std::move(value)](Ref&) { return value; });
    }
};

// An asynchronous value: AsyncValue<T>, loading until the task ends.
template <typename T>
class FutureProvider final
    : public ProviderDeclaration<FutureProvider<T>, detail::FutureElement<T>, QCoro::Task<T>> {
    using Base = ProviderDeclaration<FutureProvider<T>, detail::FutureElement<T>, QCoro::Task<T>>;

public:
    using DataType = T;
    using Base::Base;

    FutureOf<FutureProvider> future() const { return FutureOf<FutureProvider>(*this); }
};

// One settable value; the creation function gives the initial one.
// read(p.notifier())->setState(v) sets it.
template <typename T>
class StateProvider final
    : public ProviderDeclaration<StateProvider<T>, detail::NotifierElement<StateController<T>>, T> {
    using Base =
        ProviderDeclaration<StateProvider<T>, detail::NotifierElement<StateController<T>>, T>;

public:
    using NotifierType = StateController<T>;
    using Base::Base;

    NotifierOf<StateProvider> notifier() const { return NotifierOf<StateProvider>(*this); }

    static typename Base::Element::Create elementCreate(const typename Base::Create& create) {
        return [create](Ref& ref) { return std::make_shared<StateController<T>>(create(ref)); };
    }
};

// A StateNotifier created by the creation function; watchers see its state.
// A rebuild (changed dependency, invalidation) disposes it and creates a new one.
template <typename N, typename S = typename N::State>
class StateNotifierProvider final
    : public ProviderDeclaration<StateNotifierProvider<N, S>, detail::NotifierElement<N>,
                                 std::shared_ptr<N>> {
    static_assert(std::is_same_v<S, typename N::State>, "S is the notifier's state type");
    using Base = ProviderDeclaration<StateNotifierProvider<N, S>, detail::NotifierElement<N>,
                                     std::shared_ptr<N>>;

public:
    using NotifierType = N;
    using Base::Base;

    NotifierOf<StateNotifierProvider> notifier() const {
        return NotifierOf<StateNotifierProvider>(*this);
    }
};

// A Notifier whose build() gives the initial state; created with its default
// constructor unless a creation function is given.
template <typename N, typename S = typename N::State>
class NotifierProvider final
    : public ProviderDeclaration<NotifierProvider<N, S>, detail::NotifierElement<N>,
                                 std::shared_ptr<N>> {
    static_assert(std::is_same_v<S, typename N::State>, "S is the notifier's state type");
    using Base =
        ProviderDeclaration<NotifierProvider<N, S>, detail::NotifierElement<N>, std::shared_ptr<N>>;

public:
    using NotifierType = N;
    using Base::Base;

    explicit NotifierProvider(Lifetime lifetime = Lifetime::KeepAlive, const char* name = "")
        : Base([](Ref&) { return std::make_shared<N>(); }, lifetime, name) {}

    NotifierOf<NotifierProvider> notifier() const { return NotifierOf<NotifierProvider>(*this); }
};

// Providers of kind P keyed by a value: family(key) is the member for key,
// created on first use and cached per key (and per container).
template <typename P, detail::FamilyKey K>
class Family {
public:
    using Create = std::function<typename P::CreateResult(Ref&, const K&)>;

    explicit Family(Create create, Lifetime lifetime = Lifetime::KeepAlive, const char* name = "")
        : _create(std::move(create)), _lifetime(lifetime), _name(name) {}

    P operator()(K key) const {
        auto holder = std::make_shared<const detail::FamilyKeyHolder<K>>(std::move(key));
        return P(detail::MemberTag{}, detail::ProviderId{this, holder}, bind(_create, holder),
                 _lifetime, _name);
    }

    // In one container, creates every member with create instead; a member's
    // own overrideWith() takes precedence.
    Override overrideWith(Create create) const {
        return Override(detail::ProviderId{this, nullptr}, true,
                        [create = std::move(create), lifetime = _lifetime, name = _name](
                            detail::ContainerCore& core, const detail::ProviderId& id) {
                            auto holder =
                                std::static_pointer_cast<const detail::FamilyKeyHolder<K>>(id.key);
                            return P(detail::MemberTag{}, id, bind(create, holder), lifetime, name)
                                .createElement(core);
                        });
    }

private:
    static typename P::Create bind(Create create,
                                   std::shared_ptr<const detail::FamilyKeyHolder<K>> holder) {
        return [create = std::move(create), holder = std::move(holder)](Ref& ref) {
            return create(ref, holder->key);
        };
    }

    Create _create;
    Lifetime _lifetime;
    const char* _name;
};

template <typename T, typename K>
using ProviderFamily = Family<Provider<T>, K>;
template <typename T, typename K>
using FutureProviderFamily = Family<FutureProvider<T>, K>;
template <typename T, typename K>
using StateProviderFamily = Family<StateProvider<T>, K>;
template <typename N, typename K>
using StateNotifierProviderFamily = Family<StateNotifierProvider<N>, K>;
template <typename N, typename K>
using NotifierProviderFamily = Family<NotifierProvider<N>, K>;

}  // namespace kit::state
