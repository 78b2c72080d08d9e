// The live browser over a large stored playlist, in a window of its own:
//   - route push to the first painted frame with cards;
//   - a category change to the first paint of the new grid, the first change
//     on a line of its own;
//   - keystroke to paint for the grid search over "all", typed as soon as
//     "all" shows, the first keystroke on a line of its own;
//   - widgets and resident memory before and after scrolling the grid: its
//     first screens one after another, then its last, so that a large list
//     ends in seconds.
// Usage: browse [--channels N] [--categories C] [--rounds R]
// (defaults 100000, 50, 5). Run it with QT_QPA_PLATFORM=offscreen or on a display.

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <vector>

#include <qcorotask.h>

#include "app/models/catalogue_db.h"
#include "app/providers/catalogue_providers.h"
#include "app/providers/favorites_provider.h"
#include "app/providers/playlist_provider.h"
#include "app/screens/browse/browse_controls.h"
#include "app/screens/browse/category_browser_screen.h"
#include "app/services/isar_service.h"
#include "app/widgets/brand_logo.h"
#include "app/widgets/branded_background.h"
#include "bench_window.h"
#include "router_window.h"
#include "resident.h"
#include "kit/routing/router.h"
#include "kit/security/data_protection.h"
#include "kit/state/container.h"
#include "kit/storage/object_db.h"
#include "kit/storage/preferences.h"
#include "kit/ui/text_field.h"
#include "kit/ui/virtual_grid.h"
#include "kit/ui/virtual_list.h"

namespace {

struct Options {
    int channels = 100000;
    int categories = 50;
    int rounds = 5;
};

Options parse(int argc, char** argv) {
    Options o;
    for (int i = 1; i + 1 < argc; i += 2) {
        const int value = std::atoi(argv[i + 1]);
        if (!std::strcmp(argv[i], "--channels")) o.channels = value;
        else if (!std::strcmp(argv[i], "--categories")) o.categories = value;
        else if (!std::strcmp(argv[i], "--rounds")) o.rounds = value;
    }
    o.channels = std::max(o.channels, 1);
    o.categories = std::clamp(o.categories, 2, o.channels);
    o.rounds = std::max(o.rounds, 1);
    return o;
}

double median(std::vector<double> v) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// Counts the paints of grid cards, with the time of the latest.
class CardPaints : public QObject {
public:
    explicit CardPaints(const QElapsedTimer& clock) : _clock(clock) {}
    int count = 0;
    double lastMs = 0;
    std::function<bool()> counts = [] { return true; };

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Paint && qobject_cast<browse::BrowserCard*>(watched) &&
            counts()) {
            ++count;
            lastMs = _clock.nsecsElapsed() / 1e6;
        }
        return false;
    }

private:
    const QElapsedTimer& _clock;
};

using bench::spinUntil;

void press(int key, const QString& text = QString()) {
    QWidget* target = QApplication::focusWidget();
    if (!target) return;
    QKeyEvent down(QEvent::KeyPress, key, Qt::NoModifier, text);
    QKeyEvent up(QEvent::KeyRelease, key, Qt::NoModifier, text);
    QApplication::sendEvent(target, &down);
    QApplication::sendEvent(target, &up);
}

int widgetsUnder(QWidget* root) {
    return root->findChildren<QWidget*>().size();
}

// A local playlist of `channels` channels over `categories` groups, stored
// as a refresh would have stored it.
Account storePlaylist(IsarService& isar, const Options& o) {
    Account account;
    account.name = QStringLiteral("Bench");
    account.loginType = PlaylistKind::LocalFile;
    account.filePath = QStringLiteral("/nonexistent/bench.m3u");
    account = QCoro::waitFor(isar.saveAccount(account, true));
    QList<Category> categories;
    for (int c = 0; c < o.categories; ++c) {
        Category category;
        category.name = QStringLiteral("Group %1").arg(c + 1);
        category.type = CategoryType::Live;
        categories.append(category);
    }
    QList<Channel> channels;
    channels.reserve(o.channels);
    for (int i = 0; i < o.channels; ++i) {
        Channel channel;
        channel.name = QStringLiteral("Channel %1").arg(i + 1);
        channel.url = QStringLiteral("http://127.0.0.1:9/live/%1.ts").arg(i + 1);
        channel.groupTitle = categories[i % o.categories].name;
        channels.append(std::move(channel));
    }
    QCoro::waitFor(isar.replacePlaylistData(account, categories, channels));
    return account;
}

