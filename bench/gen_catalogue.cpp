// Writes a deterministic provider catalogue that a fake panel can serve as is:
// the six provider API list replies and an M3U playlist of the same server.
//
//   gen_catalogue OUTDIR [--items N] [--live N] [--movies N] [--series N] [--m3u N]
//                        [--live-categories N] [--vod-categories N] [--series-categories N]
//                        [--server URL] [--username U] [--password P] [--images URL]
//
// --items N splits N streams 10:5:2 over live, movies and series, as the
// default catalogue does, and writes an M3U of N entries; a count given after
// it replaces its share.
//
// The replies look like real panels: ids as numbers or as text, some nulls,
// missing members, names with quotes, commas and non-Latin letters. The
// pictures point to --images, by default the loopback's discard port, where
// nothing answers: a benchmark that shows them never leaves the machine.

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>
#include <string_view>
#include <vector>

namespace {

// The default stream counts of 100000, 50000 and 20000 are the 10:5:2 split that --items
// reproduces.
struct Options {
    std::filesystem::path out;
    long live = 100000;
    long movies = 50000;
    long series = 20000;
    long m3u = 100000;
    long liveCategories = 250;
    long vodCategories = 120;
    long seriesCategories = 80;
    // Server, username and password appear only in the M3U header and stream addresses; the JSON
    // replies do not use them.
    std::string server = "http://panel.example:8080";
    std::string username = "bench_user";
    std::string password = "bench_pass";
    // Prefix of every picture address, both in the JSON icons and in the M3U tvg-logo attributes.
    std::string images = "http://127.0.0.1:9";
};

// splitmix64: the same seed gives the same catalogue on every machine.
class Random {
public:
    // The seed is the whole state, so two generators built from the same seed produce identical
    // sequences.
    explicit Random(uint64_t seed) : _state(seed) {}
    // Each call advances the counter by a fixed step and then scrambles the new value with shifts
    // and multiplies before returning it.
    uint64_t next() {
        uint64_t z = (_state += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }
    // Modulo reduction gives a value in [0, n). For n of zero or less it returns 0 without
    // drawing, so the sequence does not advance.
    long below(long n) { return n <= 0 ? 0 : static_cast<long>(next() % static_cast<uint64_t>(n)); }
    // True in about `percent` out of 100 draws.
    bool chance(int percent) { return below(100) < percent; }

private:
    uint64_t _state;
};

// Besides plain Latin words, the pool holds accented, Greek, Cyrillic, Japanese and Arabic text,
// so generated names carry multi-byte UTF-8 characters.
const std::vector<std::string_view> kWords = {
    "News",    "Sports",  "Cinema", "Kids",  "Music",   "Docs",    "Nature",  "Drama",
    "Comedy",  "Action",  "World",  "Local", "Premium", "Classic", "Retro",   "Prime",
    "Télé",    "Ελλάδα",  "Россия", "日本",  "عربي",    "Ñandú",   "Čeština", "Türkiye",
    "Weather", "Science", "Travel", "Food",  "Cartoon", "Live",    "Arena",   "Hits"};

// Joins count random words with single spaces; a count of 0 gives an empty string.
std::string words(Random& random, int count) {
    std::string text;
    for (int i = 0; i < count; ++i) {
        if (i) text += ' ';
        text += kWords[static_cast<size_t>(random.below(static_cast<long>(kWords.size())))];
    }
    return text;
}

void appendJsonString(std::string& out, std::string_view text) {
    out += '"';
    for (char c : text) {
        switch (c) {
            case '"':
                out += "\\\"";
                break;
            case '\\':
                out += "\\\\";
                break;
            case '\n':
                out += "\\n";
                break;
            case '\t':
                out += "\\t";
                break;
            case '/':
                out += "\\/";
                break;  // panels escape slashes in addresses
            default:
                // The byte is compared as unsigned char, so the bytes of multi-byte UTF-8 letters,
                // which are negative as a signed char on many platforms, are copied through and
                // not treated as control characters.
                if (static_cast<unsigned char>(c) < 0x20) {
                    char buffer[8];
                    std::snprintf(buffer, sizeof buffer, "\\u%04x", c);
                    out += buffer;
                } else {
                    out += c;
                }
        }
    }
    out += '"';
}

// One JSON object written member by member, in the order given.
class JsonObject {
public:
    // The constructor writes the opening brace and the destructor the closing one, so the object
    // must go out of scope before the caller writes the next comma or the closing bracket. Each
    // loop body below achieves this by its own scope.
    explicit JsonObject(std::string& out) : _out(out) { _out += '{'; }
    ~JsonObject() { _out += '}'; }

