#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QJsonObject>
#include <QString>
#include <optional>
#include <stdexcept>

// A stored watch-history entry is not in the expected shape; what() names
// the member that is wrong.
class HistoryItemFormatError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// One played item of the watch history, with what it takes to play it again
// and to show it.
struct HistoryItem {
    // Live channel: its address (its database id as decimal text when the
    // address is empty). Movie or episode: the id the player was given (a
    // stream or episode id, or a full address).
    QString id;
    QString name;
    // "live", "movie" or "series".
    QString streamType;
    std::optional<QString> coverUrl;
    // Absent for live channels.
    std::optional<QString> containerExtension;
    QDateTime viewedAt;

    // Absent optional values are null; "viewedAt" is the local time's text.
    QJsonObject toJson() const;
    // toJson() as compact JSON text with the keys in their documented order
    // ("id", "name", "streamType", "coverUrl", "containerExtension",
    // "viewedAt"); QJsonObject itself sorts its keys.
    QByteArray toJsonText() const;

    // Strict: "id", "name" and "streamType" must be texts, "coverUrl" and
    // "containerExtension" texts or null (or missing), and "viewedAt" a text
    // holding an ISO-8601 date and time. Throws HistoryItemFormatError.
    static HistoryItem fromJson(const QJsonObject& json);

    bool operator==(const HistoryItem&) const = default;
};
