#pragma once

#include <memory>
#include <vector>

#include "kit/state/core.h"
#include "kit/state/providers.h"

namespace kit::state {

class ProviderWatcher;

// Owns the instances of providers: each is created on first read, watch or
// listen, and lives by its Lifetime. Overrides replace chosen providers
// (a test swaps a service for a fake). Everything runs on the thread that
// created the container; notifications reach listeners on the next turn of
// its event loop, while read() is always up to date.
class ProviderContainer {
public:
    explicit ProviderContainer(std::vector<Override> overrides = {});
    ~ProviderContainer();
    ProviderContainer(const ProviderContainer&) = delete;
    ProviderContainer& operator=(const ProviderContainer&) = delete;

    // The current value; read(p.notifier()) gives the notifier and
    // read(p.future()) a task for the next settled value.
    template <typename S>
    typename S::Result read(const S& selector) {
        return S::extract(_core->obtainFresh(selector.provider()));
    }

    // Calls onChange(value) after each change until the subscription goes.
    template <typename P, typename F>
    [[nodiscard]] ProviderSubscription listen(const P& provider, F onChange,
                                              bool fireImmediately = false) {
        return _core->listen(provider, std::move(onChange), fireImmediately);
    }

    // Drops the value; it is computed again when next needed (at once when
    // something listens). A computation still running is not published.
    template <typename S>
    void invalidate(const S& selector) {
        if (auto element = _core->find(selector.provider().id())) _core->invalidate(*element);
    }

    // Invalidates every member of the family that has an instance.
    template <typename P, typename K>
    void invalidate(const Family<P, K>& family) {
        for (const auto& element : _core->familyMembers(&family)) _core->invalidate(*element);
    }

    // Whether the provider currently has an instance in this container.
    template <typename S>
    bool exists(const S& selector) const {
        return _core->find(selector.provider().id()) != nullptr;
    }

private:
    friend class ProviderWatcher;
    std::shared_ptr<detail::ContainerCore> _core;
};

// The application's container: created on first use, destroyed with the
// application object. Tests create their own containers instead.
ProviderContainer& rootContainer();

}  // namespace kit::state
