#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QStringList>
#include <QTcpServer>
#include <QTemporaryDir>
#include <cstdint>
#include <functional>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "app/services/m3u_parser_service.h"
#include "tests/support/run_task.h"
#include "kit/net/http_error.h"
#include "kit/net/url.h"
#include "kit/state/container.h"
#include "tests/support/fake_panel.h"
#include "tests/support/log_capture.h"

using namespace std::string_literals;
using kit::testing::runTask;
using tavrin::testing::FakePanel;
using tavrin::testing::LogCapture;

namespace {

const char* const kHeaderError = "Invalid M3U file format. Must start with #EXTM3U.";

// One channel or category as a comparable row.
struct Row {
    std::string name;
    std::string url;
    std::optional<std::string> logo;
    std::string group;
    bool operator==(const Row&) const = default;
};

struct CategoryRow {
    std::string name;
    qint64 type;
    bool operator==(const CategoryRow&) const = default;
};

void PrintTo(const Row& row, std::ostream* out) {
    *out << "{" << row.name << " | " << row.url << " | " << (row.logo ? *row.logo : "<none>")
         << " | " << row.group << "}";
}

void PrintTo(const CategoryRow& row, std::ostream* out) {
    *out << "{" << row.name << " " << row.type << "}";
}

std::vector<Row> rowsOf(const M3uPlaylist& playlist) {
    std::vector<Row> rows;
    for (const Channel& c : playlist.first) {
        rows.push_back({c.name.value_or(QStringLiteral("<absent>")).toStdString(),
                        c.url.toStdString(),
                        c.logo ? std::optional(c.logo->toStdString()) : std::nullopt,
                        c.groupTitle.value_or(QStringLiteral("<absent>")).toStdString()});
    }
    return rows;
}

std::vector<CategoryRow> categoriesOf(const M3uPlaylist& playlist) {
    std::vector<CategoryRow> rows;
    for (const Category& c : playlist.second)
        rows.push_back({c.name.toStdString(), qint64(c.type)});
    return rows;
}

// The bytes as the service hands them over: checked as UTF-8, then parsed.
M3uPlaylist parseBytes(std::string_view bytes) {
    const auto text = utf8Text(bytes);
    if (!text) throw std::runtime_error("not UTF-8");
    return parseM3ULines(*text);
}

std::string errorOf(const std::function<void()>& run) {
    try {
        run();
    } catch (const std::exception& e) {
        return e.what();
    }
    return "<no error>";
}

// ---- Format of the text -------------------------------------------------------

struct FormatCase {
    const char* label;
    std::string text;
    std::vector<Row> channels;
    std::vector<CategoryRow> categories;
};

void PrintTo(const FormatCase& c, std::ostream* out) {
    *out << c.label;
}

const std::vector<FormatCase> kFormatCases = {
    {"header with attributes, one full entry",
     "#EXTM3U x-tvg-url=\"http://g/epg.xml\"\n"
     "#EXTINF:-1 tvg-id=\"one\" tvg-logo=\"http://l/1.png\" group-title=\"News\",BBC One\n"
     "http://s/1.ts\n",
     {{"BBC One", "http://s/1.ts", "http://l/1.png", "News"}},
     {{"News", 0}, {"All", 0}}},
    {"a title after the attributes keeps its commas",
     "#EXTM3U\n"
     "#EXTINF:-1 group-title=\"A\",Hello, big, World \nhttp://s/1.ts\n"
     "#EXTINF:-1 tvg-id=\"r1\" group-title=\"Regional\",Россия 1 (Тамбов, WSVGA)\nhttp://s/2.ts\n"
     "#EXTINF:-1 tvg-logo=\"http://l/a,b.png\" group-title=\"UK, News\",BBC, One HD\n"
     "http://s/3.ts\n",
     {{"Hello, big, World", "http://s/1.ts", std::nullopt, "A"},
      {"Россия 1 (Тамбов, WSVGA)", "http://s/2.ts", std::nullopt, "Regional"},
      {"BBC, One HD", "http://s/3.ts", "http://l/a,b.png", "UK, News"}},
     {{"A", 0}, {"Regional", 0}, {"UK, News", 0}, {"All", 0}}},
    {"without attributes, the title follows the first comma after the duration",
     "#EXTM3U\n"
     "#EXTINF:-1,Hello, World\nhttp://s/1.ts\n"
     "#EXTINF:-1,Late, Title tvg-logo=\"http://l/1.png\" group-title=\"G\"\nhttp://s/2.ts\n"
     "#EXTINF:-1 group-title=\"G\" tvg-logo=\"http://l/2.png\"\nhttp://s/3.ts\n"
     "#EXTINF:-1,Name (City, SD)\nhttp://s/4.ts\n"
     "#EXTINF:0,Россия 1 (Тамбов, WSVGA)\nhttp://s/5.ts\n"
     "#EXTINF:-1 tvg-id=\"a\",Title x=\"y\", more\nhttp://s/6.ts\n",
     {{"Hello, World", "http://s/1.ts", std::nullopt, "Uncategorized"},
      {"Late, Title tvg-logo=\"http://l/1.png\" group-title=\"G\"", "http://s/2.ts",
       "http://l/1.png", "G"},
      {"Unknown Channel", "http://s/3.ts", "http://l/2.png", "G"},
      {"Name (City, SD)", "http://s/4.ts", std::nullopt, "Uncategorized"},
      {"Россия 1 (Тамбов, WSVGA)", "http://s/5.ts", std::nullopt, "Uncategorized"},
      {"Title x=\"y\", more", "http://s/6.ts", std::nullopt, "Uncategorized"}},
     {{"Uncategorized", 0}, {"G", 0}, {"All", 0}}},
    {"no comma, or a comma at the very end, gives Unknown Channel",
     "#EXTM3U\n#EXTINF:-1 group-title=\"A\"\nhttp://s/1.ts\n#EXTINF:-1 group-title=\"A\",   "
     "\nhttp://s/2.ts\n",
     {{"Unknown Channel", "http://s/1.ts", std::nullopt, "A"},
      {"Unknown Channel", "http://s/2.ts", std::nullopt, "A"}},
     {{"A", 0}, {"All", 0}}},
    {"movie endings give type 1, only exact and at the very end",
     "#EXTM3U\n"
     "#EXTINF:-1 group-title=\"Mkv\",a\nhttp://s/a.mkv\n"
     "#EXTINF:-1 group-title=\"Upper\",b\nhttp://s/b.MKV\n"
     "#EXTINF:-1 group-title=\"Query\",c\nhttp://s/c.mkv?token=1\n"
     "#EXTINF:-1 group-title=\"Avi\",d\nhttp://s/d.avi\n"
     "#EXTINF:-1 group-title=\"Webm\",e\nhttp://s/e.webm\n"
     "#EXTINF:-1 group-title=\"Mp4\",f\nhttp://s/f.mp4\n",
     {{"a", "http://s/a.mkv", std::nullopt, "Mkv"},
      {"b", "http://s/b.MKV", std::nullopt, "Upper"},
      {"c", "http://s/c.mkv?token=1", std::nullopt, "Query"},
      {"d", "http://s/d.avi", std::nullopt, "Avi"},
      {"e", "http://s/e.webm", std::nullopt, "Webm"},
      {"f", "http://s/f.mp4", std::nullopt, "Mp4"}},
     {{"Mkv", 1}, {"Upper", 0}, {"Query", 0}, {"Avi", 1}, {"Webm", 1}, {"Mp4", 1}, {"All", 0}}},
    {"the first entry of a group decides its type",
     "#EXTM3U\n#EXTINF:-1 group-title=\"G\",a\nhttp://s/a.ts\n#EXTINF:-1 "
     "group-title=\"G\",b\nhttp://s/b.mp4\n",
     {{"a", "http://s/a.ts", std::nullopt, "G"}, {"b", "http://s/b.mp4", std::nullopt, "G"}},
     {{"G", 0}, {"All", 0}}},
    {"missing, empty and blank groups are Uncategorized; a group is trimmed",
     "#EXTM3U\n"
     "#EXTINF:-1,a\nhttp://s/a.ts\n"
     "#EXTINF:-1 group-title=\"\",b\nhttp://s/b.ts\n"
     "#EXTINF:-1 group-title=\"   \",c\nhttp://s/c.ts\n"
     "#EXTINF:-1 group-title=\"  Sport \",d\nhttp://s/d.ts\n",
     {{"a", "http://s/a.ts", std::nullopt, "Uncategorized"},
      {"b", "http://s/b.ts", std::nullopt, "Uncategorized"},
      {"c", "http://s/c.ts", std::nullopt, "Uncategorized"},
      {"d", "http://s/d.ts", std::nullopt, "Sport"}},
     {{"Uncategorized", 0}, {"Sport", 0}, {"All", 0}}},
    {"attributes: first match, case-sensitive names, double quotes only, one character at least",
     "#EXTM3U\n"
     "#EXTINF:-1 tvg-logo=\"first\" tvg-logo=\"second\",a\nhttp://s/a.ts\n"
     "#EXTINF:-1 tvg-logo=\"\" tvg-logo=\"after-empty\",b\nhttp://s/b.ts\n"
     "#EXTINF:-1 TVG-LOGO=\"upper\" Group-Title=\"upper\",c\nhttp://s/c.ts\n"
     "#EXTINF:-1 tvg-logo='single' group-title=open,d\nhttp://s/d.ts\n"
     "#EXTINF:-1 tvg-logo=\"never closed,e\nhttp://s/e.ts\n"
     "#EXTINF:-1 x-tvg-logo=\"embedded\",f group-title=\"in the title\"\nhttp://s/f.ts\n",
     {{"a", "http://s/a.ts", "first", "Uncategorized"},
      {"b", "http://s/b.ts", "after-empty", "Uncategorized"},
      {"c", "http://s/c.ts", std::nullopt, "Uncategorized"},
      {"d", "http://s/d.ts", std::nullopt, "Uncategorized"},
      {"e", "http://s/e.ts", std::nullopt, "Uncategorized"},
      {"f group-title=\"in the title\"", "http://s/f.ts", "embedded", "in the title"}},
     {{"Uncategorized", 0}, {"in the title", 0}, {"All", 0}}},
    {"directives and blank lines between an entry and its address",
     "#EXTM3U\n#EXTINF:-1,a\n#EXTVLCOPT:http-user-agent=x\n\n   \nhttp://s/a.ts\n",
     {{"a", "http://s/a.ts", std::nullopt, "Uncategorized"}},
     {{"Uncategorized", 0}, {"All", 0}}},
    {"two entry lines in a row take one address, with the first line's data",
     "#EXTM3U\n#EXTINF:-1 group-title=\"One\",first\n#EXTINF:-1 "
     "group-title=\"Two\",second\nhttp://s/a.ts\n",
     {{"first", "http://s/a.ts", std::nullopt, "One"}},
     {{"One", 0}, {"All", 0}}},
    {"a group named All gets no second All category",
     "#EXTM3U\n#EXTINF:-1 group-title=\"News\",a\nhttp://s/a.ts\n#EXTINF:-1 "
     "group-title=\"All\",b\nhttp://s/b.mkv\n",
     {{"a", "http://s/a.ts", std::nullopt, "News"}, {"b", "http://s/b.mkv", std::nullopt, "All"}},
     {{"News", 0}, {"All", 1}}},
    {"categories in the order of each group's first entry; duplicates kept",
     "#EXTM3U\n"
     "#EXTINF:-1 group-title=\"B\",a\nhttp://s/same.ts\n"
     "#EXTINF:-1 group-title=\"A\",b\nhttp://s/same.ts\n"
     "#EXTINF:-1 group-title=\"B\",c\nhttp://s/c.ts\n",
     {{"a", "http://s/same.ts", std::nullopt, "B"},
      {"b", "http://s/same.ts", std::nullopt, "A"},
      {"c", "http://s/c.ts", std::nullopt, "B"}},
     {{"B", 0}, {"A", 0}, {"All", 0}}},
    {"an entry without an address at the end is dropped; earlier ones stay",
     "#EXTM3U\n#EXTINF:-1,a\nhttp://s/a.ts\n#EXTINF:-1,b\n#EXTVLCOPT:x\n\n",
     {{"a", "http://s/a.ts", std::nullopt, "Uncategorized"}},
     {{"Uncategorized", 0}, {"All", 0}}},
    {"addresses without an entry and unknown directives are ignored",
     "#EXTM3U\nhttp://s/orphan.ts\n#extinf:-1,lower\nhttp://s/lower.ts\n#EXTINF-1,nocolon\nhttp://"
     "s/x.ts\n",
     {},
     {{"All", 0}}},
    {"the header line's rest is ignored, even an entry written on it",
     "#EXTM3U #EXTINF:-1,a\nhttp://s/a.ts\n",
     {},
     {{"All", 0}}},
    {"a valid header and nothing else", "#EXTM3U", {}, {{"All", 0}}},
    {"CRLF line ends",
     "#EXTM3U\r\n#EXTINF:-1 group-title=\"G\",a\r\nhttp://s/a.ts\r\n",
     {{"a", "http://s/a.ts", std::nullopt, "G"}},
     {{"G", 0}, {"All", 0}}},
    {"lone CR line ends, and a mix of all three",
     "#EXTM3U\r#EXTINF:-1,a\rhttp://s/a.ts\r\n#EXTINF:-1,b\nhttp://s/b.ts\r",
     {{"a", "http://s/a.ts", std::nullopt, "Uncategorized"},
      {"b", "http://s/b.ts", std::nullopt, "Uncategorized"}},
     {{"Uncategorized", 0}, {"All", 0}}},
    {"a byte-order mark before the header",
     "\xEF\xBB\xBF#EXTM3U\n#EXTINF:-1,a\nhttp://s/a.ts\n",
     {{"a", "http://s/a.ts", std::nullopt, "Uncategorized"}},
     {{"Uncategorized", 0}, {"All", 0}}},
    {"lines are trimmed of Unicode white space at both ends",
     "#EXTM3U\n \t#EXTINF:-1 group-title=\"\xE3\x80\x80G\xC2\xA0\",\xE2\x80\x83 Title \xC2\xA0\n"
     "\xC2\xA0 http://s/a.ts \xE3\x80\x80\t\n",
     {{"Title", "http://s/a.ts", std::nullopt, "G"}},
     {{"G", 0}, {"All", 0}}},
    {"non-Latin text and NUL bytes are kept as they are",
     "#EXTM3U\n#EXTINF:-1 group-title=\"Télé 日本\",A\0B\nhttp://s/\0.ts\n"s,
     {{"A\0B"s, "http://s/\0.ts"s, std::nullopt, "Télé 日本"}},
     {{"Télé 日本", 0}, {"All", 0}}},
};

class M3uFormat : public ::testing::TestWithParam<FormatCase> {};

TEST_P(M3uFormat, GivesTheChannelsAndCategories) {
    const FormatCase& c = GetParam();
    const M3uPlaylist playlist = parseBytes(c.text);
    EXPECT_EQ(rowsOf(playlist), c.channels);
    EXPECT_EQ(categoriesOf(playlist), c.categories);
}

INSTANTIATE_TEST_SUITE_P(Cases, M3uFormat, ::testing::ValuesIn(kFormatCases));

TEST(M3uRecords, AreUnstoredWithOnlyTheParsedFieldsSet) {
    const M3uPlaylist playlist = parseBytes(
        "#EXTM3U\n#EXTINF:-1 tvg-id=\"7\" tvg-name=\"n\" tvg-logo=\"l\" "
        "group-title=\"G\",a\nhttp://s/a.mkv\n");
    ASSERT_EQ(playlist.first.size(), 1);
    const Channel& channel = playlist.first.front();
    EXPECT_EQ(channel.id, kit::storage::kAutoIncrement);
    EXPECT_FALSE(channel.isFavorite);
    EXPECT_FALSE(channel.tvgId);
    EXPECT_FALSE(channel.tvgName);
    EXPECT_FALSE(channel.tvgLogo);
    EXPECT_FALSE(channel.playlistId);
    ASSERT_EQ(playlist.second.size(), 2);
    for (const Category& category : playlist.second) {
        EXPECT_EQ(category.id, kit::storage::kAutoIncrement);
        EXPECT_EQ(category.apiId, category.name);
        EXPECT_FALSE(category.count);
        EXPECT_FALSE(category.playlistId);
    }
}

// ---- Header errors and log lines ----------------------------------------------

struct HeaderCase {
    const char* label;
    std::string text;
    int lines;
};

void PrintTo(const HeaderCase& c, std::ostream* out) {
    *out << c.label;
}

class M3uHeader : public ::testing::TestWithParam<HeaderCase> {};

TEST_P(M3uHeader, IsRequiredAtTheVeryFirstCharacter) {
    const HeaderCase& c = GetParam();
    LogCapture log;
    EXPECT_EQ(errorOf([&] { parseBytes(c.text); }), kHeaderError);
    EXPECT_TRUE(log.contains(QStringLiteral("Total lines to parse: %1").arg(c.lines)))
        << log.text().toStdString();
    EXPECT_TRUE(log.contains(QStringLiteral("ERROR: Missing #EXTM3U header.")));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, M3uHeader,
    ::testing::Values(HeaderCase{"empty text", "", 0},
                      HeaderCase{"blank before the header",
                                 " #EXTM3U\n#EXTINF:-1,a\nhttp://s/a.ts\n", 3},
                      HeaderCase{"empty first line", "\r\n#EXTM3U\r\n", 2},
                      HeaderCase{"lower case", "#extm3u\rx\ry", 3},
                      HeaderCase{"entries without a header", "#EXTINF:-1,a\nhttp://s/a.ts", 2},
                      HeaderCase{"cut short", "#EXTM3", 1},
                      HeaderCase{"a mark that is not at the start", "\n\xEF\xBB\xBF#EXTM3U\n", 2}));

TEST(M3uLog, CountsLinesAsTheyAreSplitAndReportsTheEntries) {
    LogCapture log;
    parseBytes("#EXTM3U\r\n#EXTINF:-1,a\rhttp://s/a.ts\n\n#EXTINF:-1,b\r\nhttp://s/b.ts\r\n");
    const QStringList lines = log.lines();
    const qsizetype total = lines.indexOf(QRegularExpression(".*Total lines to parse: 6$"));
    const qsizetype success =
        lines.indexOf(QRegularExpression(".*SUCCESS: Parsed 2 channels into objects\\.$"));
    ASSERT_GE(total, 0) << log.text().toStdString();
    EXPECT_GT(success, total);
}

// ---- Agreement with a literal reading of the format ----------------------------

// The format read the slow, obvious way: split into QStrings, trim, regular
// expressions, a look-ahead per entry. The one-pass parser must agree with it.
std::optional<M3uPlaylist> referenceParse(std::string_view bytes) {
    const QString text = QString::fromUtf8(bytes.data(), static_cast<qsizetype>(bytes.size()));
    QStringList lines;
    QString current;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c == QLatin1Char('\n') || c == QLatin1Char('\r')) {
            lines.append(current);
            current.clear();
            if (c == QLatin1Char('\r') && i + 1 < text.size() &&
                text.at(i + 1) == QLatin1Char('\n'))
                ++i;
        } else {
            current.append(c);
        }
    }
    if (!current.isEmpty()) lines.append(current);
    if (lines.isEmpty() || !lines.front().startsWith(QLatin1String("#EXTM3U"))) return std::nullopt;

    static const QRegularExpression logoPattern(QStringLiteral("tvg-logo=\"([^\"]+)\""));
    static const QRegularExpression groupPattern(QStringLiteral("group-title=\"([^\"]+)\""));
    M3uPlaylist result;
    QStringList groups;
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const QString line = lines[i].trimmed();
        if (!line.startsWith(QLatin1String("#EXTINF:"))) continue;
        const QString info = line.mid(8);
        qsizetype j = i + 1;
        while (j < lines.size()) {
            const QString next = lines[j].trimmed();
            if (!next.isEmpty() && !next.startsWith(QLatin1Char('#'))) break;
            ++j;
        }
        if (j >= lines.size()) continue;
        Channel channel;
        // The title follows the first comma that no name="value" attribute
        // before it holds.
        static const QRegularExpression attributePattern(QStringLiteral("[^ \t,\"]+=\"[^\"]*\""));
        qsizetype comma = info.indexOf(QLatin1Char(','));
        for (auto it = attributePattern.globalMatch(info); it.hasNext() && comma >= 0;) {
            const auto attribute = it.next();
            if (attribute.capturedStart() > comma) break;
            if (attribute.capturedEnd() > comma)
                comma = info.indexOf(QLatin1Char(','), attribute.capturedEnd());
        }
        channel.name = comma < 0 || comma == info.size() - 1 ? QStringLiteral("Unknown Channel")
                                                             : info.mid(comma + 1).trimmed();
        channel.url = lines[j].trimmed();
        if (const auto m = logoPattern.match(info); m.hasMatch()) channel.logo = m.captured(1);
        QString group;
        if (const auto m = groupPattern.match(info); m.hasMatch()) group = m.captured(1).trimmed();
        if (group.isEmpty()) group = QStringLiteral("Uncategorized");
        channel.groupTitle = group;
        if (!groups.contains(group)) {
            groups.append(group);
            Category category;
            category.name = group;
            category.apiId = group;
            for (const char* end : {".mp4", ".mkv", ".avi", ".webm"})
                if (channel.url.endsWith(QLatin1String(end))) category.type = CategoryType::Movies;
            result.second.append(category);
        }
        result.first.append(channel);
        i = j;
    }
    if (!groups.contains(QStringLiteral("All"))) {
        Category all;
        all.name = QStringLiteral("All");
        all.apiId = all.name;
        result.second.append(all);
    }
    return result;
}

