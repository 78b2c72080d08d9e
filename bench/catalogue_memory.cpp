// Resident memory of a user's first session over a large catalogue: one
// synchronisation of an Xtream playlist, then a visit of each category browser
// (live, movies, series) in a window of its own, each opened on its "all"
// entry until its cards are painted, then closed. The browsers' lists stay
// held by their providers, as they are after such a session.
//
//   catalogue_memory --serve CATALOGUE_DIR --data-dir DIR
//
// --serve serves a gen_catalogue folder on 127.0.0.1 as the panel. Run it
// with QT_QPA_PLATFORM=offscreen or on a display. The last line is
// "catalogue_memory: N items, resident R MB after the sync and a visit of
// each browser, peak P MB".

#include <QApplication>
#include <QEvent>
#include <QKeyEvent>
#include <QPointer>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>

#include <qcorotask.h>

#include "app/providers/catalogue_providers.h"
#include "app/providers/playlist_provider.h"
#include "app/providers/sync_data.h"
#include "app/screens/browse/category_browser_screen.h"
#include "app/services/isar_service.h"
#include "app/widgets/brand_logo.h"
#include "kit/async/async.h"
#include "bench_window.h"
#include "router_window.h"
#include "kit/routing/router.h"
#include "kit/state/container.h"
#include "kit/ui/virtual_list.h"
#include "resident.h"
#include "served_catalogue.h"

namespace {

using bench::spinUntil;

// The benchmark runs as one task started on its own.
constexpr int kOwnTasks = 1;

struct Options {
    QString serveDir;
    QString dataDir;
};

std::optional<Options> parse(const QStringList& args) {
    Options o;
    for (qsizetype i = 1; i + 1 < args.size(); i += 2) {
        if (args[i] == QLatin1String("--serve")) o.serveDir = args[i + 1];
        else if (args[i] == QLatin1String("--data-dir")) o.dataDir = args[i + 1];
        else return std::nullopt;
    }
    if (o.serveDir.isEmpty() || o.dataDir.isEmpty() || args.size() % 2 == 0) return std::nullopt;
    return o;
}

double mb(long kb) {
    return double(kb) / 1024.0;
}

// Counts the paints of a browser's cards.
class CardPaints : public QObject {
public:
    int count = 0;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Paint && qobject_cast<browse::BrowserCard*>(watched)) ++count;
        return false;
    }
};

