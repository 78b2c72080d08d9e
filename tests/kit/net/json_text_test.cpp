/*
 * Checks the simdjson helpers. memberTexts reads chosen members of an object as text in one pass,
 * and PaddedText and padded give the parser a buffer with room after the text. syntaxError tells
 * whether a whole text is one JSON value. Numbers, literals, objects and arrays come back as their
 * raw text and strings come back unescaped, while null or an absent key gives no value.
 */
#include "kit/net/json_text.h"

#include <gtest/gtest.h>

namespace {

namespace json = kit::net::json;

std::optional<QString> memberOf(const std::string& document, std::string_view key) {
    // simdjson may read past the end of its input, so the text is copied into a padded_string with
    // room after it.
    const simdjson::padded_string text(document);
    simdjson::ondemand::parser parser;
    simdjson::ondemand::document doc = parser.iterate(text);
    // The parser and the padded copy live only for this call, so the returned QString has to hold
    // its own characters.
    return json::memberTexts<1>(doc.get_object(), {key})[0];
}

TEST(JsonText, ReadsEveryValueAsItsText) {
    struct Case {
        std::string json;
        std::optional<QString> text;
    };
    const Case cases[] = {
        {R"({"v":123})", "123"},
        {R"({"v": 123 , "w": 1})", "123"},
        {R"({"v":1.50})", "1.50"},
        {R"({"v":-0})", "-0"},
        {R"({"v":1e3})", "1e3"},
        {R"({"v":12345678901234567890123})", "12345678901234567890123"},
        {R"({"v":"text"})", "text"},
        {R"({"v":"q\"\u00fc\n"})", QString::fromUtf8("q\"ü\n")},
        {R"({"v":""})", ""},
        {R"({"v":true})", "true"},
        {R"({"v":false})", "false"},
        {R"({"v":null})", std::nullopt},
        {R"({"w":1})", std::nullopt},
        {R"({"v":{"a":1}})", R"({"a":1})"},
        {R"({"v":[1,2]})", "[1,2]"},
        {R"({"v":1,"v":2})", "2"},
    };
    // A duplicated key yields the later value, so {"v":1,"v":2} gives "2"; each failure prints the
    // input JSON.
    for (const Case& c : cases) EXPECT_EQ(memberOf(c.json, "v"), c.text) << c.json;
}

// On-demand reading does not check what it skips; a value that is read is
// checked, so a reader that did not validate the whole text first still
// refuses a broken one.
TEST(JsonText, ReadingAMalformedValueFails) {
    // Each value is a number with a leading zero, a number cut short, or a literal cut short;
    // reading it must throw simdjson_error, which memberOf lets through.
    for (const char* broken : {R"({"v":01})", R"({"v":-})", R"({"v":1.})", R"({"v":2e})",
                               R"({"v":nul})", R"({"v":tru})"}) {
        EXPECT_THROW(memberOf(broken, "v"), simdjson::simdjson_error) << broken;
    }
}

TEST(JsonText, ReadsSeveralMembersInOnePass) {
    const simdjson::padded_string text(
        std::string(R"({"b":"2","skip":{"deep":[1,{"x":null}]},"a":1,"c":null})"));
    simdjson::ondemand::parser parser;
    simdjson::ondemand::document doc = parser.iterate(text);
    // Keys are asked in an order other than the document's, and the nested skip object is passed
    // over. A key that is null (c) and one that is absent (d) both come back empty, each at the
    // index of its key.
    const auto texts = json::memberTexts<4>(doc.get_object(), {"a", "b", "c", "d"});
    EXPECT_EQ(texts[0], "1");
    EXPECT_EQ(texts[1], "2");
    EXPECT_EQ(texts[2], std::nullopt);
    EXPECT_EQ(texts[3], std::nullopt);
}

TEST(JsonText, PaddedTextReadsInPlaceOnlyWithRoomAfterTheText) {
    QByteArray roomy("[1,2]");
    roomy.reserve(roomy.size() + json::kPadding);
    static const char kTight[] = "[1,2]";
    const QByteArray tight = QByteArray::fromRawData(kTight, 5);
    for (const QByteArray* body : std::initializer_list<const QByteArray*>{&roomy, &tight}) {
        const json::PaddedText text(*body);
        const simdjson::padded_string_view view = text;
        EXPECT_EQ(std::string_view(view), "[1,2]");
        // The view is in place exactly when the buffer's spare capacity holds kPadding bytes;
        // otherwise PaddedText copies, and both views still read the same five characters.
        EXPECT_EQ(view.data() == body->constData(),
                  body->capacity() - body->size() >= json::kPadding);
        EXPECT_FALSE(json::syntaxError(text));
    }
    // The fromRawData body over the literal is expected never to be read in place.
    EXPECT_EQ(simdjson::padded_string_view(json::PaddedText(tight)).data() == tight.constData(),
              false);
}

TEST(JsonText, SyntaxErrorOnlyForTextThatIsNotOneJsonValue) {
    // A scalar on its own is a valid whole document, and so is surrounding whitespace.
    for (const char* valid : {"[]", "{}", "[1,{\"a\":\"b\"}]", "\"text\"", "12", "null", " [ ] "}) {
        EXPECT_FALSE(json::syntaxError(json::padded(valid))) << valid;
    }
    for (const char* broken :
         {"", "[1,2", "{\"a\":}", "<html>", "Error", "[1,,2]", "[1] x", "{\"a\":1}}"}) {
        EXPECT_TRUE(json::syntaxError(json::padded(broken))) << broken;
    }
}

}  // namespace
