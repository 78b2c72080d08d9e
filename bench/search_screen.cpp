// Types into the real search screen over a generated catalogue and measures,
// for every keystroke, the time from the key press to the painted result
// list: the text written to the search state, the filter, the list rebuilt
// and the window's paint flushed.
//
//   search_screen [--live N] [--movies N] [--series N] [--rounds R]
//
// Defaults: 100 000 live channels, 50 000 movies, 20 000 series (170 000
// hits, the catalogue of search_filter), 3 rounds. Each round types every
// word of search_filter's list one character at a time, then empties the
// field. Typing starts as soon as the screen has the focus: the first search
// of the run finds the index still being made, so it is reported apart, with
// the longest stall of the UI thread between its key and its painted hits.
// libcurl is preloaded after the first show, as in the application.

#include <QApplication>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QTemporaryDir>
#include <QVBoxLayout>
#include <algorithm>
#include <cstdio>
#include <memory>
#include <vector>

#include "app/models/catalogue_db.h"
#include "app/providers/search_provider.h"
#include "app/screens/search/search_screen.h"
#include "app/services/isar_service.h"
#include <qcorotask.h>
#include "kit/state/container.h"
#include "kit/storage/object_db.h"
#include "kit/net/http_client.h"
#include "kit/storage/preferences.h"
#include "kit/ui/network_image.h"
#include "kit/ui/text_field.h"
#include "kit/ui/virtual_list.h"
#include "bench_window.h"
#include "search_catalogue.h"
#include "stall_meter.h"

namespace {

// One source's hits, as its provider would deliver them.
QCoro::Task<QList<SearchResultItem>> deliver(QList<SearchResultItem> hits) {
    co_return hits;
}

QList<SearchResultItem> ofType(const QList<SearchResultItem>& all, const char* type) {
    QList<SearchResultItem> kept;
    for (const SearchResultItem& hit : all) {
        if (hit.type == QLatin1String(type)) kept.append(hit);
    }
    return kept;
}

// Counts paints of the result list, so the run can tell that it drew.
class PaintCounter : public QObject {
public:
    int paints = 0;

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Paint) ++paints;
        return false;
    }
};

class Typist {
public:
    Typist(QWidget* window, SearchScreen* screen) : _window(window), _screen(screen) {}

    // One key press and release into the field; returns the milliseconds
    // until the results for the new text are painted, or -1 when they never are.
    double key(int key, const QString& text) {
        QElapsedTimer timer;
        timer.start();
        QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, text);
        QApplication::sendEvent(_screen->searchField(), &press);
        QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, text);
        QApplication::sendEvent(_screen->searchField(), &release);
        if (!settle()) return -1;
        return double(timer.nsecsElapsed()) / 1e6;
    }

    // Runs the event loop until the result area shows the field's text
    // (sources loaded), then flushes the window's pending paint; false when
    // it never does.
    bool settle() {
        const bool shown = bench::spinUntil([&] {
            return _screen->shownQuery() == _screen->searchField()->text() && !_screen->isLoading();
        });
        if (!shown) {
            std::fprintf(stderr, "search_screen: the results for \"%s\" were never shown\n",
                         qPrintable(_screen->searchField()->text()));
        }
        QCoreApplication::sendPostedEvents(_window, QEvent::UpdateRequest);
        return shown;
    }

