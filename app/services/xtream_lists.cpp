/*
 * Decodes the provider's reply bodies into Category and Channel records with the simdjson
 * on-demand reader. forEachListObject is the single pass every list shares: it rejects blank
 * bodies, checks that the top-level value is an array, reports the element count for reservation,
 * and hands each object element to a callback. When anything stops that pass, a full syntax check
 * decides the error, so broken text is reported as such. acceptsCredentials and failNoList share
 * userInfoVerdict. decodeStreamList is decodeStreamBatches with an unbounded batch size.
 */
#include "app/services/xtream_lists.h"

#include <algorithm>
#include <array>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

#include "app/models/stream_address.h"
#include "kit/net/http_error.h"
#include "kit/net/json_text.h"

namespace {

using kit::net::BodyError;
using simdjson::ondemand::json_type;
namespace json = kit::net::json;

// Refusal means false, any number equal to zero (0, 0.0, -0), or exactly the string "0". A null,
// an object, an array or a string such as "0.0" does not refuse.
bool isAuthRefusal(simdjson::ondemand::value value) {
    switch (value.type()) {
        case json_type::boolean:
            return !bool(value.get_bool());
        case json_type::number:
            return double(value.get_double()) == 0.0;
        case json_type::string:
            return std::string_view(value.get_string()) == "0";
        default:
            return false;
    }
}

// Of the last "user_info": false when it is null or its "auth" refuses,
// true otherwise; nothing when the object has none.
std::optional<bool> userInfoVerdict(simdjson::ondemand::object object) {
    // Stays empty when no "user_info" key appears. Each later "user_info" overwrites the earlier
    // verdict, and inside one object the last "auth" wins. A user_info that is neither null nor an
    // object, such as a string, counts as accepted.
    std::optional<bool> accepted;
    for (auto field : object) {
        if (std::string_view(field.unescaped_key()) != "user_info") continue;
        simdjson::ondemand::value userInfo = field.value();
        const json_type type = userInfo.type();
        if (type == json_type::null) {
            accepted = false;
            continue;
        }
        accepted = true;
        if (type != json_type::object) continue;
        for (auto member : userInfo.get_object()) {
            if (std::string_view(member.unescaped_key()) == "auth") {
                accepted = !isAuthRefusal(member.value());
            }
        }
    }
    return accepted;
}

// An empty body is blank too, since all_of over no characters is true. Only space, tab, line feed
// and carriage return count.
bool isBlank(const QByteArray& body) {
    return std::all_of(body.begin(), body.end(),
                       [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; });
}

// A sound JSON value that is not an array: the panel's refusal of the
// account, or some other answer.
[[noreturn]] void failNoList(simdjson::ondemand::document& document, json_type type,
                             const std::string& list) {
    // Only an object whose verdict is false is a refusal: {"user_info":{"auth":"0"}} throws
    // AccountRefusedError, while {"error":"x"} gives no verdict and throws NotAListError.
    if (type == json_type::object && userInfoVerdict(document.get_object()) == false) {
        throw AccountRefusedError();
    }
    throw NotAListError(
        list, std::string("the reply is a JSON ") + json::typeName(type) + ", not a list.");
}

// Calls onObject for every element of a top-level JSON array, reading the
// text once with the checked readers; anything but an array fails. Whatever
// stops that pass is judged by the full parse, so broken text fails with the
// parser's own reason wherever the reader was. onCount hears the number of
// elements first, so that lists never grow.
template <typename OnCount, typename OnObject>
void forEachListObject(const QByteArray& body, bool declaresJson, const std::string& list,
                       OnCount onCount, OnObject onObject) {
    // This runs before parsing, so an empty reply gets its own reason even when it declares JSON.
    if (isBlank(body)) throw NotAListError(list, "the reply is empty.");
    const json::PaddedText text(body);
    // The full syntax check runs only on failure paths. When the text is valid it returns, and the
    // caller throws its own, more specific error.
    const auto failIfNotJson = [&] {
        const std::optional<std::string> error = json::syntaxError(text);
        if (!error) return;
        if (declaresJson) throw BodyError("Invalid JSON in reply: " + *error);
        throw NotAListError(list, "the reply is not JSON.");
    };
    try {
        simdjson::ondemand::parser parser;
        simdjson::ondemand::document document = parser.iterate(text);
        const json_type top = document.type();
        if (top != json_type::array) {
            // The top value's type can be read before the rest is seen, so an undecodable body is
            // judged as text first and only valid JSON reaches failNoList.
            failIfNotJson();
            failNoList(document, top, list);
        }
        simdjson::ondemand::array elements = document.get_array();
        // count_elements walks the array once ahead of the loop. The count only sizes
        // reservations.
        onCount(qsizetype(std::size_t(elements.count_elements())));
        for (auto element : elements) {
            simdjson::ondemand::value value = element.value();
            const json_type type = value.type();
            if (type != json_type::object) {
                // A non-object element inside broken text reports the syntax error instead of the
                // element's type.
                failIfNotJson();
                throw BodyError(std::string("Expected a JSON object in the list, but received: ") +
                                json::typeName(type));
            }
            onObject(value.get_object());
        }
        json::checkEnd(document);
    } catch (const simdjson::simdjson_error& error) {
        failIfNotJson();
        throw BodyError(std::string("Invalid JSON in reply: ") + error.what());
    }
}

QString text(std::string_view utf8) {
    return QString::fromUtf8(utf8.data(), qsizetype(utf8.size()));
}

std::optional<QString> text(const std::optional<std::string_view>& utf8) {
    if (!utf8) return std::nullopt;
    return text(*utf8);
}

// Texts that recur across one list (the category ids), one shared QString
// each. The views stay valid for the whole document.
class SharedTexts {
public:
    // The view key is inserted first, and the QString is built only for a new key. Each later row
    // of the same category copies the stored string.
    const QString& operator()(std::string_view utf8) {
        auto [it, added] = _texts.try_emplace(utf8);
        if (added) it->second = text(utf8);
        return it->second;
    }

private:
    std::unordered_map<std::string_view, QString> _texts;
};

}  // namespace

