// Parses an M3U file with the application's parser and prints its throughput.
//
//   m3u_parse FILE [--dump]
//
// --dump first prints every channel and every category as one JSON line each.
// The timed part is what the application does with the bytes it has read:
// the UTF-8 check and the parse. The best of a few runs is reported.

#include <QFile>
#include <chrono>
#include <cstdio>
#include <exception>
#include <optional>
#include <string>
#include <string_view>

#include "app/services/m3u_parser_service.h"

namespace {

void appendJson(std::string& out, const QString& value) {
    const QByteArray utf8 = value.toUtf8();
    out += '"';
    for (char c : utf8) {
        switch (c) {
            case '"':
                out += "\\\"";
                break;
            case '\\':
                out += "\\\\";
                break;
            default:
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

// An empty optional is written as the literal null, not as an empty string.
void appendJson(std::string& out, const std::optional<QString>& value) {
    if (value)
        appendJson(out, *value);
    else
        out += "null";
}

// Writes one JSON object per line, all channels first and then all categories. The buffer line is
// reused and rebuilt from the start for each entry.
void dump(const M3uPlaylist& playlist) {
    std::string line;
    for (const Channel& channel : playlist.first) {
        line = "{\"name\":";
        appendJson(line, channel.name);
        line += ",\"url\":";
        appendJson(line, channel.url);
        line += ",\"logo\":";
        appendJson(line, channel.logo);
        line += ",\"groupTitle\":";
        appendJson(line, channel.groupTitle);
        line += "}\n";
        std::fwrite(line.data(), 1, line.size(), stdout);
    }
    for (const Category& category : playlist.second) {
        line = "{\"name\":";
        appendJson(line, category.name);
        line += ",\"apiId\":";
        appendJson(line, category.apiId);
        // The type is printed as its integer value.
        line += ",\"type\":" + std::to_string(qint64(category.type)) + "}\n";
        std::fwrite(line.data(), 1, line.size(), stdout);
    }
}

// This is the timed work. Bytes that fail the UTF-8 check throw M3uError before any parsing
// starts.
M3uPlaylist parse(std::string_view bytes) {
    const std::optional<std::string_view> text = utf8Text(bytes);
    if (!text) throw M3uError("the file is not valid UTF-8");
    return parseM3ULines(*text);
}

}  // namespace

int main(int argc, char** argv) {
    const char* path = nullptr;
    bool wantDump = false;
    bool extra = false;
    // --dump may appear anywhere. The first other argument is the path, and any further one leads
    // to the usage error and exit code 2.
    for (int i = 1; i < argc; ++i) {
        if (std::string_view(argv[i]) == "--dump")
            wantDump = true;
        else if (!path)
            path = argv[i];
        else
            extra = true;
    }
    if (!path || extra) {
        std::fprintf(stderr, "usage: m3u_parse FILE [--dump]\n");
        return 2;
    }
    QFile file(QString::fromLocal8Bit(path));
    if (!file.open(QIODevice::ReadOnly)) {
        std::fprintf(stderr, "m3u_parse: %s: %s\n", path, qPrintable(file.errorString()));
        return 1;
    }
    // The file is read once, outside the timing. view points into bytes, so bytes must outlive
    // every parse.
    const QByteArray bytes = file.readAll();
    const std::string_view view(bytes.constData(), static_cast<size_t>(bytes.size()));

    try {
        constexpr int kRuns = 5;
        double bestMs = 0;
        qsizetype entries = 0;
        // Each run parses the same bytes again. Run 0 sets bestMs, and later runs only lower it.
        for (int run = 0; run < kRuns; ++run) {
            const auto start = std::chrono::steady_clock::now();
            M3uPlaylist playlist = parse(view);
            const std::chrono::duration<double, std::milli> elapsed =
                std::chrono::steady_clock::now() - start;
            if (run == 0 || elapsed.count() < bestMs) bestMs = elapsed.count();
            entries = playlist.first.size();
            // The dump happens once, after the elapsed time is taken, so its output is not
            // counted.
            if (run == 0 && wantDump) dump(playlist);
        }
        // Megabytes are decimal: 50 000 000 bytes in 250 ms gives 200 MB/s. A zero time prints 0
        // rather than dividing by zero.
        const double megabytes = static_cast<double>(bytes.size()) / 1e6;
        std::printf("m3u_parse: %lld entries, %.1f MB, %.1f ms, %.0f MB/s\n",
                    static_cast<long long>(entries), megabytes, bestMs,
                    bestMs > 0 ? megabytes / (bestMs / 1000.0) : 0.0);
    } catch (const std::exception& e) {
        // A parse failure ends with exit code 1, the same as a file that fails to open.
        std::fprintf(stderr, "m3u_parse: %s\n", e.what());
        return 1;
    }
    return 0;
}
