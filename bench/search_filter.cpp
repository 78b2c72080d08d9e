// Filters the joined search hits of a generated catalogue for typed texts and
// prints the time per query, as the search screen pays it on each keystroke.
//
//   search_filter [--live N] [--movies N] [--series N] [--rounds R]
//
// Defaults: 100 000 live channels, 50 000 movies, 20 000 series, 5 rounds.
// The names come from fixed word lists and a fixed-seed generator, so every
// run filters the same catalogue. Each round types every word of a list one
// character at a time from 3 to 6 characters, in mixed case.

#include <QElapsedTimer>
#include <QList>
#include <QString>
#include <QStringList>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <vector>

#include "app/models/search_result_item.h"
#include "app/providers/search_provider.h"
#include "search_catalogue.h"

int main(int argc, char** argv) {
    bench::CatalogueOptions options{.rounds = 5};
    if (!bench::parseCatalogueOptions("search_filter", argc, argv, options)) return 2;
    QElapsedTimer timer;
    timer.start();
    const SearchIndex index({bench::searchCatalogue(options.live, options.movies, options.series)});
    const double buildMs = double(timer.nsecsElapsed()) / 1e6;
    const QStringList texts = bench::typedSearchTexts();

    std::vector<double> micros;
    micros.reserve(std::size_t(texts.size()) * std::size_t(options.rounds));
    qsizetype kept = 0;
    for (int round = 0; round < options.rounds; ++round) {
        for (const QString& text : texts) {
            timer.restart();
            const QList<SearchResultItem> hits = index.filter(text);
            micros.push_back(double(timer.nsecsElapsed()) / 1e3);
            kept += hits.size();
        }
    }
    std::sort(micros.begin(), micros.end());
    const double median = micros[micros.size() / 2];
    std::printf(
        "search_filter: generated and indexed in %.1f ms; %lld hits kept over all queries\n",
        buildMs, static_cast<long long>(kept));
    std::printf("search_filter: %lld hits, %zu queries, median %.1f us per query\n",
                static_cast<long long>(index.size()), micros.size(), median);
    return 0;
}
