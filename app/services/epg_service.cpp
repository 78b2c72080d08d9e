/*
 * Fetches the short programme guide for one live stream from the provider's player_api.php and
 * narrows it to what is on now and next. fetchPrograms hands the request to fetch, which awaits
 * the reply, reads its "epg_listings" with simdjson's on-demand parser (readListings, then
 * readProgram, localTime and decodeTitle for each entry) and passes the result to currentAndNext
 * with the current time. Every exception is caught in fetch and turned into a log line and an
 * empty list, so callers never see a failure. Nothing is kept between calls.
 */
#include "app/services/epg_service.h"

#include <QByteArray>
#include <QStringDecoder>
#include <optional>
#include <string>
#include <utility>

#include "kit/async/async.h"
#include "kit/log/log.h"
#include "kit/net/http_client.h"
#include "kit/net/json_text.h"

namespace {

using kit::net::BodyError;
namespace json = kit::net::json;
using simdjson::ondemand::json_type;

const kit::Log epgServiceLog("epg");

// The date range of the guide's timestamps: 100 000 000 days either side of 1970.
constexpr qint64 kMaxSeconds = 8'640'000'000'000;

// Reads decimal seconds since the epoch as local time. Text that is not an integer ("12.5", "abc",
// ""), a value beyond ±kMaxSeconds, or a time Qt cannot represent gives nothing, and readProgram
// then drops the programme.
std::optional<QDateTime> localTime(const QString& seconds) {
    bool ok = false;
    const qint64 value = seconds.toLongLong(&ok);
    if (!ok || value > kMaxSeconds || value < -kMaxSeconds) return std::nullopt;
    QDateTime time = QDateTime::fromSecsSinceEpoch(value);
    if (!time.isValid()) return std::nullopt;
    return time;
}

// The message of a BodyError for a value of the wrong JSON kind, naming what was expected and the
// type simdjson reported.
std::string failure(const char* expected, json_type received) {
    return std::string("Expected ") + expected + ", but received: " + json::typeName(received);
}

// One programme object; nothing when its timestamps are unusable.
std::optional<EpgProgram> readProgram(simdjson::ondemand::object object) {
    // A title that is missing or null both end up as "Unknown".
    QString title = QStringLiteral("Unknown");
    std::optional<QString> start;
    std::optional<QString> stop;
    // The on-demand parser reads fields once, in document order. Unknown keys are skipped, and
    // when a key repeats, its last value wins.
    for (auto field : object) {
        const std::string_view key = field.unescaped_key();
        if (key == "title") {
            simdjson::ondemand::value value = field.value();
            const json_type type = value.type();
            if (type == json_type::null) {
                title = QStringLiteral("Unknown");
            } else if (type == json_type::string) {
                title = *json::valueText(value);
            } else {
                // A title of any other kind fails the whole reply, not just this programme.
                throw BodyError(failure("a text title", type));
            }
        } else if (key == "start_timestamp") {
            start = json::valueText(field.value());
        } else if (key == "stop_timestamp") {
            stop = json::valueText(field.value());
        }
    }
    // A programme without both timestamps, or with an empty one, is dropped silently rather than
    // failing the reply.
    if (!start || !stop || start->isEmpty() || stop->isEmpty()) return std::nullopt;
    const auto startTime = localTime(*start);
    const auto stopTime = localTime(*stop);
    if (!startTime || !stopTime) return std::nullopt;
    return EpgProgram{EpgService::decodeTitle(title), *startTime, *stopTime};
}

QList<EpgProgram> readListings(const QByteArray& body) {
    const json::PaddedText text(body);
    // Syntax is checked over the whole text first, because on-demand iteration only meets errors
    // when it reaches them, and a bad reply should fail before any field is read.
    if (const auto error = json::syntaxError(text)) {
        throw BodyError("Invalid JSON in reply: " + *error);
    }
    try {
        simdjson::ondemand::parser parser;
        simdjson::ondemand::document document = parser.iterate(text);
        const json_type rootType = document.type();
        if (rootType != json_type::object) throw BodyError(failure("a JSON object", rootType));
        QList<EpgProgram> programs;
        for (auto field : document.get_object()) {
            // Only "epg_listings" is read. Clearing on each occurrence means that a repeated key
            // keeps only its last list, and a null last list gives none.
            if (std::string_view(field.unescaped_key()) != "epg_listings") continue;
            programs.clear();
            simdjson::ondemand::value listings = field.value();
            const json_type type = listings.type();
            if (type == json_type::null) continue;
            if (type != json_type::array) {
                throw BodyError(failure("a list of programmes in \"epg_listings\"", type));
            }
            for (auto element : listings.get_array()) {
                simdjson::ondemand::value value = element.value();
                const json_type elementType = value.type();
                // Any element that is not an object fails the reply. An object with unusable
                // timestamps is only skipped.
                if (elementType != json_type::object) {
                    throw BodyError(failure("a programme object", elementType));
                }
                if (auto program = readProgram(value.get_object())) programs.append(*program);
            }
        }
        return programs;
    } catch (const simdjson::simdjson_error& error) {
        throw BodyError(std::string("Invalid JSON in reply: ") + error.what());
    }
}

// Accepts only the standard alphabet: a length that is a multiple of 4, at most two trailing '=',
// and every other character in A–Z, a–z, 0–9, '+' or '/'. A '=' anywhere before the padding fails
// the alphabet test, and "Q===" fails on its three pads.
bool isBase64Text(const QByteArray& text) {
    if (text.isEmpty() || text.size() % 4 != 0) return false;
    qsizetype padding = 0;
    while (padding < text.size() && text[text.size() - 1 - padding] == '=') ++padding;
    if (padding > 2) return false;
    for (qsizetype i = 0; i < text.size() - padding; ++i) {
        const char c = text[i];
        const bool inAlphabet = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') ||
                                (c >= '0' && c <= '9') || c == '+' || c == '/';
        if (!inAlphabet) return false;
    }
    return true;
}

QCoro::Task<kit::net::HttpResponse> requestGuide(const ProviderCredentials& credentials,
                                                 const QString& streamKey) {
    return kit::net::HttpClient().get(credentials.serverUrl + QStringLiteral("/player_api.php"),
                                      {{QStringLiteral("username"), credentials.username},
                                       {QStringLiteral("password"), credentials.password},
                                       {QStringLiteral("action"), QStringLiteral("get_short_epg")},
                                       {QStringLiteral("stream_id"), streamKey}});
}

QString errorLine(const std::exception_ptr& error) {
    return QStringLiteral("Error fetching EPG: ") + kit::errorMessage(error);
}

// The parameters are taken by value so that they live in the coroutine frame while requestGuide,
// which takes references, is awaited.
QCoro::Task<QList<EpgProgram>> fetch(ProviderCredentials credentials, QString streamKey) {
    try {
        const kit::net::HttpResponse response = co_await requestGuide(credentials, streamKey);
        // A non-200 status gives an empty list without a log line.
        if (response.status != 200) co_return {};
        const QList<EpgProgram> programs = readListings(response.body);
        // "Now" is taken when the reply arrives, not when the request was made.
        co_return EpgService::currentAndNext(programs, QDateTime::currentDateTime());
    } catch (...) {
        // The client's errors never hold the address, which holds the password.
        epgServiceLog.info(errorLine(std::current_exception()));
    }
    co_return {};
}

}  // namespace

