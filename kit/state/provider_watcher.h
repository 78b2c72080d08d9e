#pragma once

#include <QObject>
#include <algorithm>
#include <functional>
#include <memory>
#include <vector>

#include "kit/state/container.h"

namespace kit::state {

// How a widget subscribes to providers. The watcher is a child of its owner
// (usually the widget), so its subscriptions end when the widget is destroyed.
//
// The build function plays the widget's build: it calls watcher.watch() for
// what it shows, and runs again (on the next event-loop turn, once per batch of
// changes) whenever one of those values changes. Providers the latest build
// did not watch are released. Call rebuild() once when the widget is ready.
class ProviderWatcher final : public QObject {
public:
    ProviderWatcher(ProviderContainer& container, QObject* owner,
                    std::function<void(ProviderWatcher&)> build = {});

    void rebuild();

    // The current value, and a rebuild when it changes.
    template <typename P>
    typename P::Value watch(const P& provider);

    // The current value (or notifier, or next settled value) without subscribing.
    template <typename S>
    typename S::Result read(const S& selector) {
        return S::extract(lockCore()->obtainFresh(selector.provider()));
    }

    // Calls onChange(value) after each change, for as long as the watcher lives.
    template <typename P, typename F>
    void listen(const P& provider, F onChange, bool fireImmediately = false) {
        _listens.push_back(lockCore()->listen(provider, std::move(onChange), fireImmediately));
    }

    template <typename S>
    void invalidate(const S& selector) {
        auto core = lockCore();
        if (auto element = core->find(selector.provider().id())) core->invalidate(*element);
    }

private:
    struct Watch {
        detail::ProviderId id;
        ProviderSubscription subscription;
        bool used = true;
    };

    std::shared_ptr<detail::ContainerCore> lockCore() const;
    void scheduleRebuild();

    std::weak_ptr<detail::ContainerCore> _core;
    std::function<void(ProviderWatcher&)> _build;
    std::vector<Watch> _watches;
    std::vector<ProviderSubscription> _listens;
    bool _building = false;
    bool _rebuildQueued = false;
};

template <typename P>
typename P::Value ProviderWatcher::watch(const P& provider) {
    auto core = lockCore();
    auto element = core->obtainFresh(provider);
    auto it = std::find_if(_watches.begin(), _watches.end(),
                           [&](const Watch& w) { return w.id == provider.id(); });
    if (it != _watches.end()) {
        it->used = true;
    } else {
        _watches.push_back(Watch{provider.id(),
                                 core->listen(
                                     provider, [this](const auto&) { scheduleRebuild(); }, false),
                                 true});
    }
    return P::extract(element);
}

}  // namespace kit::state