void pressReturn() {
    QWidget* target = QApplication::focusWidget();
    if (!target) return;
    QKeyEvent down(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    QKeyEvent up(QEvent::KeyRelease, Qt::Key_Return, Qt::NoModifier);
    QApplication::sendEvent(target, &down);
    QApplication::sendEvent(target, &up);
}

// Opens the browser of the route, chooses its "all" entry as a user does,
// waits for its cards to be painted and closes it again. The number of items
// it showed, or none after saying what went wrong.
std::optional<int> visit(QWidget& window, kit::routing::Router& router, const QString& route,
                         const QString& allId, CardPaints& paints) {
    const QByteArray name = route.toUtf8();
    router.push(route);
    QPointer<CategoryBrowserScreen> screen;
    int allRow = -1;
    if (!spinUntil([&] {
            screen = window.findChild<CategoryBrowserScreen*>();
            if (!screen) return false;
            const QList<browse::BrowserCategory> rows = screen->shownCategories();
            for (int i = 0; i < rows.size(); ++i) {
                if (rows[i].id == allId) allRow = i;
            }
            return allRow >= 0 && QApplication::focusWidget() && screen->row(0) &&
                   screen->row(0)->hasFocus();
        },
                   60000)) {
        std::fprintf(stderr, "catalogue_memory: %s showed no \"all\" entry\n", name.constData());
        return std::nullopt;
    }
    screen->categoryList()->focusIndex(allRow);
    if (!spinUntil([&] { return screen->row(allRow) && screen->row(allRow)->hasFocus(); })) {
        std::fprintf(stderr, "catalogue_memory: %s: the \"all\" row never took the focus\n",
                     name.constData());
        return std::nullopt;
    }
    pressReturn();
    paints.count = 0;
    if (!spinUntil(
            [&] {
                return screen->selectedId() == allId && !screen->isGridLoading() &&
                       screen->shownItemCount() > 0 && paints.count > 0;
            },
            60000)) {
        std::fprintf(stderr, "catalogue_memory: %s showed no cards for \"all\"\n", name.constData());
        return std::nullopt;
    }
    const int shown = screen->shownItemCount();
    router.pop();
    // The page goes by a deferred delete, which a nested loop does not run.
    // Then the work it started (the grid's search index) is let to end.
    if (!spinUntil([&] {
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            return screen.isNull() && kit::runningTaskCount() <= kOwnTasks;
        })) {
        std::fprintf(stderr, "catalogue_memory: %s never closed\n", name.constData());
        return std::nullopt;
    }
    return shown;
}

QCoro::Task<int> run(const Options& o) {
    bench::CatalogueServer server(std::filesystem::path(o.serveDir.toStdString()));
    co_await bench::openFreshStorage(o.dataDir);
    kit::state::ProviderContainer container;
    const std::shared_ptr<IsarService> isar = container.read(isarServiceProvider);
    Account account;
    account.name = QStringLiteral("Bench");
    account.loginType = PlaylistKind::Xtream;
    account.serverUrl = server.url();
    account.username = QStringLiteral("bench_user");
    account.password = QStringLiteral("bench_pass");
    account = co_await isar->saveAccount(account, true);
    co_await container.read(activePlaylistIdProvider.notifier())->setActive(account.playlistId());

    {
        // Listening keeps the notifier for the run.
        auto keepAlive = container.listen(syncDataProvider, [](const auto&) {});
        co_await container.read(syncDataProvider.notifier())->syncPlaylist(account.playlistId());
        const auto state = container.read(syncDataProvider);
        if (state.hasError()) {
            std::fprintf(stderr, "catalogue_memory: the sync failed: %s\n",
                         state.errorMessage().toUtf8().constData());
            co_return 1;
        }
    }
    // What the run started on its own (releasing the rows) is over first.
    if (!spinUntil([] { return kit::runningTaskCount() <= kOwnTasks; })) {
        std::fprintf(stderr, "catalogue_memory: the sync left work running\n");
        co_return 1;
    }
    std::printf("catalogue_memory: resident %.0f MB after the sync\n", mb(bench::residentKb()));
    std::fflush(stdout);

    QList<kit::routing::Route> routes{
        {"/dashboard", [](const kit::routing::RouteMatch&) -> QWidget* { return new QWidget; }},
        {"/live_tv_dashboard",
         [&](const kit::routing::RouteMatch&) -> QWidget* {
             return new LiveTvDashboardScreen(container);
         }},
        {"/movies_dashboard",
         [&](const kit::routing::RouteMatch&) -> QWidget* {
             return new MoviesDashboardScreen(container);
         }},
        {"/series_dashboard",
         [&](const kit::routing::RouteMatch&) -> QWidget* {
             return new SeriesDashboardScreen(container);
         }},
    };
    auto router = std::make_shared<kit::routing::Router>(routes, QStringLiteral("/dashboard"));
    bench::RouterWindow window(router);
    if (!bench::showActive(window, "catalogue_memory")) co_return 1;
    CardPaints paints;
    qApp->installEventFilter(&paints);

    const struct {
        const char* route;
        const QString& allId;
    } browsers[] = {
        {"/live_tv_dashboard", virtualCategory::kAllLive},
        {"/movies_dashboard", virtualCategory::kAllMovies},
        {"/series_dashboard", virtualCategory::kAllSeries},
    };
    int items = 0;
    for (const auto& browser : browsers) {
        const std::optional<int> shown =
            visit(window, *router, QString::fromLatin1(browser.route), browser.allId, paints);
        if (!shown) co_return 1;
        std::printf("catalogue_memory: %s showed %d items, resident %.0f MB\n", browser.route,
                    *shown, mb(bench::residentKb()));
        items += *shown;
    }
    std::printf(
        "catalogue_memory: %d items, resident %.0f MB after the sync and a visit of each "
        "browser, peak %.0f MB\n",
        items, mb(bench::residentKb()), mb(bench::peakResidentKb()));
    co_return 0;
}

}  // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("tavrin-catalogue-memory"));
    const std::optional<Options> options = parse(QApplication::arguments());
    if (!options) {
        std::fprintf(stderr, "usage: catalogue_memory --serve CATALOGUE_DIR --data-dir DIR\n");
        return 2;
    }
    setFallbackAssetFolder(QStringLiteral(TAVRIN_DATA_DIR "/assets"));
    int exitCode = 1;
    auto task = [](Options o, int* code) -> QCoro::Task<void> {
        try {
            *code = co_await run(o);
        } catch (const std::exception& error) {
            std::fprintf(stderr, "catalogue_memory: %s\n", error.what());
        }
        QCoreApplication::quit();
    };
    kit::fireAndForget(task(*options, &exitCode), "catalogue_memory");
    app.exec();
    return exitCode;
}
