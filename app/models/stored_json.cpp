/*
 * Writes the user's records as JSON text with a fixed member order, and turns an absent optional
 * text into JSON null.
 */
#include "app/models/stored_json.h"

#include <QJsonArray>
#include <QJsonDocument>

QJsonValue textOrNull(const std::optional<QString>& value) {
    // An engaged but empty text stays "" and does not become null.
    return value ? QJsonValue(*value) : QJsonValue(QJsonValue::Null);
}

QByteArray orderedJsonText(const QJsonObject& json, std::span<const char* const> order) {
    QByteArray text = "{";
    for (const char* key : order) {
        // A comma goes before every key except the first, because the text is longer than "{" once
        // a member is in it.
        if (text.size() > 1) text += ',';
        // Each value through QJsonDocument so texts get JSON escaping.
        const QByteArray wrapped = QJsonDocument(QJsonArray{json.value(QLatin1String(key))})
                                       .toJson(QJsonDocument::Compact);
        text += '"';
        // The key is written as given, without escaping, so keys in `order` must need none.
        text += key;
        text += "\":";
        // Strips the array brackets: a value a"b is wrapped as ["a\"b"] and becomes "a\"b". A key
        // the object lacks gives an undefined value, which the array holds as null.
        text += wrapped.mid(1, wrapped.size() - 2);
    }
    text += '}';
    return text;
}
