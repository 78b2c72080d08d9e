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

#include "kit/state/async_value.h"
#include "kit/state/container.h"
#include "kit/state/core.h"
#include "kit/state/notifier.h"
#include "kit/state/provider_watcher.h"
#include "kit/state/providers.h"
