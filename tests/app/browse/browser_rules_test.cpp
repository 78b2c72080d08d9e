/*
 * Tests the browse screen's rules: virtual category entries placed before the real ones, with an
 * "all" count summed from positive counts; lower-cased name filtering of categories and grid
 * items; rating badge text; and filtering from the previous keystroke's hits. It also tests the
 * GridIndexBuild cache, which builds one index of lower-cased names and keys per list: on a worker
 * for long lists, at once for short ones. NameCounter counts the name calls across all copies of
 * itself and can hold the first call behind a promise. That lets a test make a second request
 * while a build is still running.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <future>
#include <memory>
#include <stdexcept>

#include "app/screens/browse/browser_state.h"
#include "app/screens/browse/grid_filter.h"
#include "tests/support/run_task.h"

using browse::BrowserCategory;

namespace {

// Id and name pairs for favourites, recents and all, in the order the tests expect them to lead
// the list.
const browse::VirtualEntries entries{"fav_001", "Favorites", "recent_001",
                                     "Recents", "all_001",   "All Channels"};

}  // namespace

// Worked case: counts {0, missing, −5, 2} give "all" a count of 2, since only positive counts add.
// When no count is positive, "all" has no count at all rather than 0.
TEST(BrowserRules, VirtualEntriesComeFirstAndAllSumsOnlyPositiveCounts) {
    struct Case {
        const char* name;
        QList<std::optional<int>> counts;
        std::optional<int> all;
    };
    const Case cases[] = {
        {"no real categories", {}, std::nullopt},
        {"counts add up", {3, 4}, 7},
        {"zero, missing and negative are left out", {0, std::nullopt, -5, 2}, 2},
        {"only zeros give no count", {0, 0}, std::nullopt},
    };
    for (const Case& c : cases) {
        QList<BrowserCategory> real;
        for (int i = 0; i < c.counts.size(); ++i)
            real.append({QString::number(i), QStringLiteral("C%1").arg(i), c.counts[i]});
        const QList<BrowserCategory> full = browse::withVirtualEntries(real, entries);
        ASSERT_EQ(full.size(), real.size() + 3) << c.name;
        EXPECT_EQ(full[0], (BrowserCategory{"fav_001", "Favorites", std::nullopt})) << c.name;
        EXPECT_EQ(full[1], (BrowserCategory{"recent_001", "Recents", std::nullopt})) << c.name;
        EXPECT_EQ(full[2].id, "all_001") << c.name;
        EXPECT_EQ(full[2].count, c.all) << c.name;
        // The real categories follow unchanged and in their own order.
        EXPECT_EQ(full.mid(3), real) << c.name;
    }
}

// "s" keeps all five entries because each lower-cased name contains an s, "news today" included.
// The empty filter keeps everything in list order.
TEST(BrowserRules, CategoryFilterMatchesLowerCasedNamesVirtualOnesIncluded) {
    const QList<BrowserCategory> full = browse::withVirtualEntries(
        {{"1", "NEWS Today", std::nullopt}, {"2", "Sports", 4}}, entries);
    struct Case {
        const char* filter;
        QStringList ids;
    };
    const Case cases[] = {
        {"", {"fav_001", "recent_001", "all_001", "1", "2"}},
        {"fav", {"fav_001"}},
        {"news", {"1"}},
        {"s", {"fav_001", "recent_001", "all_001", "1", "2"}},
        {"zzz", {}},
        {" news", {}},  // the text is not trimmed
    };
    for (const Case& c : cases) {
        QStringList ids;
        for (const auto& entry : browse::filterCategories(full, c.filter)) ids.append(entry.id);
        EXPECT_EQ(ids, c.ids) << c.filter;
    }
}

// Any value spelled "0" or "0.0", and the empty text, gives no badge, yet "0.00" still gives
// "0.0". Numbers show one decimal, rounded ("7.25" gives "7.3"), and text that is not a number
// passes through as is.
TEST(BrowserRules, RatingBadge) {
    struct Case {
        const char* rating;
        std::optional<QString> badge;
    };
    const Case cases[] = {
        {"", std::nullopt}, {"0", std::nullopt}, {"0.0", std::nullopt}, {"8", "8.0"},
        {"7.25", "7.3"},    {"6.2", "6.2"},      {"n/a", "n/a"},        {"0.00", "0.0"},
    };
    for (const Case& c : cases) EXPECT_EQ(browse::ratingBadgeText(c.rating), c.badge) << c.rating;
}

// Keys may repeat: the favourite key "a" keeps both position 0 and position 3. A query must fit
// inside one name: "tennews" fails even though item 2 ends with "ten" and item 3 is "news".
// "İzmir" grows when lower-cased, so the match for "zoo" in item 5 checks that later positions
// stay right.
TEST(BrowserRules, GridFilterKeepsFavouritesAndNamesInListOrder) {
    struct Item {
        QString key;
        QString name;
    };
    // Lower-casing may change a name's length (the dotted capital I).
    const QList<Item> items{{"a", "World NEWS"}, {"b", ""},      {"c", "news at ten"},
                            {"a", "News"},       {"d", "İzmir"}, {"e", "CINÉMA Zoo"}};
    const browse::GridIndex index = browse::makeGridIndex(
        items, [](const Item& i) { return i.key; }, [](const Item& i) { return i.name; });
    QStringList lowerNames;
    for (qsizetype i = 0; i < index.names.size(); ++i) lowerNames.append(index.names.text(i));
    // İzmir's expected text comes from QString::toLower itself, so it matches whatever Qt produces
    // for the dotted capital I.
    const QStringList expected{"world news", "", "news at ten", "news", QString("İzmir").toLower(),
                               "cinéma zoo"};
    EXPECT_EQ(lowerNames, expected);

    struct Case {
        const char* name;
        std::optional<QSet<QString>> favourites;
        QString query;
        QList<int> positions;
    };
    const Case cases[] = {
        {"nothing asked keeps all", std::nullopt, "", {0, 1, 2, 3, 4, 5}},
        {"query", std::nullopt, "news", {0, 2, 3}},
        {"favourites, every item of a key", QSet<QString>{"a"}, "", {0, 3}},
        {"both", QSet<QString>{"a", "c"}, "ten", {2}},
        {"nothing matches", std::nullopt, "sport", {}},
        {"not across two names", std::nullopt, "tennews", {}},
        {"after a name that grew", std::nullopt, "zoo", {5}},
        {"accented", std::nullopt, "ciné", {5}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(browse::filterGrid(index, c.favourites, c.query), c.positions) << c.name;
}

// Each text of a sequence is filtered from the hits of the one before, as the
// grid does while the user types; the hits must be those of a full filter.
TEST(BrowserRules, GridFilterFromEarlierHitsKeepsWhatAFullFilterKeeps) {
    QList<std::pair<QString, QString>> items;
    const QStringList names{"World NEWS", "news",     "",     "news at ten", "Sport 1", "sport 12",
                            "Cinéma",     "CINEMA 1", "Kids", "world cup",   "News 24", "nEwS 2"};
    for (qsizetype i = 0; i < names.size(); ++i)
        items.append({i % 3 ? QStringLiteral("k%1").arg(i) : QStringLiteral("fav"), names[i]});
    const browse::GridIndex index = browse::makeGridIndex(
        items, [](const auto& i) { return i.first; }, [](const auto& i) { return i.second; });

    struct Sequence {
        const char* name;
        std::optional<QSet<QString>> favourites;
        QStringList texts;
    };
    const Sequence sequences[] = {
        {"typing on", std::nullopt, {"n", "ne", "new", "news", "news ", "news 2", "news 24"}},
        {"deleting", std::nullopt, {"news 24", "news 2", "news ", "news", "new", "n", ""}},
        {"a paste after the text", std::nullopt, {"w", "world cup"}},
        {"a paste before the text", std::nullopt, {"cup", "world cup"}},
        {"a paste that replaces it", std::nullopt, {"sport", "cin"}},
        {"typing in the middle", std::nullopt, {"nes", "news"}},
        {"accents are their own letters", std::nullopt, {"cin", "ciné", "cine"}},
        {"nothing left, then more", std::nullopt, {"zz", "zzz", "z", ""}},
        {"over the favourites", QSet<QString>{"fav"}, {"", "w", "wo", "o", "news"}},
        {"from no text", std::nullopt, {"", "1", "12", "1", "s"}},
    };
    for (const Sequence& s : sequences) {
        // Empty at first, so each sequence starts with a full filter. After that, every step
        // passes the previous text's hits, whether or not the new text narrows the old one.
        std::optional<browse::GridHits> earlier;
        for (const QString& text : s.texts) {
            const QList<int> full = browse::filterGrid(index, s.favourites, text);
            const QList<int> hits =
                browse::filterGrid(index, s.favourites, text, earlier ? &*earlier : nullptr);
            EXPECT_EQ(hits, full) << s.name << ": " << text.toStdString();
            // Stores the hits from the earlier-based filter, so any difference would carry into
            // the later steps too.
            earlier = browse::GridHits{text, hits};
        }
    }
}

// The new text narrows when it holds the earlier text anywhere: "renew" holds "new", and any text
// holds "". Shorter, reordered or emptied texts do not narrow. Only the texts decide, so the hits
// are left empty.
TEST(BrowserRules, OnlyATextThatHoldsTheEarlierOneNarrowsIt) {
    const struct {
        const char* earlier;
        const char* text;
        bool narrows;
    } cases[] = {{"new", "news", true},  {"new", "renew", true}, {"", "a", true},
                 {"news", "new", false}, {"new", "nwe", false},  {"a", "", false}};
    for (const auto& c : cases)
        EXPECT_EQ(browse::narrows({c.earlier, {}}, c.text), c.narrows)
            << c.earlier << " " << c.text;
}

namespace {

using Named = std::pair<QString, QString>;

// Keys are "k<i>" and names "Item <i>", so item 7's lower-cased name is "item 7".
QList<Named> namedItems(qsizetype count) {
    QList<Named> items;
    items.reserve(count);
    for (qsizetype i = 0; i < count; ++i)
        items.append({QStringLiteral("k%1").arg(i), QStringLiteral("Item %1").arg(i)});
    return items;
}

// Counts the names a build lower-cases, on whichever thread it runs; the
// first name waits for the gate, when there is one, so that a build can be
// caught while it runs.
struct NameCounter {
    // Shared, so every copy of the counter handed to a build adds to one count.
    std::shared_ptr<std::atomic<int>> names = std::make_shared<std::atomic<int>>(0);
    std::shared_future<void> gate;

    QString operator()(const Named& item) const {
        // fetch_add returns the value before adding, so only the very first call across all copies
        // waits. A default gate is not valid and never blocks.
        if (names->fetch_add(1) == 0 && gate.valid()) gate.wait();
        return item.second;
    }
};

QString keyOf(const Named& item) {
    return item.first;
}

}  // namespace

TEST(BrowserRules, GridIndexOfALongListIsMadeOnceAndASearchDuringTheBuildAwaitsIt) {
    // A list of exactly kBackgroundFilterSize items already builds on the worker.
    const QList<Named> items = namedItems(browse::kBackgroundFilterSize);
    std::promise<void> opened;
    NameCounter counter{.gate = opened.get_future().share()};
    browse::GridIndexBuild build;

    browse::GridIndexBuild::Job shown = build.of(items, keyOf, counter);
    EXPECT_EQ(build.ready(items), nullptr) << "made on the worker, not at once";
    // The first keystroke comes while the shown list is being indexed.
    const QList<Named> sameItems = items;
    browse::GridIndexBuild::Job searched = build.of(sameItems, keyOf, counter);
    // Opened only after the second request, so that request arrives while the build is held at the
    // first name.
    opened.set_value();
    kit::testing::runTask(searched.finished());
    kit::testing::runTask(shown.finished());

    // One name call per item means a single build served both jobs.
    EXPECT_EQ(counter.names->load(), items.size()) << "one build";
    ASSERT_NE(build.ready(items), nullptr);
    EXPECT_EQ(searched.result(), shown.result());
    EXPECT_EQ(build.ready(items), shown.result());
    EXPECT_EQ(build.ready(items)->names.text(7), "item 7");
}

// Shows that reuse follows the list's shared data, not its contents: a detached copy with equal
// items is built again, while a short list asked for again is reused. A build made with keys
// serves a later request without keys, but not the other way round.
TEST(BrowserRules, GridIndexIsMadeAgainOnlyForAnotherList) {
    struct Case {
        const char* name;
        qsizetype size;
        std::function<QList<Named>(const QList<Named>&)> next;
        int builds;
        // Whether each build is asked for the keys of the favourites rule.
        bool firstKeys = true;
        bool nextKeys = true;
    };
    const qsizetype longList = browse::kBackgroundFilterSize;
    const Case cases[] = {
        {"the same list", longList, [](const QList<Named>& l) { return l; }, 1},
        {"a short list again", 10, [](const QList<Named>& l) { return l; }, 1},
        {"a copy with items of its own", longList,
         [](const QList<Named>& l) {
             QList<Named> copy = l;
             copy.detach();
             return copy;
         },
         2},
        {"one item more", 10,
         [](const QList<Named>& l) {
             QList<Named> more = l;
             more.append(Named("extra", "Extra"));
             return more;
         },
         2},
        {"keys asked for after a build without them", longList,
         [](const QList<Named>& l) { return l; }, 2, false, true},
        {"a build with keys serves one without", longList, [](const QList<Named>& l) { return l; },
         1, true, false},
    };
    for (const Case& c : cases) {
        const QList<Named> first = namedItems(c.size);
        NameCounter counter;
        browse::GridIndexBuild build;
        kit::testing::runTask(build.of(first, keyOf, counter, c.firstKeys).finished());
        const QList<Named> second = c.next(first);
        kit::testing::runTask(build.of(second, keyOf, counter, c.nextKeys).finished());
        // A count equal to the first list's size means the second request reused the first index.
        // Any other count is taken as two builds.
        const int builds = counter.names->load() == first.size() ? 1 : 2;
        EXPECT_EQ(builds, c.builds) << c.name;
        const std::shared_ptr<const browse::GridIndex> made = build.ready(second, c.nextKeys);
        ASSERT_NE(made, nullptr) << c.name;
        if (c.nextKeys) {
            EXPECT_EQ(made->keys.value(2), "k2") << c.name;
        }
        EXPECT_EQ(made->names.text(2), "item 2") << c.name;
        // After the second request, the first list is still ready only when the two lists share
        // data, so an index for a different list is replaced.
        EXPECT_EQ(build.ready(first, c.nextKeys) != nullptr,
                  first.constData() == second.constData())
            << c.name;
    }
}

TEST(BrowserRules, GridIndexAShortListIsMadeAtOnceAndAFailedBuildIsTriedAgain) {
    const QList<Named> shortList = namedItems(10);
    NameCounter counter;
    browse::GridIndexBuild build;
    // Ten items fall below the background size, so the job is finished when it is returned.
    EXPECT_TRUE(build.of(shortList, keyOf, counter).isFinished());
    EXPECT_EQ(build.ready(shortList)->keys.value(3), "k3");

    const QList<Named> longList = namedItems(browse::kBackgroundFilterSize);
    bool fail = true;
    // fail is captured by reference, so clearing it changes how this same lambda behaves in the
    // second build.
    const auto failingOnce = [&fail](const Named& item) {
        if (fail) throw std::runtime_error("out of memory");
        return item.second;
    };
    browse::GridIndexBuild::Job failed = build.of(longList, keyOf, failingOnce);
    kit::testing::runTask(failed.finished());
    EXPECT_NE(failed.error(), nullptr);
    // A failed build leaves nothing cached, so the next request for the same list builds again
    // rather than returning the failure.
    EXPECT_EQ(build.ready(longList), nullptr);
    fail = false;
    browse::GridIndexBuild::Job again = build.of(longList, keyOf, failingOnce);
    kit::testing::runTask(again.finished());
    EXPECT_EQ(again.error(), nullptr);
    EXPECT_EQ(build.ready(longList)->names.text(1), "item 1");
    // keepOnly drops every index not built for the given list.
    build.keepOnly(shortList);
    EXPECT_EQ(build.ready(longList), nullptr) << "another list's build is dropped";
}
