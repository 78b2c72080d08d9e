#include "app/services/m3u_parser_service.h"

#include <simdjson.h>

#include <QFile>
#include <QStringDecoder>
#include <QUrl>
#include <cstring>
#include <unordered_map>
#include <vector>

#include "app/config/operator_settings.h"
#include "app/models/stream_address.h"
#include "kit/async/async.h"
#include "kit/log/address_parts.h"
#include "kit/log/log.h"
#include "kit/net/http_client.h"
#include "kit/net/url.h"

namespace {

const kit::Log m3uLog("m3u");

constexpr std::string_view kHeader = "#EXTM3U";
constexpr std::string_view kExtInf = "#EXTINF:";
constexpr std::string_view kLogoAttribute = "tvg-logo=\"";
constexpr std::string_view kGroupAttribute = "group-title=\"";
constexpr std::string_view kUncategorized = "Uncategorized";
constexpr std::string_view kAll = "All";
constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";
const char* const kHeaderError = "Invalid M3U file format. Must start with #EXTM3U.";
const char* const kStructureError = "Failed to parse M3U file structure.";
const char* const kSeparator = "---------------------------";
constexpr qsizetype kErrorBodyCharacters = 100;

QString toQString(std::string_view bytes) {
    // fromUtf8 drops a leading U+FEFF as a byte-order mark; inside the text it
    // is an ordinary character and must stay.
    if (bytes.starts_with(kByteOrderMark)) {
        QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::ConvertInitialBom);
        return decoder(QByteArrayView(bytes.data(), static_cast<qsizetype>(bytes.size())));
    }
    return QString::fromUtf8(bytes.data(), static_cast<qsizetype>(bytes.size()));
}

// White space is the Unicode White_Space set (what QChar::isSpace accepts),
// matched on the UTF-8 bytes so that lines are never decoded just to be trimmed.
size_t spaceAt(const unsigned char* p, size_t available) {
    const unsigned char c = p[0];
    if (c == ' ' || (c >= '\t' && c <= '\r')) return 1;
    if (c == 0xC2) return available >= 2 && (p[1] == 0x85 || p[1] == 0xA0) ? 2 : 0;
    if (available < 3) return 0;
    switch (c) {
        case 0xE1:  // U+1680
            return p[1] == 0x9A && p[2] == 0x80 ? 3 : 0;
        case 0xE2:  // U+2000..U+200A, U+2028, U+2029, U+202F, U+205F
            if (p[1] == 0x80)
                return p[2] <= 0x8A || p[2] == 0xA8 || p[2] == 0xA9 || p[2] == 0xAF ? 3 : 0;
            return p[1] == 0x81 && p[2] == 0x9F ? 3 : 0;
        case 0xE3:  // U+3000
            return p[1] == 0x80 && p[2] == 0x80 ? 3 : 0;
        default:
            return 0;
    }
}

size_t spaceBefore(const unsigned char* end, size_t available) {
    const unsigned char c = end[-1];
    if (c < 0x80) return c == ' ' || (c >= '\t' && c <= '\r') ? 1 : 0;
    if (available >= 2 && end[-2] == 0xC2) return c == 0x85 || c == 0xA0 ? 2 : 0;
    return available >= 3 && spaceAt(end - 3, 3) == 3 ? 3 : 0;
}

std::string_view trim(std::string_view text) {
    auto* begin = reinterpret_cast<const unsigned char*>(text.data());
    auto* end = begin + text.size();
    while (begin < end) {
        const size_t n = spaceAt(begin, static_cast<size_t>(end - begin));
        if (n == 0) break;
        begin += n;
    }
    while (end > begin) {
        const size_t n = spaceBefore(end, static_cast<size_t>(end - begin));
        if (n == 0) break;
        end -= n;
    }
    return {reinterpret_cast<const char*>(begin), static_cast<size_t>(end - begin)};
}

