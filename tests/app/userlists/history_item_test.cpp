/*
 * Tests HistoryItem's JSON form. fromJson accepts an entry only when id, name, streamType and
 * viewedAt are strings and the time parses, with cover and extension allowed to be null or
 * missing. Any other entry makes it throw HistoryItemFormatError. toJsonText writes the keys in a
 * fixed order, null for an absent cover and the time as local time with milliseconds, and the
 * output reads back to an equal item.
 */
#include "app/models/history_item.h"

#include <gtest/gtest.h>

#include <QJsonDocument>
#include <functional>
#include <optional>

namespace {

// The complete entry that each case changes in exactly one member.
QJsonObject validEntry() {
    return QJsonObject{
        {"id", "http://host/live/u/p/1.ts"},
        {"name", "News"},
        {"streamType", "live"},
        {"coverUrl", "http://host/logo.png"},
        {"containerExtension", "mkv"},
        {"viewedAt", "2024-03-05T20:15:30.250"},
    };
}

}  // namespace

TEST(HistoryItemJson, ReadingIsStrict) {
    using Change = std::function<void(QJsonObject&)>;
    // set and drop turn a key and value into a Change, so each table row names its single edit.
    const auto set = [](const char* key, QJsonValue value) {
        return Change([key, value](QJsonObject& o) { o.insert(QLatin1String(key), value); });
    };
    const auto drop = [](const char* key) {
        return Change([key](QJsonObject& o) { o.remove(QLatin1String(key)); });
    };
    const struct {
        const char* name;
        Change change;
        bool readable;
    } cases[] = {
        {"complete entry", [](QJsonObject&) {}, true},
        {"null cover", set("coverUrl", QJsonValue::Null), true},
        {"no extension member", drop("containerExtension"), true},
        {"time in UTC", set("viewedAt", "2024-03-05T19:15:30Z"), true},
        {"time with offset", set("viewedAt", "2024-03-05T21:15:30+02:00"), true},
        {"no id", drop("id"), false},
        {"numeric id", set("id", 12), false},
        {"null name", set("name", QJsonValue::Null), false},
        {"kind as number", set("streamType", 1), false},
        {"cover as number", set("coverUrl", 5), false},
        {"extension as boolean", set("containerExtension", false), false},
        {"no time", drop("viewedAt"), false},
        {"null time", set("viewedAt", QJsonValue::Null), false},
        {"time as number", set("viewedAt", 1709666130), false},
        {"time not a date", set("viewedAt", "yesterday"), false},
        {"time out of range", set("viewedAt", "2024-13-05T20:15:30"), false},
    };
    for (const auto& c : cases) {
        // A fresh copy per case, so changes never accumulate.
        QJsonObject json = validEntry();
        c.change(json);
        if (c.readable) {
            EXPECT_NO_THROW(HistoryItem::fromJson(json)) << c.name;
        } else {
            EXPECT_THROW(HistoryItem::fromJson(json), HistoryItemFormatError) << c.name;
        }
    }
}

TEST(HistoryItemJson, ReadsEveryField) {
    QJsonObject json = validEntry();
    json.insert("coverUrl", QJsonValue::Null);
    const HistoryItem item = HistoryItem::fromJson(json);
    EXPECT_EQ(item.id, "http://host/live/u/p/1.ts");
    EXPECT_EQ(item.name, "News");
    EXPECT_EQ(item.streamType, "live");
    EXPECT_EQ(item.coverUrl, std::nullopt);
    EXPECT_EQ(item.containerExtension, "mkv");
    // A time without a zone reads as local time, milliseconds kept.
    EXPECT_EQ(item.viewedAt, QDateTime(QDate(2024, 3, 5), QTime(20, 15, 30, 250)));
}

TEST(HistoryItemJson, WritesTheKeysInOrderWithNullsAndLocalTime) {
    HistoryItem item;
    item.id = "42";
    item.name = "Say \"hi\"\n";
    item.streamType = "movie";
    item.containerExtension = "mp4";
    // Given in UTC, written as local time.
    const QDateTime local(QDate(2024, 3, 5), QTime(20, 15, 30, 250));
    // Stored as UTC but written as local "20:15:30.250", showing the conversion; the name's quote
    // and newline come out escaped.
    item.viewedAt = local.toUTC();
    EXPECT_EQ(item.toJsonText(),
              QByteArray(R"({"id":"42","name":"Say \"hi\"\n","streamType":"movie","coverUrl":null,)"
                         R"("containerExtension":"mp4","viewedAt":"2024-03-05T20:15:30.250"})"));
    const QJsonObject parsed = QJsonDocument::fromJson(item.toJsonText()).object();
    EXPECT_EQ(parsed, item.toJson());
    EXPECT_EQ(HistoryItem::fromJson(parsed), item);
}