TEST(M3uReference, OnePassParserAgreesOnGeneratedPlaylists) {
    const std::vector<std::string> pieces = {"#EXTM3U",
                                             "#EXTINF:",
                                             "#EXTINF:-1 ",
                                             "#extinf:",
                                             "#EXTVLCOPT:x",
                                             "#",
                                             "tvg-logo=",
                                             "group-title=",
                                             "\"",
                                             "\"\"",
                                             "\"v\"",
                                             ",",
                                             ", ",
                                             " ",
                                             "\t",
                                             "\xC2\xA0",
                                             "\xE3\x80\x80",
                                             "\xE2\x80\xA8",
                                             "\xEF\xBB\xBF",
                                             "\n",
                                             "\n",
                                             "\r",
                                             "\r\n",
                                             "http://s/1.ts",
                                             "x.mkv",
                                             ".MKV",
                                             ".mp4",
                                             "All",
                                             "News",
                                             "Télé",
                                             std::string(1, '\0'),
                                             "a",
                                             "日本",
                                             "\xF0\x9F\x93\xBA"};
    uint64_t state = 42;
    auto next = [&state] {
        state ^= state << 13;
        state ^= state >> 7;
        state ^= state << 17;
        return state;
    };
    int parsed = 0;
    for (int doc = 0; doc < 3000; ++doc) {
        std::string text = next() % 10 ? "#EXTM3U\n" : "";
        const int count = static_cast<int>(next() % 80);
        for (int k = 0; k < count; ++k) text += pieces[next() % pieces.size()];
        const std::optional<M3uPlaylist> expected = referenceParse(text);
        if (!expected) {
            EXPECT_EQ(errorOf([&] { parseBytes(text); }), kHeaderError)
                << testing::PrintToString(text);
            continue;
        }
        const M3uPlaylist actual = parseBytes(text);
        ASSERT_EQ(actual, *expected) << testing::PrintToString(text);
        parsed += static_cast<int>(actual.first.size());
    }
    EXPECT_GT(parsed, 200);  // the generator must produce real entries, not only noise
}

