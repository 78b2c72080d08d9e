#include "kit/net/json_text.h"

namespace kit::net::json {

namespace {

std::string_view trimRight(std::string_view text) {
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\n' ||
                             text.back() == '\r')) {
        text.remove_suffix(1);
    }
    return text;
}

QString fromView(std::string_view text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

}  // namespace

simdjson::padded_string padded(const QByteArray& body) {
    return simdjson::padded_string(body.constData(), static_cast<std::size_t>(body.size()));
}

std::optional<std::string> syntaxError(const simdjson::padded_string& text) {
    simdjson::dom::parser parser;
    simdjson::dom::element root;
    const simdjson::error_code error = parser.parse(text).get(root);
    if (error == simdjson::SUCCESS) return std::nullopt;
    return std::string(simdjson::error_message(error));
}

const char* typeName(simdjson::ondemand::json_type type) {
    switch (type) {
        case simdjson::ondemand::json_type::object:
            return "object";
        case simdjson::ondemand::json_type::array:
            return "array";
        case simdjson::ondemand::json_type::string:
            return "string";
        case simdjson::ondemand::json_type::number:
            return "number";
        case simdjson::ondemand::json_type::boolean:
            return "boolean";
        case simdjson::ondemand::json_type::null:
            break;
    }
    return "null";
}

std::optional<QString> valueText(simdjson::ondemand::value value) {
    switch (value.type()) {
        case simdjson::ondemand::json_type::null:
            return std::nullopt;
        case simdjson::ondemand::json_type::string:
            return fromView(value.get_string());
        case simdjson::ondemand::json_type::number:
            return fromView(trimRight(value.raw_json_token()));
        case simdjson::ondemand::json_type::boolean:
            return bool(value.get_bool()) ? QStringLiteral("true") : QStringLiteral("false");
        case simdjson::ondemand::json_type::object:
        case simdjson::ondemand::json_type::array:
            break;
    }
    return fromView(trimRight(simdjson::to_json_string(value)));
}

}  // namespace kit::net::json
