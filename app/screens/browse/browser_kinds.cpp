// The live, movie and series kinds of the category browser.

#include <QPointer>

#include "app/models/category.h"
#include "app/models/channel.h"
#include "app/models/tv_series.h"
#include "app/models/vod_category.h"
#include "app/models/vod_movie.h"
#include "app/providers/catalogue_providers.h"
#include "app/providers/favorites_provider.h"
#include "app/providers/language_provider.h"
#include "app/providers/recents_provider.h"
#include "app/screens/browse/browse_controls.h"
#include "app/screens/browse/browser_kind.h"
#include "app/screens/browse/category_browser_screen.h"
#include "app/screens/browse/grid_filter.h"
#include "app/screens/details/vod_details_screen.h"
#include "app/screens/kept_changes.h"
#include "app/screens/open_pages.h"
#include "app/utils/error_text.h"
#include "kit/async/async.h"
#include "kit/routing/router.h"
#include "kit/state/provider_watcher.h"
#include "kit/ui/virtual_grid.h"

namespace browse {

namespace {

using kit::state::AsyncValue;
using kit::state::ProviderContainer;
using kit::state::ProviderWatcher;

// ---- what each kind reads -------------------------------------------------------------

struct LiveTraits {
    using Record = Category;
    using Item = Channel;
    // The providers this kind reads. Kind<Traits> uses these members by name, so the other traits
    // structs give the same ones.
    static inline const auto& categories = liveCategoriesProvider;
    static inline const auto& items = liveStreamsByCategoryProvider;
    static inline const auto& all = allLiveStreamsProvider;
    static inline const auto& favorites = favoritesProvider;
    static inline const auto& selection = selectedLiveCategoryProvider;
    static inline const auto& gridSearch = gridSearchQueryProvider;
    // The kind text passed to recentsProvider when a row counts this kind's recents.
    static constexpr const char* recentsKind = "live";
    // A provider category named "favorites" is only a movie or series alias.
    static constexpr bool favoritesAlias = false;

    static BrowserCategory entry(const Category& c) {
        // The row's id is the key liveCategoryKey makes. The count goes to watchRowNumber.
        return {liveCategoryKey(c), c.name, c.count};
    }
    // Channels are keyed by URL, both for favourites and for the grid index.
    static const QString& key(const Channel& c) { return c.url; }
    // A channel without a name is searched as the empty text.
    static const QString& name(const Channel& c) {
        static const QString none;
        // The static empty text lets the function return a reference even for a channel with no
        // name.
        return c.name ? *c.name : none;
    }

    // The card, and what it shows of the item.
    using Card = GridItem;
    static Card* makeCard(QWidget* parent) { return new Card(parent); }
    static void bind(Card& card, const Channel& c, bool favorite) { card.bind(c, favorite); }
};

// Movies and series: the on-demand catalogue's categories, and a poster card
// with the kind's picture and the icon that stands in for a missing one.
template <typename Kind>
struct OnDemandTraits {
    using Record = VodCategory;
    // Movie and series rows also count favourites when the provider's category id is "favorites".
    static constexpr bool favoritesAlias = true;
    static BrowserCategory entry(const VodCategory& c) {
        return {c.categoryId, c.categoryName, c.count};
    }

    using Card = PosterGridItem;
    // Kind::fallback is the icon the poster card shows in place of a missing picture.
    static Card* makeCard(QWidget* parent) { return new Card(Kind::fallback, parent); }
    template <typename Item>
    static void bind(Card& card, const Item& item, bool favorite) {
        // The name and rating come straight from the item. The poster field is picked by the kind.
        card.bind(item.name, Kind::poster(item), item.rating, favorite);
    }
};

struct MovieTraits : OnDemandTraits<MovieTraits> {
    using Item = VodMovie;
    static inline const auto& categories = vodCategoriesProvider;
    static inline const auto& items = vodMoviesByCategoryProvider;
    static inline const auto& all = allVodMoviesProvider;
    static inline const auto& favorites = vodFavoritesProvider;
    static inline const auto& selection = selectedVodCategoryProvider;
    static inline const auto& gridSearch = vodGridSearchProvider;
    static constexpr const char* recentsKind = "movie";

    // The stream id keys favourites and the grid index.
    static const QString& key(const VodMovie& m) { return m.streamId; }
    static const QString& name(const VodMovie& m) { return m.name; }