    JsonObject& text(std::string_view key, std::string_view value) {
        name(key);
        appendJsonString(_out, value);
        return *this;
    }
    JsonObject& number(std::string_view key, long long value) {
        name(key);
        _out += std::to_string(value);
        return *this;
    }
    JsonObject& raw(std::string_view key, std::string_view json) {
        name(key);
        _out += json;
        return *this;
    }
    JsonObject& null(std::string_view key) { return raw(key, "null"); }
    // A number as a JSON number most of the time, as text otherwise: both occur.
    JsonObject& id(std::string_view key, long long value, bool asText) {
        // With asText the id comes out quoted, for example "42" instead of 42.
        return asText ? text(key, std::to_string(value)) : number(key, value);
    }

private:
    // A comma is written before every member except the first.
    void name(std::string_view key) {
        if (!_first) _out += ',';
        _first = false;
        appendJsonString(_out, key);
        _out += ':';
    }
    // The object writes into the caller's buffer through this reference, so the buffer must
    // outlive it.
    std::string& _out;
    bool _first = true;
};

struct Written {
    uint64_t bytes = 0;
};

// The file is truncated and written in binary mode. A failure to open or write exits with status 1
// at once, so the summary line is never printed.
void writeFile(const std::filesystem::path& path, const std::string& content, Written& written) {
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file.write(content.data(), static_cast<std::streamsize>(content.size()));
    if (!file) {
        std::cerr << "gen_catalogue: cannot write " << path << "\n";
        std::exit(1);
    }
    written.bytes += content.size();
}

// Category ids of all three kinds share one number space, as on real panels.
std::string categories(Random& random, long first, long count, std::string_view kind) {
    // Ids run from first to first + count - 1; with the defaults, live categories get 1 to 250.
    std::string out = "[";
    for (long i = 0; i < count; ++i) {
        if (i) out += ',';
        JsonObject object(out);
        const long id = first + i;
        // Here asText is !chance(10), so category ids are quoted text in about 90 of 100 entries
        // and numbers otherwise.
        object.id("category_id", id, !random.chance(10));
        // About one name in a hundred is null.
        if (random.chance(1))
            object.null("category_name");
        else
            object.text("category_name",
                        std::string(kind) + " | " + words(random, 2) + " " + std::to_string(id));
        object.number("parent_id", 0);
        // stream_count appears in about 20% of categories, as text or as a number about equally
        // often, and is missing from the rest. The number of draws therefore varies with earlier
        // outcomes.
        if (random.chance(20)) object.id("stream_count", random.below(5000), random.chance(50));
    }
    out += ']';
    return out;
}

// With no categories of the kind, the short-circuit makes no draw at all. Otherwise about 3% are
// null and the rest pick one id of the kind's range, quoted in about 90% of cases.
void categoryId(JsonObject& object, Random& random, long first, long count) {
    if (count == 0 || random.chance(3)) {
        object.null("category_id");
        return;
    }
    object.id("category_id", first + random.below(count), !random.chance(10));
}

// About 4% are null; of the rest, about 4% are empty strings and the remainder carry the address.
void icon(JsonObject& object, Random& random, std::string_view key, const std::string& url) {
    if (random.chance(4))
        object.null(key);
    else if (random.chance(4))
        object.text(key, "");
    else
        object.text(key, url);
}

std::string liveStreams(Random& random, const Options& o, long firstCategory) {
    std::string out = "[";
    for (long i = 0; i < o.live; ++i) {
        if (i) out += ',';
        // Live ids start at 100000, and num counts from 1, so the entry with num 1 has id 100000.
        const long id = 100000 + i;
        JsonObject object(out);
        object.number("num", i + 1);
        // A name is one to three words plus the id. About 5% get a quoted "HD" suffix, which
        // exercises quote escaping.
        if (random.chance(1))
            object.null("name");
        else
            object.text("name", words(random, 1 + static_cast<int>(random.below(3))) + " " +
                                    std::to_string(id) + (random.chance(5) ? " \"HD\"" : ""));
        object.text("stream_type", "live");
        // Here asText is chance(10), so stream ids are numbers in about 90% of entries, unlike
        // category ids.
        object.id("stream_id", id, random.chance(10));
        icon(object, random, "stream_icon",
             o.images + "/live/" + std::to_string(id) + ".png");
        if (random.chance(40))
            object.null("epg_channel_id");
        else
            object.text("epg_channel_id", "ch" + std::to_string(id) + ".example");
        // A ten-digit number in [1600000000, 1700000000), always written as text.
        object.text("added", std::to_string(1600000000 + random.below(100000000)));
        object.text("is_adult", "0");
        categoryId(object, random, firstCategory, o.liveCategories);
        object.text("custom_sid", "");
        object.number("tv_archive", random.chance(10) ? 1 : 0);
        object.text("direct_source", "");
        object.number("tv_archive_duration", 0);
    }
    out += ']';
    return out;
}

std::string vodStreams(Random& random, const Options& o, long firstCategory) {
    // mp4 and mkv each appear twice and avi once, so they are drawn in a 2:2:1 proportion.
    static const std::vector<std::string_view> kExtensions = {"mp4", "mkv", "mkv", "avi", "mp4"};
    std::string out = "[";
    for (long i = 0; i < o.movies; ++i) {
        if (i) out += ',';
        const long id = 500000 + i;
        JsonObject object(out);
        object.number("num", i + 1);
        // Movie names contain a comma and a year from 1950 to 2024, for example "Drama Kids, News
        // (1987)".
        object.text("name", words(random, 2) + ", " + words(random, 1) + " (" +
                                std::to_string(1950 + random.below(75)) + ")");
        object.text("stream_type", "movie");
        object.id("stream_id", id, random.chance(10));
        icon(object, random, "stream_icon",
             o.images + "/vod/" + std::to_string(id) + ".jpg");
        // One draw from 0 to 99 feeds both ratings. For example, 73 gives rating 7.3 and
        // rating_5based 73/20 = 3 and (73 % 20)/2 = 6, so 3.6.
        const long tenths = random.below(100);
        // About 10% are empty strings; of the rest, about 30% are raw JSON numbers and the others
        // quoted text.
        if (random.chance(10))
            object.text("rating", "");
        else if (random.chance(30))
            object.raw("rating", std::to_string(tenths / 10) + "." + std::to_string(tenths % 10));
        else
            object.text("rating", std::to_string(tenths / 10) + "." + std::to_string(tenths % 10));
        object.raw("rating_5based",
                   std::to_string(tenths / 20) + "." + std::to_string((tenths % 20) / 2));
        object.text("added", std::to_string(1600000000 + random.below(100000000)));
        object.text("is_adult", "0");
        categoryId(object, random, firstCategory, o.vodCategories);
        // About 2% are null; of the rest, about 3% leave the member out entirely, and the others
        // pick an extension.
        if (random.chance(2))
            object.null("container_extension");
        else if (!random.chance(3))
            object.text("container_extension", kExtensions[static_cast<size_t>(random.below(
                                                   static_cast<long>(kExtensions.size())))]);
        object.null("custom_sid");
        object.text("direct_source", "");
    }
    out += ']';
    return out;
}

std::string seriesList(Random& random, const Options& o, long firstCategory) {
    std::string out = "[";
    for (long i = 0; i < o.series; ++i) {
        if (i) out += ',';
        // Series ids start at 900000, above both stream ranges.
        const long id = 900000 + i;
        JsonObject object(out);
        object.number("num", i + 1);
        object.text("name", words(random, 2) + " " + std::to_string(id));
        object.id("series_id", id, random.chance(10));
        icon(object, random, "cover",
             o.images + "/series/" + std::to_string(id) + ".jpg");
        object.text("plot", "A story of " + words(random, 6) + ".");
        if (random.chance(15))
            object.null("cast");
        else
            object.text("cast", words(random, 3));
        object.text("director", words(random, 2));
        object.text("genre", words(random, 1));
        // The year falls in 1990 to 2024, always on January 1.
        object.text("releaseDate", std::to_string(1990 + random.below(35)) + "-01-01");
        // About 10% are null; the rest are ten-digit values, quoted in about 90% of cases.
        if (random.chance(10))
            object.null("last_modified");
        else
            object.id("last_modified", 1600000000 + random.below(100000000), !random.chance(10));
        object.text("rating", std::to_string(random.below(10)));
        object.number("rating_5based", random.below(6));
        // backdrop_path is always an empty JSON array.
        object.raw("backdrop_path", "[]");
        object.text("youtube_trailer", "");
        object.text("episode_run_time", std::to_string(20 + random.below(40)));
        categoryId(object, random, firstCategory, o.seriesCategories);
    }
    out += ']';
    return out;
}

// An Xtream-style get.php playlist: live entries first, then movies in groups
// of their own, with the directives, blank lines and odd titles real files have.
std::string playlist(Random& random, const Options& o) {
    std::string out = "#EXTM3U url-tvg=\"" + o.server + "/xmltv.php\"\n";
    // The last fifth of the entries are movies. With 100000 entries, indexes 80000 to 99999 are
    // movies; with 7 entries, only the last one is.
    const long movieStart = o.m3u - o.m3u / 5;
    // At least one group is kept, so below() has a range even when a category count is 0.
    const long groups = std::max(1L, o.liveCategories);
    const long movieGroups = std::max(1L, o.vodCategories);
    for (long i = 0; i < o.m3u; ++i) {
        const bool movie = i >= movieStart;
        // Ids add the entry index, so with the defaults the first movie gets 580000, not the JSON
        // catalogue's 500000.
        const long id = (movie ? 500000 : 100000) + i;
        std::string name =
            words(random, 1 + static_cast<int>(random.below(3))) + " " + std::to_string(id);
        out += "#EXTINF:-1 tvg-id=\"ch";
        out += std::to_string(id);
        out += ".example\" tvg-name=\"";
        out += name;
        out += '"';
        // tvg-logo is left out in about 3% of entries.
        if (!random.chance(3)) {
            out += " tvg-logo=\"";
            out += o.images;
            out += "/logos/";
            out += std::to_string(id);
            out += ".png\"";
        }
        // About 2% of entries have an empty group-title. Of the rest, about 99% get a "Live | n"
        // or "VOD | n" group and the others have no attribute.
        if (random.chance(2)) {
            out += " group-title=\"\"";
        } else if (!random.chance(1)) {
            out += " group-title=\"";
            out += movie ? "VOD | " + std::to_string(random.below(movieGroups))
                         : "Live | " + std::to_string(random.below(groups));
            out += '"';
        }
        // About 5% of display titles begin with "Info, ", so they contain a comma after the first
        // one.
        out += random.chance(5) ? ",Info, " : ",";
        out += name;
        out += '\n';
        // An optional VLC option line or a blank line may sit between #EXTINF and the address.
        if (random.chance(2)) out += "#EXTVLCOPT:http-user-agent=BenchPlayer/1.0\n";
        if (random.chance(1)) out += '\n';
        // The address is server/live or movie/username/password/id. Live entries end in .ts, and
        // movies in .mkv or .mp4 about equally often.
        out += o.server;
        out += movie ? "/movie/" : "/live/";
        out += o.username;
        out += '/';
        out += o.password;
        out += '/';
        out += std::to_string(id);
        out += movie ? (random.chance(50) ? ".mkv" : ".mp4") : ".ts";
        out += '\n';
    }
    return out;
}

// Only base-10 text with no trailing characters and no minus sign is accepted; zero is allowed. On
// rejection value keeps its previous content.
bool parseCount(const char* text, long& value) {
    char* end = nullptr;
    const long parsed = std::strtol(text, &end, 10);
    if (end == text || *end != '\0' || parsed < 0) return false;
    value = parsed;
    return true;
}

int usage() {
    std::cerr << "usage: gen_catalogue OUTDIR [--items N] [--live N] [--movies N] [--series N]\n"
                 "       [--m3u N]\n"
                 "       [--live-categories N] [--vod-categories N] [--series-categories N]\n"
                 "       [--server URL] [--username U] [--password P] [--images URL]\n";
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    Options o;
    // One bare argument names OUTDIR, and a second one is an error. Every option consumes the next
    // argument as its value.
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        if (!arg.starts_with("--")) {
            if (!o.out.empty()) return usage();
            o.out = argv[i];
            continue;
        }
        if (i + 1 >= argc) return usage();
        const char* value = argv[++i];
        bool ok = true;
        long items = 0;
        // If --items fails to parse, the condition is false and no branch matches, so the final
        // else returns the usage code. For example, 17000 gives 10000, 5000 and 2000, while 10
        // gives 5, 2 and 3, as the remainder goes to series. A later --items also overwrites
        // counts given before it.
        if (arg == "--items" && (ok = parseCount(value, items))) {
            o.live = items * 10 / 17;
            o.movies = items * 5 / 17;
            o.series = items - o.live - o.movies;
            o.m3u = items;
        } else if (arg == "--live")
            ok = parseCount(value, o.live);
        else if (arg == "--movies")
            ok = parseCount(value, o.movies);
        else if (arg == "--series")
            ok = parseCount(value, o.series);
        else if (arg == "--m3u")
            ok = parseCount(value, o.m3u);
        else if (arg == "--live-categories")
            ok = parseCount(value, o.liveCategories);
        else if (arg == "--vod-categories")
            ok = parseCount(value, o.vodCategories);
        else if (arg == "--series-categories")
            ok = parseCount(value, o.seriesCategories);
        else if (arg == "--server")
            o.server = value;
        else if (arg == "--username")
            o.username = value;
        else if (arg == "--password")
            o.password = value;
        else if (arg == "--images")
            o.images = value;
        else
            return usage();
        if (!ok) return usage();
    }
    if (o.out.empty()) return usage();
    std::error_code error;
    // An existing folder is not an error; only a failure to create it stops the run.
    std::filesystem::create_directories(o.out, error);
    if (error) {
        std::cerr << "gen_catalogue: cannot create " << o.out << ": " << error.message() << "\n";
        return 1;
    }

