/*
 * Builds one favourites notifier per kind (live, movies, series) for the active playlist, holding
 * that playlist's favourite keys. Creation starts an unawaited read that replaces the empty
 * initial state with the stored list. toggleFavorite writes to the repository first and publishes
 * the changed copy only after that write returns, so a write that throws leaves the state as it
 * was.
 */
#include "app/providers/favorites_provider.h"

#include <utility>

#include "app/providers/playlist_provider.h"
#include "kit/async/async.h"

std::shared_ptr<FavoritesNotifier> FavoritesNotifier::create(FavoritesRepository repository) {
    std::shared_ptr<FavoritesNotifier> notifier(new FavoritesNotifier(std::move(repository)));
    // The read is not awaited, so the caller gets a notifier whose state is still the empty list.
    kit::fireAndForget(notifier->_loadFavorites(), "favourites load");
    return notifier;
}

FavoritesNotifier::FavoritesNotifier(FavoritesRepository repository)
    : StateNotifier<QStringList>(QStringList()), _repository(std::move(repository)) {}

QCoro::Task<void> FavoritesNotifier::_loadFavorites() {
    // Held across the await so the notifier outlives it; mounted then stops a disposed notifier
    // from publishing.
    auto self = retain();
    QStringList stored = co_await _repository.getFavorites();
    if (mounted()) setState(std::move(stored));
}

QCoro::Task<void> FavoritesNotifier::toggleFavorite(QString key) {
    auto self = retain();
    // A copy taken before the await, so a load or another toggle that finishes meanwhile is
    // overwritten when this copy is published.
    QStringList next = state();
    if (next.contains(key)) {
        co_await _repository.removeFavorite(key);
        next.removeAll(key);
    } else {
        co_await _repository.addFavorite(key);
        next.append(key);
    }
    if (mounted()) setState(std::move(next));
}

namespace {

// The providers are told apart by their addresses, so each is declared here
// and only its creation function is shared.
auto favouritesOf(const QString& baseKey) {
    // Watching the active playlist id makes every switch rebuild the notifier with a repository
    // for the new playlist.
    return [baseKey](kit::state::Ref& ref) {
        return FavoritesNotifier::create(
            FavoritesRepository(baseKey, ref.watch(activePlaylistIdProvider)));
    };
}

}  // namespace

const kit::state::StateNotifierProvider<FavoritesNotifier> favoritesProvider{
    favouritesOf(FavoritesRepository::kLiveBaseKey), kit::state::Lifetime::KeepAlive,
    "favoritesProvider"};
const kit::state::StateNotifierProvider<FavoritesNotifier> vodFavoritesProvider{
    favouritesOf(FavoritesRepository::kVodBaseKey), kit::state::Lifetime::KeepAlive,
    "vodFavoritesProvider"};
const kit::state::StateNotifierProvider<FavoritesNotifier> seriesFavoritesProvider{
    favouritesOf(FavoritesRepository::kSeriesBaseKey), kit::state::Lifetime::KeepAlive,
    "seriesFavoritesProvider"};