    static constexpr kit::ui::Icon fallback = kit::ui::Icon::Movie;
    static const QString& poster(const VodMovie& m) { return m.streamIcon; }
    static void open(kit::routing::Router& router, ProviderContainer& container,
                     const VodMovie& m) {
        // The details page is pushed as a page built over the screen's container.
        router.pushPage(new VodDetailsScreen(container, m));
    }
};

struct SeriesTraits : OnDemandTraits<SeriesTraits> {
    using Item = TvSeries;
    static inline const auto& categories = seriesCategoriesProvider;
    static inline const auto& items = seriesByCategoryProvider;
    static inline const auto& all = allSeriesProvider;
    static inline const auto& favorites = seriesFavoritesProvider;
    static inline const auto& selection = selectedSeriesCategoryProvider;
    static inline const auto& gridSearch = seriesGridSearchProvider;
    static constexpr const char* recentsKind = "series";

    static const QString& key(const TvSeries& s) { return s.seriesId; }
    static const QString& name(const TvSeries& s) { return s.name; }

    static constexpr kit::ui::Icon fallback = kit::ui::Icon::VideoLibrary;
    static const QString& poster(const TvSeries& s) { return s.cover; }
    static void open(kit::routing::Router& router, ProviderContainer& container,
                     const TvSeries& s) {
        openSeriesDetails(router, container, s);
    }
};

// What a grid shows is decided by these; equal requests show the same cards.
struct FilterRequest {
    QString categoryId;
    // The list is compared by the address of its data and its size, not by its items.
    const void* list = nullptr;
    qsizetype size = 0;
    // Set only in the favourites category. There a changed favourites list filters the grid again;
    // elsewhere equal requests only update the cards.
    std::optional<QStringList> favorites;  // in the favourites category only
    QString query;

    bool operator==(const FilterRequest&) const = default;
};

template <typename Traits>
class Kind : public BrowserKind {
public:
    using Item = typename Traits::Item;

    explicit Kind(KindTable table) : BrowserKind(std::move(table)) {}

    AsyncValue<QList<BrowserCategory>> watchCategories(ProviderWatcher& w) override {
        const AsyncValue<QList<typename Traits::Record>> records = w.watch(Traits::categories);
        // On a first read this returns a default AsyncValue. During a refresh it goes on to the
        // error and value checks below.
        if (records.isLoading() && !records.isRefreshing()) return {};
        if (records.hasError()) return AsyncValue<QList<BrowserCategory>>::error(records.error());
        QList<BrowserCategory> entries;
        entries.reserve(records.value().size());
        // Maps each record to a row entry in the provider's order.
        for (const auto& record : records.value()) entries.append(Traits::entry(record));
        return AsyncValue<QList<BrowserCategory>>::data(std::move(entries));
    }

    std::optional<BrowserCategory> watchSelected(ProviderWatcher& w) override {
        return w.watch(Traits::selection);
    }

    void select(ProviderContainer& container, const BrowserCategory& category) override {
        // The selection lives in the provider, not in the kind, so every watcher of it sees the
        // change.
        container.read(Traits::selection.notifier())->setState(category);
    }

    std::optional<int> watchRowNumber(ProviderWatcher& w, const BrowserCategory& c) override {
        // The virtual favourites row, or the provider's "favorites" alias for movies and series,
        // counts the favourites list.
        if (c.id == table.favoritesId ||
            (Traits::favoritesAlias && c.id == QLatin1String("favorites")))
            return int(w.watch(Traits::favorites).size());
        if (c.id == table.recentsId)
            return int(w.watch(recentsProvider(QString::fromLatin1(Traits::recentsKind))).size());
        // The all row counts the full list once it is loaded. While it loads or has failed, the
        // row falls back to the category's own count.
        if (c.id == table.allId) {
            const auto all = w.watch(Traits::all);
            if (!all.isLoading() && all.hasValue()) return int(all.value().size());
            return c.count;
        }
        // A real category shows its count only when it is at least 1. A count of 0 or no count
        // shows no number.
        if (c.count && *c.count >= 1) return c.count;
        return std::nullopt;
    }

    void setGridQuery(ProviderContainer& container, const QString& query) override {
        container.read(Traits::gridSearch.notifier())->setState(query);
    }

