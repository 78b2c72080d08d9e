#pragma once

#include <QJsonObject>
#include <QJsonValue>
#include <QString>
#include <optional>
#include <string_view>

// The members of one JSON object as a record reader sees them: every value is
// read as its text (the number 123 is "123"), and a null counts as missing.
// Readers work on this view so that the same rule serves Qt's JSON objects and
// the stream lists decoded with simdjson.
class JsonMembers {
public:
    virtual ~JsonMembers() = default;

    // The member exists, even with a null value.
    virtual bool contains(std::string_view key) const = 0;
    // Text of the member's value; absent when the member is missing or null.
    virtual std::optional<QString> text(std::string_view key) const = 0;

    QString textOr(std::string_view key, const QString& fallback) const {
        return text(key).value_or(fallback);
    }
};

// A QJsonObject seen as JsonMembers. The object must outlive the view.
class QJsonMembers final : public JsonMembers {
public:
    explicit QJsonMembers(const QJsonObject& object) : _object(object) {}

    bool contains(std::string_view key) const override;
    std::optional<QString> text(std::string_view key) const override;

private:
    const QJsonObject& _object;
};

// Text of one Qt JSON value: strings as they are, integers in decimal, other
// numbers in their shortest form, booleans as "true"/"false", arrays and
// objects as compact JSON. Absent for null and undefined.
std::optional<QString> jsonValueText(const QJsonValue& value);

// The item count of a category object: "count" when the object has it (even
// null), else "stream_count"; absent when the chosen text is not a whole
// number or neither member exists. A bad "count" hides a good "stream_count".
std::optional<qint64> readCategoryCount(const JsonMembers& members);