// ---- Hostile playlists: an error or a clean result, in linear time ------------

std::string repeated(std::string_view piece, size_t times) {
    std::string out;
    out.reserve(piece.size() * times);
    for (size_t i = 0; i < times; ++i) out += piece;
    return out;
}

TEST(M3uHostile, TwoHundredThousandEntries) {
    std::string text = "#EXTM3U\n";
    for (int i = 0; i < 200000; ++i)
        text += "#EXTINF:-1 group-title=\"G" + std::to_string(i % 50) + "\",C" + std::to_string(i) +
                "\nhttp://s/" + std::to_string(i) + ".ts\n";
    const M3uPlaylist playlist = parseBytes(text);
    ASSERT_EQ(playlist.first.size(), 200000);
    EXPECT_EQ(playlist.first.back().name, QStringLiteral("C199999"));
    EXPECT_EQ(playlist.second.size(), 51);
}

TEST(M3uHostile, EntriesThatNeverGetAnAddress) {
    // A look-ahead per entry would walk the rest of the text 200 000 times.
    const M3uPlaylist playlist = parseBytes("#EXTM3U\n" + repeated("#EXTINF:-1,x\n", 200000));
    EXPECT_TRUE(playlist.first.isEmpty());
    EXPECT_EQ(categoriesOf(playlist), (std::vector<CategoryRow>{{"All", 0}}));
}

