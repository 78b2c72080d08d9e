/*
 * Turns watch-history entries into JSON objects and back. toJson writes absent optional values as
 * null and the viewing time as local ISO text, and toJsonText reorders that object's keys into
 * kKeyOrder. fromJson checks each member's JSON type, and the first mismatch throws
 * HistoryItemFormatError naming that member.
 */
#include "app/models/history_item.h"

#include <QJsonValue>

#include "app/models/iso_time.h"
#include "app/models/stored_json.h"

namespace {

// Must hold the same keys that toJson writes. orderedJsonText emits them in this order.
const char* const kKeyOrder[] = {"id",      "name", "streamType", "coverUrl", "containerExtension",
                                 "viewedAt"};

[[noreturn]] void fail(const char* key, const char* expected) {
    // A numeric "id", for example, gives the message: Watch history entry: "id" is not a text.
    throw HistoryItemFormatError(std::string("Watch history entry: \"") + key + "\" is not " +
                                 expected);
}

QString requiredText(const QJsonObject& json, const char* key) {
    const QJsonValue value = json.value(QLatin1String(key));
    if (!value.isString()) fail(key, "a text");
    return value.toString();
}

std::optional<QString> optionalTextOf(const QJsonObject& json, const char* key) {
    const QJsonValue value = json.value(QLatin1String(key));
    // A missing member and a null both read as absent. A number or any other non-text value
    // throws.
    if (value.isNull() || value.isUndefined()) return std::nullopt;
    if (!value.isString()) fail(key, "a text or null");
    return value.toString();
}

}  // namespace

QJsonObject HistoryItem::toJson() const {
    return QJsonObject{
        {QStringLiteral("id"), id},
        {QStringLiteral("name"), name},
        {QStringLiteral("streamType"), streamType},
        {QStringLiteral("coverUrl"), textOrNull(coverUrl)},
        {QStringLiteral("containerExtension"), textOrNull(containerExtension)},
        {QStringLiteral("viewedAt"), formatIsoTime(viewedAt.toLocalTime())},
    };
}

QByteArray HistoryItem::toJsonText() const {
    return orderedJsonText(toJson(), kKeyOrder);
}

HistoryItem HistoryItem::fromJson(const QJsonObject& json) {
    HistoryItem item;
    item.id = requiredText(json, "id");
    item.name = requiredText(json, "name");
    item.streamType = requiredText(json, "streamType");
    item.coverUrl = optionalTextOf(json, "coverUrl");
    item.containerExtension = optionalTextOf(json, "containerExtension");
    // A non-text value has already thrown inside requiredText. A text that is not a date, such as
    // "yesterday", makes parseIsoTime return absent and throws below.
    const std::optional<QDateTime> viewedAt = parseIsoTime(requiredText(json, "viewedAt"));
    if (!viewedAt) fail("viewedAt", "a date and time");
    item.viewedAt = *viewedAt;
    return item;
}
