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
#include <cstdlib>
#include <cstring>
#include <vector>

#include "app/models/channel.h"
#include "app/models/search_result_item.h"
#include "app/models/tv_series.h"
#include "app/models/vod_movie.h"
#include "app/providers/search_provider.h"

namespace {

struct Options {
    int live = 100000;
    int movies = 50000;
    int series = 20000;
    int rounds = 5;
};

bool parse(int argc, char** argv, Options& options) {
    for (int i = 1; i < argc; ++i) {
        int* target = nullptr;
        if (std::strcmp(argv[i], "--live") == 0) target = &options.live;
        if (std::strcmp(argv[i], "--movies") == 0) target = &options.movies;
        if (std::strcmp(argv[i], "--series") == 0) target = &options.series;
        if (std::strcmp(argv[i], "--rounds") == 0) target = &options.rounds;
        if (!target || i + 1 >= argc) return false;
        *target = std::atoi(argv[++i]);
        if (*target < 0 || (target == &options.rounds && *target < 1)) return false;
    }
    return true;
}

// A small linear congruential generator: the same names on every machine.
class Names {
public:
    const QString& pick(const QStringList& words) { return words[int(next() % words.size())]; }
    unsigned next() {
        _state = _state * 1103515245u + 12345u;
        return (_state >> 16) & 0x7fff;
    }

private:
    unsigned _state = 20240601u;
};

const QStringList kPrefixes{"UK:", "US:", "DE:", "FR:", "ES:", "IT:", "PL:", "TR:", "AR:", "NL:"};
const QStringList kLiveWords{"Sports",      "News",   "Movies",  "Kids",    "Music",   "Cinema",
                             "Documentary", "Family", "Comedy",  "Travel",  "Weather", "Business",
                             "Fashion",     "Nature", "History", "Science", "Cooking", "Gaming"};
const QStringList kQualities{"HD", "FHD", "SD", "4K", "HEVC", "Backup"};
const QStringList kAdjectives{"Silent", "Broken", "Golden",  "Hidden", "Final",
                              "Lost",   "Dark",   "Bright",  "Frozen", "Wild",
                              "Last",   "Secret", "Crimson", "Endless"};
const QStringList kNouns{"River",   "Empire",   "Garden", "Horizon", "Signal",
                         "Kingdom", "Harbour",  "Mirror", "Journey", "Shadow",
                         "Station", "Frontier", "Island", "Promise"};
// What is typed: some words of the catalogue, some that match nothing.
const QStringList kTyped{"sports", "cinema", "kingdom", "shadow", "harbour", "family",
                         "travel", "golden", "zebra",   "qwerty", "hevc",    "uk: n"};

QList<SearchResultItem> generate(const Options& options) {
    Names names;
    QList<SearchResultItem> hits;
    hits.reserve(options.live + options.movies + options.series);
    for (int i = 0; i < options.live; ++i) {
        Channel channel;
        channel.id = i + 1;
        channel.name = names.pick(kPrefixes) + ' ' + names.pick(kLiveWords) + ' ' +
                       QString::number(i % 97 + 1) + ' ' + names.pick(kQualities);
        channel.url = QStringLiteral("http://panel.example/live/user/pass/%1.ts").arg(i + 1);
        channel.logo = QStringLiteral("http://panel.example/logos/%1.png").arg(i % 500);
        channel.groupTitle = QString::number(i % 300);
        hits.append(SearchResultItem::fromChannel(channel));
    }
    for (int i = 0; i < options.movies; ++i) {
        VodMovie movie;
        movie.streamId = QString::number(200000 + i);
        movie.name = names.pick(kAdjectives) + ' ' + names.pick(kNouns) + " (" +
                     QString::number(1970 + int(names.next() % 55)) + ')';
        movie.streamIcon = QStringLiteral("http://panel.example/posters/%1.jpg").arg(i);
        movie.containerExtension = QStringLiteral("mkv");
        hits.append(SearchResultItem::fromMovie(movie));
    }
    for (int i = 0; i < options.series; ++i) {
        TvSeries series;
        series.seriesId = QString::number(400000 + i);
        series.name = "The " + names.pick(kNouns) + ' ' + names.pick(kAdjectives);
        series.cover = QStringLiteral("http://panel.example/covers/%1.jpg").arg(i);
        hits.append(SearchResultItem::fromSeries(series));
    }
    return hits;
}

// Every word typed from 3 to 6 characters, every other one in capitals.
QStringList typedTexts() {
    QStringList texts;
    for (int w = 0; w < kTyped.size(); ++w) {
        const QString& word = kTyped[w];
        for (qsizetype length = 3; length <= std::min<qsizetype>(6, word.size()); ++length) {
            const QString text = word.left(length);
            texts.append(w % 2 ? text.toUpper() : text);
        }
    }
    return texts;
}

}  // namespace

int main(int argc, char** argv) {
    Options options;
    if (!parse(argc, argv, options)) {
        std::fprintf(stderr,
                     "usage: search_filter [--live N] [--movies N] [--series N] [--rounds R]\n");
        return 2;
    }
    QElapsedTimer timer;
    timer.start();
    const SearchIndex index(generate(options));
    const double buildMs = double(timer.nsecsElapsed()) / 1e6;
    const QStringList texts = typedTexts();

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
                static_cast<long long>(index.hits().size()), micros.size(), median);
    return 0;
}