NotAListError::NotAListError(const std::string& list, const std::string& reason)
    : BodyError("The server did not send the list of " + list + ": " + reason) {}

AccountRefusedError::AccountRefusedError()
    : NotAListError(std::string(
          "The server refused the account: check its user name and password, and that its "
          "subscription is still active.")) {}

std::string listName(CategoryType type) {
    // The switch has no default, so any value other than Live or Movies, including an out-of-range
    // one, gets "series categories".
    switch (type) {
        case CategoryType::Live:
            return "live categories";
        case CategoryType::Movies:
            return "movie categories";
        case CategoryType::Series:
            break;
    }
    return "series categories";
}

std::string listName(StreamKind kind) {
    switch (kind) {
        case StreamKind::Live:
            return "live channels";
        case StreamKind::Movie:
            return "movies";
        case StreamKind::Series:
            break;
    }
    return "series";
}

// Unlike the lists, undeclared broken text, a non-object and an object without "user_info" all
// give false instead of throwing.
bool acceptsCredentials(const QByteArray& body, bool declaresJson) {
    const json::PaddedText text(body);
    if (const auto error = json::syntaxError(text)) {
        if (declaresJson) throw BodyError("Invalid JSON in reply: " + *error);
        return false;
    }
    simdjson::ondemand::parser parser;
    simdjson::ondemand::document document = parser.iterate(text);
    if (document.type() != json_type::object) return false;
    return userInfoVerdict(document.get_object()).value_or(false);
}

