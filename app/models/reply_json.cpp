#include "app/models/reply_json.h"

#include <simdjson.h>

#include <QJsonArray>
#include <QJsonObject>
#include <string_view>
#include <vector>

#include "kit/net/json_text.h"

namespace {

namespace od = simdjson::ondemand;

struct Member {
    std::string_view key;
    bool isNull = false;
    // Unescaped string content, or the raw text of any other value.
    std::string_view text;
};

// The members of the current element; the views point into the parser's
// buffers and live until the next document is parsed.
class OndemandMembers final : public JsonMembers {
public:
    std::vector<Member> members;

    bool contains(std::string_view key) const override { return find(key) != nullptr; }

    std::optional<QString> text(std::string_view key) const override {
        const Member* member = find(key);
        if (member == nullptr || member->isNull) return std::nullopt;
        return QString::fromUtf8(member->text.data(), qsizetype(member->text.size()));
    }

private:
    // The last occurrence wins when a key repeats, as with Qt's reader.
    const Member* find(std::string_view key) const {
        for (auto it = members.rbegin(); it != members.rend(); ++it) {
            if (it->key == key) return &*it;
        }
        return nullptr;
    }
};

[[noreturn]] void fail(simdjson::error_code error) {
    throw JsonSyntaxError(std::string("Invalid JSON: ") + simdjson::error_message(error));
}

void check(simdjson::error_code error) {
    if (error) fail(error);
}

// The whole text is checked, with simdjson's reason for a broken one.
void checkSyntax(const simdjson::padded_string& text) {
    if (const auto reason = kit::net::json::syntaxError(text)) {
        throw JsonSyntaxError("Invalid JSON: " + *reason);
    }
}

// Reads (and so checks) one value by the shared rule; containers are taken
// as their raw text.
Member readValue(od::value& value) {
    try {
        const std::optional<std::string_view> text = kit::net::json::valueView(value);
        Member member;
        member.isNull = !text;
        member.text = text.value_or(std::string_view());
        return member;
    } catch (const simdjson::simdjson_error& error) {
        fail(error.error());
    }
}

Member readMember(od::field& field) {
    std::string_view key;
    check(field.unescaped_key().get(key));
    od::value value = field.value();
    Member member = readValue(value);
    member.key = key;
    return member;
}

}  // namespace

QString forEachListElement(const QByteArray& text,
                           const std::function<void(const JsonMembers&)>& onObject,
                           const std::function<void(const QString&)>& onOther) {
    const simdjson::padded_string padded(text.constData(), size_t(text.size()));
    od::parser parser;
    od::document doc;
    check(parser.iterate(padded).get(doc));
    od::json_type type;
    check(doc.type().get(type));
    if (type != od::json_type::array) {
        // Not a list: nothing to read, but a broken text is still an error.
        checkSyntax(padded);
        return QString::fromLatin1(kit::net::json::typeName(type));
    }

    od::array array;
    check(doc.get_array().get(array));
    OndemandMembers members;
    for (auto item : array) {
        od::value element;
        check(item.get(element));
        od::json_type elementType;
        check(element.type().get(elementType));
        if (elementType != od::json_type::object) {
            readValue(element);  // checked even when skipped
            onOther(QString::fromLatin1(kit::net::json::typeName(elementType)));
            continue;
        }
        od::object object;
        check(element.get_object().get(object));
        members.members.clear();
        for (auto entry : object) {
            od::field field;
            check(std::move(entry).get(field));
            members.members.push_back(readMember(field));
        }
        onObject(members);
    }
    // Past the closing bracket only the end of the text may follow.
    const char* rest = nullptr;
    if (doc.current_location().get(rest) == simdjson::SUCCESS) fail(simdjson::TRAILING_CONTENT);
    return QStringLiteral("array");
}

void forEachArrayObject(const QByteArray& text,
                        const std::function<void(const JsonMembers&)>& onObject) {
    forEachListElement(text, onObject, [](const QString&) {});
}

namespace {

QString textOf(std::string_view view) {
    return QString::fromUtf8(view.data(), qsizetype(view.size()));
}

QJsonValue toQtValue(od::value value) {
    od::json_type type;
    check(value.type().get(type));
    switch (type) {
        case od::json_type::object: {
            od::object object;
            check(value.get_object().get(object));
            QJsonObject result;
            for (auto entry : object) {
                od::field field;
                check(std::move(entry).get(field));
                std::string_view key;
                check(field.unescaped_key().get(key));
                // The last of repeated keys counts, as in the list readers.
                result.insert(textOf(key), toQtValue(field.value()));
            }
            return result;
        }
        case od::json_type::array: {
            od::array array;
            check(value.get_array().get(array));
            QJsonArray result;
            for (auto item : array) {
                od::value element;
                check(item.get(element));
                result.append(toQtValue(element));
            }
            return result;
        }
        case od::json_type::boolean: {
            bool flag = false;
            check(value.get_bool().get(flag));
            return flag;
        }
        case od::json_type::null:
        case od::json_type::string:
        case od::json_type::number:
            break;
    }
    const Member scalar = readValue(value);
    if (scalar.isNull) return QJsonValue(QJsonValue::Null);
    return textOf(scalar.text);
}

}  // namespace

DecodedJson decodeJson(const QByteArray& text) {
    const simdjson::padded_string whole(text.constData(), size_t(text.size()));
    // Everything is checked first; the walk below then only converts.
    checkSyntax(whole);
    // On-demand reading wants a container at the top: a scalar body is read
    // as the one element of an array.
    const QByteArray wrapped = QByteArray("[") + text + QByteArray("]");
    const simdjson::padded_string padded(wrapped.constData(), size_t(wrapped.size()));
    od::parser parser;
    od::document doc;
    check(parser.iterate(padded).get(doc));
    od::array array;
    check(doc.get_array().get(array));
    for (auto item : array) {
        od::value element;
        check(item.get(element));
        od::json_type type;
        check(element.type().get(type));
        DecodedJson decoded;
        decoded.type = QString::fromLatin1(kit::net::json::typeName(type));
        decoded.value = toQtValue(element);
        return decoded;
    }
    fail(simdjson::EMPTY);
}
