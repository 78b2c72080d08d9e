/*
 * Backs the Qt side of JsonMembers and reads a category's item count. QJsonMembers looks keys up
 * in the wrapped object and turns each value into text through jsonValueText. readCategoryCount
 * then parses that text as a decimal number.
 */
#include "app/models/json_members.h"

#include <QJsonArray>
#include <QJsonDocument>

namespace {
QString keyOf(std::string_view key) {
    // Keys are read as Latin-1. The keys used here, such as "count", are ASCII.
    return QString::fromLatin1(key.data(), qsizetype(key.size()));
}
}  // namespace

bool QJsonMembers::contains(std::string_view key) const {
    return _object.contains(keyOf(key));
}

std::optional<QString> QJsonMembers::text(std::string_view key) const {
    return jsonValueText(_object.value(keyOf(key)));
}

std::optional<QString> jsonValueText(const QJsonValue& value) {
    switch (value.type()) {
        case QJsonValue::Null:
        case QJsonValue::Undefined:
            return std::nullopt;
        case QJsonValue::Bool:
            return value.toBool() ? QStringLiteral("true") : QStringLiteral("false");
        case QJsonValue::Double:
            // Qt keeps integers that fit as integers; toVariant() gives them
            // back as qlonglong and other numbers as the shortest double text.
            return value.toVariant().toString();
        case QJsonValue::String:
            return value.toString();
        case QJsonValue::Array:
            // The array [1, 2] gives "[1,2]".
            return QString::fromUtf8(QJsonDocument(value.toArray()).toJson(QJsonDocument::Compact));
        case QJsonValue::Object:
            return QString::fromUtf8(
                QJsonDocument(value.toObject()).toJson(QJsonDocument::Compact));
    }
    // Reached only when type() returns a value outside the listed cases.
    return std::nullopt;
}

std::optional<qint64> readCategoryCount(const JsonMembers& members) {
    std::optional<QString> chosen;
    // {"count": null} yields absent and never looks at "stream_count". {"stream_count": 7} yields
    // the text "7" and so the count 7.
    if (members.contains("count")) {
        chosen = members.text("count");
    } else if (members.contains("stream_count")) {
        chosen = members.text("stream_count");
    }
    if (!chosen) return std::nullopt;
    bool ok = false;
    // Surrounding spaces are trimmed, so " 12 " gives 12. Base 10 makes "0x10" and "12a" fail, and
    // a leading minus sign still parses.
    const qint64 count = chosen->trimmed().toLongLong(&ok, 10);
    if (!ok) return std::nullopt;
    return count;
}
