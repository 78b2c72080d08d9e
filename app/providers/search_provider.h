#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringView>
#include <memory>

#include "app/models/search_result_item.h"
#include "app/utils/lowered_texts.h"
#include "kit/state/async_value.h"
#include "kit/state/providers.h"

// The hits of every source of one playlist, with their titles in lower
// case laid out back to back once, so that each keystroke filters them in
// one pass without converting or copying a title. The index shares the
// sources' lists rather than copying their hits into one.
class SearchIndex {
public:
    SearchIndex() = default;
    // The sources' hits in order, one source after another.
    explicit SearchIndex(QList<QList<SearchResultItem>> sources);

    qsizetype size() const { return _titles.size(); }

    // The hits whose title in lower case contains text in lower case, in
    // their order: a plain substring match, no accent folding. An empty
    // text keeps every hit.
    QList<SearchResultItem> filter(QStringView text) const;

private:
    // The hits at these ascending positions of the sources laid end to end.
    QList<SearchResultItem> hitsAt(const QList<qsizetype>& positions) const;

    QList<QList<SearchResultItem>> _sources;
    LoweredTexts _titles;
};

// The search text as typed; "" at first and for every new active playlist.
extern const kit::state::StateProvider<QString> searchQueryProvider;

// The sources of the active playlist, computed for the first search (of
// kMinQueryLength characters or more) or for searchIndexProvider, and then
// kept for the playlist.
// Live: the stored rows of the playlist (of every kind), or the provider
// API's live streams when nothing is stored.
extern const kit::state::FutureProvider<QList<SearchResultItem>> allLiveChannelsSearchProvider;
// From the provider API only.
extern const kit::state::FutureProvider<QList<SearchResultItem>> allVodMoviesSearchProvider;
extern const kit::state::FutureProvider<QList<SearchResultItem>> allSeriesSearchProvider;

// The three sources joined into one index, made on the background worker
// once per change of a source: the search screen asks for it as it opens,
// so that it is ready, or being made, when the first search comes.
extern const kit::state::FutureProvider<std::shared_ptr<const SearchIndex>> searchIndexProvider;

// Shorter texts (after trimming) match nothing and fetch nothing.
inline constexpr qsizetype kMinQueryLength = 3;

// The hits whose title contains the trimmed text: live, then movies, then
// series. Loading while the index is being made; a source that failed
// contributes no hits.
extern const kit::state::Provider<kit::state::AsyncValue<QList<SearchResultItem>>>
    searchResultsProvider;