    void buildGrid(CategoryBrowserScreen& screen, ProviderWatcher& w) override {
        const std::optional<BrowserCategory> selected = w.watch(Traits::selection);
        const QString query = w.watch(Traits::gridSearch);
        const QStringList favorites = w.watch(Traits::favorites);
        // Kept for bindCard, so each heart shows the latest favourites.
        _favoriteKeys = QSet<QString>(favorites.cbegin(), favorites.cend());
        // Watched so the empty texts are translated again when the language changes.
        const QString language = w.watch(languageProvider);
        if (!selected) {
            forget();
            // With nothing selected, the list, the applied request and the generation are reset
            // before the message shows.
            screen.showGridMessage(QStringLiteral("Please select a category"), false);
            return;
        }
        const QString id = selected->id;
        const AsyncValue<QList<Item>> items = w.watch(Traits::items(id));
        // The spinner shows only while this category's list has not been read before. A refresh,
        // or another read of the same id, keeps the last cards.
        if (items.isLoading() && !items.isRefreshing() && _listFor != id) {
            // Read for the first time; a list read again keeps showing the last one.
            forget();
            screen.showGridSpinner();
            return;
        }
        if (items.hasError()) {
            forget();
            failed(screen, items.error());
            return;
        }
        if (items.hasValue()) {
            // Without a value, _list keeps the last list read for this id.
            _list = items.value();
            _listFor = id;
        }
        FilterRequest request;
        request.categoryId = id;
        request.list = _list.constData();
        request.size = _list.size();
        if (id == table.favoritesId) request.favorites = favorites;
        request.query = query;
        // Worked out before apply, because show reads _emptyText when the result is empty.
        _emptyText = emptyText(id, query, language);
        apply(screen, request);
    }

    void bindCard(int position, QWidget* card) override;
    QWidget* createCard(CategoryBrowserScreen& screen, QWidget* parent) override;
    void openCard(CategoryBrowserScreen& screen, int position) override;

protected:
    virtual void failed(CategoryBrowserScreen& screen, const std::exception_ptr& error) = 0;

    // The item at a card's position.
    const Item* shownItem(int position) const {
        if (position < 0) return nullptr;
        // Without positions, a card's position indexes the list directly. With positions it
        // indexes them; for example, positions {4, 9} map card 1 to item 9.
        if (!_positions) return position < _shownList.size() ? &_shownList[position] : nullptr;
        // A position past the shown items gives null.
        if (position >= _positions->size()) return nullptr;
        return &_shownList[(*_positions)[position]];
    }
    QList<Item> shownItems() const {
        // Returns the visible items in grid order.
        if (!_positions) return _shownList;
        QList<Item> shown;
        shown.reserve(_positions->size());
        for (int i : *_positions) shown.append(_shownList[i]);
        return shown;
    }
    bool isFavorite(const Item& item) const { return _favoriteKeys.contains(Traits::key(item)); }
    void toggleFavorite(CategoryBrowserScreen& screen, QWidget* card) {
        // The item is looked up from the card's current grid position, since a recycled card shows
        // different items over time.
        const Item* item = shownItem(screen.grid()->indexOf(card));
        if (!item) return;
        kit::state::ProviderContainer& container = screen.container();
        const auto notifier = container.read(Traits::favorites.notifier());
        startKeptChange(&screen, container.read(languageProvider),
                        notifier->toggleFavorite(Traits::key(*item)), "favorites_not_saved",
                        "favourite");
    }

private:
    QString emptyText(const QString& id, const QString& query, const QString& language) const {
        // The favourites row uses the kind's own key. The recents row says "no recents" only
        // without a query; a search with no hits shows the kind's grid text.
        if (id == table.favoritesId)
            return Translate::text(language, QString::fromLatin1(table.emptyFavoritesKey));
        if (id == table.recentsId && query.isEmpty())
            return Translate::text(language, QStringLiteral("no_recents"));
        return table.emptyGridText;
    }

    void forget() {
        _list.clear();
        _listFor.reset();
        _applied.reset();
        // Bumping the generation makes a background filter still under way drop its result.
        ++_generation;
    }

    void show(CategoryBrowserScreen& screen, const FilterRequest& request,
              std::optional<QList<int>> positions) {
        // Same category and query is passed to showCards. Other request fields may differ.
        const bool sameCards = _applied && _applied->categoryId == request.categoryId &&
                               _applied->query == request.query;
        _applied = request;
        // A snapshot of the list the positions index. shownItem reads only this, so a later change
        // to _list cannot misalign the cards before the next show.
        _shownList = _list;
        _positions = std::move(positions);
        const int count = int(_positions ? _positions->size() : _shownList.size());
        // No cards left shows the empty text instead.
        if (count == 0) {
            screen.showGridMessage(_emptyText, false);
            return;
        }
        screen.showCards(count, sameCards);
    }

