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
#include <utility>

namespace kit::net::json {

// The room a body needs after its text to be read in place by simdjson.
inline constexpr qsizetype kPadding = simdjson::SIMDJSON_PADDING;

// A body as simdjson reads it: in place when the array's allocation has
// kPadding bytes to spare after the text (the HTTP client joins large bodies
// so), otherwise from a padded copy. The body must outlive it.
class PaddedText {
public:
    explicit PaddedText(const QByteArray& body);
    PaddedText(const PaddedText&) = delete;
    PaddedText& operator=(const PaddedText&) = delete;

    operator simdjson::padded_string_view() const { return _view; }

private:
    simdjson::padded_string _copy;
    simdjson::padded_string_view _view;
};

inline PaddedText padded(const QByteArray& body) {
    return PaddedText(body);
}

// The parser's reason when the text is not one complete JSON value, nothing
// when it is. ondemand reading skips what it does not touch, so callers that
// must tell broken JSON from JSON of the wrong shape check this first, or
// read the whole document with the checked readers below.
std::optional<std::string> syntaxError(simdjson::padded_string_view text);

// "object", "array", "string", "number", "boolean" or "null".
const char* typeName(simdjson::ondemand::json_type type);

// The text of a value by the rule above; nothing for null. Reading checks the
// value itself (a number's digits included) and throws simdjson_error when it
// is malformed.
std::optional<QString> valueText(simdjson::ondemand::value value);

// The same text as a view into the parser's buffers (valid until it reads the
// next document), into the source text, or into a fixed "true"/"false".
std::optional<std::string_view> valueView(simdjson::ondemand::value value);

// Checked reading: ondemand reading does not check what it skips, so these
// read every value to its end. A document whose root value is read wholly
// through them, and that ends there (checkEnd), has passed the same checks as
// syntaxError's full parse; they throw simdjson_error where it would fail.

// Reads the value to its end, checking it.
void checkValue(simdjson::ondemand::value value);

// The text of a value as valueView gives it, the value checked to its end
// (a number also within the parser's range).
std::optional<std::string_view> checkedValueView(simdjson::ondemand::value value);

// After the root value: throws unless only white space follows it.
void checkEnd(simdjson::ondemand::document& document);

// A member's name, as unescaped_key gives it. Reading the document has
// checked its UTF-8, its control characters and where it ends, so only a name
// with an escape needs unescaping (which checks the escape); the others are
// read in place, saving a copy per member.
inline std::string_view memberName(simdjson::ondemand::field& field) {
    const char* start = field.key().raw();
    const char* end = start;
    while (*end != '"' && *end != '\\') ++end;
    if (*end == '"') return std::string_view(start, std::size_t(end - start));
    return field.unescaped_key();
}

// The views of the named members, in the order of keys, in one pass over the
// object's fields (of repeated keys the last one counts); every other member
// is checked to its end too.
template <std::size_t N>
std::array<std::optional<std::string_view>, N> checkedMemberViews(
    simdjson::ondemand::object object, const std::array<std::string_view, N>& keys) {
    std::array<std::optional<std::string_view>, N> views;
    for (auto result : object) {
        simdjson::ondemand::field field = std::move(result);
        const std::string_view key = memberName(field);
        std::size_t i = 0;
        while (i < N && key != keys[i]) ++i;
        if (i < N) {
            views[i] = checkedValueView(field.value());
        } else {
            checkValue(field.value());
        }
    }
    return views;
}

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
