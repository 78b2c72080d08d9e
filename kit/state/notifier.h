#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <utility>

#include "kit/state/core.h"

namespace kit::state {

namespace detail {
template <typename N>
class NotifierElement;
}

// Base of every notifier: the mounted flag and the link to its provider.
// A notifier is mounted from creation until its provider disposes it (rebuild,
// invalidation, auto-dispose or container end); after that it changes nothing.
class NotifierBase : public std::enable_shared_from_this<NotifierBase> {
public:
    virtual ~NotifierBase() = default;
    NotifierBase(const NotifierBase&) = delete;
    NotifierBase& operator=(const NotifierBase&) = delete;

    bool mounted() const { return _mounted; }

protected:
    NotifierBase() = default;

    // Keeps the notifier alive across the waits of one of its own coroutines:
    // `auto self = retain();` as the first statement.
    std::shared_ptr<NotifierBase> retain() { return shared_from_this(); }

    void changed() {
        if (_onChange) _onChange();
    }

private:
    template <typename N>
    friend class detail::NotifierElement;

    void attach(std::function<void()> onChange) { _onChange = std::move(onChange); }
    void unmount() {
        _mounted = false;
        _onChange = nullptr;
    }

    bool _mounted = true;
    std::function<void()> _onChange;
};

// A notifier created with its initial state; its methods change the state,
// and watchers of its provider see each change.
template <typename S>
class StateNotifier : public NotifierBase {
public:
    using State = S;

    const S& state() const { return _state; }

protected:
    explicit StateNotifier(S initial) : _state(std::move(initial)) {}

    // Ignored once the notifier is disposed (check mounted() after a wait).
    void setState(S next) {
        if (!mounted()) return;
        _state = std::move(next);
        changed();
    }

private:
    S _state;
};

// A notifier whose initial state comes from build(), with ref() available
// there and in its methods.
template <typename S>
class Notifier : public NotifierBase {
public:
    using State = S;

    const S& state() const {
        if (!_state) throw std::logic_error("notifier state read before build() returned");
        return *_state;
    }

protected:
    Notifier() = default;

    virtual S build() = 0;

    const Ref& ref() const {
        if (!_ref) throw std::logic_error("notifier used outside a provider");
        return *_ref;
    }

    // Ignored once the notifier is disposed (check mounted() after a wait).
    void setState(S next) {
        if (!mounted()) return;
        _state = std::move(next);
        changed();
    }

private:
    template <typename N>
    friend class detail::NotifierElement;

    void runBuild(const Ref& ref) {
        _ref.emplace(ref);
        _state.emplace(build());
    }

    std::optional<Ref> _ref;
    std::optional<S> _state;
};

// The notifier of a StateProvider: one value that anyone may set.
template <typename T>
class StateController final : public StateNotifier<T> {
public:
    explicit StateController(T initial) : StateNotifier<T>(std::move(initial)) {}

    using StateNotifier<T>::setState;
};

}  // namespace kit::state
