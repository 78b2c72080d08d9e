#pragma once

// The reactive state container: include this one header.
//
//   inline const kit::state::StateProvider<QString> queryProvider{
//       [](kit::state::Ref&) { return QString(); }};
//   inline const kit::state::FutureProvider<QStringList> hitsProvider{
//       [](kit::state::Ref& ref) -> QCoro::Task<QStringList> {
//           const QString query = ref.watch(queryProvider);
//           co_return co_await search(query);
//       }};
//
//   kit::state::ProviderContainer container;
//   container.read(queryProvider.notifier())->setState("abc");
//   auto* watcher = new kit::state::ProviderWatcher(container, widget,
//       [widget](kit::state::ProviderWatcher& w) {
//           widget->show(w.watch(hitsProvider));   // an AsyncValue<QStringList>
//       });
//   watcher->rebuild();
//
// Rules the rest of the application relies on:
// - read() and watch() always give the current value: whatever is out of date
//   is recomputed first. Listeners and watchers are told on the next turn of
//   the event loop, once per batch of changes; a provider whose inputs changed
//   several times is recomputed once.
// - A new value equal (operator==) to the old one notifies nobody. Types
//   without operator== always count as changed.
// - A future provider's computation that was overtaken (invalidation, changed
//   watched value, disposal) never publishes its result.
// - An auto-dispose provider goes on the event-loop turn after its last
//   listener, watcher or awaiting read(p.future()) is gone; a plain read()
//   does not hold it. It starts afresh on next use.
// - A notifier provider makes a new notifier on every rebuild; the old one is
//   unmounted at once (mounted() false, setState ignored).
// - The creation function (and a family's key) stays alive until its
//   computation ends, so coroutine lambdas may capture and take the key by
//   reference; the Ref passed in is valid for the whole coroutine.

#include "kit/state/async_value.h"
#include "kit/state/container.h"
#include "kit/state/core.h"
#include "kit/state/notifier.h"
#include "kit/state/provider_watcher.h"
#include "kit/state/providers.h"
