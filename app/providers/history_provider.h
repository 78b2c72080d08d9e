#pragma once

#include <QCoroTask>
#include <QList>
#include <memory>

#include "app/models/history_item.h"
#include "app/repositories/history_repository.h"
#include "kit/state/notifier.h"
#include "kit/state/providers.h"

// The watch history of one playlist as the screens see it, newest first:
// empty at first, then what the first read found.
class HistoryNotifier final : public kit::state::StateNotifier<QList<HistoryItem>> {
public:
    // Starts the first read at once.
    static std::shared_ptr<HistoryNotifier> create(HistoryRepository repository);

    const HistoryRepository& repository() const { return _repository; }

    QCoro::Task<void> loadHistory();
    // Stores the entry, then reads the history again. A notifier disposed
    // meanwhile still stores it.
    QCoro::Task<void> add(HistoryItem item);
    QCoro::Task<void> clear();

private:
    explicit HistoryNotifier(HistoryRepository repository);

    HistoryRepository _repository;
};

// The repository of the active playlist; built again when it changes.
extern const kit::state::Provider<HistoryRepository> historyRepositoryProvider;
// Built on historyRepositoryProvider, so a new notifier reads the new
// playlist's history whenever the active playlist changes.
extern const kit::state::StateNotifierProvider<HistoryNotifier> historyProvider;
