#include "app/services/xtream_lists.h"

#include <algorithm>
#include <array>
#include <limits>
#include <string>
#include <string_view>
#include <unordered_map>

#include "kit/net/http_error.h"
#include "kit/net/json_text.h"
#include "kit/net/url.h"

namespace {

using kit::net::BodyError;
using simdjson::ondemand::json_type;
namespace json = kit::net::json;

// Calls onObject for every element of a top-level JSON array, reading the
// text once with the checked readers. Whatever stops that pass is judged by
// the full parse, so broken text fails (or, undeclared, gives no list) with
// the parser's own reason wherever the reader was. False when the records
// handed out must be dropped: the body was not JSON, and not declared so.
// onCount hears the number of elements first, so that lists never grow.
template <typename OnCount, typename OnObject>
bool forEachListObject(const QByteArray& body, bool declaresJson, OnCount onCount,
                       OnObject onObject) {
    const json::PaddedText text(body);
    const auto isBrokenText = [&] {
        const std::optional<std::string> error = json::syntaxError(text);
        if (error && declaresJson) throw BodyError("Invalid JSON in reply: " + *error);
        return error.has_value();
    };
    try {
        simdjson::ondemand::parser parser;
        simdjson::ondemand::document document = parser.iterate(text);
        if (document.type() != json_type::array) return !isBrokenText();
        simdjson::ondemand::array elements = document.get_array();
        onCount(qsizetype(std::size_t(elements.count_elements())));
        for (auto element : elements) {
            simdjson::ondemand::value value = element.value();
            const json_type type = value.type();
            if (type != json_type::object) {
                if (isBrokenText()) return false;
                throw BodyError(std::string("Expected a JSON object in the list, but received: ") +
                                json::typeName(type));
            }
            onObject(value.get_object());
        }
        json::checkEnd(document);
    } catch (const simdjson::simdjson_error& error) {
        if (isBrokenText()) return false;
        throw BodyError(std::string("Invalid JSON in reply: ") + error.what());
    }
    return true;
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
    const QString& operator()(std::string_view utf8) {
        auto [it, added] = _texts.try_emplace(utf8);
        if (added) it->second = text(utf8);
        return it->second;
    }

private:
    std::unordered_map<std::string_view, QString> _texts;
};

void appendUtf8(QString& out, std::string_view utf8) {
    for (const char c : utf8) {
        if (static_cast<unsigned char>(c) >= 0x80) {
            out.append(text(utf8));
            return;
        }
    }
    out.append(QLatin1String(utf8.data(), qsizetype(utf8.size())));
}

// prefix + the encoded id + "." + extension, built in one allocation of
// its final size.
class StreamAddresses {
public:
    explicit StreamAddresses(QString prefix) : _prefix(std::move(prefix)) {}

    QString operator()(std::string_view id, std::string_view extension) {
        _id.resize(0);
        kit::net::appendPercentEncoded(_id, id);
        QString address;
        address.reserve(_prefix.size() + _id.size() + 1 + qsizetype(extension.size()));
        address.append(_prefix);
        address.append(_id);
        address.append(QLatin1Char('.'));
        appendUtf8(address, extension);
        return address;
    }

private:
    QString _prefix;
    QString _id;
};

}  // namespace

QList<Category> decodeCategoryList(const QByteArray& body, bool declaresJson, CategoryType type) {
    static constexpr std::array<std::string_view, 2> kKeys{"category_id", "category_name"};
    QList<Category> categories;
    const auto reserve = [&](qsizetype count) { categories.reserve(count); };
    const bool stands =
        forEachListObject(body, declaresJson, reserve, [&](simdjson::ondemand::object object) {
            const auto [id, name] = json::checkedMemberViews(object, kKeys);
            Category& category = categories.emplaceBack();
            category.name = name ? text(*name) : QStringLiteral("Unknown");
            category.apiId = text(id);
            category.type = type;
        });
    if (!stands) return {};
    return categories;
}

void decodeStreamBatches(const QByteArray& body, bool declaresJson, StreamKind kind,
                         const ProviderCredentials& credentials, qsizetype batchRows,
                         const std::function<void(QList<Channel>)>& handOver) {
    static constexpr std::array<std::string_view, 5> kStreamKeys{
        "stream_id", "name", "stream_icon", "category_id", "container_extension"};
    static constexpr std::array<std::string_view, 4> kSeriesKeys{"series_id", "name", "cover",
                                                                 "category_id"};
    // The credential part of every address is the same; encode it once.
    StreamAddresses addresses(
        credentials.serverUrl +
        (kind == StreamKind::Live ? QStringLiteral("/live/") : QStringLiteral("/movie/")) +
        kit::net::encodePathSegment(credentials.username) + QLatin1Char('/') +
        kit::net::encodePathSegment(credentials.password) + QLatin1Char('/'));
    SharedTexts groups;
    const QString unknown = QStringLiteral("Unknown");
    const QString uncategorized = QStringLiteral("Uncategorized");
    const auto group = [&](const std::optional<std::string_view>& category) {
        return category ? groups(*category) : uncategorized;
    };
    // An undeclared body that turns out broken gives no list at all, so its
    // rows are handed over only once the whole text has been read.
    if (!declaresJson) batchRows = std::numeric_limits<qsizetype>::max();
    QList<Channel> batch;
    qsizetype left = 0;
    const auto startBatch = [&] { batch.reserve(std::min(left, batchRows)); };
    const auto count = [&](qsizetype elements) {
        left = elements;
        startBatch();
    };
    const bool stands =
        forEachListObject(body, declaresJson, count, [&](simdjson::ondemand::object object) {
            Channel& channel = batch.emplaceBack();
            if (kind == StreamKind::Series) {
                const auto [id, name, cover, category] =
                    json::checkedMemberViews(object, kSeriesKeys);
                channel.name = name ? text(*name) : unknown;
                channel.url = id ? text(*id) : QString();
                channel.logo = text(cover);
                channel.groupTitle = group(category);
            } else {
                const auto [id, name, icon, category, extension] =
                    json::checkedMemberViews(object, kStreamKeys);
                channel.name = name ? text(*name) : unknown;
                channel.url = addresses(id.value_or(std::string_view()),
                                        kind == StreamKind::Live ? std::string_view("ts")
                                                                 : extension.value_or("mp4"));
                channel.logo = text(icon);
                channel.groupTitle = group(category);
            }
            --left;
            if (batch.size() == batchRows && left > 0) {
                handOver(std::move(batch));
                batch = QList<Channel>();
                startBatch();
            }
        });
    if (stands) handOver(std::move(batch));
}

QList<Channel> decodeStreamList(const QByteArray& body, bool declaresJson, StreamKind kind,
                                const ProviderCredentials& credentials) {
    QList<Channel> channels;
    decodeStreamBatches(body, declaresJson, kind, credentials,
                        std::numeric_limits<qsizetype>::max(),
                        [&channels](QList<Channel> rows) { channels = std::move(rows); });
    return channels;
}
