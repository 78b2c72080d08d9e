#pragma once

// The search benchmarks' catalogue: names from fixed word lists and a
// fixed-seed generator, so every run searches the same hits, and the texts
// they type.

#include <QList>
#include <QString>
#include <QStringList>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "app/models/channel.h"
#include "app/models/search_result_item.h"
#include "app/models/tv_series.h"
#include "app/models/vod_movie.h"

namespace bench {

// The catalogue's size and how often it is searched.
struct CatalogueOptions {
    int live = 100000;
    int movies = 50000;
    int series = 20000;
    int rounds = 1;
};

// Reads [--live N] [--movies N] [--series N] [--rounds R] into `options`
// (counts at least 0, rounds at least 1); anything else prints the usage of
// `program` and gives false.
inline bool parseCatalogueOptions(const char* program, int argc, char** argv,
                                  CatalogueOptions& options) {
    const auto usage = [program] {
        std::fprintf(stderr, "usage: %s [--live N] [--movies N] [--series N] [--rounds R]\n",
                     program);
        return false;
    };
    for (int i = 1; i < argc; ++i) {
        int* target = nullptr;
        if (std::strcmp(argv[i], "--live") == 0) target = &options.live;
        if (std::strcmp(argv[i], "--movies") == 0) target = &options.movies;
        if (std::strcmp(argv[i], "--series") == 0) target = &options.series;
        if (std::strcmp(argv[i], "--rounds") == 0) target = &options.rounds;
        if (!target || i + 1 >= argc) return usage();
        *target = std::atoi(argv[++i]);
        if (*target < 0 || (target == &options.rounds && *target < 1)) return usage();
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

inline const QStringList kPrefixes{"UK:", "US:", "DE:", "FR:", "ES:", "IT:", "PL:", "TR:", "AR:", "NL:"};
inline const QStringList kLiveWords{"Sports",      "News",   "Movies",  "Kids",    "Music",   "Cinema",
                             "Documentary", "Family", "Comedy",  "Travel",  "Weather", "Business",
                             "Fashion",     "Nature", "History", "Science", "Cooking", "Gaming"};
inline const QStringList kQualities{"HD", "FHD", "SD", "4K", "HEVC", "Backup"};
inline const QStringList kAdjectives{"Silent", "Broken", "Golden",  "Hidden", "Final",
                              "Lost",   "Dark",   "Bright",  "Frozen", "Wild",
                              "Last",   "Secret", "Crimson", "Endless"};
inline const QStringList kNouns{"River",   "Empire",   "Garden", "Horizon", "Signal",
                         "Kingdom", "Harbour",  "Mirror", "Journey", "Shadow",
                         "Station", "Frontier", "Island", "Promise"};
// What is typed: some words of the catalogue, some that match nothing.
inline const QStringList kTyped{"sports", "cinema", "kingdom", "shadow", "harbour", "family",
                         "travel", "golden", "zebra",   "qwerty", "hevc",    "uk: n"};

// The catalogue's hits in source order: live, movies, series. Images are
// addresses on `imageHost`.
inline QList<SearchResultItem> searchCatalogue(int live, int movies, int seriesCount,
                                               const QString& imageHost = QStringLiteral(
                                                   "http://panel.example")) {
    Names names;
    QList<SearchResultItem> hits;
    hits.reserve(live + movies + seriesCount);
    for (int i = 0; i < live; ++i) {
        Channel channel;
        channel.id = i + 1;
        channel.name = names.pick(kPrefixes) + ' ' + names.pick(kLiveWords) + ' ' +
                       QString::number(i % 97 + 1) + ' ' + names.pick(kQualities);
        channel.url = QStringLiteral("http://panel.example/live/user/pass/%1.ts").arg(i + 1);
        channel.logo = QString(imageHost + "/logos/%1.png").arg(i % 500);
        channel.groupTitle = QString::number(i % 300);
        hits.append(SearchResultItem::fromChannel(channel));
    }
    for (int i = 0; i < movies; ++i) {
        VodMovie movie;
        movie.streamId = QString::number(200000 + i);
        movie.name = names.pick(kAdjectives) + ' ' + names.pick(kNouns) + " (" +
                     QString::number(1970 + int(names.next() % 55)) + ')';
        movie.streamIcon = QString(imageHost + "/posters/%1.jpg").arg(i);
        movie.containerExtension = QStringLiteral("mkv");
        hits.append(SearchResultItem::fromMovie(movie));
    }
    for (int i = 0; i < seriesCount; ++i) {
        TvSeries series;
        series.seriesId = QString::number(400000 + i);
        series.name = "The " + names.pick(kNouns) + ' ' + names.pick(kAdjectives);
        series.cover = QString(imageHost + "/covers/%1.jpg").arg(i);
        hits.append(SearchResultItem::fromSeries(series));
    }
    return hits;
}

// Every word typed from 3 to 6 characters, every other one in capitals.
inline QStringList typedSearchTexts() {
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

}  // namespace bench
