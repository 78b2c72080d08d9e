/*
 * Builds a browser's category list with three virtual entries ahead of the real ones, filters that
 * list by a lower-cased name fragment, and turns a poster's rating into badge text. It also
 * defines six state providers, all with the KeepAlive lifetime. The three selected-category
 * providers start as none and watch the active playlist id, so they fall back to none when it
 * changes. The three grid search texts start empty.
 */
#include "app/screens/browse/browser_state.h"

#include "app/providers/playlist_provider.h"

namespace browse {

QList<BrowserCategory> withVirtualEntries(const QList<BrowserCategory>& real,
                                          const VirtualEntries& entries) {
    // Absent, zero and negative counts add nothing; for example, counts 3, none, 0 and 5 sum to 8.
    int sum = 0;
    for (const BrowserCategory& category : real) {
        if (category.count && *category.count > 0) sum += *category.count;
    }
    QList<BrowserCategory> full;
    // The three added slots hold the virtual entries that go before the real ones.
    full.reserve(real.size() + 3);
    full.append({entries.favoritesId, entries.favoritesName, std::nullopt});
    full.append({entries.recentsId, entries.recentsName, std::nullopt});
    full.append(
        {entries.allId, entries.allName, sum >= 1 ? std::optional<int>(sum) : std::nullopt});
    full.append(real);
    return full;
}

QList<BrowserCategory> filterCategories(const QList<BrowserCategory>& entries,
                                        const QString& lowerFilter) {
    if (lowerFilter.isEmpty()) return entries;
    QList<BrowserCategory> kept;
    for (const BrowserCategory& entry : entries) {
        // Each name is lower-cased here, so the filter must already be lower case to match.
        if (entry.name.toLower().contains(lowerFilter)) kept.append(entry);
    }
    return kept;
}

std::optional<QString> ratingBadgeText(const QString& rating) {
    // These three strings mean the item has no rating, so no badge is shown.
    if (rating.isEmpty() || rating == QLatin1String("0") || rating == QLatin1String("0.0"))
        return std::nullopt;
    bool ok = false;
    const double value = rating.toDouble(&ok);
    // Text that does not parse as a number is shown unchanged; "8.04" parses and gives "8.0".
    if (!ok) return rating;
    return QString::number(value, 'f', 1);
}

}  // namespace browse

namespace {

using kit::state::Lifetime;
using kit::state::Ref;

std::optional<browse::BrowserCategory> noneForThePlaylist(Ref& ref) {
    // The playlist id is only watched, not used, so that its change rebuilds this state to none.
    ref.watch(activePlaylistIdProvider);
    return std::nullopt;
}

}  // namespace

const kit::state::StateProvider<std::optional<browse::BrowserCategory>>
    selectedLiveCategoryProvider{noneForThePlaylist, Lifetime::KeepAlive,
                                 "selectedLiveCategoryProvider"};
const kit::state::StateProvider<std::optional<browse::BrowserCategory>> selectedVodCategoryProvider{
    noneForThePlaylist, Lifetime::KeepAlive, "selectedVodCategoryProvider"};
const kit::state::StateProvider<std::optional<browse::BrowserCategory>>
    selectedSeriesCategoryProvider{noneForThePlaylist, Lifetime::KeepAlive,
                                   "selectedSeriesCategoryProvider"};

const kit::state::StateProvider<QString> gridSearchQueryProvider{
    [](Ref&) { return QString(); }, Lifetime::KeepAlive, "gridSearchQueryProvider"};
const kit::state::StateProvider<QString> vodGridSearchProvider{
    [](Ref&) { return QString(); }, Lifetime::KeepAlive, "vodGridSearchProvider"};
const kit::state::StateProvider<QString> seriesGridSearchProvider{
    [](Ref&) { return QString(); }, Lifetime::KeepAlive, "seriesGridSearchProvider"};
