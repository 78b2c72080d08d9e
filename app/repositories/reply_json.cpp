#include "app/repositories/reply_json.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonParseError>

#include "kit/net/json_text.h"

#include <simdjson.h>

#include <string_view>
#include <vector>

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

void forEachArrayObject(const QByteArray& text,
                        const std::function<void(const JsonMembers&)>& onObject) {
    const simdjson::padded_string padded(text.constData(), size_t(text.size()));
    od::parser parser;
    od::document doc;
    check(parser.iterate(padded).get(doc));
    od::json_type type;
    check(doc.type().get(type));
    if (type != od::json_type::array) {
        // Not a list: nothing to read, but a broken text is still an error.
        simdjson::dom::parser validator;
        simdjson::dom::element ignored;
        check(validator.parse(padded).get(ignored));
        return;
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
            readValue(element);  // skipped, but still checked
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
}

QJsonValue decodeJson(const QByteArray& text) {
    // Qt only reads an array or an object at the top; wrapping the text in an
    // array lets a scalar body through and still rejects "1, 2".
    QJsonParseError error;
    const QJsonDocument document =
        QJsonDocument::fromJson(QByteArray("[") + text + QByteArray("]"), &error);
    if (error.error != QJsonParseError::NoError || document.array().size() != 1) {
        const QString reason = error.error != QJsonParseError::NoError
                                   ? error.errorString()
                                   : QStringLiteral("not a single value");
        throw JsonSyntaxError(QStringLiteral("Invalid JSON: %1").arg(reason).toStdString());
    }
    return document.array().first();
}

QString jsonTypeName(const QJsonValue& value) {
    switch (value.type()) {
        case QJsonValue::Array:
            return QStringLiteral("array");
        case QJsonValue::Object:
            return QStringLiteral("object");
        case QJsonValue::String:
            return QStringLiteral("string");
        case QJsonValue::Double:
            return QStringLiteral("number");
        case QJsonValue::Bool:
            return QStringLiteral("boolean");
        case QJsonValue::Null:
        case QJsonValue::Undefined:
            break;
    }
    return QStringLiteral("null");
}