TEST(M3uHostile, CarriageReturnsOnly) {
    // No line feed anywhere: searching for one per line would be quadratic.
    const M3uPlaylist playlist =
        parseBytes("#EXTM3U\r" + repeated("#EXTINF:-1,x\rhttp://s/1.ts\r", 200000));
    EXPECT_EQ(playlist.first.size(), 200000);
}

TEST(M3uHostile, HugeLines) {
    constexpr size_t kSize = 40u << 20;
    struct Case {
        const char* label;
        std::string text;
        size_t channels;
    };
    const std::vector<Case> cases = {
        {"an entry line with an unclosed attribute",
         "#EXTM3U\n#EXTINF:-1 tvg-logo=\"" + std::string(kSize, 'a') + ",Title\nhttp://s/1.ts\n",
         1},
        {"an entry line of repeated attribute names",
         "#EXTM3U\n#EXTINF:-1 " + repeated("group-title=\"\"tvg-logo=", kSize / 23) +
             ",T\nhttp://s/1.ts\n",
         1},
        {"a huge address", "#EXTM3U\n#EXTINF:-1,T\nhttp://s/" + std::string(kSize, 'b') + "\n", 1},
        {"a huge line of NUL bytes", "#EXTM3U\n" + std::string(kSize, '\0') + "\n", 0},
        {"a huge header line",
         "#EXTM3U" + std::string(kSize, ' ') + "\n#EXTINF:-1,T\nhttp://s/1.ts", 1},
    };
    for (const Case& c : cases) {
        const M3uPlaylist playlist = parseBytes(c.text);
        ASSERT_EQ(static_cast<size_t>(playlist.first.size()), c.channels) << c.label;
        if (&c == &cases.front()) {
            EXPECT_EQ(playlist.first.front().name, QStringLiteral("Title"));
            EXPECT_FALSE(playlist.first.front().logo);
        }
    }
}