QCoro::Task<QList<EpgProgram>> EpgService::fetchPrograms(ProviderCredentials credentials,
                                                         QString streamKey) const {
    return fetch(std::move(credentials), std::move(streamKey));
}

QString EpgService::decodeTitle(const QString& title) {
    if (!title.endsWith(QLatin1Char('='))) return title;
    // The title must be pure ASCII so that toLatin1 below is exact. Any other character would be
    // mapped to a byte outside the alphabet or lost.
    for (const QChar c : title) {
        if (c.unicode() > 0x7f) return title;
    }
    QByteArray text = title.toLatin1();
    // Both alphabets are accepted: the URL-safe one differs in two characters.
    text.replace('-', '+').replace('_', '/');
    if (!isBase64Text(text)) return title;
    const auto decoded =
        QByteArray::fromBase64Encoding(text, QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded) return title;
    // Stateless decoding of one complete buffer. A leading byte order mark is dropped from the
    // result rather than kept as a character.
    QStringDecoder utf8(QStringDecoder::Utf8,
                        QStringDecoder::Flag::Stateless | QStringDecoder::Flag::ConvertInitialBom);
    const QString result = utf8.decode(*decoded);
    // Bytes that are not valid UTF-8 keep the original title, so a plain title that merely ends in
    // "=" survives.
    if (utf8.hasError()) return title;
    return result;
}

// The bounds are strict and the list is not sorted. With A from 10:00 to 11:00 followed by B from
// 11:00 to 12:00, at 10:30 the result is [A, B]. At exactly 11:00 neither matches (A's stop is not
// after now and B's start is not before it), so the result is empty. When the match is the last
// element, mid gives just that one.
QList<EpgProgram> EpgService::currentAndNext(const QList<EpgProgram>& programs,
                                             const QDateTime& now) {
    for (qsizetype i = 0; i < programs.size(); ++i) {
        if (programs[i].start < now && programs[i].stop > now) {
            return programs.mid(i, 2);
        }
    }
    return {};
}