// The first value written as name="value" with at least one character and no
// double quote inside. An empty value does not count: a later one may match.
std::optional<std::string_view> attribute(std::string_view info, std::string_view prefix) {
    size_t from = 0;
    while (true) {
        const size_t at = info.find(prefix, from);
        if (at == std::string_view::npos) return std::nullopt;
        const size_t valueStart = at + prefix.size();
        const size_t quote = info.find('"', valueStart);
        if (quote == std::string_view::npos) return std::nullopt;
        if (quote > valueStart) return info.substr(valueStart, quote - valueStart);
        from = at + 1;
    }
}

// Whether the `="` at `equals` closes an attribute name.
bool namesAttribute(std::string_view info, size_t equals) {
    const char before = equals > 0 ? info[equals - 1] : ' ';
    return before != ' ' && before != '\t' && before != ',' && before != '"';
}

// The first comma after the duration and the name="value" attributes, whose
// values may hold commas; npos when there is none. A comma inside an unclosed
// value counts.
size_t titleComma(std::string_view info) {
    size_t comma = info.find(',');
    size_t from = 0;
    while (comma != std::string_view::npos) {
        size_t equals = info.find("=\"", from);
        while (equals < comma && !namesAttribute(info, equals))
            equals = info.find("=\"", equals + 1);
        if (equals >= comma) return comma;
        const size_t close = info.find('"', equals + 2);
        if (close == std::string_view::npos) return comma;
        from = close + 1;
        if (comma < from) comma = info.find(',', from);
    }
    return comma;
}

// The title follows that comma, so a title may hold commas itself.
QString title(std::string_view info) {
    const size_t comma = titleComma(info);
    if (comma == std::string_view::npos || comma + 1 == info.size())
        return QStringLiteral("Unknown Channel");
    return toQString(trim(info.substr(comma + 1)));
}

bool isMovieAddress(std::string_view url) {
    return url.ends_with(".mp4") || url.ends_with(".mkv") || url.ends_with(".avi") ||
           url.ends_with(".webm");
}

// Splits at "\n", "\r\n" or a lone "\r"; a terminator at the very end opens no
// further line. The next line feed is remembered, so text that only uses
// carriage returns is still walked in linear time.
class LineReader {
public:
    explicit LineReader(std::string_view text)
        : _pos(text.data()), _end(text.data() + text.size()), _lineFeed(findLineFeed(_pos)) {}

    bool next(std::string_view& line) {
        if (_pos == _end) return false;
        if (_lineFeed < _pos) _lineFeed = findLineFeed(_pos);
        const char* stop = _lineFeed;
        if (auto* cr = static_cast<const char*>(std::memchr(_pos, '\r', stop - _pos))) stop = cr;
        line = std::string_view(_pos, static_cast<size_t>(stop - _pos));
        if (stop == _end)
            _pos = _end;
        else if (*stop == '\r' && stop + 1 < _end && stop[1] == '\n')
            _pos = stop + 2;
        else
            _pos = stop + 1;
        ++_count;
        return true;
    }

    qsizetype count() const { return _count; }

private:
    const char* findLineFeed(const char* from) const {
        auto* found = static_cast<const char*>(std::memchr(from, '\n', _end - from));
        return found ? found : _end;
    }

    const char* _pos;
    const char* _end;
    const char* _lineFeed;
    qsizetype _count = 0;
};

qsizetype countLines(std::string_view text) {
    LineReader reader(text);
    std::string_view line;
    while (reader.next(line)) {
    }
    return reader.count();
}

// The walk records views into the text; the records are built afterwards in
// lists of their final size, so no channel is ever moved by a list growing.
class PlaylistBuilder {
public:
    void add(std::string_view info, std::string_view url) {
        Entry entry{info, url, kUncategorized, attribute(info, kLogoAttribute)};
        if (auto value = attribute(info, kGroupAttribute)) {
            const std::string_view trimmed = trim(*value);
            if (!trimmed.empty()) entry.group = trimmed;
        }
        _entries.push_back(entry);
    }