TEST(M3uHostile, InvalidUtf8IsRejectedBeforeParsing) {
    for (const std::string bytes : {"#EXTM3U\n#EXTINF:-1,\xFF\nhttp://s/1.ts\n", "#EXTM3U\n\xC3",
                                    "#EXTM3U\n\xED\xA0\x80", "#EXTM3U\n\xC0\xAF"}) {
        EXPECT_FALSE(utf8Text(bytes)) << testing::PrintToString(bytes);
    }
    EXPECT_EQ(utf8Text("\xEF\xBB\xBF#EXTM3U"), std::string_view("#EXTM3U"));
}

// ---- Local files ----------------------------------------------------------------

const char* const kPlaylist =
    "#EXTM3U\n#EXTINF:-1 tvg-logo=\"http://l/1.png\" "
    "group-title=\"News\",One\nhttp://s/live/u/p/1.ts\n";

class M3uLocalFile : public ::testing::Test {
protected:
    QString write(const QString& name, const QByteArray& bytes) {
        const QString path = _dir.filePath(name);
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        return path;
    }
    QString path(const QString& name) const { return _dir.filePath(name); }

    QTemporaryDir _dir;
    M3uParserService _service;
};

TEST_F(M3uLocalFile, ReadsAndParsesTheFile) {
    const QByteArray bytes =
        "\xEF\xBB\xBF#EXTM3U\n#EXTINF:-1 tvg-logo=\"l\" group-title=\"G\",Name\nhttp://s/a.mkv\n";
    const QString file = write(QStringLiteral("list.m3u"), bytes);
    LogCapture log;
    const M3uPlaylist playlist = runTask(_service.parseLocalM3U(file));
    EXPECT_EQ(rowsOf(playlist), (std::vector<Row>{{"Name", "http://s/a.mkv", "l", "G"}}));
    EXPECT_EQ(categoriesOf(playlist), (std::vector<CategoryRow>{{"G", 1}, {"All", 0}}));
    const QStringList lines = log.lines();
    const qsizetype start =
        lines.indexOf(QRegularExpression(".*--- LOCAL M3U FETCH INITIATED ---$"));
    ASSERT_GE(start, 0) << log.text().toStdString();
    ASSERT_GT(lines.size(), start + 2);
    EXPECT_TRUE(lines[start + 1].endsWith(QStringLiteral("File: ") + file))
        << lines[start + 1].toStdString();
    EXPECT_TRUE(lines[start + 2].endsWith(QStringLiteral("---------------------------")));
}