QList<Category> decodeCategoryList(const QByteArray& body, bool declaresJson, CategoryType type) {
    static constexpr std::array<std::string_view, 2> kKeys{"category_id", "category_name"};
    QList<Category> categories;
    const auto reserve = [&](qsizetype count) { categories.reserve(count); };
    forEachListObject(body, declaresJson, listName(type), reserve,
                      [&](simdjson::ondemand::object object) {
                          const auto [id, name] = json::checkedMemberViews(object, kKeys);
                          Category& category = categories.emplaceBack();
                          category.name = name ? text(*name) : QStringLiteral("Unknown");
                          category.apiId = text(id);
                          // text(id) gives no value when "category_id" is missing, so apiId is
                          // then left without one.
                          category.type = type;
                      });
    return categories;
}

void decodeStreamBatches(const QByteArray& body, bool declaresJson, StreamKind kind,
                         const ProviderCredentials& credentials, qsizetype batchRows,
                         const std::function<void(QList<Channel>)>& handOver) {
    static constexpr std::array<std::string_view, 5> kStreamKeys{
        "stream_id", "name", "stream_icon", "category_id", "container_extension"};
    static constexpr std::array<std::string_view, 4> kSeriesKeys{"series_id", "name", "cover",
                                                                 "category_id"};
    // Series rows never use these addresses. Every kind except Live gets the "movie" prefix.
    stream_address::XtreamAddresses addresses(
        credentials, kind == StreamKind::Live ? QStringLiteral("live") : QStringLiteral("movie"));
    SharedTexts groups;
    const QString unknown = QStringLiteral("Unknown");
    const QString uncategorized = QStringLiteral("Uncategorized");
    const auto group = [&](const std::optional<std::string_view>& category) {
        // Rows without "category_id" are grouped under "Uncategorized".
        return category ? groups(*category) : uncategorized;
    };
    QList<Channel> batch;
    // left is the number of elements still to decode. startBatch reserves min(left, batchRows), so
    // the last batch is reserved to its exact size.
    qsizetype left = 0;
    const auto startBatch = [&] { batch.reserve(std::min(left, batchRows)); };
    const auto count = [&](qsizetype elements) {
        left = elements;
        startBatch();
    };
    forEachListObject(
        body, declaresJson, listName(kind), count, [&](simdjson::ondemand::object object) {
            Channel& channel = batch.emplaceBack();
            if (kind == StreamKind::Series) {
                const auto [id, name, cover, category] =
                    json::checkedMemberViews(object, kSeriesKeys);
                channel.name = name ? text(*name) : unknown;
                // The url is the bare series id, or an empty string when "series_id" is missing.
                // The logo comes from "cover".
                channel.url = id ? text(*id) : QString();
                channel.logo = text(cover);
                channel.groupTitle = group(category);
            } else {
                const auto [id, name, icon, category, extension] =
                    json::checkedMemberViews(object, kStreamKeys);
                channel.name = name ? text(*name) : unknown;
                // Live rows always use "ts", and movies use "container_extension" or else "mp4". A
                // missing "stream_id" passes an empty id.
                channel.url = addresses(
                    id.value_or(std::string_view()),
                    kind == StreamKind::Live ? std::string_view("ts") : extension.value_or("mp4"));
                channel.logo = text(icon);
                channel.groupTitle = group(category);
            }
            --left;
            // A batch is handed over here only when rows remain. For example, with 8192 rows and
            // batchRows 4096, the first batch goes out after row 4096 (left 4096). After row 8192
            // left is 0, so the second full batch is handed over below instead, and no empty batch
            // is ever sent. An empty list hands over one empty batch.
            if (batch.size() == batchRows && left > 0) {
                handOver(std::move(batch));
                batch = QList<Channel>();
                startBatch();
            }
        });
    handOver(std::move(batch));
}

QList<Channel> decodeStreamList(const QByteArray& body, bool declaresJson, StreamKind kind,
                                const ProviderCredentials& credentials) {
    QList<Channel> channels;
    // With the maximum batch size the in-loop handover never fires, so the single final handover
    // delivers every row at once.
    decodeStreamBatches(body, declaresJson, kind, credentials,
                        std::numeric_limits<qsizetype>::max(),
                        [&channels](QList<Channel> rows) { channels = std::move(rows); });
    return channels;
}