    qsizetype size() const { return static_cast<qsizetype>(_entries.size()); }

    M3uPlaylist finish() {
        M3uPlaylist result;
        QList<Channel>& channels = result.first;
        QList<Category>& categories = result.second;
        channels.reserve(size());
        // Keys point into the parsed text; the value is shared by every channel of the group.
        std::unordered_map<std::string_view, QString> groups;
        bool hasAll = false;
        for (const Entry& entry : _entries) {
            auto [group, inserted] = groups.try_emplace(entry.group);
            if (inserted) {
                group->second = toQString(entry.group);
                Category& category = categories.emplaceBack();
                category.name = group->second;
                category.apiId = group->second;
                // The first entry decides the kind of its group.
                category.type =
                    isMovieAddress(entry.url) ? CategoryType::Movies : CategoryType::Live;
                if (entry.group == kAll) hasAll = true;
            }
            Channel& channel = channels.emplaceBack();
            channel.name = title(entry.info);
            channel.url = toQString(entry.url);
            if (entry.logo) channel.logo = toQString(*entry.logo);
            channel.groupTitle = group->second;
        }
        if (!hasAll) {
            Category& all = categories.emplaceBack();
            all.name = QStringLiteral("All");
            all.apiId = all.name;
            all.type = CategoryType::Live;
        }
        return result;
    }

private:
    struct Entry {
        std::string_view info;
        std::string_view url;
        std::string_view group;
        std::optional<std::string_view> logo;
    };
    std::vector<Entry> _entries;
};

// The address as the log may show it: no query (where panels carry the user
// name and the password) and no user information.
QString addressForLog(const QString& address) {
    const kit::AddressParts parts = kit::readAddress(address);
    QString text = address;
    if (parts.query.found()) text.truncate(parts.query.start - 1);
    if (parts.userInfo.found()) text.remove(parts.userInfo.start, parts.userInfo.length + 1);
    return kit::net::redactUrl(text);
}

// At most the first `limit` characters, never splitting a surrogate pair.
QString firstCharacters(const QString& text, qsizetype limit) {
    qsizetype end = 0;
    for (qsizetype characters = 0; end < text.size() && characters < limit; ++characters)
        end += text.at(end).isHighSurrogate() && end + 1 < text.size() ? 2 : 1;
    return text.left(end);
}

M3uPlaylist readAndParseFile(const QString& path) {
    QFile file(path);
    const std::string where = "path = '" + path.toStdString() + "'";
    if (!file.open(QIODevice::ReadOnly))
        throw M3uError("Cannot open file, " + where + " (" + file.errorString().toStdString() +
                       ")");
    const QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError)
        throw M3uError("Cannot read file, " + where + " (" + file.errorString().toStdString() +
                       ")");
    const auto text =
        utf8Text(std::string_view(bytes.constData(), static_cast<size_t>(bytes.size())));
    if (!text) throw M3uError("Failed to decode data using encoding 'utf-8', " + where);
    return parseM3ULines(*text);
}

}  // namespace

std::optional<std::string_view> utf8Text(std::string_view bytes) {
    if (!simdjson::validate_utf8(bytes.data(), bytes.size())) return std::nullopt;
    // A leading byte-order mark belongs to the encoding, not to the first line.
    if (bytes.starts_with(kByteOrderMark)) bytes.remove_prefix(kByteOrderMark.size());
    return bytes;
}

M3uPlaylist decodeM3uReply(const QByteArray& body, const QString& url) {
    const auto text =
        utf8Text(std::string_view(body.constData(), static_cast<size_t>(body.size())));
    if (!text) throw M3uError("Failed to decode the M3U reply using encoding 'utf-8'");
    M3uPlaylist playlist = parseM3ULines(*text);
    const QString secret = kit::net::passwordIn(url);
    for (Channel& channel : playlist.first)
        channel.url = stream_address::stored(channel.url, secret);
    return playlist;
}

