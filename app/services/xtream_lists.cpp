#include "app/services/xtream_lists.h"

#include <array>
#include <string>
#include <string_view>

#include "kit/net/http_error.h"
#include "kit/net/json_text.h"
#include "kit/net/url.h"

namespace {

using kit::net::BodyError;
namespace json = kit::net::json;

// Calls onObject for every element of a top-level JSON array. A body that is
// not JSON is a failure only when the reply declared JSON; otherwise it, like
// any JSON that is not an array, gives no elements. An element that is not an
// object fails the whole list.
template <typename OnObject>
void forEachListObject(const QByteArray& body, bool declaresJson, OnObject onObject) {
    const simdjson::padded_string text = json::padded(body);
    if (const auto error = json::syntaxError(text)) {
        if (declaresJson) throw BodyError("Invalid JSON in reply: " + *error);
        return;
    }
    try {
        simdjson::ondemand::parser parser;
        simdjson::ondemand::document document = parser.iterate(text);
        if (document.type() != simdjson::ondemand::json_type::array) return;
        for (auto element : document.get_array()) {
            simdjson::ondemand::value value = element.value();
            const simdjson::ondemand::json_type type = value.type();
            if (type != simdjson::ondemand::json_type::object) {
                throw BodyError(std::string("Expected a JSON object in the list, but received: ") +
                                json::typeName(type));
            }
            onObject(value.get_object());
        }
    } catch (const simdjson::simdjson_error& error) {
        throw BodyError(std::string("Invalid JSON in reply: ") + error.what());
    }
}

}  // namespace

QList<Category> decodeCategoryList(const QByteArray& body, bool declaresJson, CategoryType type) {
    static constexpr std::array<std::string_view, 2> kKeys{"category_id", "category_name"};
    QList<Category> categories;
    forEachListObject(body, declaresJson, [&](simdjson::ondemand::object object) {
        const auto [id, name] = json::memberTexts(object, kKeys);
        Category category;
        category.name = name.value_or(QStringLiteral("Unknown"));
        category.apiId = id;
        category.type = type;
        categories.append(std::move(category));
    });
    return categories;
}

QList<Channel> decodeStreamList(const QByteArray& body, bool declaresJson, StreamKind kind,
                            const ProviderCredentials& credentials) {
    static constexpr std::array<std::string_view, 5> kStreamKeys{
        "stream_id", "name", "stream_icon", "category_id", "container_extension"};
    static constexpr std::array<std::string_view, 4> kSeriesKeys{"series_id", "name", "cover",
                                                                 "category_id"};
    // The credential part of every address is the same; encode it once.
    const QString prefix =
        credentials.serverUrl +
        (kind == StreamKind::Live ? QStringLiteral("/live/") : QStringLiteral("/movie/")) +
        kit::net::encodePathSegment(credentials.username) + QLatin1Char('/') +
        kit::net::encodePathSegment(credentials.password) + QLatin1Char('/');
    QList<Channel> channels;
    forEachListObject(body, declaresJson, [&](simdjson::ondemand::object object) {
        Channel channel;
        if (kind == StreamKind::Series) {
            auto [id, name, cover, category] = json::memberTexts(object, kSeriesKeys);
            channel.name = name.value_or(QStringLiteral("Unknown"));
            channel.url = id.value_or(QString());
            channel.logo = std::move(cover);
            channel.groupTitle = category.value_or(QStringLiteral("Uncategorized"));
        } else {
            auto [id, name, icon, category, extension] = json::memberTexts(object, kStreamKeys);
            channel.name = name.value_or(QStringLiteral("Unknown"));
            channel.url = prefix + kit::net::encodePathSegment(id.value_or(QString())) +
                          (kind == StreamKind::Live
                               ? QStringLiteral(".ts")
                               : QLatin1Char('.') + extension.value_or(QStringLiteral("mp4")));
            channel.logo = std::move(icon);
            channel.groupTitle = category.value_or(QStringLiteral("Uncategorized"));
        }
        channels.append(std::move(channel));
    });
    return channels;
}

