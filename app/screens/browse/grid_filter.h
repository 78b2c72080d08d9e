#pragma once

// Which items a browser's grid shows: the favourites rule and the grid
// search. A list is prepared once (keys and lower-cased names), so a
// keystroke over 100 000 items scans texts instead of lower-casing them
// again; long lists are prepared and filtered on the background worker.

#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>
#include <memory>
#include <optional>

#include "app/utils/lowered_texts.h"
#include "kit/async/async.h"

namespace browse {

struct GridIndex {
    // Empty when the index was made without them.
    QStringList keys;
    LoweredTexts names;
};

// The keys are copied only when asked for: only the favourites rule needs
// them, and copying a text writes to its shared data, which is costly for
// memory the list has not written to since long.
template <typename T, typename KeyOf, typename NameOf>
GridIndex makeGridIndex(const QList<T>& items, KeyOf keyOf, NameOf nameOf, bool withKeys = true) {
    GridIndex index;
    if (withKeys) {
        index.keys.reserve(items.size());
        for (const T& item : items) index.keys.append(keyOf(item));
    }
    index.names.reserve(items.size());
    for (const T& item : items) index.names.append(nameOf(item));
    return index;
}

// What a query kept of a list, under one favourites rule.
struct GridHits {
    QString query;
    QList<int> positions;
};

// Whether the hits of `query` all lie among `earlier`'s: a name that
// contains `query` contains every part of it. Typing on narrows the hits; a
// deletion, or a paste that drops the earlier text, does not.
bool narrows(const GridHits& earlier, const QString& query);

// Positions, in list order, of the items whose key is a favourite (when
// `favourites` is given) and whose lower-cased name contains `query` (when
// it is not empty). `earlier`, the hits of an earlier query over the same
// index and favourites, spares looking at the rest of the list when it
// narrows to this query.
QList<int> filterGrid(const GridIndex& index, const std::optional<QSet<QString>>& favourites,
                      const QString& query, const GridHits* earlier = nullptr);

// Lists at least this long are filtered on the background worker.
inline constexpr qsizetype kBackgroundFilterSize = 4000;

// The index of the list a grid shows, made once for that list: a long list
// on the background worker, a short one at once. A search that comes while
// the build runs awaits that build instead of making a second index.
// A list is known by its items' storage, so a copy that shares them is the
// same list; its holder keeps the list alive while its index is kept.
class GridIndexBuild {
public:
    using Job = kit::BackgroundJob<std::shared_ptr<const GridIndex>>;

    // The build for `list` (with its keys when asked): the one made or under
    // way for it, else a new one in place of any other list's.
    template <typename T, typename KeyOf, typename NameOf>
    Job of(const QList<T>& list, KeyOf keyOf, NameOf nameOf, bool withKeys = true) {
        if (holds(list, withKeys)) return *_job;
        _list = list.constData();
        _size = list.size();
        _withKeys = withKeys;
        if (list.size() < kBackgroundFilterSize) {
            _job = Job::done(
                std::make_shared<const GridIndex>(makeGridIndex(list, keyOf, nameOf, withKeys)));
        } else {
            _job = Job::start([list, keyOf, nameOf, withKeys] {
                return std::make_shared<const GridIndex>(
                    makeGridIndex(list, keyOf, nameOf, withKeys));
            });
        }
        return *_job;
    }

    // `list`'s index once made; null while it is being made, or when the
    // build is another list's or lacks the keys asked for.
    template <typename T>
    std::shared_ptr<const GridIndex> ready(const QList<T>& list, bool withKeys = true) {
        if (!holds(list, withKeys) || !_job->isFinished()) return nullptr;
        return _job->result();
    }

    // Drops the build unless it is `list`'s.
    template <typename T>
    void keepOnly(const QList<T>& list) {
        if (!holds(list, false)) _job.reset();
    }

private:
    // A build that failed is held by no list: the next search tries again.
    template <typename T>
    bool holds(const QList<T>& list, bool withKeys) const {
        return _job && _list == list.constData() && _size == list.size() &&
               (_withKeys || !withKeys) && !_job->error();
    }

    std::optional<Job> _job;
    const void* _list = nullptr;
    qsizetype _size = 0;
    bool _withKeys = false;
};

}  // namespace browse