M3uPlaylist parseM3ULines(std::string_view text) {
    LineReader lines(text);
    std::string_view line;
    if (!lines.next(line) || !line.starts_with(kHeader)) {
        m3uLog.info(QStringLiteral("Total lines to parse: %1").arg(countLines(text)));
        m3uLog.info(QStringLiteral("ERROR: Missing #EXTM3U header."));
        throw M3uError(kHeaderError);
    }
    try {
        PlaylistBuilder builder;
        // An "#EXTINF:" line waits for the next line that is neither empty nor a
        // directive; directives in between (further "#EXTINF:" lines too) are skipped.
        std::string_view pendingInfo;
        bool pending = false;
        while (lines.next(line)) {
            line = trim(line);
            if (line.empty()) continue;
            if (line.front() == '#') {
                if (!pending && line.starts_with(kExtInf)) {
                    pendingInfo = line.substr(kExtInf.size());
                    pending = true;
                }
                continue;
            }
            if (!pending) continue;
            builder.add(pendingInfo, line);
            pending = false;
        }
        M3uPlaylist result = builder.finish();
        // Counted during the walk, so the text is read only once.
        m3uLog.info(QStringLiteral("Total lines to parse: %1").arg(lines.count()));
        m3uLog.info(
            QStringLiteral("SUCCESS: Parsed %1 channels into objects.").arg(builder.size()));
        return result;
    } catch (...) {
        const QString error = kit::errorMessage(std::current_exception());
        m3uLog.info(QStringLiteral("Total lines to parse: %1").arg(countLines(text)));
        m3uLog.info(QStringLiteral("CRITICAL PARSING ERROR: %1").arg(error));
        throw M3uError(kStructureError);
    }
}

QCoro::Task<M3uPlaylist> M3uParserService::fetchAndParseM3U(QString url,
                                                            std::chrono::milliseconds limit) const {
    m3uLog.info(QStringLiteral("--- M3U FETCH INITIATED ---"));
    m3uLog.info(QStringLiteral("URL: ") + addressForLog(url));
    m3uLog.info(QLatin1String(kSeparator));

    const std::optional<QUrl> address = kit::net::webAddress(url);
    if (!address) throw M3uError("Invalid M3U address");

    kit::net::HttpClient::Options options;
    options.timeouts.overall = limit;
    const kit::net::HttpClient client(options);
    kit::net::Headers headers;
    headers.append({QByteArrayLiteral("User-Agent"), QByteArray(operatorSettings::m3uUserAgent)});
    headers.append({QByteArrayLiteral("Accept"), QByteArrayLiteral("*/*")});
    const kit::net::HttpResponse response = co_await client.get(*address, std::move(headers));

    m3uLog.info(QStringLiteral("HTTP Status Code: %1").arg(response.status));
    m3uLog.info(QStringLiteral("HTTP Body Length: %1 bytes").arg(response.body.size()));

    if (response.status != 200) {
        const QString body =
            firstCharacters(QString::fromUtf8(response.body), kErrorBodyCharacters);
        throw M3uError("Server Error " + std::to_string(response.status) + ": " +
                       body.toStdString());
    }
    // The parse is a pure function of the bytes: a large playlist does not hold up the UI.
    auto parse = [body = response.body, url] { return decodeM3uReply(body, url); };
    co_return co_await kit::runInBackground(std::move(parse));
}

QCoro::Task<M3uPlaylist> M3uParserService::parseLocalM3U(QString path) const {
    m3uLog.info(QStringLiteral("--- LOCAL M3U FETCH INITIATED ---"));
    m3uLog.info(QStringLiteral("File: ") + path);
    m3uLog.info(QLatin1String(kSeparator));
    auto readAndParse = [path] { return readAndParseFile(path); };
    co_return co_await kit::runInBackground(std::move(readAndParse));
}

std::shared_ptr<M3uParserService> m3uParser(kit::state::Ref&) {
    return std::make_shared<M3uParserService>();
}
