/*
 * Reads simdjson values as the text of their JSON, or as nothing for null. valueView reads a value
 * without checking what it skips. checkValue, checkedValueView and checkEnd instead walk each
 * value to its end, so a document read wholly through them fails wherever syntaxError's full DOM
 * parse would. PaddedText supplies the padded input both kinds of reading need, in place when the
 * QByteArray's spare capacity allows. Numbers are returned as their raw token, trimmed, and either
 * checked against the number grammar or parsed.
 */
#include "kit/net/json_text.h"

namespace kit::net::json {

namespace {

// A number's raw token can carry the white space after it, so "12 \n" must become "12". Only
// JSON's four white space characters are dropped.
std::string_view trimRight(std::string_view text) {
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\n' ||
                             text.back() == '\r')) {
        text.remove_suffix(1);
    }
    return text;
}

// On-demand reading finds a number's extent without checking its grammar.
bool isJsonNumber(std::string_view s) {
    // Traced cases: "-0.5e+3" passes; "-" and "1e" fail for want of digits; "1." fails after the
    // point.
    std::size_t i = 0;
    const auto digits = [&] {
        const std::size_t start = i;
        while (i < s.size() && s[i] >= '0' && s[i] <= '9') ++i;
        return i > start;
    };
    if (i < s.size() && s[i] == '-') ++i;
    // A leading zero stands alone. In "012" only the zero is consumed, the '1' is left over, and
    // the size check at the end fails.
    if (i < s.size() && s[i] == '0') {
        ++i;
    } else if (!digits()) {
        return false;
    }
    if (i < s.size() && s[i] == '.') {
        ++i;
        if (!digits()) return false;
    }
    if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
        ++i;
        if (i < s.size() && (s[i] == '+' || s[i] == '-')) ++i;
        if (!digits()) return false;
    }
    // Anything left over, such as the "x" of "1x" or the ".2" of "1.5.2", fails here.
    return i == s.size();
}

}  // namespace

PaddedText::PaddedText(const QByteArray& body) {
    const auto size = static_cast<std::size_t>(body.size());
    // With size 100 and capacity of at least 100 + kPadding, the body is read in place. With
    // capacity 100 it is copied. The view is given the whole allocation as its capacity.
    if (body.capacity() - body.size() >= kPadding) {
        _view = simdjson::padded_string_view(body.constData(), size,
                                             static_cast<std::size_t>(body.capacity()));
    } else {
        // The copy belongs to this object and _view points into it, which is why copying is
        // deleted.
        _copy = simdjson::padded_string(body.constData(), size);
        _view = _copy;
    }
}

// A fresh DOM parser reads the whole text. Any failure becomes simdjson's message for its error
// code.
std::optional<std::string> syntaxError(simdjson::padded_string_view text) {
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

std::optional<std::string_view> valueView(simdjson::ondemand::value value) {
    switch (value.type()) {
        case simdjson::ondemand::json_type::null:
            // type() guesses from the first character alone, so "nul" is typed null. is_null
            // confirms the whole atom.
            if (!bool(value.is_null())) throw simdjson::simdjson_error(simdjson::N_ATOM_ERROR);
            return std::nullopt;
        case simdjson::ondemand::json_type::string:
            return std::string_view(value.get_string());
        case simdjson::ondemand::json_type::number: {
            // The source digits are returned unconverted, so precision is kept. isJsonNumber
            // rejects what type() let through, such as "-" or "1e".
            const std::string_view token = trimRight(value.raw_json_token());
            if (!isJsonNumber(token)) throw simdjson::simdjson_error(simdjson::NUMBER_ERROR);
            return token;
        }
        case simdjson::ondemand::json_type::boolean:
            return bool(value.get_bool()) ? std::string_view("true") : std::string_view("false");
        case simdjson::ondemand::json_type::array: {
            simdjson::ondemand::array array = value.get_array();
            // raw_json reads to the matching bracket and gives the text from the opening one, so
            // "[1, 2]" comes back as written.
            return std::string_view(array.raw_json());
        }
        case simdjson::ondemand::json_type::object:
            break;
    }
    simdjson::ondemand::object object = value.get_object();
    return std::string_view(object.raw_json());
}

void checkValue(simdjson::ondemand::value value) {
    switch (value.type()) {
        case simdjson::ondemand::json_type::array:
            for (auto element : value.get_array()) checkValue(element.value());
            return;
        case simdjson::ondemand::json_type::object:
            for (auto result : value.get_object()) {
                simdjson::ondemand::field field = std::move(result);
                // The name is read so that a bad escape in a key fails as well.
                memberName(field);
                checkValue(field.value());
            }
            return;
        case simdjson::ondemand::json_type::number:
            // Parses the digits and discards the result. A number outside the parser's range
            // throws here.
            simdjson::ondemand::number(value.get_number());
            return;
        case simdjson::ondemand::json_type::string:
            // Reading the document has checked its UTF-8, its control
            // characters and where each string ends; only an escape is left
            // to check, and most skipped texts have none worth unescaping.
            if (std::string_view(value.raw_json_token()).find('\\') != std::string_view::npos)
                std::string_view(value.get_string());
            return;
        default:
            // Booleans and null go through valueView, which checks their atoms.
            valueView(value);
            return;
    }
}

std::optional<std::string_view> checkedValueView(simdjson::ondemand::value value) {
    switch (value.type()) {
        case simdjson::ondemand::json_type::number: {
            // The token is taken first, while the value is still unread; get_number then checks
            // the range as well as the grammar.
            const std::string_view token = trimRight(value.raw_json_token());
            simdjson::ondemand::number(value.get_number());
            return token;
        }
        case simdjson::ondemand::json_type::array:
        case simdjson::ondemand::json_type::object: {
            // Its own text, checked apart: the members of a nested value are
            // never taken one by one.
            const std::optional<std::string_view> text = valueView(value);
            // The text is copied into its own padded string and parsed apart. Any failure is
            // reported as TAPE_ERROR, and the parser's own reason is lost.
            if (syntaxError(simdjson::padded_string(*text))) {
                throw simdjson::simdjson_error(simdjson::TAPE_ERROR);
            }
            return text;
        }
        default:
            return valueView(value);
    }
}

void checkEnd(simdjson::ondemand::document& document) {
    const char* rest = nullptr;
    // Only OUT_OF_BOUNDS, meaning the reader has passed the last token, counts as a clean end. A
    // location, or any other error, throws.
    if (document.current_location().get(rest) != simdjson::OUT_OF_BOUNDS) {
        throw simdjson::simdjson_error(simdjson::TRAILING_CONTENT);
    }
}

std::optional<QString> valueText(simdjson::ondemand::value value) {
    const std::optional<std::string_view> view = valueView(value);
    if (!view) return std::nullopt;
    // The view is copied into a QString at once, so the result outlives the parser buffers the
    // view may point into.
    return QString::fromUtf8(view->data(), static_cast<qsizetype>(view->size()));
}

}  // namespace kit::net::json