TEST_F(M3uLocalFile, TheProviderGivesAWorkingParser) {
    const QString file = write(QStringLiteral("list.m3u"), kPlaylist);
    kit::state::ProviderContainer container;
    const std::shared_ptr<M3uParserService> parser = container.read(m3uParserProvider);
    ASSERT_TRUE(parser);
    EXPECT_EQ(rowsOf(runTask(parser->parseLocalM3U(file))),
              (std::vector<Row>{{"One", "http://s/live/u/p/1.ts", "http://l/1.png", "News"}}));
}

TEST_F(M3uLocalFile, LargeFileGivesTheSameResultAsTheDirectParse) {
    std::string text = "#EXTM3U\n";
    for (int i = 0; i < 50000; ++i)
        text += "#EXTINF:-1 group-title=\"G" + std::to_string(i % 7) + "\",C" + std::to_string(i) +
                "\r\nhttp://s/" + std::to_string(i) + (i % 3 ? ".ts" : ".mp4") + "\r\n";
    const QString file = write(QStringLiteral("big.m3u"), QByteArray::fromStdString(text));
    // Compared whole; a mismatch is not printed (50 000 records).
    EXPECT_TRUE(runTask(_service.parseLocalM3U(file)) == parseBytes(text));
}

TEST_F(M3uLocalFile, FailuresCarryTheirCause) {
    QDir(_dir.path()).mkdir(QStringLiteral("folder.m3u"));
    struct Case {
        const char* label;
        QString path;
        std::string message;
    };
    const std::vector<Case> cases = {
        {"missing file", path(QStringLiteral("missing.m3u")),
         "Cannot open file, path = '" + path(QStringLiteral("missing.m3u")).toStdString() +
             "' (No such file or directory)"},
        {"a folder", path(QStringLiteral("folder.m3u")),
         "Cannot open file, path = '" + path(QStringLiteral("folder.m3u")).toStdString() +
             "' (file to open is a directory)"},
        {"not UTF-8",
         write(QStringLiteral("latin1.m3u"), "#EXTM3U\n#EXTINF:-1,T\xE9l\xE9\nhttp://s/1.ts\n"),
         "Failed to decode data using encoding 'utf-8', path = '" +
             path(QStringLiteral("latin1.m3u")).toStdString() + "'"},
        {"not an M3U", write(QStringLiteral("notes.txt"), "hello\n#EXTM3U\n"), kHeaderError},
        {"empty file", write(QStringLiteral("empty.m3u"), ""), kHeaderError},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(errorOf([&] { runTask(_service.parseLocalM3U(c.path)); }), c.message) << c.label;
    }
}