private:
    QWidget* _window;
    SearchScreen* _screen;
};

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
    bench::CatalogueOptions options{.rounds = 3};
    if (!bench::parseCatalogueOptions("search_screen", argc, argv, options)) return 2;
    QApplication app(argc, argv);
    QTemporaryDir dir;
    if (!dir.isValid()) return 1;

    // The window is up before the catalogue is made, as the application
    // reads its sources after start: the platform's first show can fork a
    // helper (a D-Bus launcher without a session bus), after which every page
    // written before it faults on its next write.
    auto window = std::make_unique<QWidget>();
    auto* layout = new QVBoxLayout(window.get());
    layout->setContentsMargins(0, 0, 0, 0);
    window->resize(1280, 720);
    if (!bench::showActive(*window, "search_screen")) return 1;
    // As the application does once its first screen shows: libcurl loads in
    // the background, so the first poster request does not load it.
    kit::net::HttpClient::preload();

    // The screen's state over an empty database; the three sources hold the
    // generated catalogue. Images point at a closed port, so they fail fast.
    auto& preferences = kit::storage::Preferences::openInstance(dir.filePath("preferences.json"));
    kit::ui::ImageCache::openInstance(dir.filePath("images"));
    auto db = QCoro::waitFor(
        kit::storage::ObjectDb::open(dir.filePath("bench.sqlite"), catalogueSchemas()));
    auto isar = std::make_shared<IsarService>(*db, preferences);
    const QList<SearchResultItem> all = bench::searchCatalogue(
        options.live, options.movies, options.series, QStringLiteral("http://127.0.0.1:9"));
    const QList<SearchResultItem> live = ofType(all, "live");
    const QList<SearchResultItem> movies = ofType(all, "movie");
    const QList<SearchResultItem> series = ofType(all, "series");
    std::vector<kit::state::Override> overrides;
    overrides.push_back(isarServiceProvider.overrideWithValue(isar));
    overrides.push_back(allLiveChannelsSearchProvider.overrideWith(
        [live](kit::state::Ref&) { return deliver(live); }));
    overrides.push_back(allVodMoviesSearchProvider.overrideWith(
        [movies](kit::state::Ref&) { return deliver(movies); }));
    overrides.push_back(allSeriesSearchProvider.overrideWith(
        [series](kit::state::Ref&) { return deliver(series); }));
    auto container = std::make_unique<kit::state::ProviderContainer>(std::move(overrides));
    auto* screen = new SearchScreen(*container);
    layout->addWidget(screen);
    PaintCounter paints;
    screen->resultList()->viewport()->installEventFilter(&paints);
    if (!bench::spinUntil([&] { return screen->searchField()->hasFocus(); })) {
        std::fprintf(stderr, "search_screen: the search field never took the focus\n");
        return 1;
    }

    Typist typist(window.get(), screen);
    const QStringList words = bench::typedSearchTexts();
    // The whole words of the list, typed from their first character.
    QStringList typed;
    for (const QString& text : words) {
        if (typed.isEmpty() || !text.startsWith(typed.last(), Qt::CaseInsensitive)) {
            typed.append(text);
        } else {
            typed.last() = text;
        }
    }

    bench::StallMeter stalls;
    double firstSearch = 0;
    qint64 firstStall = 0;
    std::vector<double> keystrokes;
    qsizetype shownHits = 0;
    for (int round = 0; round < options.rounds; ++round) {
        for (const QString& word : typed) {
            for (qsizetype i = 0; i < word.size(); ++i) {
                const QChar c = word[i];
                const int key = c.isLetter() ? Qt::Key_A + (c.toUpper().unicode() - 'A')
                                             : int(c.unicode());
                // The third character of the first word is the first search.
                const bool first = round == 0 && firstSearch == 0 && i == 2;
                if (first) stalls.start();
                const double ms = typist.key(key, QString(c));
                if (ms < 0) return 1;
                if (first) {
                    firstStall = stalls.stop();
                    firstSearch = ms;
                } else {
                    keystrokes.push_back(ms);
                }
                shownHits += screen->shownHits().size();
            }
            screen->searchField()->clear();
            if (!typist.settle()) return 1;
        }
    }
    std::printf("search_screen: first keystroke to paint %.1f ms, longest UI stall %lld ms\n",
                firstSearch, static_cast<long long>(firstStall));
    std::printf("search_screen: %lld hits, %zu keystrokes, median %.2f ms, worst %.2f ms "
                "keystroke to painted results\n",
                static_cast<long long>(all.size()), keystrokes.size(), median(keystrokes),
                *std::max_element(keystrokes.begin(), keystrokes.end()));
    std::printf("search_screen: %d list paints; %lld hits shown over all keystrokes\n",
                paints.paints, static_cast<long long>(shownHits));
    window.reset();
    container.reset();
    return 0;
}