    // One fixed-seed generator feeds every file in the order below, so each file depends on all
    // earlier draws. Changing --live, for example, also changes the movies and series written
    // after it.
    Random random(20240611);
    Written written;
    // The kinds' category ranges follow one another; with the defaults they are 1–250, 251–370 and
    // 371–450.
    const long liveFirst = 1;
    const long vodFirst = liveFirst + o.liveCategories;
    const long seriesFirst = vodFirst + o.vodCategories;
    writeFile(o.out / "get_live_categories.json",
              categories(random, liveFirst, o.liveCategories, "Live"), written);
    writeFile(o.out / "get_vod_categories.json",
              categories(random, vodFirst, o.vodCategories, "VOD"), written);
    writeFile(o.out / "get_series_categories.json",
              categories(random, seriesFirst, o.seriesCategories, "Series"), written);
    writeFile(o.out / "get_live_streams.json", liveStreams(random, o, liveFirst), written);
    writeFile(o.out / "get_vod_streams.json", vodStreams(random, o, vodFirst), written);
    writeFile(o.out / "get_series.json", seriesList(random, o, seriesFirst), written);
    writeFile(o.out / "playlist.m3u", playlist(random, o), written);

    // The size counts megabytes as 1e6 bytes, summed over all seven files.
    std::printf(
        "gen_catalogue: %ld live streams, %ld movies, %ld series, %ld categories, "
        "%ld M3U entries, %.1f MB in %s\n",
        o.live, o.movies, o.series, o.liveCategories + o.vodCategories + o.seriesCategories, o.m3u,
        static_cast<double>(written.bytes) / 1e6, o.out.string().c_str());
    return 0;
}