// Channels whose lower-cased name holds the query, as the grid search counts them.
int matching(const Options& o, const QString& query) {
    int n = 0;
    for (int i = 0; i < o.channels; ++i) {
        if (QStringLiteral("channel %1").arg(i + 1).contains(query)) ++n;
    }
    return n;
}

// How many screens of the grid are scrolled one after another.
constexpr int kScrolledScreens = 200;

}  // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    const Options o = parse(argc, argv);
    QTemporaryDir dir;
    setFallbackAssetFolder(QStringLiteral(TAVRIN_DATA_DIR "/assets"));
    kit::security::setKeyFolder(dir.filePath(QStringLiteral("keys")));
    kit::storage::Preferences& prefs =
        kit::storage::Preferences::openInstance(dir.filePath(QStringLiteral("preferences.json")));
    std::unique_ptr<kit::storage::ObjectDb> db = QCoro::waitFor(kit::storage::ObjectDb::open(
        dir.filePath(QStringLiteral("default.sqlite")), catalogueSchemas()));
    auto isar = std::make_shared<IsarService>(*db, prefs);
    const Account account = storePlaylist(*isar, o);

    std::vector<kit::state::Override> overrides;
    overrides.push_back(isarServiceProvider.overrideWithValue(isar));
    kit::state::ProviderContainer container(std::move(overrides));
    QCoro::waitFor(container.read(activePlaylistIdProvider.notifier())->setActive(account.playlistId()));
    // The browser opens on the favourites: a user's forty, spread over the list.
    auto keepFavourites = container.listen(favoritesProvider, [](const auto&) {});
    for (int i = 0; i < 40; ++i) {
        const int n = 1 + i * (o.channels / 40);
        QCoro::waitFor(container.read(favoritesProvider.notifier())
                           ->toggleFavorite(QStringLiteral("http://127.0.0.1:9/live/%1.ts").arg(n)));
    }
    // The categories are loaded, as after the home screen.
    QCoro::waitFor(container.read(liveCategoriesProvider.future()));

    QElapsedTimer clock;
    clock.start();
    CardPaints paints(clock);
    app.installEventFilter(&paints);

    QList<kit::routing::Route> routes{
        // The home page's backdrop is the browsers': it is drawn before the
        // browser opens, as in the application.
        {"/dashboard",
         [](const kit::routing::RouteMatch&) -> QWidget* { return new BrandedBackground(nullptr); }},
        {"/live_tv_dashboard",
         [&](const kit::routing::RouteMatch&) -> QWidget* {
             return new LiveTvDashboardScreen(container);
         }},
    };
    auto router = std::make_shared<kit::routing::Router>(routes, QStringLiteral("/dashboard"));
    bench::RouterWindow window(router);
    if (!bench::showActive(window, "browse")) return 1;

    // Route push to the first painted card.
    const double pushedAt = clock.nsecsElapsed() / 1e6;
    router->push(QStringLiteral("/live_tv_dashboard"));
    CategoryBrowserScreen* screen = nullptr;
    if (!spinUntil([&] {
            screen = window.findChild<CategoryBrowserScreen*>();
            return screen && paints.count > 0;
        })) {
        std::fprintf(stderr, "browse: the browser showed no cards\n");
        return 1;
    }
    const double firstPaint = paints.lastMs - pushedAt;
    if (!spinUntil([&] { return QApplication::focusWidget() != nullptr; })) {
        std::fprintf(stderr, "browse: no control of the browser took the focus\n");
        return 1;
    }

    // Category changes: select each of the next rows in turn.
    std::vector<double> changes;
    const auto selectRow = [&](int index) -> std::optional<double> {
        const QString id = screen->shownCategories().value(index).id;
        screen->categoryList()->focusIndex(index);
        if (!spinUntil([&] { return screen->row(index) && screen->row(index)->hasFocus(); })) {
            std::fprintf(stderr, "browse: category row %d never took the focus\n", index);
            return std::nullopt;
        }
        paints.counts = [&, id] { return screen->selectedId() == id && !screen->isGridLoading(); };
        paints.count = 0;
        const double at = clock.nsecsElapsed() / 1e6;
        press(Qt::Key_Return);
        if (!spinUntil([&] { return paints.count > 0; })) {
            std::fprintf(stderr, "browse: category row %d showed no cards\n", index);
            return std::nullopt;
        }
        return paints.lastMs - at;
    };
    const int rows = screen->shownCategories().size();
    int allRow = -1;
    for (int i = 0; i < rows; ++i) {
        if (screen->shownCategories()[i].id == virtualCategory::kAllLive) allRow = i;
    }
    for (int r = 0; r < o.rounds * 2 && rows > 4; ++r) {
        const auto t = selectRow(3 + r % (rows - 3));
        if (!t) return 1;
        changes.push_back(*t);
    }
    if (allRow < 0 || !selectRow(allRow)) {
        std::fprintf(stderr, "browse: no \"all\" entry to search\n");
        return 1;
    }

    // Keystrokes in the grid search over every channel: each changes the hits.
    screen->searchToggle()->setFocus();
    press(Qt::Key_Return);
    if (!spinUntil([&] { return screen->gridSearchField()->hasFocus(); })) {
        std::fprintf(stderr, "browse: the grid search field never took the focus\n");
        return 1;
    }
    std::vector<double> keys;
    // A channel's number, typed digit by digit: every digit narrows the hits.
    const QString query = QString::number(o.channels >= 12345 ? 12345 : o.channels * 2 / 3);
    const auto measuredKey = [&](int key, const QString& text, const QString& after) {
        const int expected = after.isEmpty() ? o.channels : matching(o, after);
        paints.counts = [&, expected] { return screen->shownItemCount() == expected; };
        paints.count = 0;
        const double at = clock.nsecsElapsed() / 1e6;
        press(key, text);
        if (spinUntil([&] { return paints.count > 0; })) {
            keys.push_back(paints.lastMs - at);
        } else {
            std::fprintf(stderr, "browse: \"%s\" showed %d cards, not %d\n", qPrintable(after),
                         screen->shownItemCount(), expected);
        }
    };
    for (int r = 0; r < o.rounds; ++r) {
        for (int i = 1; i <= query.size(); ++i) measuredKey(Qt::Key_0 + query[i - 1].digitValue(), query.mid(i - 1, 1), query.left(i));
        for (int i = query.size() - 1; i >= 0; --i) measuredKey(Qt::Key_Backspace, QString(), query.left(i));
    }

    // Scroll the first screens of the grid one at a time, then show its last.
    const int widgetsBefore = widgetsUnder(&window);
    const long rssBefore = bench::residentKb();
    kit::ui::VirtualGrid* grid = screen->grid();
    paints.counts = [] { return true; };
    const auto scrollTo = [&](int offset) {
        if (offset == grid->scrollOffset()) return;
        paints.count = 0;
        grid->setScrollOffset(offset);
        spinUntil([&] { return paints.count > 0; });
    };
    for (int screens = 0; screens < kScrolledScreens; ++screens) {
        const int offset = screens * grid->height();
        if (offset > grid->maximumScrollOffset()) break;
        scrollTo(offset);
    }
    scrollTo(grid->maximumScrollOffset());
    const int widgetsAfter = widgetsUnder(&window);
    const long rssAfter = bench::residentKb();

    std::printf("browse: %d channels, %d categories\n", o.channels, o.categories);
    std::printf("browse: first paint with cards %.1f ms\n", firstPaint);
    std::printf("browse: first category change to paint %.1f ms\n",
                changes.empty() ? 0 : changes.front());
    std::printf("browse: category change median %.1f ms, worst %.1f ms over %zu\n", median(changes),
                changes.empty() ? 0 : *std::max_element(changes.begin(), changes.end()),
                changes.size());
    std::printf("browse: first grid keystroke to paint %.1f ms\n", keys.empty() ? 0 : keys.front());
    std::printf("browse: grid search keystroke to paint median %.1f ms, worst %.1f ms over %zu\n",
                median(keys), keys.empty() ? 0 : *std::max_element(keys.begin(), keys.end()),
                keys.size());
    std::printf("browse: widgets %d before scrolling, %d after; resident %ld kB before, %ld kB after\n",
                widgetsBefore, widgetsAfter, rssBefore, rssAfter);
    return keys.size() == size_t(query.size() * 2 * o.rounds) ? 0 : 1;
}