    void apply(CategoryBrowserScreen& screen, const FilterRequest& request) {
        if (_applied && *_applied == request) {
            // Only the hearts may have changed.
            screen.updateCards();
            return;
        }
        // Each new request gets a generation. A background result carrying an older one is
        // dropped.
        const quint64 generation = ++_generation;
        _index.keepOnly(_list);
        // Without favourites or query, every item shows at once in list order.
        if (!request.favorites && request.query.isEmpty()) {
            show(screen, request, std::nullopt);
            // A long list is prepared for the search while it is looked at.
            if (_list.size() >= kBackgroundFilterSize) indexBuild(false);
            return;
        }
        std::optional<QSet<QString>> favorites;
        if (request.favorites)
            favorites = QSet<QString>(request.favorites->cbegin(), request.favorites->cend());
        const bool withKeys = request.favorites.has_value();
        // The index already made for this list, with keys if asked for, or null while none is
        // ready.
        const std::shared_ptr<const GridIndex> index = _index.ready(_list, withKeys);
        // The hits shown, when the new query looks only at them.
        std::optional<GridHits> earlier;
        // The last hits narrow the search only when they came from the same list, size and
        // favourites filter. narrows() then decides whether the new query can only drop hits.
        if (index && _applied && _positions && _applied->list == request.list &&
            _applied->size == request.size && _applied->favorites == request.favorites) {
            GridHits shown{_applied->query, *_positions};
            if (narrows(shown, request.query)) earlier = std::move(shown);
        }
        const qsizetype candidates = earlier ? earlier->positions.size() : _list.size();
        // Filters at once for a list under kBackgroundFilterSize, or when an index exists and
        // fewer candidates than that remain. Otherwise the work goes to the background.
        if (_list.size() < kBackgroundFilterSize || (index && candidates < kBackgroundFilterSize)) {
            // A short list's index is made at once.
            const std::shared_ptr<const GridIndex> made =
                index ? index : indexBuild(withKeys).result();
            show(screen, request,
                 filterGrid(*made, favorites, request.query, earlier ? &*earlier : nullptr));
            return;
        }
        // A new list waits for its first result; a new query over the same
        // list keeps the cards shown until then.
        if (!_applied || _applied->list != request.list) screen.showGridSpinner();
        // The coroutine takes its arguments by value, so it owns its request, favourites and
        // earlier hits after apply returns.
        kit::fireAndForget(
            filterInBackground(QPointer<CategoryBrowserScreen>(&screen), generation, request,
                               indexBuild(withKeys), std::move(favorites), std::move(earlier)),
            "grid filter");
    }

    // The build of the shown list's index, started unless it is made or under
    // way; with the items' keys for the favourites rule.
    GridIndexBuild::Job indexBuild(bool withKeys) {
        return _index.of(_list, Traits::key, Traits::name, withKeys);
    }

    QCoro::Task<void> filterInBackground(QPointer<CategoryBrowserScreen> screen, quint64 generation,
                                         FilterRequest request, GridIndexBuild::Job build,
                                         std::optional<QSet<QString>> favorites,
                                         std::optional<GridHits> earlier) {
        // A search typed while the list is being indexed waits for that index.
        co_await build.finished();
        // The screen and generation are checked after the index wait and again after filtering,
        // since apply and forget may run in between.
        if (!screen || generation != _generation) co_return;
        auto job = kit::runInBackground(
            [index = build.result(), favorites, earlier, query = request.query] {
                return filterGrid(*index, favorites, query, earlier ? &*earlier : nullptr);
            });
        QList<int> positions = co_await std::move(job);
        // The screen closed, or a newer request was made meanwhile: the latest wins.
        if (!screen || generation != _generation) co_return;
        show(*screen, request, std::move(positions));
    }

