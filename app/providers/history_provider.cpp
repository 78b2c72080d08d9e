/*
 * Holds the watch history of the active playlist and is rebuilt through historyRepositoryProvider
 * whenever that playlist changes. Each change goes to the repository first. add then reads the
 * whole list again instead of inserting locally, while clear publishes an empty list directly.
 */
#include "app/providers/history_provider.h"

#include <utility>

#include "app/providers/playlist_provider.h"
#include "kit/async/async.h"

std::shared_ptr<HistoryNotifier> HistoryNotifier::create(HistoryRepository repository) {
    std::shared_ptr<HistoryNotifier> notifier(new HistoryNotifier(std::move(repository)));
    kit::fireAndForget(notifier->loadHistory(), "watch history load");
    return notifier;
}

HistoryNotifier::HistoryNotifier(HistoryRepository repository)
    : StateNotifier<QList<HistoryItem>>(QList<HistoryItem>()), _repository(std::move(repository)) {}

QCoro::Task<void> HistoryNotifier::loadHistory() {
    auto self = retain();
    QList<HistoryItem> items = co_await _repository.getHistory();
    if (mounted()) setState(std::move(items));
}

QCoro::Task<void> HistoryNotifier::add(HistoryItem item) {
    auto self = retain();
    co_await _repository.addToHistory(std::move(item));
    // Re-reading leaves the order of the list to the repository instead of placing the new entry
    // here.
    co_await loadHistory();
}

QCoro::Task<void> HistoryNotifier::clear() {
    auto self = retain();
    co_await _repository.clearHistory();
    // Not reached when clearHistory throws, so the state keeps the old list.
    if (mounted()) setState(QList<HistoryItem>());
}

const kit::state::Provider<HistoryRepository> historyRepositoryProvider{
    [](kit::state::Ref& ref) { return HistoryRepository(ref.watch(activePlaylistIdProvider)); },
    kit::state::Lifetime::KeepAlive, "historyRepositoryProvider"};

const kit::state::StateNotifierProvider<HistoryNotifier> historyProvider{
    [](kit::state::Ref& ref) {
        return HistoryNotifier::create(ref.watch(historyRepositoryProvider));
    },
    kit::state::Lifetime::KeepAlive, "historyProvider"};
