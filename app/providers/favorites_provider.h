#pragma once

#include <QCoroTask>
#include <QString>
#include <QStringList>
#include <memory>

#include "app/repositories/favorites_repository.h"
#include "kit/state/notifier.h"
#include "kit/state/providers.h"

// The favourite keys of one kind for one playlist, as the screens see them:
// empty at first, then the stored list, in the order of adding.
class FavoritesNotifier final : public kit::state::StateNotifier<QStringList> {
public:
    // Starts reading the stored list at once.
    static std::shared_ptr<FavoritesNotifier> create(FavoritesRepository repository);

    const FavoritesRepository& repository() const { return _repository; }

    // Removes the key when the state holds it, adds it otherwise. Decides by
    // the state at the moment of the call, without waiting for the first read.
    QCoro::Task<void> toggleFavorite(QString key);

private:
    explicit FavoritesNotifier(FavoritesRepository repository);

    QCoro::Task<void> _loadFavorites();

    FavoritesRepository _repository;
};

// Favourites of the active playlist; each is built again, with a fresh
// repository and notifier, whenever the active playlist changes.
// Live channels, keyed by address.
extern const kit::state::StateNotifierProvider<FavoritesNotifier> favoritesProvider;
// Movies, keyed by stream id.
extern const kit::state::StateNotifierProvider<FavoritesNotifier> vodFavoritesProvider;
// Series, keyed by series id.
extern const kit::state::StateNotifierProvider<FavoritesNotifier> seriesFavoritesProvider;