    QList<Item> _list;
    // The category id _list was read for. It lets buildGrid tell a first read from a repeated one.
    std::optional<QString> _listFor;
    // What the cards show: a list and, when filtered, the positions kept.
    QList<Item> _shownList;
    // Positions into _shownList, or none when every item shows.
    std::optional<QList<int>> _positions;
    // The request the cards show now. apply compares each new request with it.
    std::optional<FilterRequest> _applied;
    QSet<QString> _favoriteKeys;
    QString _emptyText;
    GridIndexBuild _index;
    quint64 _generation = 0;
};

template <typename Traits>
QWidget* Kind<Traits>::createCard(CategoryBrowserScreen& screen, QWidget* parent) {
    auto* card = Traits::makeCard(parent);
    // Connected once when the card is made. Because cards are recycled, toggleFavorite finds the
    // item from the card's position at click time.
    QObject::connect(card->heart(), &kit::ui::FocusableControl::activated, card,
                     [this, &screen, card] { toggleFavorite(screen, card); });
    return card;
}

template <typename Traits>
void Kind<Traits>::bindCard(int position, QWidget* card) {
    // A position with no shown item leaves the card as it was.
    if (const Item* item = shownItem(position))
        Traits::bind(*static_cast<typename Traits::Card*>(card), *item, isFavorite(*item));
}

template <>
void Kind<LiveTraits>::openCard(CategoryBrowserScreen& screen, int position) {
    auto* router = kit::routing::Router::of(&screen);
    // Nothing opens without a router or an item at the position.
    if (!router || !shownItem(position)) return;
    // The player switches within the channels the grid shows, starting at this one.
    openLivePlayer(*router, shownItems(), position);
}

// Movies and series open their details page.
template <typename Traits>
void Kind<Traits>::openCard(CategoryBrowserScreen& screen, int position) {
    auto* router = kit::routing::Router::of(&screen);
    const Item* item = shownItem(position);
    // Nothing opens without a router or an item at the position.
    if (!router || !item) return;
    Traits::open(*router, screen.container(), *item);
}

// ---- live ---------------------------------------------------------------------------

class LiveKind final : public Kind<LiveTraits> {
public:
    // In KindTable order: the virtual favourites, recents and all ids, the all row's key, the
    // title, 5 columns with spacing 16, cells 0.85 as wide as high, the padding, the
    // empty-favourites key, the grid's empty text, Arrow Down from the grid search on, and no
    // branded background.
    LiveKind()
        : Kind(KindTable{QStringLiteral("LiveTvDashboardScreen"), virtualCategory::kFavoriteLive,
                         virtualCategory::kRecentLive, virtualCategory::kAllLive, "all_channels",
                         QStringLiteral("Live TV"), 5, 16, 0.85, QMargins(24, 24, 24, 24),
                         "no_favorites_full", QStringLiteral("No channels found."), true, false}) {}

    // The live kind shows a fixed one-line text whatever the error.
    std::pair<QString, int> categoryFailure(const std::exception_ptr&) const override {
        return {QStringLiteral("Error loading categories"), 1};
    }

protected:
    void failed(CategoryBrowserScreen& screen, const std::exception_ptr& error) override {
        // Live grid failures show in red with the error's text. The movie and series kinds show a
        // fixed line in grey.
        screen.showGridMessage(QStringLiteral("Failed to load channels: ") + errorText(error),
                               true);
    }
};

// ---- movies and series ------------------------------------------------------------------

class MoviesKind final : public Kind<MovieTraits> {
public:
    // Four columns of poster cells 0.68 as wide as high. Movies alone use the branded background
    // and leave Arrow Down from the grid search off.
    MoviesKind()
        : Kind(KindTable{QStringLiteral("MoviesDashboardScreen"), virtualCategory::kFavoriteMovies,
                         virtualCategory::kRecentMovies, virtualCategory::kAllMovies, "all_movies",
                         QStringLiteral("Movies"), 4, 10, 0.68, QMargins(10, 8, 10, 10),
                         "no_favorites_movies", QStringLiteral("No movies found in this category"),
                         false, true}) {}

    std::pair<QString, int> categoryFailure(const std::exception_ptr&) const override {
        return {QStringLiteral("Error loading categories"), 1};
    }

protected:
    void failed(CategoryBrowserScreen& screen, const std::exception_ptr&) override {
        screen.showGridMessage(QStringLiteral("Error loading movies"), false);
    }
};

class SeriesKind final : public Kind<SeriesTraits> {
public:
    SeriesKind()
        : Kind(KindTable{QStringLiteral("SeriesDashboardScreen"), virtualCategory::kFavoriteSeries,
                         virtualCategory::kRecentSeries, virtualCategory::kAllSeries, "all_series",
                         QStringLiteral("Series"), 4, 10, 0.68, QMargins(10, 8, 10, 10),
                         "no_favorites_series", QStringLiteral("No series found in this category"),
                         false, false}) {}

    std::pair<QString, int> categoryFailure(const std::exception_ptr& error) const override {
        // Series show the error's text in the category pane with up to 5 lines. The other kinds
        // show a fixed line with a limit of 1.
        return {QStringLiteral("Error: ") + errorText(error), 5};
    }

protected:
    void failed(CategoryBrowserScreen& screen, const std::exception_ptr&) override {
        screen.showGridMessage(QStringLiteral("Error loading series"), false);
    }
};

}  // namespace

// Each call makes a new kind with its own list, index and generation.
std::unique_ptr<BrowserKind> makeLiveKind() {
    return std::make_unique<LiveKind>();
}

std::unique_ptr<BrowserKind> makeMoviesKind() {
    return std::make_unique<MoviesKind>();
}

std::unique_ptr<BrowserKind> makeSeriesKind() {
    return std::make_unique<SeriesKind>();
}

}  // namespace browse
