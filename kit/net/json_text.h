#pragma once

// Reading provider replies: every member is read as the text of its JSON
// value, a number keeping its own digits (123 is "123", 1.50 is "1.50", an id
// beyond 2^53 is not rounded), a boolean as "true"/"false", an object or an
// array as its JSON text. A missing member and null are alike: absent.

#include <simdjson.h>

#include <QByteArray>
#include <QString>
#include <array>
#include <optional>
#include <string>
#include <string_view>

namespace kit::net::json {

simdjson::padded_string padded(const QByteArray& body);

// The parser's reason when the text is not one complete JSON value, nothing
// when it is. ondemand reading skips what it does not touch, so callers that
// must tell broken JSON from JSON of the wrong shape check this first.
std::optional<std::string> syntaxError(const simdjson::padded_string& text);

// "object", "array", "string", "number", "boolean" or "null".
const char* typeName(simdjson::ondemand::json_type type);

// The text of a value by the rule above; nothing for null. Reading checks the
// value itself (a number's digits included) and throws simdjson_error when it
// is malformed.
std::optional<QString> valueText(simdjson::ondemand::value value);

// The same text as a view into the parser's buffers (valid until it reads the
// next document), into the source text, or into a fixed "true"/"false".
std::optional<std::string_view> valueView(simdjson::ondemand::value value);

// The texts of the named members, in the order of keys; the object's fields
// are walked once, and of repeated keys the last one counts.
template <std::size_t N>
std::array<std::optional<QString>, N> memberTexts(simdjson::ondemand::object object,
                                                  const std::array<std::string_view, N>& keys) {
    std::array<std::optional<QString>, N> texts;
    for (auto field : object) {
        const std::string_view key = field.unescaped_key();
        for (std::size_t i = 0; i < N; ++i) {
            if (key == keys[i]) {
                texts[i] = valueText(field.value());
                break;
            }
        }
    }
    return texts;
}

}  // namespace kit::net::json