// Opens, but no byte of it can be read, whoever runs the test (CI runs as root).
TEST_F(M3uLocalFile, UnreadableFileFails) {
    const QString path = QStringLiteral("/proc/self/mem");
    EXPECT_EQ(errorOf([&] { runTask(_service.parseLocalM3U(path)); }),
              "Cannot read file, path = '/proc/self/mem' (Input/output error)");
}

// ---- Downloads ------------------------------------------------------------------

struct DownloadCase {
    const char* label;
    FakePanel::Reply reply;
    std::string message;  // empty: the download succeeds with kPlaylist's content
};

void PrintTo(const DownloadCase& c, std::ostream* out) {
    *out << c.label;
}

class M3uDownload : public ::testing::TestWithParam<DownloadCase> {
protected:
    FakePanel _panel;
    M3uParserService _service;
};

TEST_P(M3uDownload, ReportsTheReply) {
    const DownloadCase& c = GetParam();
    _panel.route("/get.php", c.reply);
    const QString url = _panel.url() + QStringLiteral("/get.php");
    if (c.message.empty()) {
        const M3uPlaylist playlist = runTask(_service.fetchAndParseM3U(url));
        EXPECT_EQ(rowsOf(playlist),
                  (std::vector<Row>{{"One", "http://s/live/u/p/1.ts", "http://l/1.png", "News"}}));
        EXPECT_EQ(categoriesOf(playlist), (std::vector<CategoryRow>{{"News", 0}, {"All", 0}}));
    } else {
        EXPECT_EQ(errorOf([&] {
                      runTask(_service.fetchAndParseM3U(url, std::chrono::milliseconds(1500)));
                  }),
                  c.message);
    }
}

const std::string kLongBody = repeated("0123456789abcdé", 10);  // 150 characters

INSTANTIATE_TEST_SUITE_P(
    Cases, M3uDownload,
    ::testing::Values(
        DownloadCase{"a playlist", FakePanel::text(kPlaylist, "audio/x-mpegurl"), ""},
        DownloadCase{
            "a playlist with a byte-order mark and CRLF",
            FakePanel::text("\xEF\xBB\xBF#EXTM3U\r\n#EXTINF:-1 tvg-logo=\"http://l/1.png\" "
                            "group-title=\"News\",One\r\nhttp://s/live/u/p/1.ts\r\n"),
            ""},
        DownloadCase{"404 with a short body", FakePanel::text("Not found", "text/plain", 404),
                     "Server Error 404: Not found"},
        DownloadCase{"500 with a long body is cut to 100 characters",
                     FakePanel::text(kLongBody, "text/html", 500),
                     "Server Error 500: " + repeated("0123456789abcdé", 6) + "0123456789"},
        DownloadCase{"another success status is not a playlist", FakePanel::status(204),
                     "Server Error 204: "},
        DownloadCase{"a body that is not UTF-8",
                     FakePanel::text("#EXTM3U\n#EXTINF:-1,T\xE9l\xE9\nhttp://s/1.ts\n"),
                     "Failed to decode the M3U reply using encoding 'utf-8'"},
        DownloadCase{"a page that is not a playlist",
                     FakePanel::text("<html>login</html>", "text/html"), kHeaderError},
        DownloadCase{"a server that answers too late",
                     FakePanel::text(kPlaylist).delayed(std::chrono::seconds(4)),
                     "Request timed out"},
        DownloadCase{"a body that trickles in past the limit",
                     FakePanel::text(kPlaylist + repeated("#EXTVLCOPT:x\n", 40))
                         .trickled(16, std::chrono::milliseconds(100)),
                     "Request timed out"}));

TEST(M3uDownloadRequest, SendsItsHeadersAndLogsWithoutCredentials) {
    FakePanel panel;
    panel.route("/get.php", FakePanel::text(kPlaylist));
    const QString secret = QStringLiteral("s3cr3t-Pa55");
    const QString url =
        QStringLiteral(
            "http://viewer:%1@127.0.0.1:%2/get.php?username=viewer&password=%1&type=m3u_plus")
            .arg(secret)
            .arg(panel.port());
    LogCapture log;
    M3uParserService service;
    runTask(service.fetchAndParseM3U(url));

    const auto requests = panel.requests("/get.php");
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests.front().header("User-Agent"), "TavrinPlayer/1.1.0");
    EXPECT_EQ(requests.front().header("Accept"), "*/*");
    EXPECT_EQ(requests.front().param("password"), secret.toStdString());

    EXPECT_FALSE(log.contains(secret)) << log.text().toStdString();
    EXPECT_FALSE(log.contains(QStringLiteral("viewer"))) << log.text().toStdString();
    const QStringList lines = log.lines();
    const qsizetype start = lines.indexOf(QRegularExpression(".*--- M3U FETCH INITIATED ---$"));
    ASSERT_GE(start, 0) << log.text().toStdString();
    ASSERT_GT(lines.size(), start + 4);
    EXPECT_TRUE(lines[start + 1].endsWith(
        QStringLiteral("URL: http://127.0.0.1:%1/get.php").arg(panel.port())))
        << lines[start + 1].toStdString();
    EXPECT_TRUE(lines[start + 2].endsWith(QStringLiteral("---------------------------")));
    EXPECT_TRUE(lines[start + 3].endsWith(QStringLiteral("HTTP Status Code: 200")));
    EXPECT_TRUE(lines[start + 4].endsWith(
        QStringLiteral("HTTP Body Length: %1 bytes").arg(qstrlen(kPlaylist))));
}

// A panel's list carries the password of its address in every entry.
TEST(M3uDownloadRequest, EntriesAreKeptWithoutThePasswordTheAddressHolds) {
    FakePanel panel;
    const QString secret = QString::fromUtf8("p/w #ü+");
    const QString encoded = kit::net::percentEncode(secret);
    const QString list = "#EXTM3U\n#EXTINF:-1,One\nhttp://h/viewer/" + encoded +
                         "/1.ts\n#EXTINF:-1,Two\nhttp://h/live/viewer/" + encoded +
                         "/2.ts\n#EXTINF:-1,Three\nhttp://h/play?u=viewer&p=" + encoded +
                         "&id=3\n#EXTINF:-1,Other\nhttp://cdn/x.ts\n";
    panel.route("/get.php", FakePanel::text(list.toStdString()));
    const M3uPlaylist parsed = runTask(M3uParserService().fetchAndParseM3U(
        panel.url() + "/get.php?username=viewer&password=" + encoded + "&type=m3u_plus"));
    QStringList urls;
    for (const Channel& channel : parsed.first) urls << channel.url;
    EXPECT_EQ(urls, (QStringList{"http://h/viewer/~password~/1.ts", "http://h/live/viewer/~password~/2.ts",
                                 "http://h/play?u=viewer&p=~password~&id=3", "http://cdn/x.ts"}));
}

TEST(M3uDownloadRequest, AddressesThatCannotBeFetched) {
    // A port that was free a moment ago: nothing listens there.
    QTcpServer probe;
    ASSERT_TRUE(probe.listen(QHostAddress::LocalHost));
    const quint16 closedPort = probe.serverPort();
    probe.close();

    M3uParserService service;
    LogCapture log;
    EXPECT_EQ(errorOf([&] {
                  runTask(service.fetchAndParseM3U(
                      QStringLiteral("http://u:hidden-pw@127.0.0.1:%1/get.php?password=hidden-pw")
                          .arg(closedPort)));
              }),
              "Connection refused");
    EXPECT_EQ(errorOf([&] {
                  runTask(service.fetchAndParseM3U(
                      QStringLiteral("http://[::1/get.php?password=hidden-pw")));
              }),
              "Invalid M3U address");
    EXPECT_FALSE(log.contains(QStringLiteral("hidden-pw"))) << log.text().toStdString();
    EXPECT_TRUE(log.contains(QStringLiteral("URL: http://[::1/get.php")))
        << log.text().toStdString();
}

// What the login screen accepts, the download reads the same way.
TEST(M3uAddress, TypedAddressesWithSpacesOrBarsAreFetched) {
    FakePanel panel;
    panel.route("/my list.m3u", FakePanel::text("#EXTM3U\n#EXTINF:-1,One\nhttp://s/1.ts\n"));
    panel.route("/get.php", FakePanel::text("#EXTM3U\n#EXTINF:-1,Two\nhttp://s/2.ts\n"));
    M3uParserService service;
    for (const QString& address : {panel.url() + "/my list.m3u",
                                   panel.url() + "/get.php?username=a|b&password=c d&type=m3u"}) {
        const M3uPlaylist playlist = runTask(service.fetchAndParseM3U(address));
        EXPECT_EQ(playlist.first.size(), 1) << address.toStdString();
    }
    const auto requests = panel.requests("/get.php");
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].param("username"), "a|b");
    EXPECT_EQ(requests[0].param("password"), "c d");
}

}  // namespace
